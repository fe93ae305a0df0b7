// The ledger of one account or of all accounts and the trial balance, of one month and of several.
import { leerImporte } from "../../lib/dinero";
import { encabezadoComun, SIN_MONEDA, type Fila, type Reporte } from "../../lib/reportes/registro";
import { type ComprobanteDiario, etiquetaComprobante, type LineaDiario } from "../../lib/modelo/comprobante";
import type { Mayor } from "./api";
import type { Balance, CuentaBalance } from "../../lib/modelo/balance";
import { etiquetaMes } from "../../lib/estados/datos";
import { etiquetaMeses, revisarCortes, SumasMeses, type CorteLibro, type Empresa } from "./diario";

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

const dos = (m: number) => String(m).padStart(2, "0");
const sinMeses = (meses: readonly number[]) => meses.some((m, i) => i > 0 && m !== meses[i - 1] + 1);

export const COLUMNAS_MAYOR_TODAS = ["Cuenta", "Fecha", "Comprobante", "Glosa", "Debe", "Haber", "Saldo"];

/** The ledger of every active account of a month, checked line by line against its trial balance. */
export function reporteMayorTodas(o: { empresa: Empresa; ejercicio: number; mes: number; comprobantes: readonly ComprobanteDiario[]; balance: Balance }): Reporte {
  const encabezado = encabezadoComun({ titulo: "Libro Mayor", prefijo: "mayor", empresa: o.empresa.nombre, ruc: o.empresa.ruc, ejercicio: o.ejercicio, mes: o.mes, moneda: o.balance.moneda });
  const porCuenta = new Map<string, { c: ComprobanteDiario; l: LineaDiario }[]>();
  for (const c of o.comprobantes) {
    for (const l of c.lineas ?? []) {
      const lista = porCuenta.get(l.cuenta) ?? [];
      lista.push({ c, l });
      porCuenta.set(l.cuenta, lista);
    }
  }
  const listadas = new Set(o.balance.cuentas.map((c) => c.cuenta));
  if ([...porCuenta.keys()].some((k) => !listadas.has(k))) throw "Hay partidas sin cuenta en el balance. Actualiza el período.";
  const filas: Fila[] = [];
  for (const cuenta of o.balance.cuentas.filter(esActiva)) {
    const [id, ia, bd, bh, fd, fa] = importesCuenta(cuenta);
    let saldo = id - ia;
    let debe = 0n;
    let haber = 0n;
    filas.push({ celdas: [cuenta.cuenta, "", "Saldo inicial", cuenta.descripcion, "", "", saldo], seccion: true });
    for (const { c, l } of porCuenta.get(cuenta.cuenta) ?? []) {
      const d = leerImporte(l.debe);
      const h = leerImporte(l.haber);
      debe += d;
      haber += h;
      saldo += d - h;
      filas.push({ celdas: [cuenta.cuenta, c.fecha, etiquetaComprobante(c), c.glosa, d, h, saldo] });
    }
    if (debe !== bd || haber !== bh || saldo !== fd - fa) throw `El Mayor y el balance difieren en la cuenta ${cuenta.cuenta}. Actualiza el período.`;
    filas.push({ celdas: [cuenta.cuenta, "", "Saldo final", "", debe, haber, saldo], total: true });
  }
  return {
    ...encabezado,
    alcance: "Cuentas con saldo o movimiento",
    nota: "Saldo deudor positivo y acreedor negativo.",
    columnas: COLUMNAS_MAYOR_TODAS,
    anchos: [14, 15, 25, 38, 19, 19, 19],
    filas,
  };
}

