// The PDF document definition of one report, in points, in the shape of pdfmake's definitions
// (their types only): escritorPdf lays it out and writes it.
import type { Content, TableCell, TableLayout, TDocumentDefinitions } from "pdfmake/interfaces";
import { mostrarImporteConSigno } from "../dinero";
import { mostrarFecha } from "../fecha";
import { bandera, type FormatoExportacion } from "./formato";
import { bloquesPdf, colores, COLUMNAS_FECHA, esDestacada, esFuerte, lineaEstado, lineaFecha, MARCA, paginaPdf } from "./diseno";
import { reporteDetalle } from "./detalle";
import type { FilaPdf, TablaPdf } from "./escritorPdf";
import { celdaDe, largoFila, tieneDetalle, type Celda, type Fila, type MedidasPdf, type PedirFilas, type Reporte } from "./registro";
import { filasEnTandas } from "./tandas";

const SEPARADOR_PDF = "     ·     ";
export const SIN_MOVIMIENTOS = "Sin movimientos en el período.";

function anchoCaracter(c: string): number {
  if (" .,:;ilíI|!·".includes(c)) return 0.29;
  if ("MW@%".includes(c)) return 0.92;
  if (/[A-ZÁÉÍÓÚÑ]/.test(c)) return 0.68;
  return 0.565;
}

// A journal's cells repeat their characters: each character's width is found once, then read
// from an array indexed by its code (NaN while unknown) or, above the array, from a map.
const BAJOS = 0x3000;
const anchosBajos = new Float64Array(BAJOS).fill(NaN);
const anchosAltos = new Map<string, number>();

/** Width of a text in units of the font size. */
export function anchoPdf(texto: string): number {
  let a = 0;
  for (let i = 0; i < texto.length; i++) {
    const codigo = texto.charCodeAt(i);
    if (codigo < BAJOS) {
      let ancho = anchosBajos[codigo];
      if (Number.isNaN(ancho)) anchosBajos[codigo] = ancho = anchoCaracter(texto[i]);
      a += ancho;
      continue;
    }
    // A whole character: a surrogate pair counts once.
    const c = String.fromCodePoint(texto.codePointAt(i)!);
    i += c.length - 1;
    let ancho = anchosAltos.get(c);
    if (ancho === undefined) anchosAltos.set(c, (ancho = anchoCaracter(c)));
    a += ancho;
  }
  return a;
}

/** The text a cell prints: amounts per the page's amount format, dates of a date column day first. */
function textoCelda(c: Celda | undefined, titulo: string): string {
  if (c === undefined) return "";
  if (typeof c === "bigint") return mostrarImporteConSigno(c);
  return COLUMNAS_FECHA.has(titulo) ? mostrarFecha(c) : c;
}

/** Lines a text wraps to at a font size within a column width, by the PDF's character widths. */
export function lineasPdf(texto: string, tamano: number, ancho: number): number {
  return texto.split("\n").reduce((n, linea) => n + Math.max(1, Math.ceil((anchoPdf(linea) * tamano) / ancho)), 0);
}

/**
 * The journal's columns fitted to their texts, in units of the font size: at least the title and
 * a third of the preferred width, grown with each cell up to a little more than the preferred width.
 */
export function anchosPorTexto(titulos: readonly string[], preferidos: readonly number[], textos: Iterable<readonly string[]>): number[] {
  const mayores = titulos.map(() => -1);
  for (const fila of textos) for (let k = 0; k < mayores.length; k++) if (fila[k]) mayores[k] = Math.max(mayores[k], lineaMasAncha(fila[k]));
  return anchosPorMayores(titulos, preferidos, mayores);
}

const lineaMasAncha = (t: string) => Math.max(...t.split("\n").map(anchoPdf));

// The same from each column's widest line (-1 where the column has no text): the widths grow with it alone.
function anchosPorMayores(titulos: readonly string[], preferidos: readonly number[], mayores: readonly number[]): number[] {
  return titulos.map((titulo, k) => {
    const minimo = Math.max(anchoPdf(titulo) + 0.5, 0.32 * preferidos[k]);
    return mayores[k] < 0 ? minimo : Math.max(minimo, Math.min(mayores[k] * 1.05 + 0.3, 1.12 * preferidos[k]));
  });
}

/** The measures of no row yet of a report shaped as `r`. */
export function medidasPdf(r: Pick<Reporte, "columnas" | "partidas">): MedidasPdf {
  return { importes: r.columnas.map(() => false), mayores: r.partidas ? r.columnas.map(() => -1) : null, cuantas: 0 };
}

