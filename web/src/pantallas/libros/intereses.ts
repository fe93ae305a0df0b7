// The editing rules of the panel "Intereses diferidos · 373": which accounts it shows, the debts
// that may be chosen, and the row changes its controls make.
import { ES_PASIVO, tituloRubro, type Saldo } from "../../lib/estados/clasificacion";
import type { FilaInteres } from "../../lib/estados/datos";
import { escribirImporte, leerImporteLibre } from "../../lib/dinero";
import { esDeudaCandidata, esInteres, PARES_PLAZO } from "../../lib/estados/intereses373";

export interface CuentaPanel {
  cuenta: string;
  /** The classified account of the cut-off; none when it has no movements there. */
  saldo: Saldo | null;
  filas: { fila: FilaInteres; indice: number }[];
}

/** The 373 accounts with a balance and those the stored rows name, in code order. */
export function cuentasDelPanel(saldos: readonly Saldo[], guardadas: readonly FilaInteres[], editadas: readonly FilaInteres[]): CuentaPanel[] {
  const codigos = new Set([...saldos.filter((s) => esInteres(s.cuenta) && s.neto !== 0n).map((s) => s.cuenta), ...guardadas.map((f) => f.cuenta), ...editadas.map((f) => f.cuenta)]);
  return [...codigos].sort().map((cuenta) => ({
    cuenta,
    saldo: saldos.find((s) => s.cuenta === cuenta) ?? null,
    filas: editadas.flatMap((fila, indice) => (fila.cuenta === cuenta ? [{ fila, indice }] : [])),
  }));
}

/** An account to look at: it has no balance to distribute or nothing presents it as a liability. */
export function pideRevision(c: CuentaPanel): boolean {
  const s = c.saldo;
  return !s || s.neto <= 0n || (!s.deducciones?.length && !(s.balance !== null && ES_PASIVO.has(s.balance)));
}

export interface Candidata {
  valor: string;
  texto: string;
  cuenta: string;
  rubro: string;
  acreedor: bigint;
}

export function candidatas(saldos: readonly Saldo[], mostrar: (c: bigint) => string): Candidata[] {
  return saldos.filter(esDeudaCandidata).map((s) => ({
    valor: `${s.cuenta}|${s.balance}`,
    texto: [s.cuenta, s.descripcion, `${s.balance} ${tituloRubro(s.balance!)}`, mostrar(-s.neto)].join(" · "),
    cuenta: s.cuenta,
    rubro: s.balance!,
    acreedor: -s.neto,
  }));
}

/** Balance minus the amounts of the account's rows. */
export function pendiente(saldo: Saldo, filas: readonly FilaInteres[]): bigint {
  return filas.reduce((t, f) => (f.cuenta === saldo.cuenta ? t - leerImporteLibre(f.importe) : t), saldo.neto);
}

export function filaNueva(saldo: Saldo, filas: readonly FilaInteres[]): FilaInteres {
  const resto = pendiente(saldo, filas);
  return { cuenta: saldo.cuenta, deuda: "", rubro: "", importe: resto > 0n ? escribirImporte(resto) : "" };
}

const sinPlazos = ({ bruto: _b, deudaLarga: _d, interesLargo: _i, ...resto }: FilaInteres): FilaInteres => resto;

/** Choosing a debt sets its rubro and drops a maturity split. */
export function elegirDeuda(f: FilaInteres, c: Pick<Candidata, "cuenta" | "rubro">): FilaInteres {
  return { ...sinPlazos(f), deuda: c.cuenta, rubro: c.rubro };
}

export function conPlazos(f: FilaInteres, marcado: boolean, acreedor: bigint): FilaInteres {
  return marcado ? { ...f, bruto: escribirImporte(acreedor), deudaLarga: "", interesLargo: "" } : sinPlazos(f);
}

export const admitePlazos = (rubro: string) => rubro in PARES_PLAZO;

/** A typed amount with a comma as the point. */
export const textoImporte = (t: string) => t.replace(",", ".");
