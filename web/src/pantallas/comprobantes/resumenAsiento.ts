// What the editor shows under the lines: the converted totals and the deferred destinations by mode.
import type { FilaDestino } from "../../lib/modelo/comprobante";
import type { CuentaPlan } from "./api";

/** The lines' amounts in the accounting currency, added up; undefined without a conversion. */
export function sumaConvertidos(convertidos: readonly { debe: bigint; haber: bigint }[] | null): { debe: bigint; haber: bigint } | undefined {
  return convertidos?.reduce((a, c) => ({ debe: a.debe + c.debe, haber: a.haber + c.haber }), { debe: 0n, haber: 0n });
}

/** The deferred rows whose base account sends its destinations by `modo` ("asiento" when it says none). */
export function diferidosPorModo(diferidos: readonly FilaDestino[], plan: ReadonlyMap<string, CuentaPlan>, modo: string): FilaDestino[] {
  return diferidos.filter((f) => (plan.get(f.base)?.configuracion?.modoDestino ?? "asiento") === modo);
}
