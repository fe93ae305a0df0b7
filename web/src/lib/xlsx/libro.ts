// A workbook written as a stream: each sheet's rows go into its ZIP entry as they are given,
// and only the small parts (styles, workbook, properties) wait for the end. Kept to what the
// page's workbooks hold: inline text, numbers, dates, styles, column widths, frozen panes,
// merges, auto-filters, notes, print setup and footers.
import { EscritorZip, type Entrada } from "../archivos/escritorZip";
import type { Salida } from "../archivos/salida";
import { escapar, Estilos, type Estilo } from "./estilos";

export type Valor = string | number | Date | boolean | null | undefined;
/** A value with its style number (from `LibroXlsx.estilo`). */
export interface Celda {
  v: Valor;
  s?: number;
}

/** A list validation: the cell takes one of the values a defined name lists. */
export interface Validacion {
  lista: string;
  vacio?: boolean;
  error?: string;
}

export interface OpcionesHoja {
  columnas?: { ancho?: number; estilo?: number }[];
  congelar?: { filas: number; columnas: number };
  cuadricula?: boolean;
  /** Tab colour, ARGB. */
  pestana?: string;
  impresion?: {
    horizontal?: boolean;
    papel?: number;
    /** Pages wide and tall (0: as many as it takes). */
    ajustar?: { ancho: number; alto: number };
    centrado?: boolean;
    /** Rows repeated on every page, "1:4"; columns, "A:C". */
    filasTitulo?: string;
    columnasTitulo?: string;
    margenes?: { left: number; right: number; top: number; bottom: number; header: number; footer: number };
  };
  pie?: string;
}

const MARGENES = { left: 0.7, right: 0.7, top: 0.75, bottom: 0.75, header: 0.3, footer: 0.3 };
// Text written between flushes of a sheet into its entry.
const TANDA = 256 * 1024;

const NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';
const CABECERA = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';

/** Column letters of a 1-based column number. */
export function letras(columna: number): string {
  let r = "";
  for (let n = columna; n > 0; n = Math.floor((n - 1) / 26)) r = String.fromCharCode(65 + ((n - 1) % 26)) + r;
  return r;
}

// The letters of the first columns, made once: every cell of every row names its column.
const COLUMNAS = Array.from({ length: 256 }, (_, i) => letras(i + 1));
const columnaDe = (indice: number) => COLUMNAS[indice] ?? letras(indice + 1);

// Text is written inline, where the rows are; only the empty text, which an inline cell cannot
// hold, is the one entry of a shared-strings part.
const TEXTOS = `${CABECERA}<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="1" uniqueCount="1"><si><t></t></si></sst>`;

