// A report's PDF written page by page in one pass: each page is drawn and its bytes handed on a few
// pages at a time before more is laid out, so that memory holds a few pages, not the document. The
// footings, which show the page count, are written once the pages are counted.
import type { Content, ContentTable, CustomTableLayout, TableCell, TDocumentDefinitions } from "pdfmake/interfaces";
import PDFDocument from "pdfkit";
import { juntar, type Salida } from "../archivos/salida";
import { comprimirConArreglosPropios } from "./deflatePdf";
import { cifrasSueltas, olvidarFormas, type Fuente } from "./formasPdf";
import { CARAS, fuentesPdf, type Cara } from "./fuentesPdf";
import { partirLineas, type LineaPdf, type Medida } from "./lineasPdf";
import { agregarContenido, numero, TrazosPdf } from "./trazosPdf";

/** A body row of a table. */
export interface FilaPdf {
  celdas: TableCell[];
  /** Kept on one page. */
  entera: boolean;
}

/**
 * A table whose `body` holds only its heading rows, which repeat on every page: the body's rows are
 * made from the report as the writer reaches them, so that the writer never holds them all; they
 * may come as they are read, a report's month at a time.
 */
export type TablaPdf = ContentTable & { filas: () => Iterable<FilaPdf> | AsyncIterable<FilaPdf> };

type Alineacion = "left" | "right" | "center";

/** The part of the document definition this writer draws. */
interface Nodo {
  text?: string;
  stack?: Nodo[];
  columns?: Nodo[];
  canvas?: { x1: number; y1: number; x2: number; y2: number; lineWidth?: number; lineColor?: string }[];
  table?: ContentTable["table"];
  layout?: CustomTableLayout;
  width?: number;
  margin?: [number, number, number, number];
  pageBreak?: "before";
  unbreakable?: boolean;
  fontSize?: number;
  bold?: boolean;
  italics?: boolean;
  color?: string;
  alignment?: Alineacion;
  noWrap?: boolean;
  characterSpacing?: number;
  fillColor?: string;
  colSpan?: number;
  verticalAlignment?: string;
}

interface Estilo {
  cara: Cara;
  tamano: number;
  color: string;
  alineacion: Alineacion;
  espaciado: number;
}

interface Texto {
  lineas: LineaPdf[];
  estilo: Estilo;
  /** One line's height. */
  alto: number;
}

interface CeldaMedida extends Texto {
  x: number;
  ancho: number;
  fondo?: string;
  xFondo: number;
  anchoFondo: number;
  medio: boolean;
}

interface FilaMedida {
  celdas: CeldaMedida[];
  arriba: number;
  abajo: number;
  /** The tallest cell's lines. */
  contenido: number;
  linea: number;
  colorLinea: string;
  bordes: number[];
  entera: boolean;
}

const caraDe = (n: Nodo): Cara => (n.bold ? (n.italics ? "MediumItalic" : "Medium") : n.italics ? "Italic" : "Regular");
const altoFila = (f: FilaMedida) => f.arriba + f.contenido + f.abajo;
const altoTexto = (t: Texto) => t.lineas.length * t.alto;
// Heights are sums of fractions: a row that fits exactly must not be pushed on.
const HOLGURA = 1e-6;
// Texts measured per face and size, kept while they are this many: a month's journal repeats
// most of its words.
const PALABRAS = 400_000;
// Texts cut into more than one line kept per face and size, while they are this many.
const CORTADOS = 50_000;
// The file goes on in pieces of at least this many bytes: each piece waits on the page thread,
// which a long journal on the screen keeps busy, while a few pages' bytes are little memory.
export const PIEZA_PDF = 256 << 10;
// Pieces pdfkit writes under this many bytes are gathered into blocks of BLOQUE_PDF.
const PEQUENA_PDF = 1024;
const BLOQUE_PDF = 64 << 10;
// pdfkit's shaped words are forgotten every this many pages.
const PAGINAS_FORMAS = 20;

