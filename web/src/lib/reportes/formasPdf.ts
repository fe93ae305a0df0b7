// How pdfkit shapes the report's words, kept within bounds: what it remembers, and the words it
// need not shape at all.

// pdfkit keeps the shaped form of every word it has set, for the whole document: a long
// report's words would fill memory. Forgotten every few pages, a word is shaped again when needed.
export function olvidarFormas(doc: PDFKit.PDFDocument) {
  const familias = (doc as unknown as { _fontFamilies: Record<string, { layoutCache?: object }> })._fontFamilies;
  for (const f of Object.values(familias)) if (f.layoutCache) f.layoutCache = Object.create(null);
}

interface Forma {
  glyphs: { id: number }[];
  positions: { xAdvance: number; xOffset: number; yOffset: number }[];
  advanceWidth: number;
}
export type Fuente = { layoutCached(texto: string): Forma };

// Amounts, dates and numbers are most of a long report's words, each one of its own. Where the face
// sets its digits and their signs each alike whatever stands next to it (no kerning, no joins:
// checked pair by pair), such a word is put together from its characters instead of shaped whole,
// and not kept: putting it together again costs less than the memory of every amount and page
// number of the document.
const CIFRAS = "0123456789.,-−: ";
const SOLO_CIFRAS = /^[0-9.,\-−: ]{2,}$/;

function componer(partes: Forma[]): Forma {
  const glyphs: Forma["glyphs"] = [];
  const positions: Forma["positions"] = [];
  let advanceWidth = 0;
  for (const p of partes) {
    for (const g of p.glyphs) glyphs.push(g);
    for (const q of p.positions) {
      positions.push(q);
      advanceWidth += q.xAdvance;
    }
  }
  return { glyphs, positions, advanceWidth };
}

const igual = (a: Forma, b: Forma) =>
  a.glyphs.length === b.glyphs.length &&
  a.glyphs.every((g, i) => g.id === b.glyphs[i].id && a.positions[i].xAdvance === b.positions[i].xAdvance && a.positions[i].xOffset === b.positions[i].xOffset && a.positions[i].yOffset === b.positions[i].yOffset);

export function cifrasSueltas(fuente: Fuente) {
  const propia = fuente.layoutCached.bind(fuente);
  const sueltas = new Map(Array.from(CIFRAS, (c) => [c, propia(c)]));
  for (const a of CIFRAS) for (const b of CIFRAS) if (!igual(propia(a + b), componer([sueltas.get(a)!, sueltas.get(b)!]))) return;
  fuente.layoutCached = (texto) => (SOLO_CIFRAS.test(texto) ? componer(Array.from(texto, (c) => sueltas.get(c)!)) : propia(texto));
}
