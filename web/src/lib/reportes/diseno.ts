// Layout rules shared by the workbook and the PDF: themes, heading lines, widths and sheet names.
import { bandera, type FormatoExportacion, type Papel } from "./formato";
import { celdaDe, type Celda, type Fila, type Reporte } from "./registro";

export interface Colores {
  tinta: string;
  suave: string;
  total: string;
  linea: string;
}

export const TEMAS: Record<string, Colores> = {
  vino: { tinta: "592C46", suave: "F3EDF2", total: "EDE0E9", linea: "CDBAC7" },
  azul: { tinta: "20476E", suave: "EDF4FA", total: "DDEAF7", linea: "AEC5DE" },
  verde: { tinta: "17534B", suave: "EDF6F3", total: "DDEEE9", linea: "B2D2C8" },
  gris: { tinta: "32363A", suave: "F3F3F3", total: "E6E6E6", linea: "C4C4C4" },
};

export const MARCA = "Zulk Desktop";
export const SEPARADOR = "   ·   ";
export const LIMITE_CELDA = 32767;
/** Columns whose YYYY-MM-DD texts are dates: real dates in the workbook, day first in the PDF. */
export const COLUMNAS_FECHA: ReadonlySet<string> = new Set(["Fecha", "Emisión", "Vencimiento"]);
export const TEXTO_LARGO = "Un texto supera el límite de una celda de Excel.";

export function colores(f: FormatoExportacion): Colores {
  return TEMAS[f.tema ?? "vino"] ?? TEMAS.vino;
}

export function horizontal(f: FormatoExportacion, columnas: number): boolean {
  const o = f.orientacion ?? "auto";
  return o === "landscape" || (o === "auto" && columnas > 4);
}

export function esDestacada(fila: Fila, r: Pick<Reporte, "partidas">): boolean {
  return !!fila.inicioMes || !!fila.totalGeneral || (!!fila.seccion && !!r.partidas && fila.celdas[0] === "Subdiario");
}

export function esFuerte(fila: Fila): boolean {
  return !!fila.total || !!fila.seccion;
}

export function lineaEstado(r: Pick<Reporte, "avisos">): string {
  const n = r.avisos.length;
  if (n === 0) return "Reporte interno";
  return `PROVISIONAL · ${n === 1 ? "1 observación" : `${n} observaciones`}`;
}

export function lineaEmpresa(r: Pick<Reporte, "empresa" | "ruc" | "periodo" | "moneda">): string {
  return [r.empresa, `RUC ${r.ruc}`, r.periodo, r.moneda].join(SEPARADOR);
}

export function fechaLima(emision: Date): string {
  const texto = new Intl.DateTimeFormat("es-PE", {
    timeZone: "America/Lima",
    day: "2-digit",
    month: "2-digit",
    year: "numeric",
    hour: "2-digit",
    minute: "2-digit",
    second: "2-digit",
    hourCycle: "h23",
  }).format(emision);
  return `${texto} (Lima)`;
}

export function lineaFecha(f: FormatoExportacion, separador = SEPARADOR): string {
  const partes: string[] = [];
  if (bandera(f, "mostrarFecha")) partes.push(fechaLima(f.emision ? new Date(f.emision) : new Date()));
  if (bandera(f, "mostrarUsuario") && f.usuario) partes.push(f.usuario);
  return partes.join(separador);
}

