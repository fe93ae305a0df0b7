// What the electronic-books screen decides on its own: the starting parameters, each file's state,
// and which formats may be declared without information.
import type { Periodo } from "../../lib/dinero";
import { esPlan, NOTAS_PDF, oportunidadInicial, type Parametros } from "../../lib/ple/formatos";
import type { LocalesVistos } from "../../lib/ple/sesion";

export const SELECCION_INICIAL = ["050100", "050300", "060100"];

/** The formats the books feed: without rows they say so instead of asking for complementary data. */
const ALIMENTADOS = new Set([
  "030100", "030200", "031601", "031700", "032000", "030300", "030400", "030500", "030600", "031200", "031300",
  "010100", "010200", "050100", "050200", "050300", "050400", "060100", "080100", "080300", "140100", "140200",
]);

/** `moneda`: the books' own currency, empty when they have none. */
export function parametrosIniciales(moneda: string, periodo: Periodo): Parametros {
  const month = periodo.month;
  return {
    ruc: periodo.ruc,
    year: Number(periodo.year),
    month,
    moneda,
    operacion: "1",
    oportunidad: oportunidadInicial(month),
  };
}

export const nombreBase = (p: Pick<Parametros, "ruc" | "year" | "month">) => `PLE-${p.ruc}-${p.year}${String(p.month).padStart(2, "0")}`;

export type EstadoArchivo = "Sin información" | "Importado" | "Zulk" | "Pendiente";

/** `propuestos`: the proposal's row count of each format. */
export function estadoArchivo(codigo: string, locales: LocalesVistos, propuestos: Readonly<Record<string, number>> | null): EstadoArchivo {
  const local = locales[codigo];
  if (local?.sinDatos) return "Sin información";
  if (local) return "Importado";
  return (propuestos?.[codigo] ?? 0) > 0 ? "Zulk" : "Pendiente";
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
