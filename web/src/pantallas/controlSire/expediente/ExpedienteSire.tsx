// The month's dossier: the frame, its load, the edit bar that saves a tab's rows as a revision,
// and the two exports. Loaded only when opened.
import { useEffect, useState } from "react";
import type { Periodo } from "../../../lib/dinero";
import { useAccion } from "../../../lib/accion";
import { guardarEscrito, guardarTrabajo } from "../../../lib/reportes/exportar";
import { Boton, CLASE_ENTRADA, LineaCarga } from "../../../lib/ui";
import { periodoSire } from "../api";
import { cargarExpediente, guardarRevision, verificarExpediente } from "./datos";
import { filasVigentes, type ClaseRevision, type DatosExpediente, type FilaRevision } from "../../../lib/sire/expediente/datos";
import type { MarcoPestana } from "./marco";
import { Pestana621 } from "./Pestana621";
import { PestanaAjustes } from "./PestanaAjustes";
import { PestanaExterior } from "./PestanaExterior";
import { PestanaHistorial } from "./PestanaHistorial";
import { PestanaPagos } from "./PestanaPagos";
import { PestanaRangos } from "./PestanaRangos";
import { PestanaSustentos } from "./PestanaSustentos";

const PESTANAS: { nombre: string; clase: ClaseRevision | null }[] = [
  { nombre: "Formulario 621", clase: "621" },
  { nombre: "Ajustes", clase: "Ajustes" },
  { nombre: "No domiciliados", clase: "Exterior" },
  { nombre: "Rangos", clase: null },
  { nombre: "Sustentos", clase: "Estados" },
  { nombre: "Asientos de pago", clase: "Cuentas" },
  { nombre: "Historial", clase: null },
];

export const SALIR_CON_CAMBIOS = "Guarda o descarta los cambios antes de salir.";