// Excel refuses these characters in sheet names and cuts nothing for us.
export function nombresHojas(reportes: readonly Reporte[]): { principal: string; detalle: string }[] {
  if (reportes.length === 1) return [{ principal: "Reporte", detalle: "Detalle" }];
  const usados = new Set<string>();
  const unico = (base: string): string => {
    let nombre = base.slice(0, 31);
    for (let n = 2; usados.has(nombre.toLowerCase()); n++) {
      const sufijo = ` (${n})`;
      nombre = base.slice(0, 31 - sufijo.length) + sufijo;
    }
    usados.add(nombre.toLowerCase());
    return nombre;
  };
  return reportes.map((r) => {
    const corto = r.titulo
      .replace("Estado de Situación Financiera", "Situación financiera")
      .replace("Estado de Resultados por ", "Resultados · ")
      .replace(/[\\/*?:[\]]/g, " ");
    const principal = unico(corto);
    return { principal, detalle: unico(`Detalle ${principal}`) };
  });
}

const MAYUSCULAS = /[A-ZÁÉÍÓÚÑÜ]/;
const ANCHAS = /[MW@%]/;

export function anchoTexto(texto: string): number {
  let ancho = 0;
  for (const c of texto) {
    ancho += 1;
    if (MAYUSCULAS.test(c)) ancho += 0.35;
    if (ANCHAS.test(c)) ancho += 0.5;
  }
  return ancho;
}

function anchoCelda(c: Celda): number {
  if (typeof c === "bigint") return 1.35 * (c < 0n ? -c : c).toString().length + 5;
  return anchoTexto(c) + 3;
}

/** Per column, the widest of the rows' cells as the widths count it, added into `maximos`. */
export function maximosFilas(filas: readonly Fila[], columnas: number, maximos: number[] = new Array<number>(columnas).fill(0)): number[] {
  for (const fila of filas) {
    for (let i = 0; i < columnas; i++) {
      const c = celdaDe(fila, i);
      if (c !== undefined && c !== "") maximos[i] = Math.max(maximos[i], Math.ceil(anchoCelda(c)));
    }
  }
  return maximos;
}

/** Workbook column widths in characters. */
export function anchosHoja(r: Reporte, f: FormatoExportacion): number[] {
  const auto = bandera(f, "autoAncho");
  const maximos = auto ? (r.tandas?.maximos ?? maximosFilas(r.filas, r.columnas.length)) : [];
  return r.columnas.map((titulo, i) => {
    const preferido = r.anchos[i] ?? 12;
    if (!auto) return Math.max(preferido, 20);
    let ancho = Math.max(preferido, Math.ceil(anchoTexto(titulo)) + 3 + (r.filtrable ? 6 : 0), maximos[i] ?? 0);
    ancho = Math.min(ancho, 96);
    return r.criterio52 !== undefined && i === 2 ? Math.min(ancho, 44) : ancho;
  });
}

export function columnasFijas(r: Reporte): number {
  return r.columnasFijas ?? (r.grupos?.length ? 2 : r.columnas.length > 4 ? 1 : 0);
}

export const CODIGO_PAPEL: Record<Papel, number> = { A4: 9, A3: 8, LETTER: 1 };
const PAPEL_PDF: Record<Papel, [number, number]> = { A4: [595, 842], LETTER: [612, 792], A3: [842, 1191] };

export function paginaPdf(f: FormatoExportacion, columnas: number): { ancho: number; alto: number } {
  const [a, b] = PAPEL_PDF[f.papel ?? "A4"];
  return horizontal(f, columnas) ? { ancho: b, alto: a } : { ancho: a, alto: b };
}

export interface Bloque {
  /** Column indexes of the report, fixed ones first; -1 is the added "Fila" column. */
  indices: number[];
  titulo?: string;
}

/** PDF column blocks for wide reports; a single block otherwise. */
export function bloquesPdf(r: Reporte, W: number): Bloque[] {
  const n = r.columnas.length;
  const todas = Array.from({ length: n }, (_, i) => i);
  const comparacion = r.columnasFijas === 1 && r.columnas[0] === "Rubro";
  const R = Math.max(2, Math.floor((W - 180) / 79));
  if (!(n > 12 || (comparacion && n > R + 1))) return [{ indices: todas }];
  const fijas = comparacion ? 1 : (r.columnasFijas ?? 0);
  const tamano = comparacion ? R : Math.max(3, Math.floor(W / 85) - fijas);
  const resto = todas.slice(fijas);
  const bloques: Bloque[] = [];
  for (let i = 0; i < resto.length; i += tamano) {
    const parte = resto.slice(i, i + tamano);
    let titulo: string;
    if (comparacion) titulo = `Meses · ${parte.map((c) => r.columnas[c]).join("  ·  ")}`;
    else if (fijas > 0) titulo = `Cuentas ${i + 1} a ${i + parte.length} de ${resto.length}`;
    else titulo = `Campos ${i + 1} a ${i + parte.length} de ${n}`;
    bloques.push({ indices: fijas > 0 ? [...todas.slice(0, fijas), ...parte] : [-1, ...parte], titulo });
  }
  return bloques;
}

const LIMITE_EXCEL = 999_999_999_999_999n;

export function excedePrecision(c: bigint): boolean {
  return (c < 0n ? -c : c) > LIMITE_EXCEL;
}

/** Cents as a plain decimal text with a point, for amounts Excel cannot hold exactly. */
export function textoCentavos(c: bigint): string {
  const negativo = c < 0n;
  const a = (negativo ? -c : c).toString().padStart(3, "0");
  return `${negativo ? "-" : ""}${a.slice(0, -2)}.${a.slice(-2)}`;
}