/** A face's measure at one size and spacing. */
interface MedidaCara {
  medir: Medida;
  /** One line's height. */
  alto: number;
  /** The lines of a text within a width. */
  lineas(texto: string, ancho: number, sinCorte: boolean): LineaPdf[];
}

/** The texts' measures of one document. */
class Medidas {
  private readonly porCara = new Map<Cara, Map<number, Map<number, MedidaCara>>>();
  private readonly unidades = new Map<Cara, Map<string, number>>();
  /** Whether the texts measured from now on are kept: false for those that never come again. */
  recordar = true;

  constructor(private readonly doc: PDFKit.PDFDocument) {}

  // One measure per face, size and spacing. Widths grow with the size, and amounts are set in
  // sizes of their own: the words' widths are kept once per face, at the font's own units.
  de(cara: Cara, tamano: number, espaciado: number): MedidaCara {
    // Keyed by numbers: amounts' sizes are fractions, and printing one for a key is dear.
    let porTamano = this.porCara.get(cara)?.get(espaciado);
    if (!porTamano) {
      if (!this.porCara.has(cara)) this.porCara.set(cara, new Map());
      this.porCara.get(cara)!.set(espaciado, (porTamano = new Map()));
    }
    let m = porTamano.get(tamano);
    if (!m) {
      let unidades = this.unidades.get(cara);
      if (!unidades) this.unidades.set(cara, (unidades = new Map()));
      const propias = unidades;
      const doc = this.doc;
      const escala = tamano / 1000;
      const medir: Medida = (texto) => {
        let a = propias.get(texto);
        if (a === undefined) {
          if (propias.size >= PALABRAS) propias.clear();
          // The font's own width: the document's would add a scaling step and its rounding.
          a = (doc.font(cara) as unknown as { _font: { widthOfString(t: string, tamano: number): number } })._font.widthOfString(texto, 1000);
          if (this.recordar) propias.set(texto, a);
        }
        return a * escala + (espaciado ? espaciado * Array.from(texto).length : 0);
      };
      // Texts that take more than one line, by width: a wide grid's fixed columns are cut again
      // in each block of its columns, and cutting is dear.
      const cortados = new Map<number, Map<string, LineaPdf[]>>();
      let guardados = 0;
      m = {
        medir,
        alto: doc.font(cara).fontSize(tamano).currentLineHeight(),
        lineas: (texto, ancho, sinCorte) => {
          if (sinCorte) return partirLineas(texto, ancho, medir, true);
          let porTexto = cortados.get(ancho);
          if (!porTexto) cortados.set(ancho, (porTexto = new Map()));
          let lineas = porTexto.get(texto);
          if (lineas === undefined) {
            lineas = partirLineas(texto, ancho, medir);
            if (lineas.length > 1 && this.recordar) {
              if (guardados >= CORTADOS) {
                cortados.clear();
                cortados.set(ancho, (porTexto = new Map()));
                guardados = 0;
              }
              porTexto.set(texto, lineas);
              guardados++;
            }
          }
          return lineas;
        },
      };
      porTamano.set(tamano, m);
    }
    return m;
  }
}

class Maquetacion {
  private readonly ancho: number;
  private readonly izquierda: number;
  private readonly arriba: number;
  private readonly abajo: number;
  pagina = 0;
  // The fill colour the text was last set in; null once a background has set another.
  private color: string | null = null;
  private y = 0;

  constructor(
    private readonly doc: PDFKit.PDFDocument,
    private readonly d: TDocumentDefinitions,
    private readonly alCambiarPagina: () => Promise<void>,
    private readonly medidas = new Medidas(doc),
    private readonly trazos = new TrazosPdf(),
    private readonly pies = new PiesDiferidos(doc),
  ) {
    const tamano = d.pageSize as { width: number; height: number };
    const [izquierda, arriba, derecha, abajo] = d.pageMargins as [number, number, number, number];
    this.ancho = tamano.width - izquierda - derecha;
    this.izquierda = izquierda;
    this.arriba = arriba;
    this.abajo = tamano.height - abajo;
  }

