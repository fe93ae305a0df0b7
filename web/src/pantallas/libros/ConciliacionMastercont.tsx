// The reconciliation view of a migrated company: the summary against the rebuilt MasterCont
// statements and the detail by account of each section, with its export.
import { useState } from "react";
import type { Periodo } from "../../lib/dinero";
import { mostrarImporteConSigno } from "../../lib/dinero";
import { etiquetaMes } from "../../lib/estados/datos";
import {
  filtrarPartidas, NOTA_CONCILIACION, reporteConciliacion, seccionesConFormato, TABLA_ORIGEN, textoFueraDeFormato, type ComparacionMastercont, type SeccionConciliacion,
} from "../../lib/estados/mastercont";
import { BarraExportacion, type Usuario } from "../../lib/reportes/BarraExportacion";
import { aLaDerecha, CLASE_ENTRADA, EncabezadoTabla } from "../../lib/ui";

const CLASE_SELECT = "h-9 rounded-md border bg-background px-2";
const FILA_TITULOS = "border-b bg-muted/50 text-left text-muted-foreground";
const CELDA_TITULO = "px-3 py-1.5 font-medium";

/** Why no comparison is shown, or null when there is one. */
export function sinConciliacion(moneda: string | null, anio: number): string {
  return moneda !== "PEN"
    ? "La referencia de MasterCont está en soles. La comparación requiere la misma moneda."
    : `No hay referencia de MasterCont para ${anio}. Desde el servidor, un administrador puede cargarla en Migración contable → Revisar conciliación financiera.`;
}

function Importe({ valor, resaltar = false }: { valor: bigint; resaltar?: boolean }) {
  return <span className={resaltar && valor !== 0n ? "font-semibold text-primary" : ""}>{mostrarImporteConSigno(valor)}</span>;
}

