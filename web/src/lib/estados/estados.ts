// The statements of a cut-off: income statements by nature and by function, financial position
// and the eight-column worksheet, with the observations that mark them as provisional.
import { mostrarImporteConSigno } from "../dinero";
import { AVISO_SIN_MONEDA } from "../reportes/registro";
import { aportesBalance, clasificar, DISTRIBUCION, GRUPOS, tituloRubro, type Saldo } from "./clasificacion";
import { claveMes, etiquetaMes, filasIntereses, type Corte, type Fuente } from "./datos";
import { aplicarIntereses } from "./intereses373";

/** An account's share of a line: −neto in the income statements, by side in the financial position. */
export interface Aporte {
  saldo: Saldo;
  valor: bigint;
  rubro: string;
  /** A deduction of deferred interest from this debt. */
  deuda?: string;
  /** A maturity part of a split debt. */
  vencimiento?: boolean;
}

export interface Linea {
  titulo: string;
  rubro?: string;
  aportes: Aporte[];
  valor: bigint;
  total?: boolean;
  seccion?: boolean;
}

export const COLUMNAS_OCHO = ["Debe", "Haber", "Deudor", "Acreedor", "Activo", "Pasivo y patr.", "Pérdidas", "Ganancias"] as const;

export interface HojaOcho {
  filas: { saldo: Saldo; importes: bigint[] }[];
  sumas: bigint[];
  /** Ganancias − Pérdidas. */
  resultado: bigint;
  ajuste: bigint[];
  totales: bigint[];
}

export interface EstadoFinanciero {
  corte: Corte;
  mensual: boolean;
  saldos: Saldo[];
  naturaleza: Linea[];
  funcion: Linea[];
  balance: Linea[];
  ocho: HojaOcho;
  avisos: string[];
  /** Result by nature. */
  neto: bigint;
  /** Result by function. */
  porFuncion: bigint;
  activo: bigint;
  pasivo: bigint;
  patrimonio: bigint;
  /** Total assets − total liabilities and equity. */
  diferencia: bigint;
}

const sumar = (aportes: readonly Aporte[]) => aportes.reduce((t, a) => t + a.valor, 0n);

type Paso = { rubros: readonly string[] } | { total: string };

const POR_NATURALEZA: Paso[] = [
  { rubros: GRUPOS.ventas }, { total: "Ventas netas" },
  { rubros: GRUPOS.produccion }, { rubros: GRUPOS.compras }, { total: "Valor agregado" },
  { rubros: GRUPOS.otrosNaturaleza }, { rubros: GRUPOS.otrosIngresos }, { total: "Resultado operativo" },
  { rubros: GRUPOS.financieros }, { total: "Resultado antes del impuesto a la renta" },
  { rubros: GRUPOS.impuesto }, { total: "Resultado neto" },
];

const POR_FUNCION: Paso[] = [
  { rubros: GRUPOS.ventas }, { total: "Ventas netas" },
  { rubros: GRUPOS.costoVentas }, { total: "Utilidad o pérdida bruta" },
  { rubros: [...GRUPOS.gastosFuncion, DISTRIBUCION] }, { rubros: GRUPOS.otrosIngresos }, { total: "Resultado operativo" },
  { rubros: GRUPOS.financieros }, { total: "Resultado antes del impuesto a la renta" },
  { rubros: GRUPOS.impuesto }, { total: "Resultado neto" },
];

export const SIN_DISTRIBUIR = "Cargos y transferencias sin distribuir";

// One line per rubro with the accounts of that rubro (income positive), and subtotals of
// everything listed so far.
function resultados(saldos: readonly Saldo[], pasos: readonly Paso[], clave: "naturaleza" | "funcion"): Linea[] {
  const porRubro = new Map<string, Aporte[]>();
  for (const s of saldos) {
    const r = s[clave];
    if (r === null) continue;
    const lista = porRubro.get(r) ?? [];
    lista.push({ saldo: s, valor: -s.neto, rubro: r });
    porRubro.set(r, lista);
  }
  const lineas: Linea[] = [];
  const listados: Aporte[] = [];
  for (const paso of pasos) {
    if ("total" in paso) {
      lineas.push({ titulo: paso.total, aportes: [...listados], valor: sumar(listados), total: true });
      continue;
    }
    for (const r of paso.rubros) {
      const aportes = porRubro.get(r) ?? [];
      lineas.push({ titulo: r === DISTRIBUCION ? SIN_DISTRIBUIR : tituloRubro(r), rubro: r, aportes, valor: sumar(aportes) });
      listados.push(...aportes);
    }
  }
  return lineas;
}