/** `m` grown with `filas`, the next rows of a report shaped as `r`. */
export function medirFilasPdf(r: Pick<Reporte, "columnas" | "partidas">, filas: Iterable<Fila>, m: MedidasPdf = medidasPdf(r)): MedidasPdf {
  const { importes, mayores } = m;
  const medir = (i: number, c: Celda | undefined) => {
    if (typeof c === "bigint") importes[i] = true;
    if (!mayores) return;
    const t = textoCelda(c, r.columnas[i]);
    if (t) mayores[i] = Math.max(mayores[i], lineaMasAncha(t));
  };
  for (const fila of filas) {
    m.cuantas++;
    // A compact row's other account cells are empty: only the cells it keeps can count.
    const d = fila.dispersas;
    const fijas = d ? Math.min(importes.length, fila.celdas.length) : importes.length;
    for (let i = 0; i < fijas; i++) medir(i, fila.celdas[i]);
    d?.columnas.forEach((i, k) => {
      if (i < importes.length) medir(i, d.valores[k]);
    });
  }
  return m;
}

// A row that needs more lines than this may break across pages, even where rows are kept whole.
const LINEAS_FILA_ENTERA = 20;
// Cells are centred against their row's tallest cell up to this many lines.
const LINEAS_CENTRADAS = 6;