export default function ExpedienteSire({ periodo: p, pestana: inicial, alSalir }: { periodo: Periodo; pestana: string; alSalir: () => void }) {
  const periodo = periodoSire(p);
  const aaaamm = `${p.year}${String(p.month).padStart(2, "0")}`;
  const [datos, setDatos] = useState<DatosExpediente | null>(null);
  const [pestana, setPestana] = useState(inicial === "sustentos" ? "Sustentos" : "Formulario 621");
  const [edicion, setEdicion] = useState<FilaRevision[] | null>(null);
  const [motivo, setMotivo] = useState("");
  const { estado, error, aviso, ocupado, correr: operar, setError } = useAccion();

  useEffect(() => {
    void operar("Leyendo los registros del mes…", async () => setDatos(await cargarExpediente(periodo)));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const clase = PESTANAS.find((t) => t.nombre === pestana)?.clase ?? null;
  const cerrado = Boolean(datos?.control.cerrado);

  const salir = () => {
    if (edicion) {
      setError(SALIR_CON_CAMBIOS);
      return;
    }
    alSalir();
  };

  const guardar = () =>
    operar("Guardando revisión local…", async () => {
      if (!datos || !clase || !edicion) return;
      await guardarRevision(periodo, datos, clase, edicion, motivo);
      setEdicion(null);
      setMotivo("");
      setDatos(await cargarExpediente(periodo));
      return "Revisión guardada en Zulk. Puedes consultarla en Historial.";
    });

  const excel = () =>
    operar("Preparando Excel…", async () => {
      if (!datos) return;
      // The guard runs before building and again once built, so nothing changed meanwhile is saved.
      await verificarExpediente(periodo, datos);
      return guardarTrabajo({ expediente: { datos, periodo } }, `Expediente_${periodo.ruc}_${aaaamm}.xlsx`, { antesDeGuardar: () => verificarExpediente(periodo, datos) });
    });

  const zip = () =>
    operar("Verificando originales y preparando ZIP…", async () => {
      if (!datos) return;
      await verificarExpediente(periodo, datos);
      const { zipExpediente } = await import("./exportar");
      return guardarEscrito(`Expediente_${periodo.ruc}_${aaaamm}.zip`, (s) => zipExpediente(datos, periodo, p.nombre, s), { antesDeGuardar: () => verificarExpediente(periodo, datos) });
    });

  const marco: MarcoPestana | null = datos && {
    periodo, datos, cerrado, ocupado,
    filas: filasVigentes(datos, clase, edicion),
    editar: (filas) => setEdicion(filas),
    operar,
  };

  return (
    <section className="flex flex-col gap-4">
      <header className="flex flex-wrap items-start gap-3">
        <div className="flex min-w-0 flex-1 flex-col">
          <h2 className="text-lg font-semibold">{`Expediente mensual · ${aaaamm}`}</h2>
          <p className="text-sm text-muted-foreground">{`${p.nombre} · ${p.ruc} · ${cerrado ? "Mes cerrado · Solo lectura" : "Control interno"}`}</p>
        </div>
        <div className="flex flex-wrap gap-2">
          <Boton variante="contorno" disabled={ocupado} onClick={salir}>Conciliación</Boton>
          <Boton variante="contorno" disabled={ocupado || edicion !== null} onClick={() => void operar("Actualizando…", async () => setDatos(await cargarExpediente(periodo)))}>Actualizar</Boton>
          <Boton variante="contorno" disabled={ocupado || edicion !== null || !datos} onClick={() => void excel()}>Excel</Boton>
          <Boton variante="contorno" disabled={ocupado || edicion !== null || !datos} onClick={() => void zip()}>Expediente ZIP</Boton>
        </div>
      </header>
      {estado && <LineaCarga texto={estado} />}
      {error && <p role="alert" className="text-sm text-destructive">{error}</p>}
      {aviso && <p role="status" className="text-sm text-emerald-700 dark:text-emerald-400">{aviso}</p>}

      {datos && (
        <div className="grid gap-3 md:grid-cols-3">
          {(["RCE", "RVIE"] as const).map((l) => {
            const r = datos.control[l];
            return (
              <div key={l} className="rounded-xl border bg-card p-3 text-sm">
                <p className="font-semibold">{`${l === "RCE" ? "Compras" : "Ventas"} · ${l}`}</p>
                <p className="text-muted-foreground">
                  {`${r?.contables ?? 0} con asiento · ${r?.registro ? `${r.leidos ?? 0} en definitivo` : "Sin definitivo"} · ${r?.constancia ? "Con constancia" : "Sin constancia"}`}
                </p>
              </div>
            );
          })}
          <div className="rounded-xl border bg-card p-3 text-sm">
            <p className="font-semibold">Archivos disponibles</p>
            <p className="text-muted-foreground">
              {(["XML", "PDF", "CDR"] as const).map((c) => `${datos.carpeta.adjuntos.filter((a) => a.clase === c).length} ${c}`).join(" · ")}
            </p>
          </div>
        </div>
      )}

      {marco && (
        <>
          <div role="tablist" className="flex flex-wrap gap-1 border-b">
            {PESTANAS.map((t) => (
              <button
                key={t.nombre}
                type="button"
                role="tab"
                aria-selected={t.nombre === pestana}
                disabled={edicion !== null && t.nombre !== pestana}
                onClick={() => { setPestana(t.nombre); setEdicion(null); }}
                className={`rounded-t-md px-3 py-1.5 text-sm disabled:opacity-50 ${t.nombre === pestana ? "border-b-2 border-primary font-semibold" : "text-muted-foreground"}`}
              >
                {t.nombre}
              </button>
            ))}
          </div>
          {edicion && (
            <div className="flex flex-wrap items-center gap-2 rounded-lg border border-primary/40 bg-primary/5 p-3 text-sm">
              <span className="font-medium">{`Vista previa · ${edicion.length} filas`}</span>
              <input className={`${CLASE_ENTRADA} w-80 flex-1`} aria-label="Motivo o referencia de la revisión" placeholder="Motivo o referencia de la revisión" maxLength={500} value={motivo} onChange={(e) => setMotivo(e.target.value)} />
              <Boton variante="contorno" disabled={ocupado} onClick={() => { setEdicion(null); setMotivo(""); }}>Descartar</Boton>
              <Boton escribe disabled={ocupado || cerrado || motivo.trim().length < 3} onClick={() => void guardar()}>Guardar versión local</Boton>
            </div>
          )}
          <div role="tabpanel" aria-label={pestana}>
            {pestana === "Formulario 621" && <Pestana621 {...marco} />}
            {pestana === "Ajustes" && <PestanaAjustes {...marco} />}
            {pestana === "No domiciliados" && <PestanaExterior {...marco} />}
            {pestana === "Rangos" && <PestanaRangos {...marco} />}
            {pestana === "Sustentos" && <PestanaSustentos {...marco} />}
            {pestana === "Asientos de pago" && <PestanaPagos {...marco} />}
            {pestana === "Historial" && <PestanaHistorial {...marco} />}
          </div>
        </>
      )}
      <p className="text-xs text-muted-foreground">
        El ZIP incluye los registros y constancias vigentes disponibles, los sustentos archivados y la revisión local. Las anotaciones auxiliares no cambian el diario, el cierre ni los registros de SUNAT.
      </p>
    </section>
  );
}