export function ConciliacionMastercont({ periodo, comparacion: c, moneda, usuario }: { periodo: Periodo; comparacion: ComparacionMastercont; moneda: string; usuario: Usuario }) {
  const secciones = seccionesConFormato(c);
  const [seccion, setSeccion] = useState<SeccionConciliacion>(() => (secciones.find(([, , n]) => n > 0) ?? secciones[0])[0]);
  const [busqueda, setBusqueda] = useState("");
  const [soloDiferencias, setSoloDiferencias] = useState(true);
  const filas = filtrarPartidas(c, seccion, busqueda, soloDiferencias);
  const cuentasDiario = new Set(c.diferencias.filter((p) => p.seccion === "diario").map((p) => p.cuenta)).size;
  const fuera = textoFueraDeFormato(
    c.diferencias.filter((p) => p.seccion === seccion),
    moneda,
  );
  const formato = seccion === "diario" ? undefined : c.formatos[seccion];
  const empresa = { ruc: periodo.ruc, nombre: periodo.nombre };

  return (
    <div className="flex flex-col gap-4 text-sm">
      <div className="flex flex-col gap-2">
        <h3 className="text-base font-semibold">Conciliación financiera con MasterCont</h3>
        <p className="text-muted-foreground">{`${periodo.nombre} · RUC ${periodo.ruc} · Acumulado de 01/${c.corte.anio} a ${etiquetaMes(c.corte)} · ${moneda}`}</p>
        <BarraExportacion usuario={usuario} reporte={() => reporteConciliacion(c, empresa, moneda)} />
      </div>
      <p className="text-muted-foreground">{NOTA_CONCILIACION}</p>
      {(c.alertas.length > 0 || c.avisos.length > 0) && (
        <ul className="flex list-disc flex-col gap-1 rounded-lg border border-amber-500/40 bg-amber-500/10 py-2 pr-3 pl-8">
          {[...c.alertas, ...c.avisos].map((t, i) => (
            <li key={i}>{t}</li>
          ))}
        </ul>
      )}
      <div className="overflow-x-auto rounded-lg border">
        <table className="w-full">
          <caption className="sr-only">Resumen financiero acumulado</caption>
          <EncabezadoTabla columnas={["Concepto", aLaDerecha("Zulk"), aLaDerecha("MasterCont"), aLaDerecha("Diferencia")]} celda={CELDA_TITULO} className={FILA_TITULOS} />
          <tbody>
            {c.resumen.map((r) => (
              <tr key={r.titulo} className={`border-b last:border-0 ${r.titulo.startsWith("Total") ? "bg-muted/40 font-semibold" : ""}`}>
                <td className="px-3 py-1.5">{r.titulo}</td>
                <td className="px-3 py-1.5 text-right tabular-nums"><Importe valor={r.zulk} /></td>
                <td className="px-3 py-1.5 text-right tabular-nums"><Importe valor={r.origen} /></td>
                <td className="px-3 py-1.5 text-right tabular-nums"><Importe valor={r.diferencia} resaltar /></td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <div>
        <h4 className="font-semibold">Detalle por cuenta</h4>
        <p className="text-muted-foreground">
          {cuentasDiario > 0 ? `${cuentasDiario} cuentas con movimientos distintos en el período acumulado.` : "El Debe y el Haber acumulados coinciden por cuenta."}
        </p>
      </div>
      <div className="flex flex-wrap items-center gap-3">
        <select
          aria-label="Sección a conciliar"
          className={CLASE_SELECT}
          value={seccion}
          onChange={(e) => {
            setSeccion(e.target.value as SeccionConciliacion);
            setBusqueda("");
          }}
        >
          {secciones.map(([s, t, n]) => (
            <option key={s} value={s}>{`${t} (${n})`}</option>
          ))}
        </select>
        <input
          className={`${CLASE_ENTRADA} max-w-80`}
          aria-label="Buscar cuenta, rubro o motivo"
          placeholder="Buscar cuenta, rubro o motivo"
          value={busqueda}
          onChange={(e) => setBusqueda(e.target.value)}
        />
        {seccion !== "diario" && (
          <label className="flex items-center gap-2">
            <input type="checkbox" checked={soloDiferencias} onChange={(e) => setSoloDiferencias(e.target.checked)} />
            Solo diferencias
          </label>
        )}
      </div>
      {fuera && <p>{fuera}</p>}
      {seccion !== "diario" && (
        <details className="rounded-md border px-3 py-2">
          <summary className="cursor-pointer font-medium">{`Ver prefijos de ${TABLA_ORIGEN[seccion]}`}</summary>
          <ul className="flex flex-col gap-0.5 pt-2">
            {(formato ?? []).map((f, i) => (
              <li key={i}>{`${f.titulo} · ${f.prefijos.length > 0 ? f.prefijos.join(", ") : "Sin cuentas"}`}</li>
            ))}
          </ul>
        </details>
      )}
      {filas.length === 0 ? (
        <p className="text-muted-foreground">{busqueda.trim() ? "Sin coincidencias." : "Sin diferencias en esta sección."}</p>
      ) : (
        <div className="overflow-x-auto rounded-lg border">
          <table className="w-full">
            <EncabezadoTabla
              columnas={["Cuenta", seccion === "diario" ? "Lado" : "Rubros · Zulk / origen", aLaDerecha("Zulk"), aLaDerecha("MasterCont"), aLaDerecha("Diferencia"), "Motivo"]}
              celda={CELDA_TITULO}
              className={FILA_TITULOS}
            />
            <tbody>
              {filas.map((p) => (
                <tr key={`${p.cuenta}:${p.rubro}`} className="border-b last:border-0">
                  <td className="px-3 py-1.5">
                    <strong className="font-mono">{p.cuenta}</strong>
                    {p.titulo && ` · ${p.titulo}`}
                  </td>
                  <td className="px-3 py-1.5">
                    {seccion === "diario" ? (
                      p.rubro
                    ) : (
                      <>
                        <span>{p.rubro}</span>
                        <span className="block text-muted-foreground">{p.rubroOrigen}</span>
                      </>
                    )}
                  </td>
                  <td className="px-3 py-1.5 text-right tabular-nums"><Importe valor={p.zulk} /></td>
                  <td className="px-3 py-1.5 text-right tabular-nums"><Importe valor={p.origen} /></td>
                  <td className="px-3 py-1.5 text-right tabular-nums"><Importe valor={p.diferencia} resaltar /></td>
                  <td className="px-3 py-1.5">{p.motivo || "Coincide"}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      <p className="text-muted-foreground">La exportación incluye el resumen y todas las cuentas con aporte, además de los movimientos distintos. Los filtros solo afectan a esta vista.</p>
    </div>
  );
}
