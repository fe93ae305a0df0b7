// The distribution of deferred interest (accounts 373) over the debts that include it: its
// validation against the classified accounts of a cut-off, and the observations and annotations
// it gives the statement of financial position. Presentation only: entries stay as they are.
import { leerImporte } from "../dinero";
import { aportesBalance, ES_PASIVO, RUBROS_PASIVO, tituloRubro, type Deduccion, type Parte, type Saldo } from "./clasificacion";
import type { FilaInteres } from "./datos";

/** Short and long term captions that a debt may be split between. */
export const PARES_PLAZO: Readonly<Record<string, readonly [string, string]>> = {
  P01: ["P01", "P20"], P20: ["P01", "P20"],
  P02: ["P02", "P21"], P21: ["P02", "P21"],
  P08: ["P08", "P22"], P22: ["P08", "P22"],
};

export const SIN_SALDO_DEUDOR = "Ya no hay un saldo deudor aplicable. Retira la distribución del corte.";
export const ELIGE_DEUDA = "Selecciona la deuda que incluye los intereses y verifica su rubro vigente.";
export const IMPORTE_POSITIVO = "Indica un importe positivo con hasta dos decimales.";
export const AGRUPA = "Agrupa los importes de una misma deuda en una sola fila.";
export const DEUDA_CAMBIO = "La deuda cambió. Vuelve a seleccionarla para revisar sus vencimientos.";
export const COMPLETA_PLAZOS = "Completa los dos importes a largo plazo con hasta dos decimales.";
export const REVISA_PLAZOS = "Revisa los vencimientos. Los intereses deben caber en la deuda de cada plazo.";
export const DISTRIBUYE_EXACTO = "Distribuye exactamente el saldo deudor de la cuenta.";

const MONTO = /^[0-9]{1,30}([.][0-9]{1,2})?$/;

/** An amount text of one to thirty digits and up to two decimals, in cents; else null. */
export function montoInteres(t: unknown): bigint | null {
  return typeof t === "string" && MONTO.test(t) ? leerImporte(t) : null;
}

export function tienePlazos(f: FilaInteres): boolean {
  return f.bruto !== undefined || f.deudaLarga !== undefined || f.interesLargo !== undefined;
}

export function esInteres(cuenta: string): boolean {
  return cuenta.startsWith("373");
}

/** A debt that may include interest: a liability account with a credit balance. */
export function esDeudaCandidata(s: Saldo): boolean {
  return !esInteres(s.cuenta) && s.neto < 0n && s.balance !== null && ES_PASIVO.has(s.balance);
}

export interface Validacion {
  /** Per 373 account, its deductions. */
  tramos: Map<string, Deduccion[]>;
  /** Per 373 account, the one error it shows (the last one found). */
  errores: Map<string, string>;
  /** Per debt, its short and long term parts. */
  vencimientos: Map<string, Parte[]>;
}

