// The section "Respaldos y restauración": the panel of files, schedules and activity, and the one
// dialog that makes backups, sets schedules, verifies a file and restores from it.
import { Check } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { textoDeFallo } from "../../lib/invocar";
import { Alerta, Boton, LineaCarga } from "../../lib/ui";
import type { Seleccion } from "../empresas/useSeleccion";
import { ActividadReciente } from "./ActividadReciente";
import { apiRespaldos, type Panel, type ResultadoRestauracion } from "./api";
import { ArchivosRespaldo } from "./ArchivosRespaldo";
import { CopiasDiarias } from "./CopiasDiarias";
import type { Abierto } from "./dialogo";
import { DialogoRespaldo } from "./DialogoRespaldo";
import { ServidorRestaurado } from "./ServidorRestaurado";
import { Tarjeta } from "./Tarjeta";

export function PantallaRespaldos({
  empresaActiva,
  alRestaurarEmpresa,
  alOcupado,
  alTerminarSesion,
}: {
  empresaActiva: string | null;
  /** The workspace's restore hook: drops the company when it is the active one, reloads the list. */
  alRestaurarEmpresa: (ruc: string) => void;
  /** The workspace's busy flag: raised while a dialog works, and kept after a server restore. */
  alOcupado: (ocupado: boolean) => void;
  alTerminarSesion: () => void;
}) {
  const [panel, setPanel] = useState<Panel | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [resultado, setResultado] = useState<string | null>(null);
  const [abierto, setAbierto] = useState<Abierto | null>(null);
  const [restaurado, setRestaurado] = useState<ResultadoRestauracion | null>(null);

  const cargar = useCallback(async () => {
    try {
      setPanel(await apiRespaldos.panel());
      setError(null);
    } catch (fallo) {
      setError(textoDeFallo(fallo));
    }
  }, []);

  useEffect(() => {
    void cargar();
  }, [cargar]);
  // Every minute while no dialog is open and the server was not restored.
  useEffect(() => {
    if (abierto || restaurado) return;
    const reloj = setInterval(() => void cargar(), 60_000);
    return () => clearInterval(reloj);
  }, [abierto, restaurado, cargar]);

  if (restaurado) return <ServidorRestaurado resultado={restaurado} alVolver={alTerminarSesion} />;

  const cerrar = (texto?: string) => {
    setAbierto(null);
    if (texto) setResultado(texto);
    void cargar();
  };
  const abrirArchivo = async () => {
    try {
      const ruta = await apiRespaldos.elegir(false);
      if (ruta) setAbierto({ modo: "verificar", ruta });
    } catch (fallo) {
      setError(textoDeFallo(fallo));
    }
  };
  const verificar = (ruta: string | undefined) => setAbierto({ modo: "verificar", ruta });
  const abrirCarpeta = async (ruta: string) => {
    try {
      await apiRespaldos.abrir(ruta);
    } catch (fallo) {
      setError(textoDeFallo(fallo));
    }
  };

  return (
    <section className="flex flex-col gap-4">
      <p className="text-sm text-muted-foreground">
        Respalda una empresa o el servidor completo. También puedes recuperar un solo RUC desde una copia general.
      </p>
      {error && (
        <div className="flex items-center gap-3 text-sm text-destructive">
          <Alerta texto={error} />
          <Boton variante="contorno" tamano="chico" onClick={() => void cargar()}>
            Reintentar
          </Boton>
        </div>
      )}
      {!panel && !error && <LineaCarga texto="Consultando respaldos…" />}
      {panel && (
        <>
          <Tarjeta titulo="Respaldo manual">
            <p className="text-sm text-muted-foreground">
              Incluye todos los ejercicios, asientos, documentos, sustentos y registros de SIRE. Guarda la contraseña por separado.
            </p>
            <div className="flex flex-wrap gap-2">
              <Boton variante="contorno" disabled={panel.empresas.length === 0} onClick={() => setAbierto({ modo: "empresa" })}>
                Una empresa
              </Boton>
              <Boton variante="contorno" onClick={() => setAbierto({ modo: "manual" })}>
                Todo el servidor
              </Boton>
            </div>
          </Tarjeta>
          <CopiasDiarias panel={panel} alAbrir={setAbierto} />
          {panel.aviso && <p className="rounded-md border border-destructive/40 bg-destructive/5 p-3 text-sm whitespace-pre-line text-destructive">{panel.aviso}</p>}
          {resultado && (
            <p role="status" className="flex items-center gap-2 text-sm">
              <Check aria-hidden className="size-4 text-primary" />
              {resultado}
            </p>
          )}
          <ArchivosRespaldo
            panel={panel}
            alActualizar={() => void cargar()}
            alAbrirArchivo={() => void abrirArchivo()}
            alAbrirCarpeta={(c) => void abrirCarpeta(c)}
            alVerificar={verificar}
          />
          {panel.actividad.length > 0 && <ActividadReciente actividad={panel.actividad} alVerificar={verificar} />}
        </>
      )}
      {panel && abierto && (
        <DialogoRespaldo
          key={`${abierto.modo}:${abierto.ruc ?? ""}:${abierto.ruta ?? ""}`}
          panel={panel}
          inicial={abierto}
          empresaActiva={empresaActiva}
          alOcupado={alOcupado}
          alCerrar={cerrar}
          alRestaurarEmpresa={alRestaurarEmpresa}
          alRestaurarServidor={setRestaurado}
        />
      )}
    </section>
  );
}

/** After a company restore: the workspace forgets that company's quote imports and lets go of
 * it if it was the active one. */
export function trasRestaurarEmpresa(sel: Pick<Seleccion, "empresa" | "setEmpresa" | "setPeriodo" | "recargar" | "cambios">, ruc: string) {
  sel.cambios.olvidar(ruc);
  if (sel.empresa?.ruc === ruc) {
    sel.setEmpresa(null);
    sel.setPeriodo(null);
  }
  sel.recargar();
}
