// The period package: the reports of the working month in their fixed order, assembled from one
// answer of `reportes_periodo` by the books' and statements' own builders, with its checks.
import { leerFuente, type DatosEstados } from "../../lib/estados/datos";
import { estadoAlCorte, estadoComparativo, estadosMeses, type Comparativo } from "../../lib/estados/estados";
import { esResultados, reporteEstado, reporteMeses, type Informe } from "../../lib/estados/informes";
import type { Reporte } from "../../lib/reportes/registro";
import type { ComprobanteDiario } from "../../lib/modelo/comprobante";
import type { Balance } from "../../lib/modelo/balance";
import type { Referencia } from "../../lib/ple/car";
import { reporteDiario, reporteDiarioMeses, type Empresa } from "./diario";
import { reporteBalance, reporteBalanceMeses, reporteMayorTodas, reporteMayorTodasMeses } from "./mayor";
import { reporteDiario51, reporteMayor61 } from "./modelos";
import { reporteSimplificado, type Criterio52 } from "../../lib/ple/simplificado";

export type InformePaquete = "diario" | "mayor" | "comprobacion" | "balance" | "naturaleza" | "funcion" | "ocho";

export const INFORMES_PAQUETE: readonly [InformePaquete, string][] = [
  ["diario", "Libro Diario"],
  ["mayor", "Libro Mayor por cuenta"],
  ["comprobacion", "Balance de comprobación"],
  ["balance", "Estado de Situación Financiera"],
  ["naturaleza", "Estado de Resultados por naturaleza"],
  ["funcion", "Estado de Resultados por función"],
  ["ocho", "Balance de ocho columnas"],
];

const ESTADO: Partial<Record<InformePaquete, Informe>> = { balance: "situacion", naturaleza: "naturaleza", funcion: "funcion", ocho: "ocho" };

export type ModeloPaquete = false | true | "simplificado";
export type CompararPaquete = "" | "meses" | Comparativo;

export interface OpcionesPaquete {
  incluir: InformePaquete[];
  modelos: ModeloPaquete;
  nivel52: number;
  criterio52: Criterio52;
  porSubdiario: boolean;
  activas: boolean;
  mensual: boolean;
  comparar: CompararPaquete;
  meses: number[];
  /** Several months for the books, the working month among them; null for the month alone. */
  mesesLibros: number[] | null;
}

export function opcionesIniciales(mes: number): OpcionesPaquete {
  const hasta = Array.from({ length: mes }, (_, i) => i + 1);
  return { incluir: INFORMES_PAQUETE.map(([k]) => k), modelos: false, nivel52: 0, criterio52: "naturaleza", porSubdiario: false, activas: true, mensual: false, comparar: "", meses: hasta, mesesLibros: null };
}

export interface DatosPaquete {
  comprobantes: ComprobanteDiario[];
  referencias: Referencia[];
  balance: Balance;
  fuente: DatosEstados;
  libros?: { mes: number; comprobantes: ComprobanteDiario[]; balance: Balance }[];
  balances?: { mes: number; balance: Balance }[];
  /** The several months' Diario and Mayor already summed month by month, their rows in batches. */
  librosMeses?: LibrosMeses;
}

export interface LibrosMeses {
  diario?: Reporte;
  mayor?: Reporte;
  comprobantes: number;
}

export const MONEDAS_DISTINTAS = "Las monedas contables de los reportes no coinciden. Revisa el período.";
export const MESES_HASTA_EL_PAQUETE = "Selecciona meses hasta el período del paquete.";
export const SIN_COMPARATIVO = "Sin movimientos en el comparativo solicitado. Se incluye solo el período actual.";

/** Whether the several-months choice serves only the trial balance (the models keep the month's journal and ledger). */
export function soloBalances(o: Pick<OpcionesPaquete, "incluir" | "modelos">): boolean {
  const internos = o.modelos === false && (o.incluir.includes("diario") || o.incluir.includes("mayor"));
  return !internos && !(o.modelos === "simplificado" && o.incluir.includes("diario"));
}

/** What `reportes_periodo` is asked for `meses`: the chosen months other than the working one. */
export function mesesPedidos(o: Pick<OpcionesPaquete, "mesesLibros">, mes: number): number[] | null {
  const otros = (o.mesesLibros ?? []).filter((m) => m !== mes);
  return otros.length ? otros : null;
}

/** The answer with the working month's own data added where it belongs among the months. */
export function completarMeses(datos: DatosPaquete, mes: number, mesesLibros: readonly number[] | null): DatosPaquete {
  if (!mesesLibros?.includes(mes)) return datos;
  const conMes = <T extends { mes: number }>(lista: T[] | undefined, propio: T) => [...(lista ?? []).filter((x) => x.mes !== mes), propio].sort((a, b) => a.mes - b.mes);
  if (datos.balances) return { ...datos, balances: conMes(datos.balances, { mes, balance: datos.balance }) };
  return { ...datos, libros: conMes(datos.libros, { mes, comprobantes: datos.comprobantes, balance: datos.balance }) };
}