const BLOQUES = [
  { titulo: "Activo corriente", rubros: GRUPOS.activoCorriente },
  { titulo: "Activo no corriente", rubros: GRUPOS.activoNoCorriente },
  { total: "Total activo", de: [0, 1] },
  { titulo: "Pasivo corriente", rubros: GRUPOS.pasivoCorriente },
  { titulo: "Pasivo no corriente", rubros: GRUPOS.pasivoNoCorriente },
  { total: "Total pasivo", de: [2, 3] },
  { titulo: "Patrimonio", rubros: GRUPOS.patrimonio },
  { total: "Total pasivo y patrimonio", de: [2, 3, 4] },
] as const;

export const RESULTADO_DEL_EJERCICIO = "Resultado del ejercicio";

function situacion(saldos: readonly Saldo[], resultadoNeto: Linea) {
  const porRubro = new Map<string, Aporte[]>();
  for (const s of saldos)
    for (const a of aportesBalance(s)) {
      const lista = porRubro.get(a.rubro) ?? [];
      lista.push({ saldo: s, ...a });
      porRubro.set(a.rubro, lista);
    }
  const lineas: Linea[] = [];
  const bloques: Aporte[][] = [];
  for (const b of BLOQUES) {
    if ("total" in b) {
      const aportes = b.de.flatMap((i) => bloques[i]);
      lineas.push({ titulo: b.total, aportes, valor: sumar(aportes), total: true });
      continue;
    }
    lineas.push({ titulo: b.titulo, aportes: [], valor: 0n, seccion: true });
    const delBloque: Aporte[] = [];
    for (const r of b.rubros) {
      const aportes = porRubro.get(r) ?? [];
      lineas.push({ titulo: tituloRubro(r), rubro: r, aportes, valor: sumar(aportes) });
      delBloque.push(...aportes);
    }
    if (b.titulo === "Patrimonio") {
      lineas.push({ titulo: RESULTADO_DEL_EJERCICIO, aportes: resultadoNeto.aportes, valor: resultadoNeto.valor });
      delBloque.push(...resultadoNeto.aportes);
    }
    lineas.push({ titulo: `Total ${b.titulo.toLowerCase()}`, aportes: delBloque, valor: sumar(delBloque), total: true });
    bloques.push(delBloque);
  }
  const [activo, pasivo, patrimonio] = [[0, 1], [2, 3], [4]].map((de) => de.reduce((t, i) => t + sumar(bloques[i]), 0n));
  return { lineas, activo, pasivo, patrimonio, diferencia: activo - pasivo - patrimonio };
}

/** The worksheet: sums, balances, inventory by the side of the balance and results by nature. */
export function hojaOcho(saldos: readonly Saldo[]): HojaOcho {
  const sumas = Array<bigint>(8).fill(0n);
  const filas = saldos.map((s) => {
    const deudor = s.neto > 0n ? s.neto : 0n;
    const acreedor = s.neto < 0n ? -s.neto : 0n;
    const enBalance = s.balance !== null;
    const enResultados = s.naturaleza !== null;
    const importes = [s.debe, s.haber, deudor, acreedor, enBalance ? deudor : 0n, enBalance ? acreedor : 0n, enResultados ? deudor : 0n, enResultados ? acreedor : 0n];
    importes.forEach((v, i) => (sumas[i] += v));
    return { saldo: s, importes };
  });
  const resultado = sumas[7] - sumas[6];
  const ajuste = Array<bigint>(8).fill(0n);
  // A profit balances under liabilities and losses; a loss under assets and gains.
  if (resultado > 0n) [ajuste[5], ajuste[6]] = [resultado, resultado];
  else if (resultado < 0n) [ajuste[4], ajuste[7]] = [-resultado, -resultado];
  return { filas, sumas, resultado, ajuste, totales: sumas.map((v, i) => v + ajuste[i]) };
}

const listaMeses = (cortes: Corte[]) => cortes.map(etiquetaMes).join(", ");