export function validarDistribucion(saldos: readonly Saldo[], filas: readonly FilaInteres[]): Validacion {
  const porCuenta = new Map(saldos.map((s) => [s.cuenta, s]));
  const tramos = new Map<string, Deduccion[]>();
  const errores = new Map<string, string>();
  const vencimientos = new Map<string, Parte[]>();
  const totales = new Map<string, bigint>();
  const fuentes = new Map<string, Set<string>>();
  const divididas = new Map<string, string[]>();
  for (const f of filas) {
    const s = porCuenta.get(f.cuenta);
    if (!s || !esInteres(f.cuenta) || s.balance === null || s.neto <= 0n) {
      errores.set(f.cuenta, SIN_SALDO_DEUDOR);
      continue;
    }
    const d = porCuenta.get(f.deuda);
    if (!d || !esDeudaCandidata(d) || d.balance !== f.rubro) {
      errores.set(f.cuenta, ELIGE_DEUDA);
      continue;
    }
    const importe = montoInteres(f.importe);
    if (importe === null || importe <= 0n) {
      errores.set(f.cuenta, IMPORTE_POSITIVO);
      continue;
    }
    totales.set(f.deuda, (totales.get(f.deuda) ?? 0n) + importe);
    const suyas = fuentes.get(f.deuda) ?? new Set<string>();
    if (suyas.has(f.cuenta)) errores.set(f.cuenta, AGRUPA);
    suyas.add(f.cuenta);
    fuentes.set(f.deuda, suyas);
    const lista = tramos.get(f.cuenta) ?? [];
    tramos.set(f.cuenta, lista);
    if (!tienePlazos(f)) {
      lista.push({ deuda: f.deuda, rubro: f.rubro, valor: importe });
      continue;
    }
    const par = PARES_PLAZO[f.rubro];
    const acreedor = -d.neto;
    if (!par || montoInteres(f.bruto) !== acreedor) {
      errores.set(f.cuenta, DEUDA_CAMBIO);
      continue;
    }
    const larga = montoInteres(f.deudaLarga);
    const interesLargo = montoInteres(f.interesLargo);
    if (larga === null || interesLargo === null) {
      errores.set(f.cuenta, COMPLETA_PLAZOS);
      continue;
    }
    const corta = acreedor - larga;
    const interesCorto = importe - interesLargo;
    if (interesCorto < 0n || interesCorto > corta || interesLargo > larga) {
      errores.set(f.cuenta, REVISA_PLAZOS);
      continue;
    }
    vencimientos.set(f.deuda, [{ rubro: par[0], valor: corta }, { rubro: par[1], valor: larga }].filter((p) => p.valor !== 0n));
    divididas.set(f.cuenta, [...(divididas.get(f.cuenta) ?? []), f.deuda]);
    lista.push(...[{ deuda: f.deuda, rubro: par[0], valor: interesCorto }, { deuda: f.deuda, rubro: par[1], valor: interesLargo }].filter((x) => x.valor !== 0n));
  }
  for (const [deuda, total] of totales) {
    if (total > -porCuenta.get(deuda)!.neto)
      for (const c of fuentes.get(deuda)!) errores.set(c, `El total asignado supera el saldo acreedor de ${deuda}.`);
  }
  for (const deuda of vencimientos.keys()) {
    const suyas = fuentes.get(deuda)!;
    if (suyas.size > 1) for (const c of suyas) errores.set(c, `Para separar los vencimientos de ${deuda} vincúlala a una sola cuenta de intereses.`);
  }
  for (const cuenta of new Set(filas.map((f) => f.cuenta))) {
    if (errores.has(cuenta)) continue;
    const suma = (tramos.get(cuenta) ?? []).reduce((t, d) => t + d.valor, 0n);
    if (suma !== porCuenta.get(cuenta)!.neto) errores.set(cuenta, DISTRIBUYE_EXACTO);
  }
  for (const cuenta of errores.keys()) {
    tramos.delete(cuenta);
    for (const deuda of divididas.get(cuenta) ?? []) vencimientos.delete(deuda);
  }
  return { tramos, errores, vencimientos };
}

/**
 * Applies a month's distribution to its classified accounts (`deducciones` on the 373 accounts,
 * `vencimientos` on the debts) and gives its observations, in order.
 */
export function aplicarIntereses(saldos: readonly Saldo[], filas: readonly FilaInteres[]): string[] {
  const v = validarDistribucion(saldos, filas);
  const textos = [...v.errores].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)).map(([c, e]) => `${c} · Distribución sin aplicar. ${e}`);
  const conSaldo = saldos.filter((s) => s.balance !== null && s.neto !== 0n);
  for (const s of conSaldo) {
    const partes = v.vencimientos.get(s.cuenta);
    if (partes?.length) s.vencimientos = partes;
    if (!esInteres(s.cuenta)) continue;
    const deducciones = v.tramos.get(s.cuenta) ?? [];
    if (deducciones.length) s.deducciones = deducciones;
    if (s.neto < 0n) textos.push(`${s.cuenta} · Intereses diferidos con saldo acreedor. Revisa el Mayor.`);
    else if (!deducciones.length && !ES_PASIVO.has(s.balance!) && !v.errores.has(s.cuenta))
      textos.push(`${s.cuenta} · Intereses diferidos pendientes de clasificación. Se conserva el rubro provisional. Revisa la deuda y sus vencimientos en Situación financiera.`);
  }
  const suma = new Map<string, bigint>();
  const restan = new Set<string>();
  for (const s of conSaldo)
    for (const a of aportesBalance(s)) {
      if (!ES_PASIVO.has(a.rubro)) continue;
      suma.set(a.rubro, (suma.get(a.rubro) ?? 0n) + a.valor);
      if (esInteres(s.cuenta) && a.valor < 0n) restan.add(a.rubro);
    }
  for (const r of RUBROS_PASIVO)
    if ((suma.get(r) ?? 0n) < 0n && restan.has(r))
      textos.push(`${r} · ${tituloRubro(r)} queda con saldo deudor. Verifica si la deuda ya excluía los intereses.`);
  return textos;
}

/** The short and long term net debt that a split row presents. */
export function netoPorPlazo(f: FilaInteres): { corto: bigint; largo: bigint } | null {
  const [bruto, larga, interesLargo, importe] = [f.bruto, f.deudaLarga, f.interesLargo, f.importe].map(montoInteres);
  if (bruto === null || larga === null || interesLargo === null || importe === null) return null;
  return { corto: bruto - larga - importe + interesLargo, largo: larga - interesLargo };
}