/** Ledger of one account over several months: openings chain, running balances and closings are re-checked. */
export function reporteMayorMeses(o: { empresa: Empresa; ejercicio: number; meses: readonly number[]; cuenta: string; descripcion: string; cortes: readonly { mes: number; mayor: Mayor }[] }): Reporte {
  const { meses, cortes } = revisarCortes(o.meses, o.cortes);
  const moneda = cortes[0].mayor.moneda;
  const filas: Fila[] = [];
  const avisos: string[] = [];
  let debe = 0n;
  let haber = 0n;
  let cierre = 0n;
  let primerArchivo = "";
  let anterior: { mes: number; final: bigint } | null = null;
  for (const { mes, mayor } of cortes) {
    const etiqueta = etiquetaMes({ mes, anio: o.ejercicio });
    const prefijoFecha = `${o.ejercicio}-${dos(mes)}-`;
    if (mayor.moneda !== moneda || mayor.movimientos.some((m) => !m.fecha.startsWith(prefijoFecha))) throw `Revisa el período o moneda del Mayor de ${etiqueta}`;
    const inicial = leerImporte(mayor.inicial);
    if (anterior && anterior.mes === mes - 1 && anterior.final !== inicial) throw `El saldo inicial no coincide con el cierre anterior en ${etiqueta}`;
    let saldo: bigint = inicial;
    let md = 0n;
    let mh = 0n;
    for (const m of mayor.movimientos) {
      const d = leerImporte(m.debe);
      const h = leerImporte(m.haber);
      md += d;
      mh += h;
      saldo += d - h;
      if (saldo !== leerImporte(m.saldo)) throw `Saldo de movimiento incorrecto en ${etiqueta}`;
    }
    const final = leerImporte(mayor.final);
    if (md !== leerImporte(mayor.debe) || mh !== leerImporte(mayor.haber) || saldo !== final) throw `El detalle del Mayor no coincide con el cierre de ${etiqueta}`;
    const r = reporteMayor({ empresa: o.empresa, ejercicio: o.ejercicio, mes, cuenta: o.cuenta, descripcion: o.descripcion, mayor });
    primerArchivo ||= r.archivo;
    filas.push({ celdas: ["Mes", etiqueta, "", "", "", ""], seccion: true, inicioMes: true });
    filas.push(...r.filas.slice(0, -1));
    if (mayor.movimientos.length === 0) filas.push({ celdas: ["Sin movimientos", "", "", "", "", ""], seccion: true });
    filas.push({ celdas: ["Total mes", etiqueta, "", md, mh, final], total: true });
    avisos.push(...r.avisos.map((a) => `${etiqueta} · ${a}`));
    debe += md;
    haber += mh;
    cierre = final;
    anterior = { mes, final };
  }
  filas.push({ celdas: ["Total general", "", "", debe, haber, cierre], total: true, totalGeneral: true });
  const salto = sinMeses(meses) ? " Las aperturas incluyen movimientos de meses intermedios. Los totales solo suman los meses seleccionados." : "";
  return {
    titulo: `Libro Mayor · ${o.cuenta}`,
    empresa: o.empresa.nombre,
    ruc: o.empresa.ruc,
    periodo: etiquetaMeses(meses, o.ejercicio),
    moneda: moneda || SIN_MONEDA,
    archivo: `${primerArchivo}-meses-${meses.map(dos).join("-")}`,
    avisos,
    alcance: o.descripcion,
    nota: `El saldo final corresponde al cierre del último mes seleccionado.${salto}`,
    columnas: ["Fecha", "Comprobante", "Glosa", "Debe", "Haber", "Saldo"],
    anchos: [14, 26, 40, 18, 18, 18],
    filas,
  };
}

/** Ledger of all accounts over several months, month by month: each month checked against its trial balance. */
export class MayorMeses extends SumasMeses {
  constructor(private readonly o: { empresa: Empresa; ejercicio: number; meses: readonly number[] }) {
    super();
  }