function observaciones(fuente: Pick<Fuente, "moneda" | "conciliaciones">, e: Omit<EstadoFinanciero, "avisos">): string[] {
  const { corte, mensual, saldos } = e;
  const avisos: string[] = [];
  const delCorte = fuente.conciliaciones
    .filter((c) => c.anio === corte.anio && (mensual ? c.mes === corte.mes : c.mes <= corte.mes))
    .sort((a, b) => a.mes - b.mes);
  const despues = delCorte.filter((c) => c.ultimoAmarre !== null && c.ultimoAmarre.slice(0, 7) > claveMes(corte));
  if (despues.length) avisos.push(`Hay destinos vinculados después del corte para ${listaMeses(despues)}. Se muestran los movimientos según su fecha contable.`);
  const pendientes = delCorte.filter((c) => c.pendientes > 0);
  if (pendientes.length) avisos.push(`Revisa la conciliación mensual de destinos de ${listaMeses(pendientes)}.`);
  if (!fuente.moneda) avisos.push(AVISO_SIN_MONEDA);
  for (const s of saldos) for (const t of s.revision) avisos.push(`${s.cuenta} · ${t}`);
  const { sumas } = e.ocho;
  if (sumas[0] !== sumas[1]) avisos.push("El Debe y el Haber no coinciden.");
  const importe = mostrarImporteConSigno;
  if (e.diferencia !== 0n) avisos.push(`Diferencia entre activo y pasivo más patrimonio de ${importe(e.diferencia)}.`);
  if (e.neto !== e.porFuncion) avisos.push(`Diferencia entre resultados por naturaleza y función de ${importe(e.neto - e.porFuncion)}.`);
  const sinDistribuir = saldos.reduce((t, s) => (s.funcion === DISTRIBUCION ? t - s.neto : t), 0n);
  if (sinDistribuir !== 0n) avisos.push(`Importe sin distribuir por función de ${importe(sinDistribuir)}. Revisar compras, variaciones y destinos.`);
  const enlaces = saldos.reduce((t, s) => (s.funcion !== null && s.naturaleza === null ? t + s.neto : t), 0n);
  if (enlaces !== 0n) avisos.push(`Los destinos y las cuentas de enlace no se compensan. Diferencia de ${importe(enlaces)}.`);
  if (saldos.some((s) => s.cuenta.startsWith("60") && s.neto !== 0n) && !saldos.some((s) => s.cuenta.startsWith("61")))
    avisos.push("Compras sin movimientos de variación de inventarios. Revisar la incorporación a existencias.");
  return avisos;
}

/** Every statement of one cut-off; the 373 distribution applies only to accumulated ones. */
export function estadoAlCorte(fuente: Fuente, corte: Corte, mensual = false): EstadoFinanciero {
  const saldos = clasificar(fuente, corte, mensual);
  const naturaleza = resultados(saldos, POR_NATURALEZA, "naturaleza");
  const funcion = resultados(saldos, POR_FUNCION, "funcion");
  const intereses = mensual ? [] : aplicarIntereses(saldos, filasIntereses(fuente, corte));
  const neto = naturaleza[naturaleza.length - 1].valor;
  const porFuncion = funcion[funcion.length - 1].valor;
  const s = situacion(saldos, naturaleza[naturaleza.length - 1]);
  const sinAvisos = { corte, mensual, saldos, naturaleza, funcion, balance: s.lineas, ocho: hojaOcho(saldos), neto, porFuncion, activo: s.activo, pasivo: s.pasivo, patrimonio: s.patrimonio, diferencia: s.diferencia };
  return { ...sinAvisos, avisos: [...intereses, ...observaciones(fuente, sinAvisos)] };
}

export type Comparativo = "previo" | "anual" | "cierre";

/** The previous month, the same month a year before, or the previous December. */
export function corteComparativo(c: Corte, modo: Comparativo): Corte {
  if (modo === "anual") return { anio: c.anio - 1, mes: c.mes };
  if (modo === "cierre" || c.mes === 1) return { anio: c.anio - 1, mes: 12 };
  return { anio: c.anio, mes: c.mes - 1 };
}

export const MESES_INVALIDOS = "Selecciona meses válidos del ejercicio.";

/** The months of a months comparison, without repeats and in order; throws when one is not a month. */
export function mesesValidos(meses: readonly number[]): number[] {
  if (meses.length === 0 || meses.some((m) => !Number.isInteger(m) || m < 1 || m > 12)) throw new Error(MESES_INVALIDOS);
  return [...new Set(meses)].sort((a, b) => a - b);
}

/** The comparison statement, or null when its cut-off has no accounts (it is then dropped). */
export function estadoComparativo(fuente: Fuente, corte: Corte, modo: Comparativo, mensual = false): EstadoFinanciero | null {
  const e = estadoAlCorte(fuente, corteComparativo(corte, modo), mensual);
  return e.saldos.length > 0 ? e : null;
}

/** One statement per month of a months comparison of year `anio`; the last one is the cut-off. */
export function estadosMeses(fuente: Fuente, anio: number, meses: readonly number[], mensual = false): EstadoFinanciero[] {
  return mesesValidos(meses).map((mes) => estadoAlCorte(fuente, { anio, mes }, mensual));
}
