// What a tax document says about the voucher that books it, wherever the voucher is made (the
// batch preview or the voucher editor): its dates, the kind of operation and the suggested gloss.
import { esFechaValida } from "../../lib/fecha";
import { TIPOS_NOTA } from "../../lib/notas";
import { unirSerieNumero } from "../../lib/serieNumero";
import type { DocumentoComun } from "../../lib/modelo/comprobante";
import type { DocumentoTributario, ItemXml, Libro } from "../../lib/modelo/documento";

export const TIPOS_ADUANA: ReadonlySet<string> = new Set(["50", "51", "52", "53", "54"]);

export const esAduana = (d: Pick<DocumentoTributario, "tipoDocumento">) => TIPOS_ADUANA.has(d.tipoDocumento);
export const esNota = (d: Pick<DocumentoTributario, "tipoDocumento">) => TIPOS_NOTA.has(d.tipoDocumento);
export const esNotaCredito = (d: Pick<DocumentoTributario, "tipoDocumento">) => d.tipoDocumento === "07" || d.tipoDocumento === "87";

/** The voucher's header document: exactly the document's own fields. */
export function documentoComun(d: DocumentoTributario): DocumentoComun {
  const c: DocumentoComun = {
    tipoDocumento: d.tipoDocumento,
    serieDocumento: d.serieDocumento,
    referencia: d.referencia,
    fechaDocumento: d.fechaDocumento,
    rucTercero: d.rucTercero ?? "",
    razonSocial: d.razonSocial,
  };
  if (d.anioDam) c.anioDam = d.anioDam;
  return c;
}

/** dd/mm/yyyy as YYYY-MM-DD; empty when it names no real day. */
export function fechaDeTexto(t: string | null | undefined): string {
  const m = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(t ?? "");
  const f = m ? `${m[3]}-${m[2]}-${m[1]}` : "";
  return esFechaValida(f) ? f : "";
}

/** The rate date of a document: a customs payment, a note's original, else its emission. */
export function fechaCambioDocumento(d: DocumentoTributario): string {
  if (d.origen === "SIRE") {
    if (esAduana(d) && d.vencimiento) return d.vencimiento;
    if (esNota(d)) {
      const original = fechaDeTexto(d.referenciaNota?.[0]);
      if (original) return original;
    }
  }
  return d.fechaDocumento;
}

export const serieNumero = (d: Pick<DocumentoTributario, "serieDocumento" | "referencia">) => unirSerieNumero(d.serieDocumento, d.referencia);

/** The XML items, when the XML matched the document. */
export function itemsXml(d: Pick<DocumentoTributario, "sustentos">): ItemXml[] {
  const x = d.sustentos?.XML;
  return x && (x.estado === "Coincide" || x.estado === "Redondeo") ? (x.items ?? []) : [];
}

export function nombreOperacion(d: DocumentoTributario, libro: Libro): string {
  const venta = libro === "RVIE";
  if (esNotaCredito(d)) return venta ? "Nota de crédito de venta" : "Nota de crédito de compra";
  if (esNota(d)) return venta ? "Nota de débito de venta" : "Nota de débito de compra";
  if (esAduana(d)) return "Importación";
  return venta ? "Venta" : "Compra";
}

/** The distinct item descriptions, each in its first written form. */
function descripciones(d: DocumentoTributario): string[] {
  const vistas = new Set<string>();
  const fuera: string[] = [];
  for (const i of itemsXml(d)) {
    const t = (i.descripcion ?? "").replace(/\s+/g, " ").trim();
    const clave = t.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase();
    if (t === "" || vistas.has(clave)) continue;
    vistas.add(clave);
    fuera.push(t);
  }
  return fuera;
}

export type FuenteGlosa = "" | "XML" | "Plantilla" | "Tipo de operación" | "Editada";

/**
 * The suggested gloss. `plantilla` names the template when its name may speak for the voucher (a
 * template chosen by hand, or one that is not a default one).
 */
export function glosaSugerida(d: DocumentoTributario, libro: Libro, plantilla: string | null = null): { glosa: string; fuente: FuenteGlosa } {
  const base = [d.razonSocial.trim(), serieNumero(d)].filter(Boolean).join(" · ");
  if (d.origen !== "SIRE") return { glosa: base, fuente: "" };
  const operacion = nombreOperacion(d, libro);
  const items = descripciones(d);
  if (items.length > 0) {
    const lista = items.slice(0, 3).join(" / ") + (items.length > 3 ? ` y ${items.length - 3} más` : "");
    return { glosa: [operacion, lista, base].filter(Boolean).join(" · "), fuente: "XML" };
  }
  if (plantilla) return { glosa: [plantilla, base].filter(Boolean).join(" · "), fuente: "Plantilla" };
  return { glosa: [operacion, base].filter(Boolean).join(" · "), fuente: "Tipo de operación" };
}
