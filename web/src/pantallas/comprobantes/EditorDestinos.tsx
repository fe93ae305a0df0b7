// The destination lines under the voucher's lines: the automatic-destination tables, the box of a
// manual split (amarre) and, when editing, the confirmation of a changed split.
import { leerImporte, mostrarImporte, mostrarPorcentaje } from "../../lib/dinero";
import type { Amarre, FilaDestino } from "../../lib/modelo/comprobante";
import { aLaDerecha, EncabezadoTabla } from "../../lib/ui";
import type { CuentaPlan } from "./api";
import { totalDestinos, type CalculoDestinos } from "./destinos";
import { diferidosPorModo } from "./resumenAsiento";

export function DestinosAsiento({
  calculo, plan, moneda, destinosCambiados, destinosPublicados, aceptarDestinos, alAceptar, amarreConfirmado, alConfirmar,
}: {
  calculo: CalculoDestinos;
  plan: ReadonlyMap<string, CuentaPlan>;
  moneda: string | null;
  /** An edited voucher whose split differs from the one posted. */
  destinosCambiados: boolean;
  destinosPublicados: readonly FilaDestino[];
  aceptarDestinos: boolean;
  alAceptar: (si: boolean) => void;
  amarreConfirmado: boolean;
  alConfirmar: (si: boolean) => void;
}) {
  return (
    <>
      {destinosCambiados && (
        <div className="flex flex-col gap-2 rounded-lg border p-3 text-sm">
          <TablaDestinos filas={destinosPublicados} moneda={moneda ?? ""} titulo="Destinos anteriores" />
          <label className="flex items-center gap-2">
            <input type="checkbox" checked={aceptarDestinos} onChange={(e) => alAceptar(e.target.checked)} />
            {calculo.destinos.length > 0 ? "Confirmo el nuevo reparto al guardar este asiento." : "Confirmo que al guardar se retirarán los destinos anteriores."}
          </label>
        </div>
      )}
      {calculo.errores.length === 0 && (
        <CajaAmarre
          amarre={calculo.amarre}
          moneda={moneda ?? ""}
          pendientes={calculo.destinos}
          confirmado={amarreConfirmado}
          alConfirmar={alConfirmar}
        />
      )}
      <TablaDestinos filas={calculo.destinos} moneda={moneda ?? ""} titulo={calculo.amarre ? "Saldo automático propuesto" : "Destinos automáticos"} />
      <TablaDestinos filas={diferidosPorModo(calculo.diferidos, plan, "manual")} moneda={moneda ?? ""} titulo="Pendiente de amarre manual" />
      <TablaDestinos filas={diferidosPorModo(calculo.diferidos, plan, "mensual")} moneda={moneda ?? ""} titulo="Pendiente del consolidado mensual" />
      <TablaDestinos filas={diferidosPorModo(calculo.diferidos, plan, "asiento")} moneda={moneda ?? ""} titulo="Plazo de espera o traslado por revisar en Conciliación mensual" />
      {calculo.errores.map((t, i) => (
        <p key={i} role="alert">{t}</p>
      ))}
    </>
  );
}

export function TablaDestinos({ filas, moneda, titulo = "Destinos automáticos" }: { filas: readonly FilaDestino[]; moneda: string; titulo?: string }) {
  if (filas.length === 0) return null;
  return (
    <div className="overflow-x-auto rounded-lg border">
      <table className="w-full text-sm">
        <caption className="px-3 py-2 text-left font-medium">{`${titulo} · ${moneda} ${mostrarImporte(totalDestinos(filas))}`}</caption>
        <EncabezadoTabla columnas={["Origen", "Cuenta", "Centro", aLaDerecha("Debe"), aLaDerecha("Haber")]} celda="px-3 py-1.5 font-medium" className="border-y bg-muted/50 text-left text-muted-foreground" />
        <tbody>
          {filas.map((f, i) => (
            <tr key={i} className="border-b last:border-0">
              <td className="px-3 py-1.5">{`${f.base} · Regla ${mostrarPorcentaje(f.puntos)}`}</td>
              <td className="px-3 py-1.5 font-mono">{f.cuenta}</td>
              <td className="px-3 py-1.5">{f.centroCosto || "—"}</td>
              <td className="px-3 py-1.5 text-right tabular-nums">{mostrarImporte(leerImporte(f.debe))}</td>
              <td className="px-3 py-1.5 text-right tabular-nums">{mostrarImporte(leerImporte(f.haber))}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

export function textoAmarre(amarre: Amarre, moneda: string, pendientes: readonly FilaDestino[]): string {
  const parcial = amarre.tipo.startsWith("parcial");
  let t = `Amarre manual ${parcial ? "parcial" : "completo"} · Partidas ${amarre.lineas.join(", ")}. Se conservan las partidas ingresadas.`;
  if (amarre.tipo.includes("distinto")) t += " La distribución difiere de la regla.";
  if (pendientes.length > 0) t += ` Se añadirán ${moneda} ${mostrarImporte(totalDestinos(pendientes))} por lado al asiento.`;
  else if (parcial) t += " Revisa el saldo restante en Conciliación mensual.";
  else t += " Se conserva el amarre sin añadir líneas automáticas.";
  return t;
}

export function CajaAmarre({
  amarre,
  moneda,
  pendientes,
  confirmado,
  alConfirmar,
}: {
  amarre: Amarre | null;
  moneda: string;
  pendientes: readonly FilaDestino[];
  confirmado: boolean;
  alConfirmar?: (si: boolean) => void;
}) {
  if (!amarre) return null;
  return (
    <div className="flex flex-col gap-2 rounded-lg border border-primary/30 bg-accent/40 p-3 text-sm">
      <p>{textoAmarre(amarre, moneda, pendientes)}</p>
      {amarre.tipo !== "completo" && (
        <>
          <details>
            <summary className="cursor-pointer">Comparar con la regla</summary>
            <div className="pt-2">
              <TablaDestinos filas={amarre.previsto} moneda={moneda} titulo="Regla antes del amarre manual" />
            </div>
          </details>
          {alConfirmar && (
            <label className="flex items-center gap-2">
              <input type="checkbox" checked={confirmado} onChange={(e) => alConfirmar(e.target.checked)} />
              {pendientes.length > 0 ? "Conservar el amarre manual y completar solo el saldo propuesto" : "Conservar la distribución manual para este asiento"}
            </label>
          )}
        </>
      )}
    </div>
  );
}
