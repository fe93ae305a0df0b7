// The electronic-book formats as the checks use them: parsed field rules, groups, the period
// field and SUNAT's file name.
import { CATALOGO_PLE, type DefinicionFormato } from "./catalogo";

export interface Regla {
  letra: "n" | "a" | "t" | "d" | "f";
  /** Maximum length; for d the integer digits. */
  largo: number;
  /** Decimals of a d rule. */
  decimales: number;
  obligatorio: boolean;
  clave: boolean;
  exacto: boolean;
}

export interface Formato extends DefinicionFormato {
  numero: string;
  reglas_: readonly Regla[];
}

export interface Parametros {
  ruc: string;
  year: number;
  month: number;
  moneda: string;
  /** "1" Empresa operativa, "0" Baja de RUC, "2" Cierre por cese de obligación. */
  operacion: string;
  /** Inventory formats only. */
  oportunidad?: string;
  /** Cut-off day of inventory formats; the month's last day when absent. */
  dia?: number;
}

/** One file of the export: text rows, the PDF of notes, or a file declared without information. */
export interface ArchivoPle {
  codigo: string;
  filas: string[][];
  pdf?: Uint8Array | null;
  sinDatos?: boolean;
}

export const OPORTUNIDADES: readonly [string, string][] = [
  ["01", "Cierre anual"],
  ["02", "Modificación de enero"],
  ["03", "Modificación de junio"],
  ["04", "Suspensión o modificación"],
  ["05", "Reorganización o extinción"],
  ["06", "Liquidación o cese"],
  ["07", "Libre propósito"],
];

export const OPERACIONES: readonly [string, string][] = [
  ["1", "Empresa operativa"],
  ["0", "Baja de RUC"],
  ["2", "Cierre por cese de obligación"],
];

const REGLA = /^([natdf])(\d+)(?:\.(\d+))?([!*=]*)$/;

export function leerRegla(texto: string): Regla {
  const m = REGLA.exec(texto);
  if (!m) throw new Error(`Regla de campo inválida: ${texto}`);
  return {
    letra: m[1] as Regla["letra"],
    largo: Number(m[2]),
    decimales: Number(m[3] ?? 0),
    obligatorio: m[4].includes("!"),
    clave: m[4].includes("*"),
    exacto: m[4].includes("="),
  };
}

/** 030100 → "3.1", 031601 → "3.16.1": the non-zero pairs of the code. */
export function numeroFormato(codigo: string): string {
  return [0, 2, 4]
    .map((i) => Number(codigo.slice(i, i + 2)))
    .filter((n) => n !== 0)
    .join(".");
}

export const FORMATOS: readonly Formato[] = CATALOGO_PLE.map((d) => ({
  ...d,
  numero: numeroFormato(d.codigo),
  reglas_: d.reglas ? d.reglas.split(" ").map(leerRegla) : [],
}));

const POR_CODIGO = new Map(FORMATOS.map((f) => [f.codigo, f]));

export function formato(codigo: string): Formato {
  const f = POR_CODIGO.get(codigo);
  if (!f) throw new Error(`Formato desconocido: ${codigo}`);
  return f;
}

export const NOTAS_PDF = "032300";
export const esInventario = (codigo: string) => codigo.startsWith("03");
export const esAnual = (codigo: string) => codigo.startsWith("07") || codigo.startsWith("10");
export const esDiario = (codigo: string) => codigo === "050100" || codigo === "050200" || codigo === "060100";
export const esPlan = (codigo: string) => codigo === "050300" || codigo === "050400";

const DIAS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

export function ultimoDia(year: number, month: number): number {
  const bisiesto = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
  return month === 2 && bisiesto ? 29 : DIAS[month - 1];
}

const dos = (n: number) => String(n).padStart(2, "0");

/** The first field of every row: the cut-off date, the year or the month. */
export function campoPeriodo(codigo: string, p: Pick<Parametros, "year" | "month" | "dia">): string {
  if (esInventario(codigo)) return `${p.year}${dos(p.month)}${dos(p.dia ?? ultimoDia(p.year, p.month))}`;
  if (esAnual(codigo)) return `${p.year}0000`;
  return `${p.year}${dos(p.month)}00`;
}

/** The opportunity a new export starts with: the annual close in December, free purpose otherwise. */
export const oportunidadInicial = (month: number) => (month === 12 ? "01" : "07");

export function tieneContenido(a: Pick<ArchivoPle, "filas" | "pdf">): boolean {
  return a.filas.length > 0 || (a.pdf?.length ?? 0) > 0;
}

export function nombreArchivo(codigo: string, p: Parametros, conContenido: boolean): string {
  const oportunidad = esInventario(codigo) ? (p.oportunidad ?? "") : "00";
  const moneda = p.moneda === "USD" ? "2" : "1";
  const extension = codigo === NOTAS_PDF ? ".PDF" : ".TXT";
  return `LE${p.ruc}${campoPeriodo(codigo, p)}${codigo}${oportunidad}${p.operacion}${conContenido ? "1" : "0"}${moneda}1${extension}`;
}

/** DD/MM/YYYY of a real date, or null. */
export function leerFecha(texto: string): { dia: number; mes: number; anio: number } | null {
  // Read digit by digit: every journal row has dates read several times, and a match with its
  // texts per date is much of the garbage a month's checks make.
  if (texto.length !== 10 || texto.charCodeAt(2) !== 47 || texto.charCodeAt(5) !== 47) return null;
  const dia = digitos(texto, 0, 2);
  const mes = digitos(texto, 3, 5);
  const anio = digitos(texto, 6, 10);
  if (anio < 0 || mes < 1 || mes > 12 || dia < 1 || dia > ultimoDia(anio, mes)) return null;
  return { dia, mes, anio };
}

/** The number the digits of texto[desde, hasta) write, or -1 when one is not a digit. */
function digitos(texto: string, desde: number, hasta: number): number {
  let n = 0;
  for (let i = desde; i < hasta; i++) {
    const d = texto.charCodeAt(i) - 48;
    if (d < 0 || d > 9) return -1;
    n = n * 10 + d;
  }
  return n;
}

/** A period field YYYYMMDD that names a real date. */
export function esFechaPeriodo(texto: string): boolean {
  const m = /^(\d{4})(\d{2})(\d{2})$/.exec(texto);
  return !!m && leerFecha(`${m[3]}/${m[2]}/${m[1]}`) !== null;
}