// XML 1.0 has no place for most control characters: Excel's own escape stands in for them.
const CONTROL = /[\x00-\x08\x0B\x0C\x0E-\x1F\uFFFE\uFFFF]/g;
// What either changes: most texts hold none, and a replace that finds nothing still makes garbage.
const ESPECIAL = /[&<>"\x00-\x08\x0B\x0C\x0E-\x1F\uFFFE\uFFFF]/;
const texto = (t: string) => (ESPECIAL.test(t) ? escapar(t).replace(CONTROL, (c) => `_x${c.charCodeAt(0).toString(16).toUpperCase().padStart(4, "0")}_`) : t);

const ESTILOS: string[] = [""];
const atributoEstilo = (s: number) => (ESTILOS[s] ??= ` s="${s}"`);

/** One cell's XML, its pieces added to `x`: a row is joined once, with no text per cell in between. */
function xmlCelda(x: string[], columna: string, fila: string, valor: Valor, s: number): void {
  if ((valor === null || valor === undefined) && !s) return;
  x.push('<c r="', columna, fila, '"', atributoEstilo(s));
  if (valor === null || valor === undefined) x.push("/>");
  else if (valor === "") x.push(' t="s"><v>0</v></c>');
  else if (typeof valor === "string") x.push(/^\s|\s$|\n/.test(valor) ? ' t="inlineStr"><is><t xml:space="preserve">' : ' t="inlineStr"><is><t>', texto(valor), "</t></is></c>");
  else if (typeof valor === "number") {
    if (Number.isFinite(valor)) x.push("><v>", String(valor), "</v></c>");
    else x.push("/>");
  } else if (typeof valor === "boolean") x.push(' t="b"><v>', valor ? "1" : "0", "</v></c>");
  else x.push("><v>", String(valor.getTime() / 86_400_000 + 25_569), "</v></c>");
}

const nombreDefinido = (hoja: string, ref: string) => `'${hoja.replace(/'/g, "''")}'!${ref}`;
const absoluta = (ref: string) => ref.replace(/([A-Z]+)?(\d+)?/g, (m, c, f) => (m ? `${c ? `$${c}` : ""}${f ? `$${f}` : ""}` : ""));

export class HojaXlsx {
  private partes: string[] = [];
  private largo = 0;
  private numero = 0;
  private readonly combinadas: string[] = [];
  private readonly notas: { ref: string; fila: number; columna: number; texto: string }[] = [];
  private autoFiltro: string | null = null;
  private readonly validaciones: { ref: string; v: Validacion }[] = [];
  /** The print area, "A1:D13". */
  area: string | null = null;

  constructor(
    readonly nombre: string,
    readonly indice: number,
    private readonly entrada: Entrada,
    private readonly o: OpcionesHoja,
  ) {
    const p = o.impresion;
    const pr = `${o.pestana ? `<tabColor rgb="${o.pestana}"/>` : ""}${p?.ajustar ? '<pageSetUpPr fitToPage="1"/>' : ""}`;
    const c = o.congelar;
    // A sheet that asks for no view gets none: Excel's own defaults.
    let vista = c || o.cuadricula !== undefined ? `<sheetView workbookViewId="0" showGridLines="${o.cuadricula === false ? 0 : 1}"` : "";
    if (c && (c.filas || c.columnas)) {
      const arriba = `${letras(c.columnas + 1)}${c.filas + 1}`;
      const panel = c.filas && c.columnas ? "bottomRight" : c.filas ? "bottomLeft" : "topRight";
      vista += `><pane${c.columnas ? ` xSplit="${c.columnas}"` : ""}${c.filas ? ` ySplit="${c.filas}"` : ""} topLeftCell="${arriba}" activePane="${panel}" state="frozen"/><selection pane="${panel}" activeCell="${arriba}" sqref="${arriba}"/></sheetView>`;
    } else if (vista) vista += "/>";
    const columnas = (o.columnas ?? [])
      .map((col, i) => (col.ancho === undefined && !col.estilo ? "" : `<col min="${i + 1}" max="${i + 1}"${col.ancho !== undefined ? ` width="${col.ancho}" customWidth="1"` : ""}${col.estilo ? ` style="${col.estilo}"` : ""}/>`))
      .join("");
    this.agregar(`${CABECERA}<worksheet ${NS}>${pr ? `<sheetPr>${pr}</sheetPr>` : ""}${vista ? `<sheetViews>${vista}</sheetViews>` : ""}<sheetFormatPr defaultRowHeight="15"/>${columnas ? `<cols>${columnas}</cols>` : ""}<sheetData>`);
  }

  /** Rows written so far: the next row is this plus one. */
  get filas(): number {
    return this.numero;
  }

  /**
   * The next row; `estilo` is the style of its plain values, so a large sheet's rows need no
   * object per cell. Awaiting it holds the writer back while the file's output is busy.
   */
  fila(celdas: readonly (Valor | Celda)[], o: { alto?: number; estilo?: number } = {}): Promise<void> | undefined {
    const n = String(++this.numero);
    const estilo = o.estilo ?? 0;
    const x = ['<row r="', n, o.alto !== undefined ? `" ht="${o.alto}" customHeight="1">` : '">'];
    for (let i = 0; i < celdas.length; i++) {
      const c = celdas[i];
      if (c !== null && typeof c === "object" && !(c instanceof Date)) xmlCelda(x, columnaDe(i), n, c.v, c.s ?? 0);
      else xmlCelda(x, columnaDe(i), n, c, estilo);
    }
    x.push("</row>");
    return this.agregar(x.join(""));
  }

  /** Merges a range already written; its cells other than the first carry the first's style, as Excel shows them. */
  combinar(fila: number, desde: number, hastaFila: number, hasta: number) {
    this.combinadas.push(`${letras(desde)}${fila}:${letras(hasta)}${hastaFila}`);
  }

  nota(fila: number, columna: number, t: string) {
    this.notas.push({ ref: `${letras(columna)}${fila}`, fila, columna, texto: t });
  }

  filtro(ref: string) {
    this.autoFiltro = ref;
  }

  /** A list validation over a range, "L3:L1002". */
  validar(ref: string, v: Validacion) {
    this.validaciones.push({ ref, v });
  }

  /** @internal The notes of this sheet, for the workbook's parts. */
  get conNotas() {
    return this.notas;
  }

  /** @internal */
  get opciones() {
    return this.o;
  }

  async cerrar(): Promise<void> {
    const p = this.o.impresion;
    const m = p?.margenes ?? MARGENES;
    const fin = [
      "</sheetData>",
      this.autoFiltro ? `<autoFilter ref="${this.autoFiltro}"/>` : "",
      this.combinadas.length ? `<mergeCells count="${this.combinadas.length}">${this.combinadas.map((r) => `<mergeCell ref="${r}"/>`).join("")}</mergeCells>` : "",
      this.validaciones.length
        ? `<dataValidations count="${this.validaciones.length}">${this.validaciones
            .map(({ ref, v }) => `<dataValidation type="list"${v.vacio ? ' allowBlank="1"' : ""}${v.error ? ` showErrorMessage="1" error="${escapar(v.error)}"` : ""} sqref="${ref}"><formula1>${escapar(v.lista)}</formula1></dataValidation>`)
            .join("")}</dataValidations>`
        : "",
      p?.centrado ? '<printOptions horizontalCentered="1"/>' : "",
      `<pageMargins left="${m.left}" right="${m.right}" top="${m.top}" bottom="${m.bottom}" header="${m.header}" footer="${m.footer}"/>`,
      `<pageSetup${p?.papel ? ` paperSize="${p.papel}"` : ""} orientation="${p?.horizontal ? "landscape" : "portrait"}"${p?.ajustar ? ` fitToWidth="${p.ajustar.ancho}" fitToHeight="${p.ajustar.alto}"` : ""}/>`,
      this.o.pie ? `<headerFooter><oddFooter>${escapar(this.o.pie)}</oddFooter></headerFooter>` : "",
      this.notas.length ? '<legacyDrawing r:id="rId1"/>' : "",
      "</worksheet>",
    ].join("");
    await this.agregar(fin);
    await this.vaciar();
    await this.entrada.cerrar();
  }

  private agregar(xml: string): Promise<void> | undefined {
    this.partes.push(xml);
    this.largo += xml.length;
    return this.largo >= TANDA ? this.vaciar() : undefined;
  }

  private vaciar(): Promise<void> {
    const junto = this.partes.join("");
    this.partes = [];
    this.largo = 0;
    return this.entrada.escribir(new TextEncoder().encode(junto));
  }
}

export class LibroXlsx {
  private readonly zip: EscritorZip;
  private readonly estilos = new Estilos();
  private readonly hojas: HojaXlsx[] = [];
  private readonly nombres: string[] = [];

  constructor(
    salida: Salida,
    /** `compresion` of the sheets: level 1 by default, the fastest, which loses little on them. */
    private readonly propiedades: { creador?: string; titulo?: string; creado?: Date; compresion?: number } = {},
  ) {
    this.zip = new EscritorZip(salida);
  }

  /** The number of a look, for the cells and columns that have it. */
  estilo(e: Estilo): number {
    return this.estilos.registrar(e);
  }

  /** A name of the workbook for a range, "Plantillas!$A$2:$A$9". */
  nombrar(nombre: string, ref: string) {
    this.nombres.push(`<definedName name="${escapar(nombre)}">${escapar(ref)}</definedName>`);
  }

  /** The next sheet; the one before must be closed. */
  hoja(nombre: string, o: OpcionesHoja = {}): HojaXlsx {
    const indice = this.hojas.length + 1;
    const h = new HojaXlsx(nombre, indice, this.zip.entrada(`xl/worksheets/sheet${indice}.xml`, this.propiedades.compresion ?? 1), o);
    this.hojas.push(h);
    return h;
  }

  async terminar(): Promise<void> {
    const hojas = this.hojas;
    for (const h of hojas) if (h.conNotas.length) await this.notas(h);
    const nombres = [...this.nombres];
    hojas.forEach((h, i) => {
      const p = h.opciones.impresion;
      const titulos = [p?.columnasTitulo && nombreDefinido(h.nombre, absoluta(p.columnasTitulo)), p?.filasTitulo && nombreDefinido(h.nombre, absoluta(p.filasTitulo))].filter(Boolean);
      if (titulos.length) nombres.push(`<definedName name="_xlnm.Print_Titles" localSheetId="${i}">${escapar(titulos.join(","))}</definedName>`);
      if (h.area) nombres.push(`<definedName name="_xlnm.Print_Area" localSheetId="${i}">${escapar(nombreDefinido(h.nombre, absoluta(h.area)))}</definedName>`);
    });
    const z = this.zip;
    const texto = (nombre: string, xml: string) => z.archivo(nombre, new TextEncoder().encode(xml));
    await texto(
      "xl/workbook.xml",
      `${CABECERA}<workbook ${NS}><bookViews><workbookView/></bookViews><sheets>${hojas.map((h) => `<sheet name="${escapar(h.nombre)}" sheetId="${h.indice}" r:id="rId${h.indice}"/>`).join("")}</sheets>${nombres.length ? `<definedNames>${nombres.join("")}</definedNames>` : ""}</workbook>`,
    );
    const rel = (id: string, tipo: string, destino: string) => `<Relationship Id="${id}" Type="http://schemas.openxmlformats.org/${tipo}" Target="${destino}"/>`;
    await texto(
      "xl/_rels/workbook.xml.rels",
      `${CABECERA}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${hojas.map((h) => rel(`rId${h.indice}`, "officeDocument/2006/relationships/worksheet", `worksheets/sheet${h.indice}.xml`)).join("")}${rel(`rId${hojas.length + 1}`, "officeDocument/2006/relationships/styles", "styles.xml")}${rel(`rId${hojas.length + 2}`, "officeDocument/2006/relationships/sharedStrings", "sharedStrings.xml")}</Relationships>`,
    );
    await texto("xl/styles.xml", this.estilos.xml());
    await texto("xl/sharedStrings.xml", TEXTOS);
    const p = this.propiedades;
    await texto(
      "docProps/core.xml",
      `${CABECERA}<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><dc:creator>${escapar(p.creador ?? "")}</dc:creator><dc:title>${escapar(p.titulo ?? "")}</dc:title><dcterms:created xsi:type="dcterms:W3CDTF">${(p.creado ?? new Date()).toISOString().replace(/\.\d+Z$/, "Z")}</dcterms:created></cp:coreProperties>`,
    );
    await texto("docProps/app.xml", `${CABECERA}<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"><Application>Microsoft Excel</Application></Properties>`);
    await texto(
      "_rels/.rels",
      `${CABECERA}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${rel("rId1", "officeDocument/2006/relationships/officeDocument", "xl/workbook.xml")}${rel("rId2", "package/2006/relationships/metadata/core-properties", "docProps/core.xml")}${rel("rId3", "officeDocument/2006/relationships/extended-properties", "docProps/app.xml")}</Relationships>`,
    );
    const tipo = (parte: string, t: string) => `<Override PartName="/${parte}" ContentType="application/vnd.openxmlformats-${t}"/>`;
    await texto(
      "[Content_Types].xml",
      `${CABECERA}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Default Extension="vml" ContentType="application/vnd.openxmlformats-officedocument.vmlDrawing"/>` +
        tipo("xl/workbook.xml", "officedocument.spreadsheetml.sheet.main+xml") +
        hojas.map((h) => tipo(`xl/worksheets/sheet${h.indice}.xml`, "officedocument.spreadsheetml.worksheet+xml") + (h.conNotas.length ? tipo(`xl/comments${h.indice}.xml`, "officedocument.spreadsheetml.comments+xml") : "")).join("") +
        tipo("xl/styles.xml", "officedocument.spreadsheetml.styles+xml") +
        tipo("xl/sharedStrings.xml", "officedocument.spreadsheetml.sharedStrings+xml") +
        tipo("docProps/core.xml", "package.core-properties+xml") +
        tipo("docProps/app.xml", "officedocument.extended-properties+xml") +
        "</Types>",
    );
    await z.terminar();
  }

  // A sheet's notes: the comments part and the drawing Excel shows them with.
  private async notas(h: HojaXlsx) {
    const n = h.indice;
    const notas = h.conNotas;
    const z = this.zip;
    const texto = (nombre: string, xml: string) => z.archivo(nombre, new TextEncoder().encode(xml));
    await texto(
      `xl/comments${n}.xml`,
      `${CABECERA}<comments xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><authors><author></author></authors><commentList>${notas.map((c) => `<comment ref="${c.ref}" authorId="0"><text><r><t xml:space="preserve">${escapar(c.texto)}</t></r></text></comment>`).join("")}</commentList></comments>`,
    );
    const formas = notas
      .map(
        (c, i) =>
          `<v:shape id="_x0000_s${1025 + i}" type="#_x0000_t202" style="position:absolute;margin-left:59.25pt;margin-top:1.5pt;width:108pt;height:59.25pt;z-index:${i + 1};visibility:hidden" fillcolor="#ffffe1" o:insetmode="auto"><v:fill color2="#ffffe1"/><v:shadow on="t" color="black" obscured="t"/><v:path o:connecttype="none"/><v:textbox style="mso-direction-alt:auto"><div style="text-align:left"></div></v:textbox><x:ClientData ObjectType="Note"><x:MoveWithCells/><x:SizeWithCells/><x:Anchor>${c.columna}, 15, ${c.fila - 1}, 2, ${c.columna + 2}, 15, ${c.fila + 3}, 16</x:Anchor><x:AutoFill>False</x:AutoFill><x:Row>${c.fila - 1}</x:Row><x:Column>${c.columna - 1}</x:Column></x:ClientData></v:shape>`,
      )
      .join("");
    await texto(
      `xl/drawings/vmlDrawing${n}.vml`,
      `<xml xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" xmlns:x="urn:schemas-microsoft-com:office:excel"><o:shapelayout v:ext="edit"><o:idmap v:ext="edit" data="${n}"/></o:shapelayout><v:shapetype id="_x0000_t202" coordsize="21600,21600" o:spt="202" path="m,l,21600r21600,l21600,xe"><v:stroke joinstyle="miter"/><v:path gradientshapeok="t" o:connecttype="rect"/></v:shapetype>${formas}</xml>`,
    );
    await texto(
      `xl/worksheets/_rels/sheet${n}.xml.rels`,
      `${CABECERA}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing" Target="../drawings/vmlDrawing${n}.vml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments" Target="../comments${n}.xml"/></Relationships>`,
    );
  }
}