  /** The document for pdfkit's own drawing, after the lines set so far. */
  pdfkit(): PDFKit.PDFDocument {
    if (this.trazos.soltar(this.doc)) this.color = null;
    return this.doc;
  }

  private texto(n: Nodo, ancho: number): Texto {
    const defecto = this.d.defaultStyle as { fontSize: number; color: string };
    const cara = caraDe(n);
    const estilo: Estilo = { cara, tamano: n.fontSize ?? defecto.fontSize, color: n.color ?? defecto.color, alineacion: n.alignment ?? "left", espaciado: n.characterSpacing ?? 0 };
    const m = this.medidas.de(cara, estilo.tamano, estilo.espaciado);
    return { lineas: m.lineas(n.text ?? "", ancho, !!n.noWrap), estilo, alto: m.alto };
  }

  private linea(t: Texto, l: LineaPdf, x: number, ancho: number, y: number) {
    if (!l.texto) return;
    const { estilo } = t;
    const hueco = ancho - l.ancho;
    const dx = estilo.alineacion === "right" ? hueco : estilo.alineacion === "center" ? hueco / 2 : 0;
    // Most lines share their colour with the one before: setting it again costs each line.
    if (estilo.color !== this.color) {
      if (!this.trazos.color(estilo.color)) this.pdfkit().fillColor(estilo.color);
      this.color = estilo.color;
    }
    this.doc.font(estilo.cara).fontSize(estilo.tamano);
    if (!this.trazos.escribir(this.doc, l.texto, x + dx, y, estilo.tamano, estilo.espaciado)) {
      this.pdfkit().fillColor((this.color = estilo.color)).text(l.texto, x + dx, y, { lineBreak: false, characterSpacing: estilo.espaciado });
    }
  }

  private escribirTexto(t: Texto, x: number, ancho: number, y: number) {
    t.lineas.forEach((l, i) => this.linea(t, l, x, ancho, y + i * t.alto));
  }

  /** A fixed box (the heading, the footing, the signatures) at `y`: its height. */
  private caja(n: Nodo, x: number, y: number, ancho: number, pintar = true): number {
    const [ml, mt, mr, mb] = n.margin ?? [0, 0, 0, 0];
    x += ml;
    y += mt;
    ancho -= ml + mr;
    let alto = 0;
    if (n.stack) for (const h of n.stack) alto += this.caja(h, x, y + alto, ancho, pintar);
    else if (n.columns) {
      const fijos = n.columns.reduce((s, c) => s + (c.width ?? 0), 0);
      const libres = n.columns.filter((c) => c.width === undefined).length;
      let cx = x;
      for (const c of n.columns) {
        const a = c.width ?? (ancho - fijos) / libres;
        alto = Math.max(alto, this.caja({ ...c, width: undefined }, cx, y, a, pintar));
        cx += a;
      }
    } else if (n.canvas) {
      for (const v of n.canvas) {
        if (pintar) this.pdfkit().moveTo(x + v.x1, y + v.y1).lineTo(x + v.x2, y + v.y2).lineWidth(v.lineWidth ?? 1).strokeColor(v.lineColor ?? "#000000").stroke();
        alto = Math.max(alto, v.y1, v.y2);
      }
    } else {
      const t = this.texto(n, ancho);
      if (pintar) this.escribirTexto(t, x, ancho, y);
      alto = altoTexto(t);
    }
    return mt + alto + mb;
  }