export function armarPaquete(o: { empresa: Empresa; ejercicio: number; mes: number; opciones: OpcionesPaquete; datos: DatosPaquete }): Reporte[] {
  const { empresa, ejercicio, mes, opciones: op, datos } = o;
  const moneda = datos.balance.moneda;
  if (datos.fuente.moneda !== moneda || datos.comprobantes.some((c) => c.moneda != null && c.moneda !== moneda)) throw MONEDAS_DISTINTAS;
  const fuente = leerFuente(datos.fuente);
  const corte = { anio: ejercicio, mes };
  const variosMeses = op.mesesLibros !== null && op.mesesLibros.length > 0;
  const meses = variosMeses ? [...op.mesesLibros!].sort((a, b) => a - b) : [mes];
  const base = { empresa, ejercicio, mes };
  // The statements of the month and of the comparison cut-off, computed once for all of them.
  const acumulado = estadoAlCorte(fuente, corte, false);
  const mensual = op.mensual ? estadoAlCorte(fuente, corte, true) : null;
  const comparativos = new Map<boolean, ReturnType<typeof estadoComparativo>>();
  const comparativo = (m: boolean) => {
    if (op.comparar === "" || op.comparar === "meses") return null;
    if (!comparativos.has(m)) comparativos.set(m, estadoComparativo(fuente, corte, op.comparar, m));
    return comparativos.get(m)!;
  };
  const reportes: Reporte[] = [];
  for (const [clave] of INFORMES_PAQUETE) {
    if (!op.incluir.includes(clave)) continue;
    if (clave === "comprobacion") {
      if (variosMeses) {
        const cortes = datos.balances ?? datos.libros ?? [];
        if (cortes.some((c) => c.balance.moneda !== moneda)) throw "La moneda del balance no coincide con el paquete.";
        reportes.push(reporteBalanceMeses({ empresa, ejercicio, meses, cortes, soloActivas: op.activas }).reporte);
      } else reportes.push(reporteBalance({ ...base, balance: datos.balance, soloActivas: op.activas }));
      continue;
    }
    if (clave === "diario" || clave === "mayor") {
      const simplificado = op.modelos === "simplificado" && clave === "diario";
      // The models and the 5.2 journal's ledger keep the working month.
      const internoConMeses = variosMeses && op.modelos === false;
      if (simplificado) {
        const cortes = variosMeses ? (datos.libros ?? []) : [{ mes, comprobantes: datos.comprobantes, balance: datos.balance }];
        if (cortes.some((c) => c.balance.moneda !== moneda)) throw "La moneda del Diario no coincide con el paquete.";
        reportes.push(reporteSimplificado({ empresa, ejercicio, cortes, nivel52: op.nivel52, criterio52: op.criterio52 }));
      } else if (internoConMeses) {
        const cortes = datos.libros ?? datos.balances ?? [];
        if (cortes.some((c) => c.balance.moneda !== moneda)) throw "Las monedas de los libros no coinciden con el paquete.";
        const sumado = datos.librosMeses?.[clave];
        if (sumado) reportes.push(sumado);
        else {
          const libros = datos.libros ?? [];
          reportes.push(clave === "diario" ? reporteDiarioMeses({ empresa, ejercicio, meses, cortes: libros, agrupar: op.porSubdiario }) : reporteMayorTodasMeses({ empresa, ejercicio, meses, cortes: libros }));
        }
      } else if (clave === "diario") {
        reportes.push(op.modelos === true ? reporteDiario51({ ...base, moneda, comprobantes: datos.comprobantes, referencias: datos.referencias }) : reporteDiario({ ...base, moneda, comprobantes: datos.comprobantes, agrupar: op.porSubdiario }));
      } else {
        const ledger = { ...base, comprobantes: datos.comprobantes, balance: datos.balance };
        reportes.push(op.modelos === true ? reporteMayor61(ledger) : reporteMayorTodas(ledger));
      }
      continue;
    }
    const informe = ESTADO[clave]!;
    const esMensual = op.mensual && esResultados(informe);
    if (op.comparar === "meses") {
      if (op.meses.some((m) => m > mes)) throw MESES_HASTA_EL_PAQUETE;
      reportes.push(reporteMeses({ empresa, informe, estados: estadosMeses(fuente, ejercicio, op.meses, esMensual), mensual: esMensual, moneda }));
      continue;
    }
    const estado = esMensual ? mensual! : acumulado;
    const comp = informe === "ocho" ? null : comparativo(esMensual);
    const reporte = reporteEstado({ empresa, informe, estado, comparativo: comp, moneda });
    if (informe !== "ocho" && op.comparar !== "" && comp === null) reporte.avisos = [...reporte.avisos, SIN_COMPARATIVO];
    reportes.push(reporte);
  }
  return reportes;
}

/** The file name of the package: its prefix, RUC, year and month, and the books' months when used. */
export function nombrePaquete(o: { ruc: string; ejercicio: number; mes: number; opciones: OpcionesPaquete }): string {
  const op = o.opciones;
  const conLibros = op.incluir.includes("diario") || op.incluir.includes("mayor");
  const prefijo =
    op.modelos === "simplificado" && op.incluir.includes("diario")
      ? `Reportes-5-2-${op.nivel52 === 0 ? "detallado" : `${op.nivel52}d`}-${op.criterio52}`
      : op.modelos === true && conLibros
        ? "Reportes-modelos"
        : "Reportes";
  const dos = (m: number) => String(m).padStart(2, "0");
  const base = [prefijo, o.ruc, String(o.ejercicio), dos(o.mes)].join("-");
  return op.mesesLibros?.length ? `${base}-libros-${[...op.mesesLibros].sort((a, b) => a - b).map(dos).join("-")}` : base;
}
