// The CAR of a purchase or sales document, and the book of origin (SUNAT's table 8) and register
// correlative of a voucher, as the journal model and the electronic books read them.
import { LIBRO_COMPRAS, LIBRO_VENTAS } from "../codigosSunat";
import type { ComprobanteDiario } from "../modelo/comprobante";
import { numeroSinSerie, serieNumeroCar, ultimos } from "../serieNumero";
import { resolverTipo } from "../tiposDocumento";

/** One voucher-document link as `reportes_periodo` gives it with `referencias` true. */
export interface Referencia {
  asiento: string;
  libro: string;
  cuo: string | null;
  documento: string | null;
  serie: string | null;
  tipo: string | null;
  emisor: string | null;
  fecha?: string | null;
  vence?: string | null;
  moneda?: string | null;
  car: string | null;
  carAmbiguo: boolean;
}

/** What a CAR is made of: the register, the document's type, series and number, and its issuer. */
export interface DocumentoCar {
  libro: string;
  tipo: string;
  serie: string;
  numero: string;
  emisor: string | null;
}

// The company issues its sales and these documents (customs and similar) itself.
const EMITE_LA_EMPRESA = new Set(["46", "50", "51", "52", "53", "54"]);
const SERIE_OBLIGATORIA = new Set(["01", "02", "03", "07", "08"]);
const ALFANUMERICO = /^[A-Z0-9]+$/;

/**
 * Issuer's 11, type, series' 4 and number's 10 characters, padded with zeros; null without issuer
 * or a two-digit type. Series and number count in upper case, the number without a leading "series-".
 */
export function carDocumento(rucEmpresa: string, d: DocumentoCar): string | null {
  const emisor = (d.libro === LIBRO_VENTAS || EMITE_LA_EMPRESA.has(d.tipo) ? rucEmpresa : (d.emisor ?? "")).trim();
  if (!emisor || !/^\d{2}$/.test(d.tipo)) return null;
  const serie = d.serie.trim().toUpperCase();
  const numero = d.numero.trim().toUpperCase();
  return ultimos(emisor, 11) + d.tipo + serieNumeroCar(serie, numero);
}

/**
 * The form the books use: trimmed and upper-cased parts that must make 27 letters or digits. A
 * number typed with its own series in front ("F001-123" of series F001) counts as its number.
 */
export function carEstricto(rucEmpresa: string, d: DocumentoCar): string | null {
  const tipo = d.tipo.trim().toUpperCase();
  const serie = d.serie.trim().toUpperCase();
  const numero = numeroSinSerie(serie, d.numero.trim().toUpperCase());
  if (!/^\d{2}$/.test(tipo) || tipo === "99" || !ALFANUMERICO.test(numero)) return null;
  if (serie === "" ? SERIE_OBLIGATORIA.has(tipo) : !ALFANUMERICO.test(serie)) return null;
  const car = carDocumento(rucEmpresa, { ...d, tipo, serie, numero });
  return car !== null && /^[A-Z0-9]{27}$/.test(car) ? car : null;
}

/** The CAR a voucher's single document carries, and how it was reached. */
export interface CarElegido {
  /** SIRE's CAR when known, else the strict one computed from the document, else "". */
  car: string;
  /** The CAR was computed, with no SIRE CAR to stand for it. */
  calculado: boolean;
  /** SIRE's CAR and the one computed from the document disagree; SIRE's is kept. */
  difiere: boolean;
}

/**
 * The one choice of CAR that the journal model and the electronic books make. Only the strict form
 * is computed: a looser one (no series for an invoice, a dash in the number) is no CAR SUNAT could hold.
 */
export function elegirCar(rucEmpresa: string, deSire: string | null | undefined, d: DocumentoCar): CarElegido {
  const propio = carEstricto(rucEmpresa, d);
  if (deSire) return { car: deSire, calculado: false, difiere: propio !== null && propio !== deSire };
  return { car: propio ?? "", calculado: propio !== null, difiere: false };
}

/** Table 8: "1" cash and banks, "8" purchases, "14" sales. */
export type LibroOrigen = "1" | "8" | "14";

export interface OrigenAsiento {
  libro: LibroOrigen;
  /** The register correlative; "" when several documents leave it open. */
  correlativo: string;
}

// MasterCont's journals, the task each one's migration reference names and their book.
const MIGRADOS: Record<string, { tarea: string; libro: LibroOrigen }> = {
  MCC: { tarea: "COM", libro: "8" },
  MCV: { tarea: "VTA", libro: "14" },
  MCJ: { tarea: "CJA", libro: "1" },
};
const FIJOS = new Set(["General", "Apertura", "Compras", "Ventas"]);
const CODIGOS_COMPRA = new Set(["10", "11", "12", "15"]);
const CODIGOS_VENTA = new Set(["05", "06"]);
const CODIGOS_CAJA = new Set(["01", "02", "03", "04", "CB"]);
const NOMBRES_CAJA = new Set(["caja", "bancos", "caja y bancos", "cobranzas", "pagos"]);

