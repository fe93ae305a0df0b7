// What the electronic-books screen decides on its own: the starting parameters, each file's state,
// which imported files are kept, and which formats may be declared without information.
import type { Periodo } from "../../lib/dinero";
import type { CortePle } from "../../lib/ple/corte";
import { esPlan, formato, NOTAS_PDF, oportunidadInicial, type ArchivoPle, type Parametros } from "../../lib/ple/formatos";
import type { Locales, Propuesta } from "../../lib/ple/propuesta";

export const SELECCION_INICIAL = ["050100", "050300", "060100"];
export const COINCIDEN = "Las filas coinciden con las que ya figuran en la exportación.";

/** The formats the books feed: without rows they say so instead of asking for complementary data. */
const ALIMENTADOS = new Set([
  "030100", "030200", "031601", "031700", "032000", "030300", "030400", "030500", "030600", "031200", "031300",
  "010100", "010200", "050100", "050200", "050300", "050400", "060100", "080100", "080300", "140100", "140200",
]);

export function parametrosIniciales(corte: Pick<CortePle, "fuente" | "balance">, periodo: Periodo): Parametros {
  const month = periodo.month;
  return {
    ruc: periodo.ruc,
    year: Number(periodo.year),
    month,
    moneda: corte.fuente?.moneda || corte.balance?.moneda || "",
    operacion: "1",
    oportunidad: oportunidadInicial(month),
  };
}

export const nombreBase = (p: Pick<Parametros, "ruc" | "year" | "month">) => `PLE-${p.ruc}-${p.year}${String(p.month).padStart(2, "0")}`;

export type EstadoArchivo = "Sin información" | "Importado" | "Zulk" | "Pendiente";

export function estadoArchivo(codigo: string, locales: Locales, propuesta: Propuesta | null): EstadoArchivo {
  const local = locales[codigo];
  if (local?.sinDatos) return "Sin información";
  if (local) return "Importado";
  return (propuesta?.filas[codigo]?.length ?? 0) > 0 ? "Zulk" : "Pendiente";
}

/** The preview's text for a format without rows. */
export function textoSinFilas(codigo: string, sinDatos: boolean): string {
  if (sinDatos) return "Se generará un TXT vacío.";
  return ALIMENTADOS.has(codigo) ? "No se obtuvieron filas para este formato." : "Se necesitan datos complementarios.";
}

/** A text format without rows, or a chart outside January, may be declared without information. */
export function puedeDeclararVacio(codigo: string, month: number, filas: number): boolean {
  if (codigo === NOTAS_PDF) return false;
  if (esPlan(codigo)) return month !== 1;
  return filas === 0;
}

const iguales = (a: readonly string[][], b: readonly string[][]) =>
  a.length === b.length && a.every((f, i) => f.length === b[i].length && f.every((v, j) => v === b[i][j]));

/**
 * Imported files join the local ones only when they add something: declared empty, a PDF, or rows
 * other than the proposal's. The message says which formats were taken, or that none differed.
 */
export function incorporar(locales: Locales, nuevos: readonly ArchivoPle[], propuesta: Propuesta | null): { locales: Locales; mensaje: string; primero: string | null } {
  const validos = nuevos.filter((a) => a.sinDatos || a.pdf || !iguales(a.filas, propuesta?.filas[a.codigo] ?? []));
  if (validos.length === 0) return { locales, mensaje: COINCIDEN, primero: null };
  const r = { ...locales };
  for (const a of validos) r[a.codigo] = a;
  return {
    locales: r,
    mensaje: `Formatos incorporados a esta exportación · ${validos.map((a) => formato(a.codigo).numero).join(", ")}`,
    primero: validos[0].codigo,
  };
}

/** The two loaded answers of `corte_ple` are the same data when their JSON texts are equal. */
export const mismoCorte = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