  async nuevaPagina() {
    if (this.pagina > 0) {
      if (this.pagina % PAGINAS_FORMAS === 0) olvidarFormas(this.doc);
      await this.alCambiarPagina();
    }
    this.pagina++;
    this.y = this.arriba;
    const { width, height } = this.d.pageSize as { width: number; height: number };
    this.pdfkit().addPage({ size: [width, height], margin: 0 });
    soltarPaginaAnterior(this.doc);
    this.color = null;
    // The heading is set at once: it cannot show the page count, which is not known yet.
    const cabecera = typeof this.d.header === "function" ? this.d.header(this.pagina, NaN, {} as never) : this.d.header;
    if (cabecera) this.caja(cabecera as Nodo, 0, 0, this.ancho + 2 * this.izquierda);
    if (typeof this.d.footer === "function") this.pies.reservar(this.caras(this.d.footer(this.pagina, NaN, {} as never) as Nodo | null));
    else if (this.d.footer) this.caja(this.d.footer as Nodo, 0, this.abajo, this.ancho + 2 * this.izquierda);
  }

  // The faces a box sets text in.
  private caras(n: Nodo | null | undefined, caras = new Set<Cara>()): Set<Cara> {
    if (!n) return caras;
    if (n.stack || n.columns) for (const h of n.stack ?? n.columns!) this.caras(h, caras);
    else if (n.text) caras.add(caraDe(n));
    return caras;
  }

  /** Each page's footing, once the document is laid out and its pages counted; `vaciar` hands the bytes on. */
  async escribirPies(vaciar: () => Promise<void>) {
    const pie = this.d.footer;
    if (typeof pie !== "function") return;
    this.pdfkit();
    const paginas = this.pagina;
    // Each footing shows its own page's number: kept, its texts would only fill the caches, a
    // quarter of a million of them in a long grid. pdfkit keeps only their words, the same on
    // every page, since it keeps no numbers.
    this.medidas.recordar = false;
    this.trazos.recordar = false;
    await this.pies.escribir((pagina) => {
      // Each footing's content stands alone: it follows what its page drew last.
      this.color = null;
      const n = pie(pagina, paginas, {} as never);
      if (n) this.caja(n as Nodo, 0, this.abajo, this.ancho + 2 * this.izquierda);
      this.pdfkit();
    }, vaciar);
  }

  async contenido(nodos: Content[]) {
    for (const n of nodos as Nodo[]) {
      if (n.pageBreak === "before") await this.nuevaPagina();
      if (n.table) await this.tabla(n);
      else if (n.unbreakable) await this.entero(n);
      else await this.parrafo(n);
    }
  }

  private async parrafo(n: Nodo) {
    const [, mt, , mb] = n.margin ?? [0, 0, 0, 0];
    this.y += mt;
    const t = this.texto(n, this.ancho);
    for (const l of t.lineas) {
      if (this.y + t.alto > this.abajo + HOLGURA && this.y > this.arriba) await this.nuevaPagina();
      this.linea(t, l, this.izquierda, this.ancho, this.y);
      this.y += t.alto;
    }
    this.y += mb;
  }

  private async entero(n: Nodo) {
    const alto = this.caja(n, this.izquierda, this.y, this.ancho, false);
    if (this.y + alto > this.abajo + HOLGURA && this.y > this.arriba) await this.nuevaPagina();
    this.caja(n, this.izquierda, this.y, this.ancho);
    this.y += alto;
  }

  // A table's rows: the heading ones, and the body's, made as they are reached when the table gives them so.
  private filasDe(n: Nodo): { cabecera: FilaMedida[]; cuerpo: () => AsyncIterable<FilaMedida> } {
    const t = n.table!;
    const repetidas = t.headerRows ?? 0;
    const enteras = !!t.dontBreakRows;
    const propias = (n as Partial<TablaPdf>).filas;
    return {
      cabecera: t.body.slice(0, repetidas).map((fila, i) => this.medirFila(fila, i, n, enteras)),
      cuerpo: async function* (this: Maquetacion) {
        for (let i = repetidas; i < t.body.length; i++) yield this.medirFila(t.body[i], i, n, enteras);
        if (!propias) return;
        let i = t.body.length;
        for await (const fila of propias()) yield this.medirFila(fila.celdas, i++, n, fila.entera);
      }.bind(this),
    };
  }

