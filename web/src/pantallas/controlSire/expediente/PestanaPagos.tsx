// The tab "Asientos de pago": the month's counter accounts per regime and the payment drafts.
import { useId, useMemo } from "react";
import { CLASE_ENTRADA } from "../../../lib/ui";
import { ponerFila, type FilaRevision } from "../../../lib/sire/expediente/datos";
import type { MarcoPestana } from "./marco";
import { idsCuentas } from "../../../lib/sire/expediente/pagos";
import { cuentasVigentes, tablaPagos } from "../../../lib/sire/expediente/tablas";
import { TablaExpediente } from "./TablaExpediente";

/** The account rows with one card's change: set, or removed when both sides are empty. */
export function cambiarCuenta(filas: readonly FilaRevision[], id: string, debe: string, haber: string): FilaRevision[] {
  return debe === "" && haber === "" ? filas.filter((f) => f.id !== id) : ponerFila(filas, { id, debe, haber });
}

export function PestanaPagos(m: MarcoPestana) {
  const lista = useId();
  const cuentas = useMemo(() => cuentasVigentes(m.datos, m.filas), [m.datos, m.filas]);
  const pagos = useMemo(() => tablaPagos(m.datos, cuentas), [m.datos, cuentas]);
  const descripcion = new Map(m.datos.cuentas.map((c) => [c.cuenta, c.descripcion]));
  return (
    <div className="flex flex-col gap-3 text-sm">
      <p className="text-muted-foreground">
        Configura la contrapartida de cada régimen para este mes. El borrador propone el mismo importe al Debe y al Haber. Revisa la constancia, la cuenta bancaria y cualquier asiento previo antes de registrar el pago. No se generan partidas automáticamente.
      </p>
      <datalist id={lista}>
        {m.datos.cuentas.map((c) => <option key={c.cuenta} value={c.cuenta}>{c.descripcion}</option>)}
      </datalist>
      <details open={cuentas.size === 0} className="rounded-md border p-3">
        <summary className="cursor-pointer font-medium">Cuentas de pago del mes</summary>
        <div className="mt-2 grid gap-2 md:grid-cols-3">
          {idsCuentas().map((id) => {
            const c = cuentas.get(id);
            const campo = (lado: "debe" | "haber", etiqueta: string) => (
              <label className="flex flex-col gap-1">
                {etiqueta}
                <input
                  className={CLASE_ENTRADA}
                  list={lista}
                  aria-label={`${etiqueta} ${id}`}
                  disabled={m.cerrado}
                  value={c?.[lado] ?? ""}
                  onChange={(e) => {
                    const otro = lado === "debe" ? c?.haber ?? "" : c?.debe ?? "";
                    const v = e.target.value.trim();
                    m.editar(cambiarCuenta(m.filas, id, lado === "debe" ? v : otro, lado === "haber" ? v : otro));
                  }}
                />
                <span className="text-xs text-muted-foreground">{descripcion.get(c?.[lado] ?? "") ?? ""}</span>
              </label>
            );
            return (
              <div key={id} className="flex flex-col gap-2 rounded-md border p-2">
                <span className="font-medium">{id}</span>
                {campo("debe", "Cuenta Debe")}
                {campo("haber", "Cuenta Haber")}
              </div>
            );
          })}
        </div>
      </details>
      <TablaExpediente filas={pagos} columnas={["libro", "documento", "regimen", "constancia", "fecha", "moneda", "importe", "debe", "haber", "estado"]} />
    </div>
  );
}