// The report's table, in column blocks when it is wide; each block after the first on a new page.
// The rows are the report's own, or those `tandas` hands as they are read.
function tablas(r: Reporte, f: FormatoExportacion, W: number, m: MedidasPdf, tandas?: () => AsyncIterable<Fila>): Content[] {
  const col = colores(f);
  const tinta = `#${col.tinta}`;
  const compacto = bandera(f, "compacto");
  const alternar = bandera(f, "alternar");
  const simplificado = r.criterio52 !== undefined;
  const relleno = compacto ? 2 : 4;
  const conImporte = m.importes;
  // The books whose entries carry a journal correlative keep each row on one page.
  const entero = r.columnas.includes("Correlativo Diario");
  const linea = `#${col.linea}`;
  const disposicion: TableLayout = {
    hLineWidth: () => 0,
    vLineWidth: () => (simplificado ? 0.55 : 0),
    vLineColor: () => linea,
    paddingLeft: () => relleno,
    paddingRight: () => relleno,
    paddingTop: (i) => (i === 0 && !compacto ? 5 : relleno),
    paddingBottom: (i) => (i === 0 && !compacto ? 5 : relleno),
  };
  const contenido: Content[] = [];
  bloquesPdf(r, W).forEach((bloque, nb) => {
    if (bloque.titulo) contenido.push({ text: bloque.titulo, bold: true, color: tinta, margin: [0, 0, 0, 4], ...(nb > 0 ? { pageBreak: "before" as const } : {}) });
    const titulos = bloque.indices.map((i) => (i < 0 ? "Fila" : r.columnas[i]));
    const textosDe = (fila: Fila, posicion: number) => bloque.indices.map((i) => (i < 0 ? String(posicion + 1) : textoCelda(celdaDe(fila, i), r.columnas[i])));
    const preferidos = bloque.indices.map((i) => (i < 0 ? 11 : (r.anchos[i] ?? 12)));
    // The "Fila" column's widest text is the last row's number: every digit is as wide.
    const medidas = m.mayores ? anchosPorMayores(titulos, preferidos, bloque.indices.map((i) => (i >= 0 ? m.mayores![i] : m.cuantas ? anchoPdf(String(m.cuantas)) : -1))) : preferidos;
    const disponible = W - bloque.indices.length * relleno * 2 - (simplificado ? (bloque.indices.length + 1) * 0.55 : 0);
    const suma = medidas.reduce((s, a) => s + a, 0);
    const anchos = medidas.map((p) => (disponible * p) / suma);
    const base = r.partidas
      ? Math.max(7, Math.min(compacto ? 8.5 : 9, disponible / suma))
      : Math.min(r.columnas.length > 4 ? 9 : 10.5, Math.max(7, (2 * W) / suma));
    const cabecera: TableCell[][] = [];
    if (r.grupos?.length) {
      const fila: TableCell[] = [];
      let desde = 0;
      for (const g of r.grupos) {
        const dentro = bloque.indices.filter((i) => i >= desde && i < desde + g.columnas).length;
        desde += g.columnas;
        if (dentro === 0) continue;
        fila.push({ text: g.titulo, colSpan: dentro, bold: true, color: "white", fillColor: tinta, alignment: "center" });
        for (let k = 1; k < dentro; k++) fila.push({ text: "" });
      }
      const faltan = bloque.indices.length - fila.length;
      for (let k = 0; k < faltan; k++) fila.unshift({ text: "", fillColor: tinta });
      cabecera.push(fila);
    }
    cabecera.push(titulos.map((t, k) => ({ text: t, bold: true, color: "white", fillColor: tinta, fontSize: base, alignment: bloque.indices[k] >= 0 && conImporte[bloque.indices[k]] ? "right" : "left" })));

    const filaPdf = (fila: Fila, posicion: number): FilaPdf => {
      const textos = textosDe(fila, posicion);
      const destacada = esDestacada(fila, r);
      const fuerte = esFuerte(fila);
      const fondo = destacada ? tinta : fila.totalAsiento || fila.seccion ? `#${col.suave}` : fila.total ? `#${col.total}` : alternar && posicion % 2 === 1 ? "#F9F9FA" : "#FFFFFF";
      let lineas = 1;
      const alturas = new Set<number>();
      const celdas = bloque.indices.map((i, k): TableCell & { text: string } => {
        const t = textos[k];
        if (i < 0) {
          alturas.add(base);
          return { text: t, fontSize: base, fillColor: fondo };
        }
        const valor = celdaDe(fila, i);
        const importe = typeof valor === "bigint";
        const color = destacada ? "white" : fuerte ? tinta : importe && valor < 0n ? "#9A361B" : "#29232B";
        let tamano = base;
        let propias = 1;
        if (importe) tamano = Math.min(base, anchos[k] / (Math.max(1, t.length) * 0.59));
        else if (t) {
          if (compacto) {
            const ajustado = anchos[k] / (anchoPdf(t) * 1.04);
            if (ajustado >= 6.5 && ajustado < base) tamano = ajustado;
          }
          propias = lineasPdf(t, tamano, anchos[k]);
        }
        lineas = Math.max(lineas, propias);
        alturas.add(propias * tamano);
        const derecha = importe || (fila.total && !!r.partidas && i === largoFila(fila) - 3);
        return { text: t, fontSize: tamano, color, bold: fuerte && !destacada, italics: !!fila.carCalculado && i === 1, fillColor: fondo, alignment: derecha ? "right" : "left", noWrap: importe };
      });
      // Cells of one height need no centring, and most rows are such.
      if (lineas <= LINEAS_CENTRADAS && alturas.size > 1) for (const c of celdas) c.verticalAlignment = "middle";
      return { celdas, entera: entero && lineas <= LINEAS_FILA_ENTERA };
    };
    const vacia: FilaPdf = { celdas: [{ text: SIN_MOVIMIENTOS, colSpan: bloque.indices.length, fontSize: base }, ...bloque.indices.slice(1).map(() => ({ text: "" }))], entera: entero };
    const tabla: TablaPdf = {
      table: { headerRows: cabecera.length, widths: anchos, body: cabecera, dontBreakRows: entero },
      layout: disposicion,
      filas: tandas
        ? async function* () {
            let posicion = 0;
            for await (const fila of tandas()) yield filaPdf(fila, posicion++);
            if (posicion === 0) yield vacia;
          }
        : function* () {
            let posicion = 0;
            for (const fila of r.filas) yield filaPdf(fila, posicion++);
            if (posicion === 0) yield vacia;
          },
    };
    contenido.push(tabla);
  });

  return contenido;
}

export function documentoPdf(r: Reporte, f: FormatoExportacion): TDocumentDefinitions {
  return definicion(r, f, medirFilasPdf(r, r.filas));
}

/**
 * The same for a report whose rows come in batches: the writer reads them as it lays them out, so
 * that only a batch's rows are held at a time, after a reading that measures them unless the
 * batches bring their measures.
 */
export async function documentoPdfEnTandas(r: Reporte, f: FormatoExportacion, pedir: PedirFilas): Promise<TDocumentDefinitions> {
  if (!r.tandas) return documentoPdf(r, f);
  let m = r.tandas.pdf;
  if (!m) {
    m = medidasPdf(r);
    for await (const tanda of filasEnTandas(r, pedir)) medirFilasPdf(r, tanda, m);
  }
  return definicion(r, f, m, async function* () {
    for await (const tanda of filasEnTandas(r, pedir)) yield* tanda;
  });
}