  private medirFila(fila: TableCell[], i: number, n: Nodo, entera: boolean): FilaMedida {
    const l = n.layout!;
    const anchos = n.table!.widths as number[];
    const medida = (f: ((i: number, n: never) => number | null) | undefined) => f?.(i, n as never) ?? 0;
    const izquierda = medida(l.paddingLeft);
    const derecha = medida(l.paddingRight);
    const linea = medida(l.vLineWidth);
    const bordes: number[] = [];
    const celdas: CeldaMedida[] = [];
    let x = this.izquierda;
    for (let k = 0; k < fila.length; ) {
      const c = fila[k] as Nodo;
      const tramo = Math.max(1, c.colSpan ?? 1);
      bordes.push(x);
      x += linea;
      let ancho = 0;
      for (let j = 0; j < tramo; j++) ancho += anchos[k + j] + (j > 0 ? izquierda + derecha + linea : 0);
      const t = this.texto(c, ancho);
      celdas.push({ lineas: t.lineas, estilo: t.estilo, alto: t.alto, x: x + izquierda, ancho, fondo: c.fillColor, xFondo: x, anchoFondo: izquierda + ancho + derecha, medio: c.verticalAlignment === "middle" });
      x += izquierda + ancho + derecha;
      k += tramo;
    }
    bordes.push(x);
    let contenido = 0;
    for (const c of celdas) contenido = Math.max(contenido, altoTexto(c));
    return {
      celdas,
      arriba: medida(l.paddingTop),
      abajo: medida(l.paddingBottom),
      contenido,
      linea,
      colorLinea: typeof l.vLineColor === "function" ? (l.vLineColor(i, n as never, 0) as string) : "#000000",
      bordes,
      entera,
    };
  }

  // A row's backgrounds and borders go into the page as one piece of content, as pdfkit would write
  // them operator by operator: a bordered grid's page has hundreds of them.
  private pintarFondo(f: FilaMedida, y: number, alto: number) {
    this.color = null;
    this.pdfkit();
    const operadores: string[] = [];
    const doc = this.doc as unknown as { _fillColor: unknown };
    // Neighbouring cells of one colour, most rows' all, are filled as one rectangle.
    const celdas = f.celdas;
    for (let k = 0; k < celdas.length; ) {
      const { fondo, xFondo } = celdas[k];
      let fin = celdas[k].xFondo + celdas[k].anchoFondo;
      for (k++; k < celdas.length && celdas[k].fondo === fondo && Math.abs(celdas[k].xFondo - fin) < HOLGURA; k++) fin = celdas[k].xFondo + celdas[k].anchoFondo;
      if (!fondo || fondo.toUpperCase() === "#FFFFFF") continue;
      const color = colorPdf(fondo, false);
      if (color === null) {
        this.soltarOperadores(operadores);
        this.doc.rect(xFondo, y, fin - xFondo, alto).fill(fondo);
        continue;
      }
      operadores.push(`${numero(xFondo)} ${numero(y)} ${numero(fin - xFondo)} ${numero(alto)} re`, color, "f");
      doc._fillColor = [fondo, undefined];
    }
    if (f.linea > 0) {
      const color = colorPdf(f.colorLinea, true);
      const ancho = `${numero(f.linea)} w`;
      for (const b of f.bordes) {
        const x = numero(b + f.linea / 2);
        if (color === null) {
          this.soltarOperadores(operadores);
          this.doc.moveTo(x, y).lineTo(x, y + alto).lineWidth(f.linea).strokeColor(f.colorLinea).stroke();
        } else operadores.push(`${x} ${numero(y)} m`, `${x} ${numero(y + alto)} l`, ancho, color, "S");
      }
    }
    this.soltarOperadores(operadores);
  }

