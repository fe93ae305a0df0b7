// The server's recent backup activity: each operation, who did it, how it ended and its file.
import { Boton } from "../../lib/ui";
import type { Evento } from "./api";
import { fecha } from "./respaldos";

export function ActividadReciente({ actividad, alVerificar }: { actividad: Evento[]; alVerificar: (ruta: string | undefined) => void }) {
  return (
    <details className="rounded-xl border bg-card p-4">
      <summary className="cursor-pointer font-semibold">Actividad reciente del servidor</summary>
      <ul className="mt-3 flex flex-col gap-2 text-sm">
        {actividad.map((e, i) => (
          <li key={i} className="flex items-start justify-between gap-3">
            <div className="flex flex-col">
              <span>{`${e.accion} · ${e.responsable}`}</span>
              <span className="text-muted-foreground">
                {`${fecha(e.fecha)} · `}
                {e.correcto ? "Completado" : <span className="text-destructive">Falló</span>}
              </span>
              {e.ruta && <span className="text-xs break-all text-muted-foreground">{e.ruta}</span>}
            </div>
            {e.correcto && e.ruta && (
              <Boton variante="fantasma" tamano="chico" onClick={() => alVerificar(e.ruta ?? undefined)}>
                Verificar archivo
              </Boton>
            )}
          </li>
        ))}
      </ul>
      <p className="mt-3 text-xs text-muted-foreground">Hasta 100 operaciones de este equipo. Un archivo puede haberse movido o eliminado desde entonces.</p>
    </details>
  );
}
