// The plain report record every book, statement and register is built as before it becomes a file.

/** One cell: an amount in cents, or a text. */
export type Celda = bigint | string;

export interface Fila {
  celdas: Celda[];
  /** The cells after `celdas` of a row kept compact; read a row's cells with `celdaDe` or `celdasDe`. */
  dispersas?: CeldasDispersas;
  total?: boolean;
  seccion?: boolean;
  totalAsiento?: boolean;
  inicioMes?: boolean;
  totalGeneral?: boolean;
  carCalculado?: boolean;
  detalle?: { informe: string; aportes: AporteDetalle[] }[];
}

/**
 * A wide row's cells after its first ones, only those filled, by column; the others are empty. A
 * month's simplified journal has a column per account, a thousand of them, and most of its rows
 * fill two to six.
 */
export interface CeldasDispersas {
  /** The row's width in cells. */
  total: number;
  /** Ascending. */
  columnas: number[];
  valores: Celda[];
}

/** A row's cell `i`, undefined past the row's end. */
export function celdaDe(fila: Fila, i: number): Celda | undefined {
  const d = fila.dispersas;
  if (!d || i < fila.celdas.length) return fila.celdas[i];
  if (i >= d.total) return undefined;
  const k = d.columnas.indexOf(i);
  return k < 0 ? "" : d.valores[k];
}

/** A row's cells, a compact row's made whole: one row at a time, for whoever needs them all. */
export function celdasDe(fila: Fila): Celda[] {
  const d = fila.dispersas;
  if (!d) return fila.celdas;
  const celdas: Celda[] = [...fila.celdas];
  for (let i = celdas.length; i < d.total; i++) celdas.push("");
  d.columnas.forEach((c, k) => (celdas[c] = d.valores[k]));
  return celdas;
}

/** How many cells a row has. */
export function largoFila(fila: Fila): number {
  return fila.dispersas?.total ?? fila.celdas.length;
}

/** An account's share of a statement row, for the account-detail sheet. */
export interface AporteDetalle {
  cuenta: string;
  descripcion: string;
  debe: bigint;
  haber: bigint;
  valor: bigint;
  /** A second line: how a deduction or a maturity part reaches the row. */
  nota?: string;
}

export interface Grupo {
  titulo: string;
  columnas: number;
}

/**
 * Rows that come in batches while the file is written, each asked for by `clave` and its number;
 * what the layout needs of all of them ahead is known before the first.
 */
export interface Tandas {
  clave: string;
  cuantas: number;
  /** Per column, the widest cell of all the batches' rows, as the workbook's widths count it. */
  maximos: number[];
  /** What a PDF's table needs of all the batches' rows; without it the PDF reads them once more to measure them. */
  pdf?: MedidasPdf;
}

/**
 * What a PDF's table needs of all of a report's rows before the first: which columns hold an
 * amount, the row count and, for a journal, each column's widest line as printed (-1 where none).
 */
export interface MedidasPdf {
  importes: boolean[];
  mayores: number[] | null;
  cuantas: number;
}

/** One batch of a report's rows. */
export type PedirFilas = (clave: string, indice: number) => Promise<Fila[]>;

export interface Reporte {
  titulo: string;
  empresa: string;
  ruc: string;
  periodo: string;
  moneda: string;
  archivo: string;
  avisos: string[];
  alcance?: string;
  nota?: string;
  columnas: string[];
  anchos: number[];
  filas: Fila[];
  filtrable?: boolean;
  columnasFijas?: number;
  grupos?: Grupo[];
  partidas?: unknown[];
  criterio52?: string;
  /** The rows in batches instead of `filas`, which stays empty. */
  tandas?: Tandas;
  /** The line-detail sheet's rows in batches, beside `tandas`. */
  tandasPartidas?: Tandas;
}

export type TipoExportacion = "xlsx" | "pdf" | "ambos" | "zip";

export const SIN_MONEDA = "Sin definir";
export const AVISO_SIN_MONEDA = "Moneda contable sin definir.";

/** The heading fields shared by every single-period report. */
export function encabezadoComun(datos: {
  titulo: string;
  prefijo: string;
  empresa: string;
  ruc: string;
  ejercicio: number;
  mes: number;
  moneda: string | null | undefined;
}): Pick<Reporte, "titulo" | "empresa" | "ruc" | "periodo" | "moneda" | "archivo" | "avisos"> {
  const mes = String(datos.mes).padStart(2, "0");
  const moneda = datos.moneda ? datos.moneda : null;
  return {
    titulo: datos.titulo,
    empresa: datos.empresa,
    ruc: datos.ruc,
    periodo: `${mes}/${datos.ejercicio}`,
    moneda: moneda ?? SIN_MONEDA,
    archivo: [datos.prefijo, datos.ruc, String(datos.ejercicio), mes].join("-"),
    avisos: moneda ? [] : [AVISO_SIN_MONEDA],
  };
}

/** File-name base: accents dropped, other symbol runs turned into one "-", at most 148 characters. */
export function sanearNombre(nombre: string): string {
  const limpio = nombre
    .normalize("NFD")
    .replace(/\p{M}+/gu, "")
    .replace(/[^A-Za-z0-9_-]+/g, "-")
    .slice(0, 148);
  return limpio === "" ? "reporte" : limpio;
}

export function extension(tipo: TipoExportacion): string {
  return tipo === "ambos" ? "zip" : tipo;
}

export function nombreArchivo(tipo: TipoExportacion, reportes: readonly Reporte[], nombre?: string): string {
  return `${sanearNombre(nombre ?? reportes[0]?.archivo ?? "")}.${extension(tipo)}`;
}

export function esProvisional(r: Pick<Reporte, "avisos">): boolean {
  return r.avisos.length > 0;
}

/** A statement whose rows carry account detail with contributions (the PDF may append it). */
export function tieneDetalle(r: Pick<Reporte, "filas">): boolean {
  return r.filas.some((f) => !f.total && (f.detalle ?? []).some((d) => d.aportes.length > 0));
}