function definicion(r: Reporte, f: FormatoExportacion, m: MedidasPdf, tandas?: () => AsyncIterable<Fila>): TDocumentDefinitions {
  const col = colores(f);
  const tinta = `#${col.tinta}`;
  const marca = bandera(f, "marca");
  const { ancho, alto } = paginaPdf(f, r.columnas.length);
  const W = ancho - 60;
  const provisional = r.avisos.length > 0;
  const lineasEmpresa = Math.max(0, Math.ceil((r.empresa.length * 6) / W) - 1);
  const alcance = r.alcance ?? "";
  const alcanceCorto = alcance !== "" && alcance.length < Math.floor(W / 6) - 36;
  const estado = [lineaEstado(r), alcanceCorto ? alcance : !alcanceCorto && r.archivo.includes("-filtrado-") ? "Selección filtrada" : ""].filter((t) => t).join(" · ");
  const contenido: Content[] = [];
  if (alcance && !alcanceCorto) contenido.push({ text: alcance, bold: true, color: tinta, margin: [0, 0, 0, 6] });
  contenido.push(...tablas(r, f, W, m, tandas));

  if (r.nota) contenido.push({ text: r.nota, fontSize: 8.5, color: "#645965", margin: [0, 10, 0, 0] });
  if (provisional) {
    contenido.push({ text: "Observaciones", bold: true, color: "#993E19", margin: [0, 10, 0, 2] });
    r.avisos.forEach((a, i) => contenido.push({ text: `${i + 1}.  ${a}`, fontSize: 9, color: "#993E19" }));
  }
  if (bandera(f, "firmas")) {
    contenido.push({
      unbreakable: true,
      margin: [0, 40, 0, 0],
      columns: ["Elaborado por", "Revisado por"].map((t) => ({ text: `${"_".repeat(28)}\n${t}`, alignment: "center" as const, bold: true, color: tinta })),
    });
  }

  if (bandera(f, "detallePDF") && tieneDetalle(r)) {
    contenido.push({ text: "Detalle por cuenta", bold: true, fontSize: 12, color: tinta, margin: [0, 0, 0, 6], pageBreak: "before" });
    const detalle = reporteDetalle(r);
    contenido.push(...tablas(detalle, f, W, medirFilasPdf(detalle, detalle.filas)));
  }

  const fecha = lineaFecha(f, SEPARADOR_PDF);
  const pie = [marca ? MARCA : "", fecha].filter((t) => t).join(SEPARADOR_PDF);
  const usuario = bandera(f, "mostrarUsuario") && f.usuario ? f.usuario : MARCA;
  return {
    pageSize: { width: ancho, height: alto },
    pageMargins: [30, 99 + 13 * lineasEmpresa, 30, 44],
    defaultStyle: { fontSize: 10, color: "#29232B" },
    info: { title: r.titulo, author: marca || usuario !== MARCA ? usuario : "", subject: `${r.empresa} · ${r.periodo}`, creator: marca ? MARCA : "", producer: marca ? MARCA : "" },
    header: () => ({
      margin: [30, 19, 30, 0],
      stack: [
        { columns: [{ text: r.titulo, bold: true, fontSize: 15, color: tinta }, ...(marca ? [{ text: "ZULK", bold: true, fontSize: 12, characterSpacing: 2, width: 64, alignment: "right" as const, color: tinta }] : [])] },
        { text: r.empresa, bold: true },
        { text: [`RUC ${r.ruc}`, r.periodo, `Moneda ${r.moneda}`].join(SEPARADOR_PDF), fontSize: 9 },
        { text: estado, bold: true, fontSize: 8.5, color: provisional ? "#993E19" : "#615561" },
      ],
    }),
    footer: (pagina, paginas) => ({
      margin: [30, 8, 30, 0],
      stack: [
        { canvas: [{ type: "line", x1: 0, y1: 0, x2: W, y2: 0, lineWidth: 0.6, lineColor: `#${col.linea}` }] },
        { columns: [{ text: pie, fontSize: 8, color: "#655D66" }, { text: `Página ${pagina} de ${paginas}`, width: 100, alignment: "right", bold: true, fontSize: 8, color: tinta }], margin: [0, 4, 0, 0] },
      ],
    }),
    content: contenido,
  };
}