  /** The month's rows, its "Mes" heading and "Total mes" included. */
  mes(corte: CorteLibro): Fila[] {
    const { mes, comprobantes, balance } = corte;
    const o = this.o;
    const moneda = this.monedaDe(corte);
    const etiqueta = etiquetaMes({ mes, anio: o.ejercicio });
    const prefijoFecha = `${o.ejercicio}-${dos(mes)}-`;
    if (balance.moneda !== moneda || comprobantes.some((c) => !c.fecha.startsWith(prefijoFecha))) throw `Revisa el período o moneda de los comprobantes de ${etiqueta}`;
    const r = reporteMayorTodas({ empresa: o.empresa, ejercicio: o.ejercicio, mes, comprobantes, balance });
    const [, , sd, sh] = balance.cuentas.reduce((s, c) => importesCuenta(c).map((v, i) => s[i] + v), IMPORTES.map(() => 0n));
    const bd = leerImporte(balance.totales.debe);
    const bh = leerImporte(balance.totales.haber);
    if (sd !== bd || sh !== bh) throw `El Mayor y el balance difieren en ${etiqueta}`;
    const filas: Fila[] = [{ celdas: ["Mes", etiqueta, "", "", "", "", ""], seccion: true, inicioMes: true }];
    for (const f of r.filas) filas.push(f);
    if (comprobantes.length === 0) filas.push({ celdas: ["Sin movimientos", "", "", "", "", "", ""], seccion: true });
    filas.push({ celdas: ["Total mes", etiqueta, "", "", bd, bh, ""], total: true });
    this.sumar(etiqueta, r, bd, bh);
    return filas;
  }

  /** The "Total general" row of the months given so far. */
  cierre(): Fila {
    return { celdas: ["Total general", "", "", "", this.debe, this.haber, ""], total: true, totalGeneral: true };
  }

  /** The report of the months given so far, with the rows the caller kept. */
  reporte(filas: Fila[]): Reporte {
    return {
      titulo: "Libro Mayor",
      empresa: this.o.empresa.nombre,
      ruc: this.o.empresa.ruc,
      periodo: etiquetaMeses(this.o.meses, this.o.ejercicio),
      moneda: this.moneda || SIN_MONEDA,
      archivo: `${this.primerArchivo}-meses-${this.o.meses.map(dos).join("-")}`,
      avisos: [...this.avisos],
      alcance: "Cuentas con saldo o movimiento",
      nota: "Los totales suman movimientos. Los saldos de cada cuenta se muestran al cierre de cada mes.",
      columnas: COLUMNAS_MAYOR_TODAS,
      anchos: [14, 15, 25, 38, 19, 19, 19],
      filas,
    };
  }
}

export function reporteMayorTodasMeses(o: { empresa: Empresa; ejercicio: number; meses: readonly number[]; cortes: readonly CorteLibro[] }): Reporte {
  const { meses, cortes } = revisarCortes(o.meses, o.cortes);
  const mayor = new MayorMeses({ empresa: o.empresa, ejercicio: o.ejercicio, meses });
  const filas: Fila[] = [];
  for (const corte of cortes) for (const f of mayor.mes(corte)) filas.push(f);
  filas.push(mayor.cierre());
  return mayor.reporte(filas);
}

export interface MesBalance {
  mes: number;
  cuentas: CuentaBalance[];
  /** The month's total row: the balance's totals, or the sums of the listed accounts with a search. */
  totales: bigint[];
  vacio: "" | "Sin movimientos" | "Sin coincidencias";
}

