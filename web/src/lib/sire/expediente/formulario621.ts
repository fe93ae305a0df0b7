// The control estimate of form 621's IGV boxes from each register's sources, merged with the
// figures of SUNAT's report and the declared ones. Cents throughout; the difference against the
// declaration uses Zulk's figure rounded to whole soles, halves away from zero.
import { escribirImporte } from "../../dinero";
import { centavos } from "../filas";
import type { LibroSire } from "../control";

export const CASILLAS: Record<string, string> = {
  "100": "Ventas gravadas",
  "101": "IGV ventas",
  "102": "Descuentos de períodos anteriores",
  "103": "IGV de descuentos",
  "105": "Ventas no gravadas · revisar clasificación",
  "106": "Exportaciones facturadas",
  "107": "Compras internas para ventas gravadas",
  "108": "IGV de compras internas",
  "110": "Compras internas de uso común",
  "111": "IGV de uso común",
  "113": "Compras internas sin crédito",
  "114": "Importaciones para ventas gravadas",
  "115": "IGV de importaciones",
  "116": "Importaciones de uso común",
  "117": "IGV de importaciones de uso común",
  "119": "Importaciones sin crédito",
  "120": "Compras internas no gravadas",
  "122": "Importaciones no gravadas",
};
export const OTRA_CASILLA = "Otra casilla del reporte";
const VENTAS = new Set(["100", "101", "102", "103", "105", "106"]);
const ADUANAS = new Set(["50", "51", "52", "53", "54"]);

export interface Fila621 {
  id: string;
  nombre: string;
  zulk: string;
  propuesta: string;
  definitivo: string;
  sunat: string;
  declarado: string;
  diferencia: string;
  deltaSunat: string;
}

export type Fuente621 = "zulk" | "propuesta" | "definitivo";

/** A document's fiscal fields as texts (a `FilaSire`); missing or unreadable fields count as 0. */
export type FilaFiscal = Partial<Record<string, string>>;

/**
 * One register's source as the estimate takes it: its rows, or the alert that skips it. `null`
 * skips it silently (no such source this month).
 */
export type EntradaFuente = { filas: readonly FilaFiscal[] } | { omitir: string } | null;

export interface Entrada621 {
  libro: LibroSire;
  moneda: string | null;
  /** Comparison rows with pending texts. */
  pendientes: number;
  fuentes: Record<Fuente621, EntradaFuente>;
}

const IMPORTE = /^-?\d{1,15}(\.\d{1,2})?$/;

export function esImporte621(t: string | undefined): boolean {
  return t !== undefined && IMPORTE.test(t);
}

/** Whole soles, halves away from zero, as cents. */
export function aSolesEnteros(c: bigint): bigint {
  const a = c < 0n ? -c : c;
  const r = ((a + 50n) / 100n) * 100n;
  return c < 0n ? -r : r;
}

function agregar(sumas: Map<string, bigint>, casilla: string, valor: bigint): void {
  sumas.set(casilla, (sumas.get(casilla) ?? 0n) + valor);
}

function acumular(libro: LibroSire, f: FilaFiscal, sumas: Map<string, bigint>, alertas: Set<string>): void {
  const v = (campo: string) => centavos(f[campo]);
  const b = v("base");
  const i = v("igv");
  if ((b !== 0n || i !== 0n) && (b * 18n - i * 100n < -200n || b * 18n - i * 100n > 200n)) {
    alertas.add(`${libro} · Hay tasas o bases especiales. Comprueba la clasificación, incluidas las casillas 154 a 157.`);
  }
  if (libro === "RVIE") {
    agregar(sumas, "100", b);
    agregar(sumas, "101", i);
    agregar(sumas, "102", -v("descuentoBase"));
    agregar(sumas, "103", -v("descuentoIgv"));
    agregar(sumas, "105", v("exonerado") + v("inafecto"));
    agregar(sumas, "106", v("exportacion"));
    if (v("exonerado") !== 0n || v("inafecto") !== 0n) alertas.add("Revisar exoneradas e inafectas entre 105, 109 y sus subcasillas.");
    return;
  }
  const aduana = ADUANAS.has(f.tipo ?? "");
  const c = (propia: string, interna: string) => (aduana ? propia : interna);
  agregar(sumas, c("114", "107"), b);
  agregar(sumas, c("115", "108"), i);
  agregar(sumas, c("116", "110"), v("baseMixta"));
  agregar(sumas, c("117", "111"), v("igvMixto"));
  agregar(sumas, c("119", "113"), v("baseSin"));
  agregar(sumas, c("122", "120"), v("noGravado"));
  if (aduana) alertas.add("Verifica la imputación de importaciones con los documentos aduaneros.");
}

/** The box table: each register's sources accumulated, then the stored or edited rows merged in. */
export function estimar621(entradas: readonly Entrada621[], revision: readonly Readonly<Record<string, string | undefined>>[]): { filas: Fila621[]; alertas: string[] } {
  const filas = new Map<string, Fila621>();
  const vacia = (id: string, nombre: string): Fila621 => ({ id, nombre, zulk: "", propuesta: "", definitivo: "", sunat: "", declarado: "", diferencia: "", deltaSunat: "" });
  for (const [id, nombre] of Object.entries(CASILLAS)) filas.set(id, vacia(id, nombre));
  const alertas = new Set<string>();
  for (const e of entradas) {
    if (e.pendientes > 0) alertas.add(`${e.libro} · ${e.pendientes} filas pendientes en el comparativo.`);
    if (e.moneda !== "PEN") {
      alertas.add(`${e.libro} · No se comparan importes contables en otra moneda con soles.`);
      continue;
    }
    for (const fuente of ["zulk", "propuesta", "definitivo"] as const) {
      const entrada = e.fuentes[fuente];
      if (!entrada) continue;
      if ("omitir" in entrada) {
        alertas.add(entrada.omitir);
        continue;
      }
      const sumas = new Map<string, bigint>();
      for (const f of entrada.filas) acumular(e.libro, f, sumas, alertas);
      for (const [id, fila] of filas) {
        if (VENTAS.has(id) === (e.libro === "RVIE")) fila[fuente] = escribirImporte(sumas.get(id) ?? 0n);
      }
    }
  }
  for (const r of revision) {
    const id = r.id ?? "";
    if (!/^\d{3}$/.test(id)) continue;
    const fila = filas.get(id) ?? vacia(id, OTRA_CASILLA);
    filas.set(id, fila);
    fila.sunat = r.sunat ?? "";
    fila.declarado = r.declarado ?? "";
    fila.diferencia = "";
    fila.deltaSunat = "";
    if (esImporte621(fila.declarado)) {
      const d = centavos(fila.declarado);
      if (fila.zulk !== "") fila.diferencia = escribirImporte(d - aSolesEnteros(centavos(fila.zulk)));
      if (esImporte621(fila.sunat)) fila.deltaSunat = escribirImporte(d - centavos(fila.sunat));
    }
  }
  return { filas: [...filas.values()].sort((a, b) => a.id.localeCompare(b.id)), alertas: [...alertas] };
}

/** Rows whose differences are a non-zero number. */
export function conDiferencias(f: Fila621): boolean {
  return [f.diferencia, f.deltaSunat].some((x) => esImporte621(x) && centavos(x) !== 0n);
}