  private soltarOperadores(operadores: string[]) {
    if (operadores.length > 0) agregarContenido(this.doc, operadores.splice(0).join("\n"));
  }

  private pintarFila(f: FilaMedida) {
    this.pintarFondo(f, this.y, altoFila(f));
    for (const c of f.celdas) this.escribirTexto(c, c.x, c.ancho, this.y + f.arriba + (c.medio ? (f.contenido - altoTexto(c)) / 2 : 0));
    this.y += altoFila(f);
  }

  private async tabla(n: Nodo) {
    const { cabecera, cuerpo } = this.filasDe(n);
    const altoCabecera = cabecera.reduce((s, f) => s + altoFila(f), 0);
    const filas = cuerpo()[Symbol.asyncIterator]();
    let siguiente = await filas.next();
    // The heading goes with at least the first line of the first row.
    const primera = siguiente.done ? 0 : siguiente.value.entera ? altoFila(siguiente.value) : siguiente.value.arriba + Math.max(0, ...siguiente.value.celdas.map((c) => c.alto));
    if (this.y + altoCabecera + primera > this.abajo + HOLGURA && this.y > this.arriba) await this.nuevaPagina();
    for (const f of cabecera) this.pintarFila(f);
    const otraPagina = async () => {
      await this.nuevaPagina();
      for (const f of cabecera) this.pintarFila(f);
    };
    for (; !siguiente.done; siguiente = await filas.next()) {
      const f = siguiente.value;
      if (this.y + altoFila(f) <= this.abajo + HOLGURA) this.pintarFila(f);
      else if (f.entera || f.celdas.every((c) => c.lineas.length <= 1)) {
        await otraPagina();
        this.pintarFila(f);
      } else await this.partirFila(f, otraPagina);
    }
  }

  // A row free to break: each cell's lines go on while they fit, the rest on the next pages.
  private async partirFila(f: FilaMedida, otraPagina: () => Promise<void>) {
    let restantes = f.celdas;
    const arriba = f.arriba;
    for (;;) {
      const libre = this.abajo - this.y - arriba;
      const aqui = restantes.map((c) => ({ ...c, lineas: c.lineas.slice(0, Math.max(0, Math.floor((libre + HOLGURA) / c.alto))) }));
      const quedan = restantes.map((c, k) => ({ ...c, lineas: c.lineas.slice(aqui[k].lineas.length) }));
      const termina = quedan.every((c) => c.lineas.length === 0);
      const contenido = Math.max(0, ...aqui.map(altoTexto));
      const alto = termina ? arriba + contenido + f.abajo : this.abajo - this.y;
      this.pintarFondo({ ...f, celdas: aqui }, this.y, alto);
      for (const c of aqui) this.escribirTexto(c, c.x, c.ancho, this.y + arriba);
      this.y += alto;
      if (termina) return;
      await otraPagina();
      // Each page's part of the row starts below its own top padding.
      restantes = quedan;
    }
  }
}

const coloresPdf = new Map<string, string | null>();

/**
 * The operators pdfkit writes to set a "#RRGGBB" colour for fills or, with `trazo`, for lines; null
 * for a colour only pdfkit reads (a name).
 */
function colorPdf(color: string, trazo: boolean): string | null {
  const clave = trazo ? `S${color}` : color;
  let operadores = coloresPdf.get(clave);
  if (operadores === undefined) {
    const rgb = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(color);
    operadores = rgb ? `/DeviceRGB ${trazo ? "CS" : "cs"}\n${rgb.slice(1).map((h) => parseInt(h, 16) / 255).join(" ")} ${trazo ? "SCN" : "scn"}` : null;
    coloresPdf.set(clave, operadores);
  }
  return operadores;
}

interface Referencia {
  id: number;
  gen: number;
}

/** A reference of `modelo`'s class, pdfkit's, that holds only what its text needs: `id gen R`. */
function referencia(modelo: Referencia, id: number, gen: number): Referencia {
  return Object.assign(Object.create(Object.getPrototypeOf(modelo) as object) as Referencia, { id, gen });
}