/** Trial balance over several months, with the accounts each month lists for the screen. */
export function reporteBalanceMeses(o: {
  empresa: Empresa;
  ejercicio: number;
  meses: readonly number[];
  cortes: readonly { mes: number; balance: Balance }[];
  soloActivas?: boolean;
  busqueda?: string;
}): { reporte: Reporte; detalle: MesBalance[] } {
  const { meses, cortes } = revisarCortes(o.meses, o.cortes);
  const busqueda = (o.busqueda ?? "").trim();
  const moneda = cortes[0].balance.moneda;
  const criterio = [o.soloActivas ? "Solo cuentas con saldo o movimiento" : "", busqueda ? `Búsqueda «${busqueda}»` : ""].filter(Boolean).join(" · ");
  const elegidas = new Set(cortes.flatMap((c) => c.balance.cuentas.filter((k) => coincide(k, busqueda)).map((k) => k.cuenta)));
  const filas: Fila[] = [];
  const avisos: string[] = [];
  const detalleMeses: MesBalance[] = [];
  let anterior: { mes: number; totales: bigint[] } | null = null;
  let debe = 0n;
  let haber = 0n;
  for (const { mes, balance } of cortes) {
    const etiqueta = etiquetaMes({ mes, anio: o.ejercicio });
    if (balance.moneda !== moneda) throw `La moneda del balance de ${etiqueta} no coincide con los demás meses.`;
    const totales = importesCuenta(balance.totales);
    const sumar = (lista: readonly CuentaBalance[]) => lista.reduce((s, c) => importesCuenta(c).map((v, i) => s[i] + v), IMPORTES.map(() => 0n));
    if (!busqueda && sumar(balance.cuentas).some((v, i) => v !== totales[i])) throw `Las cuentas y los totales del balance difieren en ${etiqueta}. Actualiza la consulta.`;
    const cuentas = balance.cuentas.filter((c) => elegidas.has(c.cuenta) && (!o.soloActivas || esActiva(c)));
    const total = busqueda ? sumar(cuentas) : totales;
    const vacio = busqueda && cuentas.length === 0 ? "Sin coincidencias" : totales[2] === 0n && totales[3] === 0n ? "Sin movimientos" : "";
    filas.push({ celdas: ["Mes", etiqueta, "", "", "", "", "", ""], seccion: true, inicioMes: true });
    filas.push(...cuentas.map((c) => ({ celdas: [c.cuenta, c.descripcion, ...importesCuenta(c)] })));
    if (vacio) filas.push({ celdas: [vacio, "", "", "", "", "", "", ""], seccion: true });
    filas.push({ celdas: [busqueda ? "Subtotal mes" : "Total mes", etiqueta, ...total], total: true });
    const propios = reporteBalance({ empresa: o.empresa, ejercicio: o.ejercicio, mes, balance }).avisos;
    avisos.push(...propios.map((a) => `${etiqueta} · ${a}`));
    if (anterior && anterior.mes === mes - 1 && (anterior.totales[4] !== totales[0] || anterior.totales[5] !== totales[1])) {
      avisos.push(`${etiqueta} · La apertura difiere del saldo final del mes anterior.`);
    }
    debe += total[2];
    haber += total[3];
    detalleMeses.push({ mes, cuentas, totales: total, vacio });
    anterior = { mes, totales };
  }
  const primero = detalleMeses[0].totales;
  const ultimo = detalleMeses[detalleMeses.length - 1].totales;
  filas.push({ celdas: [busqueda ? "Subtotal general" : "Total general", "", primero[0], primero[1], debe, haber, ultimo[4], ultimo[5]], total: true, totalGeneral: true });
  const primera = etiquetaMes({ mes: meses[0], anio: o.ejercicio });
  const ultima = etiquetaMes({ mes: meses[meses.length - 1], anio: o.ejercicio });
  const salto = sinMeses(meses) ? " Los saldos reales incluyen los movimientos de los meses intermedios omitidos." : "";
  const reporte: Reporte = {
    titulo: "Balance de comprobación",
    empresa: o.empresa.nombre,
    ruc: o.empresa.ruc,
    periodo: etiquetaMeses(meses, o.ejercicio),
    moneda: moneda || SIN_MONEDA,
    archivo: ["comprobacion", ...(busqueda ? ["filtrado"] : []), o.empresa.ruc, String(o.ejercicio), "meses", ...meses.map(dos)].join("-"),
    avisos,
    ...(criterio ? { alcance: criterio } : {}),
    nota: `Apertura de ${primera} y cierre de ${ultima}. El Debe y el Haber suman solo los meses seleccionados.${salto}`,
    columnas: ["Cuenta", "Descripción", "Inicial deudor", "Inicial acreedor", "Debe", "Haber", "Final deudor", "Final acreedor"],
    anchos: [14, 35, 16, 16, 16, 16, 16, 16],
    filas,
  };
  return { reporte, detalle: detalleMeses };
}
