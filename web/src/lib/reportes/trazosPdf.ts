// A line of text set into the page's content the way pdfkit sets it, without its text machinery:
// a long report sets tens of thousands of lines, most of them again and again (account names,
// dates, accounts), and pdfkit shapes, measures and encodes each one anew, word by word.
import { bytesLatin1 } from "../bytes";

interface Posicion {
  xAdvance: number;
  advanceWidth: number;
  xOffset: number;
  yOffset: number;
}

interface FuenteIncrustada {
  id: string;
  ascender: number;
  encode(texto: string): [string[], Posicion[]];
  ref(): unknown;
}

interface Documento {
  _font: FuenteIncrustada;
  page: { height: number; fonts: Record<string, unknown> };
  addContent(contenido: string): unknown;
}

// The lines' glyphs kept while they are this many per face.
const LINEAS = 200_000;

// pdfkit's own rounding of the numbers it writes.
export const numero = (n: number) => Math.round(n * 1e6) / 1e6;

/**
 * Puts `contenido`, operators whose strings hold bytes as characters under 256, into the document's
 * page as pdfkit's `addContent` would, a line end after it: pdfkit copies a text into bytes
 * character by character, and a page of a bordered grid holds a few tens of kilobytes.
 */
export function agregarContenido(doc: PDFKit.PDFDocument, contenido: string) {
  doc.addContent(bytesLatin1(`${contenido}\n`));
}

// A glyph's two bytes as they stand in a string of the page's content: half the room of pdfkit's
// four hexadecimal digits, which a long journal's pages compress at every page.
const bytesGlifo = new Map<string, string>();
const ESCAPADOS: Record<number, string> = { 0x0d: "\\r", 0x28: "\\(", 0x29: "\\)", 0x5c: "\\\\" };
const caracterPdf = (b: number) => ESCAPADOS[b] ?? String.fromCharCode(b);

/** The glyphs' ids, as pdfkit's four hexadecimal digits each, as the bytes of a string of the page's content. */
export function cadenaGlifos(glifos: readonly string[]): string {
  let cadena = "";
  for (const g of glifos) {
    let bytes = bytesGlifo.get(g);
    if (bytes === undefined) {
      const id = parseInt(g, 16);
      bytesGlifo.set(g, (bytes = caracterPdf(id >> 8) + caracterPdf(id & 0xff)));
    }
    cadena += bytes;
  }
  return `(${cadena})`;
}

/**
 * A line's glyphs and their adjustments, as pdfkit's text-showing operator sets them, the glyphs as
 * bytes: the same wherever and at whatever size the line is set. Null where a glyph is moved off
 * its line, which pdfkit sets with a matrix of its own at each such glyph.
 */
function mostrar(fuente: FuenteIncrustada, texto: string): string | null {
  const [glifos, posiciones] = fuente.encode(texto);
  const partes: string[] = [];
  let desde = 0;
  const tramo = (hasta: number) => {
    if (desde < hasta) partes.push(`${cadenaGlifos(glifos.slice(desde, hasta))} ${numero(-(posiciones[hasta - 1].xAdvance - posiciones[hasta - 1].advanceWidth))}`);
    desde = hasta;
  };
  for (let i = 0; i < posiciones.length; i++) {
    const p = posiciones[i];
    if (p.xOffset || p.yOffset) return null;
    if (p.xAdvance - p.advanceWidth !== 0) tramo(i + 1);
  }
  tramo(posiciones.length);
  return partes.length ? `[${partes.join(" ")}] TJ` : null;
}

/**
 * The lines set into one document's pages, one text object for a run of them: pdfkit opens one for
 * each line, with its own turn of the page's space, a good part of a long report's content.
 */
export class TrazosPdf {
  private readonly porFuente = new Map<string, Map<string, string | null>>();
  /** Whether the lines set from now on are kept: false for those that never come again. */
  recordar = true;
  // The open text object's lines, not yet in the page; its face and size, and its character spacing.
  private pendiente: string[] = [];
  private abierto = false;
  private cara = "";
  private espaciado = 0;
  // Where the open text object's last line starts, in the PDF's space: each line is placed from it.
  private x = 0;
  private y = 0;

  /**
   * Sets `texto` at (`x`, `y`) in the document's current face and size, as pdfkit's `text` without
   * breaking would; false where only pdfkit's own way sets it alike.
   */
  escribir(doc: PDFKit.PDFDocument, texto: string, x: number, y: number, tamano: number, espaciado: number): boolean {
    const d = doc as unknown as Documento;
    const fuente = d._font;
    let lineas = this.porFuente.get(fuente.id);
    if (!lineas) this.porFuente.set(fuente.id, (lineas = new Map()));
    let tj = lineas.get(texto);
    if (tj === undefined) {
      if (lineas.size >= LINEAS) lineas.clear();
      tj = mostrar(fuente, texto);
      if (this.recordar) lineas.set(texto, tj);
    }
    if (tj === null) return false;
    const pagina = d.page;
    pagina.fonts[fuente.id] ??= fuente.ref();
    // The page's space runs downwards; the text is set in the PDF's own, upwards, from its baseline.
    const alto = pagina.height;
    if (!this.abierto) {
      this.pendiente.push(`q\n1 0 0 -1 0 ${numero(alto)} cm\nBT`);
      this.abierto = true;
      this.cara = "";
      this.espaciado = 0;
      this.x = 0;
      this.y = 0;
    }
    const cara = `/${fuente.id} ${numero(tamano)} Tf`;
    if (cara !== this.cara) this.pendiente.push((this.cara = cara));
    if (espaciado !== this.espaciado) this.pendiente.push(`${numero((this.espaciado = espaciado))} Tc`);
    const dx = numero(x - this.x);
    const dy = numero(alto - y - (fuente.ascender / 1000) * tamano - this.y);
    this.x += dx;
    this.y += dy;
    this.pendiente.push(`${dx} ${dy} Td`, tj);
    return true;
  }

  /** Sets the fill colour of the lines to come; false for a colour only pdfkit reads (a name). */
  color(color: string): boolean {
    const rgb = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(color);
    if (!rgb) return false;
    // Four decimals tell the 256 levels of each part apart; pdfkit writes sixteen.
    this.pendiente.push(`${rgb.slice(1).map((h) => Math.round((parseInt(h, 16) / 255) * 1e4) / 1e4).join(" ")} rg`);
    return true;
  }

  /**
   * Puts the lines set so far into the page, before anything else is drawn there, and ends their
   * text object: true where one was open, whose colour its end has undone.
   */
  soltar(doc: PDFKit.PDFDocument): boolean {
    const abierto = this.abierto;
    if (abierto) this.pendiente.push("ET\nQ");
    this.abierto = false;
    if (this.pendiente.length > 0) agregarContenido(doc, this.pendiente.join("\n"));
    this.pendiente = [];
    return abierto;
  }
}
