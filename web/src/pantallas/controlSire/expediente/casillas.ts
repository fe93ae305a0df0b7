// SUNAT's box report of form 621: the file (text or ZIP) read under a 4 MiB cap, then its box
// columns. The same reader serves the non-domiciled annex import.
import { inflarEntradas } from "../../../lib/zip";

export const LIMITE_REPORTE = 4 * 1024 * 1024;

export interface FilaCasilla {
  id: string;
  sunat: string;
  declarado: string;
}

function texto(bytes: Uint8Array): string {
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    return new TextDecoder("windows-1252").decode(bytes);
  }
}

function esZip(bytes: Uint8Array): boolean {
  return bytes.length >= 2 && bytes[0] === 0x50 && bytes[1] === 0x4b;
}

const ES_REPORTE = /\.(txt|csv)$/i;

async function leerParte(bytes: Uint8Array): Promise<string> {
  if (bytes.length > LIMITE_REPORTE) throw "El reporte supera 4 MB.";
  if (!esZip(bytes)) return texto(bytes);
  let entradas: { nombre: string; bytes: Uint8Array }[] | null;
  try {
    entradas = await inflarEntradas(bytes, LIMITE_REPORTE, (nombres) => {
      if (nombres.length < 1 || nombres.length > 10 || !nombres.every((n) => ES_REPORTE.test(n))) {
        throw "El ZIP debe contener entre 1 y 10 reportes TXT o CSV.";
      }
      return nombres;
    });
  } catch (e) {
    if (typeof e === "string") throw e;
    throw "El ZIP debe contener entre 1 y 10 reportes TXT o CSV.";
  }
  if (!entradas) throw "Reporte descomprimido demasiado grande.";
  return entradas.map((e) => texto(e.bytes)).join("\n");
}

/** Every part read (text, or a ZIP of 1 to 10 reports inflated while counting) and joined with line feeds. */
export async function leerReporteCasillas(partes: readonly Uint8Array[]): Promise<string> {
  const textos: string[] = [];
  for (const p of partes) textos.push(await leerParte(p));
  return textos.join("\n");
}

const IMPORTE_REPORTE = /^-?\d{1,15}(\.\d{1,2})?$/;
const IMPORTE_NO_RECONOCIDO = "Importe no reconocido en el reporte. Revisa los separadores.";

/** An amount as reports write it ("S/ 1,234.50", "1234,5", "—"); empty when missing. */
export function importeReporte(celda: string): string {
  let t = celda.trim().replace(/^s\/\.?\s*/i, "");
  if (t === "" || t === "-" || t === "—") return "";
  if (/^-?\d{1,3}(,\d{3})+(\.\d+)?$/.test(t)) t = t.replace(/,/g, "");
  else t = t.replace(",", ".");
  if (!IMPORTE_REPORTE.test(t)) throw IMPORTE_NO_RECONOCIDO;
  return t;
}

function normalizar(celda: string): string {
  return celda.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase().replace(/[^a-z0-9]/g, "");
}

function celdas(linea: string): string[] {
  return linea.split(/[|\t;]/).map((c) => {
    const t = c.trim();
    return t.length >= 2 && t.startsWith('"') && t.endsWith('"') ? t.slice(1, -1) : t;
  });
}

const CABECERA_CASILLA = /^(nro|numero|codigo|cod)?casilla(fv621)?$/;
const AJENO = "El reporte pertenece a otra empresa o período.";

interface Columnas {
  casilla: number;
  sunat: number;
  declarado: number;
  ruc: number;
  periodo: number;
}

function cabecera(normales: string[]): Columnas | null {
  const casilla = normales.findIndex((c) => CABECERA_CASILLA.test(c));
  if (casilla < 0) return null;
  return {
    casilla,
    sunat: normales.findIndex((c) => c === "sunat" || c.startsWith("propuestasunat")),
    declarado: normales.findIndex((c) => ["declarado", "ddjj", "declaracion", "montodeclarado"].some((p) => c.startsWith(p))),
    ruc: normales.indexOf("ruc"),
    periodo: normales.findIndex((c) => c.startsWith("periodo")),
  };
}

/** A RUC or a period named anywhere in a line must be the company's and the month's. */
function revisarMenciones(linea: string, ruc: string, aaaamm: string): void {
  for (const m of linea.matchAll(/RUC\D{0,12}?(\d{11})/gi)) if (m[1] !== ruc) throw AJENO;
  for (const m of linea.matchAll(/per[ií]odo\D{0,18}?(\d{4})\D?(\d{2})/gi)) if (m[1] + m[2] !== aaaamm) throw AJENO;
}

/** The rows {id, sunat, declarado} of a box report's text, for this company and YYYYMM. */
export function leerCasillas(contenido: string, ruc: string, aaaamm: string): FilaCasilla[] {
  const lineas = contenido.replace(/^\uFEFF/, "").split(/\r?\n|\r/);
  let cols: Columnas | null = null;
  const filas: FilaCasilla[] = [];
  const vistas = new Set<string>();
  for (const linea of lineas) {
    if (linea.trim() === "") continue;
    revisarMenciones(linea, ruc, aaaamm);
    const cs = celdas(linea);
    const nueva = cabecera(cs.map(normalizar));
    if (nueva) {
      cols = nueva;
      continue;
    }
    if (!cols || !/^\d{3}$/.test(cs[cols.casilla] ?? "")) continue;
    if (cols.ruc >= 0 && cs[cols.ruc] !== undefined && cs[cols.ruc] !== ruc) throw AJENO;
    if (cols.periodo >= 0 && cs[cols.periodo] !== undefined && cs[cols.periodo].replace(/[-/]/g, "") !== aaaamm) throw AJENO;
    const usadas = [cols.sunat, cols.declarado].filter((c) => c >= 0);
    if (usadas.length === 0 || usadas.some((c) => c >= cs.length) || cols.ruc >= cs.length || cols.periodo >= cs.length) {
      throw "Faltan columnas SUNAT o Declarado en el reporte.";
    }
    const id = cs[cols.casilla];
    if (vistas.has(id)) throw `Casilla repetida · ${id}`;
    vistas.add(id);
    filas.push({
      id,
      sunat: cols.sunat >= 0 ? importeReporte(cs[cols.sunat]) : "",
      declarado: cols.declarado >= 0 ? importeReporte(cs[cols.declarado]) : "",
    });
  }
  if (filas.length === 0) throw "No se reconocieron casillas. Usa las columnas Casilla | SUNAT | Declarado.";
  return filas;
}