/** What of pdfkit's document and pages the deferred footings reach. */
interface DocumentoInterno {
  _offsets: (number | null)[];
  _font: { id: string; ref(): unknown };
  page: PaginaInterna;
  ref(): Referencia & { buffer: unknown[]; write(datos: string): void; end(): void };
}
interface PaginaInterna {
  content: Referencia;
  dictionary: { data: { Contents: unknown } };
  fonts: Record<string, unknown>;
  width: number;
  height: number;
  margins: unknown;
}

// The footings' bytes go on every this many pages: a long grid has a quarter of a million.
const PIES_POR_PIEZA = 500;

/**
 * Each page's footing as a content stream of its own, after the page's: "Página X de Y" needs the
 * count, and knowing it before drawing meant laying the whole document out twice. A page names its
 * footing's object when it is drawn, and the object is written once the pages are counted.
 */
class PiesDiferidos {
  // The footings' object numbers, one a page.
  private readonly ids: number[] = [];

  constructor(private readonly doc: PDFKit.PDFDocument) {}

  /**
   * The current page's footing: its object's number in the page's contents, and the faces it sets
   * in the page's resources (only those: a face named is embedded).
   */
  reservar(caras: Iterable<Cara>) {
    const d = this.doc as unknown as DocumentoInterno;
    d._offsets.push(null);
    const id = d._offsets.length;
    this.ids.push(id);
    const pagina = d.page;
    pagina.dictionary.data.Contents = [pagina.content, referencia(pagina.content, id, 0)];
    for (const c of caras) {
      const f = (this.doc.font(c) as unknown as DocumentoInterno)._font;
      pagina.fonts[f.id] ??= f.ref();
    }
  }

  /** Writes each page's footing as `dibujar` draws it, into a stand-in page that only keeps its content. */
  async escribir(dibujar: (pagina: number) => void, vaciar: () => Promise<void>) {
    const d = this.doc as unknown as DocumentoInterno;
    const real = d.page;
    const suplente = Object.assign(Object.create(Object.getPrototypeOf(real) as object) as PaginaInterna, {
      document: this.doc,
      width: real.width,
      height: real.height,
      margins: real.margins,
      resources: { data: {} },
      dictionary: { data: {} },
    });
    try {
      for (const [i, id] of this.ids.entries()) {
        // A stream object of pdfkit's own, under the number its page names.
        const contenido = d.ref();
        d._offsets.pop();
        contenido.id = id;
        suplente.content = contenido;
        d.page = suplente;
        dibujar(i + 1);
        // A page's contents must name a stream, if an empty one.
        if (contenido.buffer.length === 0) contenido.write("");
        contenido.end();
        if (i % PIES_POR_PIEZA === PIES_POR_PIEZA - 1) {
          d.page = real;
          await vaciar();
        }
      }
    } finally {
      d.page = real;
    }
  }
}

/**
 * pdfkit keeps each page's dictionary, and through it its resources, in the page tree until the
 * file ends, though a written page is wanted there only as its reference's text: the page before
 * the one just added is written, and only that much of it stays.
 */
function soltarPaginaAnterior(doc: PDFKit.PDFDocument) {
  const hojas = (doc as unknown as { _root: { data: { Pages: { data: { Kids: Referencia[] } } } } })._root.data.Pages.data.Kids;
  const k = hojas.length - 2;
  if (k < 0) return;
  const escrita = hojas[k];
  // Of pdfkit's reference class still, which its writing of the tree asks of each page.
  hojas[k] = referencia(escrita, escrita.id, escrita.gen);
}

/**
 * Turns of the event loop, not clamped timers, through one MessageChannel for a whole document: a
 * channel a turn, for each of a quarter of a million pages, cost its ports and their garbage.
 */
