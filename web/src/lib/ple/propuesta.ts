// The rows the books propose for the selected formats, with their observations and pending
// problems, and the files of the export once the user's local files replace proposals.
import type { Ajustes, CortePle } from "./corte";
import { filasBancos, filasCaja, filasDiario, filasMayor, filasPlan, nombreAsiento, type Avisos } from "./diario";
import { esInventario, esPlan, formato, FORMATOS, type ArchivoPle, type Parametros } from "./formatos";
import { AUXILIARES, filasAuxiliar } from "./auxiliares";
import { filasCatalogo } from "./catalogo01";
import { cuentasInventario, filasBalance317, filasCapital, filasEfectivo } from "./inventarios";
import { revisarConjunto } from "./paquete";
import type { NombresAsientos } from "./revisar";
import { filasRegistro, REGISTROS } from "./registros";

export interface Propuesta extends Avisos {
  filas: Record<string, string[][]>;
  /** The month's vouchers by their CUO, named for the checks' messages. */
  asientos: NombresAsientos;
}

/** The formats whose rows the books can propose. */
export const PROPUESTOS = new Set(["010100", "010200", "030100", "030200", "031601", "031700", "032000", "050100", "050200", "050300", "050400", "060100", ...Object.keys(AUXILIARES), ...REGISTROS]);

const unicos = (lista: string[]) => [...new Set(lista)];

export function proponer(corte: CortePle, p: Parametros, seleccion: readonly string[], a: Ajustes): Propuesta {
  const avisos: Avisos = { observaciones: [], pendientes: [] };
  const filas: Record<string, string[][]> = {};
  const hay = (c: string) => seleccion.includes(c);
  if (["050100", "050200", "060100", "010100", "010200"].some(hay)) {
    const d = filasDiario(corte, p, a, avisos);
    if (hay("050100")) filas["050100"] = d.diario;
    if (hay("050200")) filas["050200"] = d.diario;
    if (hay("060100")) filas["060100"] = filasMayor(d.diario);
    if (hay("010100")) filas["010100"] = filasCaja(d);
    if (hay("010200")) filas["010200"] = filasBancos(d, avisos);
  }
  for (const c of seleccion.filter(esPlan)) filas[c] = filasPlan(corte, c, p, avisos);
  if (["030200", "031601", "031700", "030100", "032000"].some(hay)) {
    const inventario = cuentasInventario(corte, p, a, avisos);
    if (hay("031700") || hay("030100") || hay("032000")) {
      const filas317 = filasBalance317(inventario, p, avisos);
      if (hay("031700")) filas["031700"] = filas317;
    }
    for (const c of ["030100", "032000"] as const) if (hay(c)) filas[c] = filasCatalogo(c, inventario.estado, p, avisos);
    if (hay("030200")) filas["030200"] = filasEfectivo(corte, inventario.cuentas, p);
    if (hay("031601")) filas["031601"] = filasCapital(inventario.cuentas, p, avisos);
  }
  for (const c of seleccion.filter((x) => x in AUXILIARES)) filas[c] = filasAuxiliar(corte, c, p, a, avisos);
  for (const c of seleccion.filter((x) => REGISTROS.includes(x))) filas[c] = filasRegistro(corte, c, p, a, avisos);
  const asientos = new Map(corte.comprobantes.map((c) => [c.id, nombreAsiento(c)]));
  return { filas, asientos, observaciones: unicos(avisos.observaciones), pendientes: unicos(avisos.pendientes) };
}

/** A file the user imported or declared without information, in place of the proposal. */
export type Locales = Readonly<Record<string, ArchivoPle>>;

/** The files of the export in selection order: the local file when there is one, else the proposal. */
export function archivosExportacion(propuesta: Pick<Propuesta, "filas">, locales: Locales, seleccion: readonly string[]): ArchivoPle[] {
  return seleccion.map((codigo) => locales[codigo] ?? { codigo, filas: propuesta.filas[codigo] ?? [] });
}

/** Everything that stops the ZIP: the proposal's problems and every message of the set checks. */
export function pendientesExportacion(propuesta: Propuesta, archivos: readonly ArchivoPle[], p: Parametros): string[] {
  return unicos([...propuesta.pendientes, ...revisarConjunto(archivos, p, propuesta.asientos)]);
}

/** Quick selections of the screen, each replacing the whole selection. */
export const SELECCIONES: readonly [string, readonly string[]][] = [
  ["Diario y Mayor", ["050100", "050300", "060100"]],
  ["5.2 · Diario simplificado", ["050200", "050400"]],
  ["3.17", ["031700"]],
  ["Cuentas por cobrar y pagar", ["030300", "030400", "030500", "030600", "031200", "031300"]],
  ["Inventarios y balances", FORMATOS.map((f) => f.codigo).filter(esInventario)],
  ["Limpiar", []],
];

/** The journal and its chart go together, both ways. */
const PAREJAS: Record<string, string> = { "050100": "050300", "050300": "050100", "050200": "050400", "050400": "050200" };

/** The selection after ticking or clearing one format; a journal and its chart follow each other. */
export function alternarFormato(seleccion: readonly string[], codigo: string, marcado: boolean): string[] {
  const tocados = [codigo, ...(PAREJAS[codigo] ? [PAREJAS[codigo]] : [])];
  const resto = seleccion.filter((c) => !tocados.includes(c));
  return marcado ? [...resto, ...tocados] : resto;
}

export const esTexto = (codigo: string) => formato(codigo).campos.length > 0;