/** A voucher is a destination consolidation when the month's transfer wrote it. */
export const esConsolidado = (c: ComprobanteDiario) => c.consolidadoDestino != null && c.consolidadoDestino !== false;

function codigoMigrado(c: ComprobanteDiario, tarea: string): string {
  const propio = (c as { codigo?: unknown }).codigo ?? (c as { origen?: { codigo?: unknown } }).origen?.codigo;
  if (typeof propio === "string" && propio.trim() !== "") return propio.trim();
  const ref = typeof c.referenciaMigracion === "string" ? c.referenciaMigracion : "";
  const m = /^MasterCont · (COM|VTA|CJA) \d+ · Código (.+)$/.exec(ref.trim());
  return m && m[1] === tarea ? m[2].trim() : "";
}

/** The book of origin and correlative of a voucher, or null when it has none. */
export function origenAsiento(c: ComprobanteDiario, referencias: readonly Referencia[]): OrigenAsiento | null {
  if (esConsolidado(c)) return null;
  if (referencias.length > 0) {
    const libros = new Set(referencias.map((r) => r.libro));
    if (libros.size !== 1) return null;
    const [libro] = libros;
    if (libro !== LIBRO_COMPRAS && libro !== LIBRO_VENTAS) return null;
    return { libro: libro === LIBRO_VENTAS ? "14" : "8", correlativo: referencias.length === 1 ? (referencias[0].cuo ?? "") : "" };
  }
  const migrado = MIGRADOS[c.subdiario];
  if (migrado) return { libro: migrado.libro, correlativo: codigoMigrado(c, migrado.tarea) };
  const etiqueta = c.etiquetaSubdiario ?? "";
  const corte = etiqueta.indexOf(" - ");
  const codigo = FIJOS.has(c.subdiario) ? "" : (c.codigoSubdiario ?? (corte >= 0 ? etiqueta.slice(0, corte) : etiqueta)).trim();
  const nombre = (corte >= 0 ? etiqueta.slice(corte + 3) : etiqueta).trim().toLocaleLowerCase("es-PE");
  const compra = c.compra === true || c.subdiario === "Compras" || CODIGOS_COMPRA.has(codigo);
  const venta = c.venta === true || c.subdiario === "Ventas" || CODIGOS_VENTA.has(codigo);
  if (compra !== venta) return { libro: compra ? "8" : "14", correlativo: c.id };
  if (compra) return null;
  const caja = CODIGOS_CAJA.has(codigo) || NOMBRES_CAJA.has(nombre);
  if (caja && (c.lineas ?? []).some((l) => /^10[124]/.test(l.cuenta))) return { libro: "1", correlativo: c.id };
  return null;
}

/** The documents a voucher of books 8 and 14 names itself when no link speaks for it. */
export function documentosDelAsiento(c: ComprobanteDiario, libro: LibroOrigen): DocumentoCar[] {
  if (libro === "1") return [];
  const codigoLibro = libro === "14" ? LIBRO_VENTAS : LIBRO_COMPRAS;
  const fuentes: { tipoDocumento?: unknown; serieDocumento?: unknown; numeroDocumento?: unknown; referencia?: unknown; rucTercero?: unknown }[] = [];
  if (c.documentoComun) fuentes.push(c.documentoComun);
  for (const l of c.lineas ?? []) if (l.modoDocumento !== "comun" && !l.destinoAutomatico) fuentes.push(l);
  const vistos = new Set<string>();
  const lista: DocumentoCar[] = [];
  for (const f of fuentes) {
    const tipoTexto = typeof f.tipoDocumento === "string" ? f.tipoDocumento.trim() : "";
    const serie = typeof f.serieDocumento === "string" ? f.serieDocumento.trim().toUpperCase() : "";
    if (tipoTexto === "" && serie === "") continue;
    const numeroTexto = f.numeroDocumento || f.referencia;
    const numero = numeroSinSerie(serie, typeof numeroTexto === "string" ? numeroTexto.trim().toUpperCase() : "");
    const tipo = resolverTipo(tipoTexto)?.codigo || tipoTexto;
    const emisor = libro === "8" && typeof f.rucTercero === "string" && f.rucTercero.trim() ? f.rucTercero.trim() : null;
    const clave = [tipo, serie, numero, emisor ?? ""].join("|");
    if (vistos.has(clave)) continue;
    vistos.add(clave);
    lista.push({ libro: codigoLibro, tipo, serie, numero, emisor });
  }
  return lista;
}