class Turnos {
  private readonly canal = new MessageChannel();
  private esperando: (() => void) | null = null;

  constructor() {
    this.canal.port1.onmessage = () => {
      const r = this.esperando;
      this.esperando = null;
      r?.();
    };
  }

  turno(): Promise<void> {
    return new Promise((r) => {
      this.esperando = r;
      this.canal.port2.postMessage(null);
    });
  }

  cerrar() {
    this.canal.port1.close();
    this.canal.port2.close();
  }
}

/** The PDF of a document definition, written into `salida` a page at a time. */
export async function escribirPdf(d: TDocumentDefinitions, salida: Salida): Promise<void> {
  const fuentes = await fuentesPdf();
  const info = d.info ?? {};
  const doc = new PDFDocument({
    autoFirstPage: false,
    // No standard font: the browser build holds none, and every text is set in Roboto.
    font: null as unknown as string,
    info: { Title: info.title ?? "", Author: info.author ?? "", Subject: info.subject ?? "", Creator: info.creator ?? "", Producer: info.producer ?? "" },
  });
  comprimirConArreglosPropios(doc);
  for (const c of CARAS) {
    doc.registerFont(c, fuentes[c] as never);
    cifrasSueltas((doc.font(c) as unknown as { _font: Fuente })._font);
  }
  const partes: Uint8Array[] = [];
  let largo = 0;
  // pdfkit queues the pieces it writes and hands them on from the front of its queue, one shift
  // at a time: its cross-reference table, written at once at the end, is a piece per object, and
  // a quarter of a million pages' queue took minutes to empty. Each piece is taken as it comes.
  let terminar = () => {};
  const terminado = new Promise<void>((r) => (terminar = r));
  const flujo = doc as unknown as { _buffer: Uint8Array[]; push(p: Uint8Array | null): boolean };
  // Small pieces are copied into blocks: the cross-reference table is a piece a line, and a million
  // arrays of twenty bytes weigh many times their bytes.
  let bloque = new Uint8Array(BLOQUE_PDF);
  let usado = 0;
  const cerrarBloque = () => {
    if (usado === 0) return;
    partes.push(bloque.subarray(0, usado));
    bloque = new Uint8Array(BLOQUE_PDF);
    usado = 0;
  };
  flujo.push = (p) => {
    if (p === null) {
      terminar();
      return true;
    }
    largo += p.length;
    if (p.length >= PEQUENA_PDF) {
      cerrarBloque();
      partes.push(p);
    } else {
      if (usado + p.length > BLOQUE_PDF) cerrarBloque();
      bloque.set(p, usado);
      usado += p.length;
    }
    return true;
  };
  // The file's header, written when the document was made.
  for (const p of flujo._buffer.splice(0)) flujo.push(p);
  // A page drawn lets the worker's event loop turn, for its collector's and its messages' work:
  // where the output never makes the worker wait, a document run as one task peaked higher.
  const turnos = new Turnos();
  // The pages' bytes go on in pieces of a piece's worth, the rest with the file's end: its end
  // is megabytes at once for a long report, and one piece of them would be a long copy.
  const vaciar = async (final = false) => {
    await turnos.turno();
    if (largo === 0 || (!final && largo < PIEZA_PDF)) return;
    cerrarBloque();
    while (largo > 0 && (final || largo >= PIEZA_PDF)) {
      let n = 0;
      let k = 0;
      while (k < partes.length && n < PIEZA_PDF) n += partes[k++].length;
      const junto = juntar(partes.splice(0, k), n);
      largo -= n;
      await salida.escribir(junto);
    }
  };

  try {
    const dibujo = new Maquetacion(doc, d, vaciar);
    await dibujo.nuevaPagina();
    await dibujo.contenido(d.content as Content[]);
    await dibujo.escribirPies(vaciar);
    dibujo.pdfkit().end();
    await terminado;
    await vaciar(true);
  } finally {
    turnos.cerrar();
  }
}
