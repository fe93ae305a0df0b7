// The backups available: the folders to open, another file to open, and the files found, newest
// first, each one to verify.
import { FolderOpen, RotateCw } from "lucide-react";
import { useState } from "react";
import { Boton } from "../../lib/ui";
import type { Panel } from "./api";
import { carpetas } from "./panel";
import { fecha, MAS, PRIMEROS, tamano, tipoDeArchivo } from "./respaldos";
import { Tarjeta } from "./Tarjeta";

export function ArchivosRespaldo({ panel, alActualizar, alAbrirArchivo, alAbrirCarpeta, alVerificar }: {
  panel: Panel;
  alActualizar: () => void;
  alAbrirArchivo: () => void;
  alAbrirCarpeta: (ruta: string) => void;
  alVerificar: (ruta: string) => void;
}) {
  const [visibles, setVisibles] = useState(PRIMEROS);
  return (
    <Tarjeta
      titulo="Respaldos disponibles"
      accion={
        <Boton variante="fantasma" tamano="icono" aria-label="Actualizar lista" title="Actualizar lista" onClick={alActualizar}>
          <RotateCw aria-hidden />
        </Boton>
      }
    >
      <div className="flex flex-wrap items-center gap-2">
        <Boton variante="contorno" onClick={alAbrirArchivo}>
          Abrir archivo .zulk
        </Boton>
        {carpetas(panel).map((c) => (
          <Boton key={c} variante="fantasma" tamano="chico" title={c} onClick={() => alAbrirCarpeta(c)}>
            <FolderOpen aria-hidden />
            {c}
          </Boton>
        ))}
      </div>
      {panel.archivos.some((a) => a.nombre.startsWith("zulk-actualizacion-")) && (
        <p className="text-sm text-muted-foreground">
          Las copias previas a una actualización permanecen en este servidor. En Verificar puedes recuperar la clave con tu contraseña de administrador.
          Guárdala por separado para poder usar la copia en otro equipo.
        </p>
      )}
      {panel.archivos.length === 0 ? (
        <div className="text-sm">
          <p className="font-medium">Aún no hay respaldos en estas carpetas</p>
          <p className="text-muted-foreground">Crea el primero o abre una copia de otra ubicación para verificarla y restaurarla.</p>
        </div>
      ) : (
        <ul aria-label="Archivos de respaldo" className="flex flex-col divide-y">
          {panel.archivos.slice(0, visibles).map((a) => (
            <li key={a.ruta} className="flex items-center gap-3 py-2 text-sm">
              <div className="flex min-w-0 flex-1 flex-col">
                <span className="font-medium">{`${tipoDeArchivo(a.nombre)} · ${fecha(a.fecha)}`}</span>
                <span className="truncate text-muted-foreground" title={a.ruta}>
                  {a.nombre}
                </span>
              </div>
              <span className="text-muted-foreground tabular-nums">{tamano(a.bytes)}</span>
              <Boton variante="contorno" tamano="chico" onClick={() => alVerificar(a.ruta)}>
                Verificar
              </Boton>
            </li>
          ))}
        </ul>
      )}
      {panel.archivos.length > visibles && (
        <Boton variante="fantasma" tamano="chico" className="w-fit" onClick={() => setVisibles((n) => n + MAS)}>
          Mostrar más
        </Boton>
      )}
      <p className="text-xs text-muted-foreground">
        Para restaurar, verifica primero el archivo y revisa su contenido. Los borradores locales y las preferencias de cada puesto quedan fuera de la copia.
      </p>
    </Tarjeta>
  );
}
