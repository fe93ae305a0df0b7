// The checks of a credit or debit note against the document it modifies and against its XML,
// shared by the batch preview and the SIRE screens.
import { numeroComparable } from "./serieNumero";

export const TIPOS_NOTA: ReadonlySet<string> = new Set(["07", "08", "87", "88"]);

export const NOTA_SIN_ORIGINAL = "Original no localizado en Zulk";
export const NOTA_ORIGINAL_SIN_ASIENTO = "Original sin asiento";

export interface NotaRevisada {
  /** The note's own type, series, number and emission (YYYY-MM-DD). */
  tipo: string;
  serie: string;
  numero: string;
  emision: string;
  moneda: string;
  /** The note's party: RUC or other identification, empty when none. */
  tercero: string;
  /** What the note says it modifies; `fecha` as YYYY-MM-DD, empty when unknown. */
  referencia: { tipo: string; serie: string; numero: string; fecha: string };
  /** The modified document when Zulk holds it. */
  original: { fecha?: string | null; moneda?: string | null; tercero?: string | null; conAsiento?: boolean | null } | null;
  /** The note's XML, when one was compared: the documents it names. */
  xml?: { referencias?: readonly { tipo?: string | null; id: string }[] | null } | null;
}

function partesId(id: string): { serie: string; numero: string } {
  const i = id.indexOf("-");
  return i < 0 ? { serie: "", numero: id } : { serie: id.slice(0, i), numero: id.slice(i + 1) };
}

/** The alerts of a note, in order, each once. */
export function revisarNota(n: NotaRevisada): string[] {
  const fuera: string[] = [];
  const r = n.referencia;
  if ([r.tipo, r.serie, r.numero, r.fecha].some((x) => x.trim() === "") || (n.emision !== "" && r.fecha > n.emision)) {
    fuera.push("Referencia incompleta o posterior a la nota");
  }
  const mismo = (a: string, b: string) => numeroComparable(a) === numeroComparable(b);
  if (r.tipo.trim() === n.tipo.trim() && mismo(r.serie, n.serie) && mismo(r.numero, n.numero)) fuera.push("La nota se refiere a sí misma");
  const o = n.original;
  if (o) {
    if (o.fecha && r.fecha && o.fecha !== r.fecha) fuera.push("Fecha distinta del original");
    if (o.moneda && n.moneda && o.moneda !== n.moneda) fuera.push("Moneda distinta del original");
    if (o.tercero && n.tercero && o.tercero !== n.tercero) fuera.push("Tercero distinto del original");
    if (!o.conAsiento) fuera.push(NOTA_ORIGINAL_SIN_ASIENTO);
  } else {
    fuera.push(NOTA_SIN_ORIGINAL);
  }
  if (n.xml) {
    const refs = n.xml.referencias ?? [];
    if (refs.length !== 1) fuera.push("Verifica las referencias del XML");
    else {
      const x = partesId(refs[0].id);
      if ((refs[0].tipo && refs[0].tipo.trim() !== r.tipo.trim()) || !mismo(x.serie, r.serie) || !mismo(x.numero, r.numero)) {
        fuera.push("El XML indica otro documento modificado");
      }
    }
  }
  return fuera;
}
