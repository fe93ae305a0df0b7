// The ledger report of one account and month, and the trial-balance report of one month.
import { leerImporte } from "../../lib/dinero";
import { encabezadoComun, type Fila, type Reporte } from "../../lib/reportes/registro";
import type { Balance, CuentaBalance, Mayor } from "./api";
import { etiquetaComprobante, type Empresa } from "./diario";

export function reporteMayor(o: { empresa: Empresa; ejercicio: number; mes: number; cuenta: string; descripcion: string; mayor: Mayor }): Reporte {
  const encabezado = encabezadoComun({ titulo: `Libro Mayor · ${o.cuenta}`, prefijo: `mayor-${o.cuenta}`, empresa: o.empresa.nombre, ruc: o.empresa.ruc, ejercicio: o.ejercicio, mes: o.mes, moneda: o.mayor.moneda });
  const filas: Fila[] = [
    { celdas: ["", "", "Saldo inicial", "", "", leerImporte(o.mayor.inicial)], total: true },
    ...o.mayor.movimientos.map((m) => ({ celdas: [m.fecha, etiquetaComprobante(m), m.glosa, leerImporte(m.debe), leerImporte(m.haber), leerImporte(m.saldo)] })),
    { celdas: ["", "", "Total", leerImporte(o.mayor.debe), leerImporte(o.mayor.haber), leerImporte(o.mayor.final)], total: true },
  ];
  return { ...encabezado, alcance: o.descripcion, columnas: ["Fecha", "Comprobante", "Glosa", "Debe", "Haber", "Saldo"], anchos: [14, 26, 40, 18, 18, 18], filas };
}

const IMPORTES = ["inicial_deudor", "inicial_acreedor", "debe", "haber", "final_deudor", "final_acreedor"] as const;

export function importesCuenta(c: Pick<CuentaBalance, (typeof IMPORTES)[number]>): bigint[] {
  return IMPORTES.map((k) => leerImporte(c[k]));
}

export function esActiva(c: CuentaBalance): boolean {
  return importesCuenta(c).some((v) => v !== 0n);
}

/** Code starts with the text, or the description contains it, both in lower case. */
export function coincide(c: CuentaBalance, busqueda: string): boolean {
  const t = busqueda.trim().toLowerCase();
  return t === "" || c.cuenta.toLowerCase().startsWith(t) || c.descripcion.toLowerCase().includes(t);
}

export function textoFiltro(soloActivas: boolean, busqueda: string): string {
  return [soloActivas ? "Solo con saldo o movimiento" : "", busqueda.trim() ? `Búsqueda «${busqueda.trim()}»` : ""].filter(Boolean).join(" · ");
}

export function reporteBalance(o: { empresa: Empresa; ejercicio: number; mes: number; balance: Balance; soloActivas?: boolean; busqueda?: string }): Reporte {
  const alcance = textoFiltro(!!o.soloActivas, o.busqueda ?? "");
  const filtrado = alcance !== "";
  const encabezado = encabezadoComun({ titulo: "Balance de comprobación", prefijo: filtrado ? "comprobacion-filtrado" : "comprobacion", empresa: o.empresa.nombre, ruc: o.empresa.ruc, ejercicio: o.ejercicio, mes: o.mes, moneda: o.balance.moneda });
  const cuentas = o.balance.cuentas.filter((c) => (!o.soloActivas || esActiva(c)) && coincide(c, o.busqueda ?? ""));
  const totales = importesCuenta(o.balance.totales);
  const avisos = [...encabezado.avisos];
  if (totales[0] !== totales[1] || totales[2] !== totales[3] || totales[4] !== totales[5]) avisos.push("Hay diferencias en el balance general del período.");
  const ultima = filtrado ? cuentas.reduce((s, c) => importesCuenta(c).map((v, i) => s[i] + v), IMPORTES.map(() => 0n)) : totales;
  return {
    ...encabezado,
    avisos,
    ...(filtrado ? { alcance } : {}),
    columnas: ["Cuenta", "Descripción", "Inicial deudor", "Inicial acreedor", "Debe", "Haber", "Final deudor", "Final acreedor"],
    anchos: [14, 35, 16, 16, 16, 16, 16, 16],
    filtrable: true,
    filas: [...cuentas.map((c) => ({ celdas: [c.cuenta, c.descripcion, ...importesCuenta(c)] })), { celdas: [filtrado ? "Subtotal" : "Total general", "", ...ultima], total: true }],
  };
}
