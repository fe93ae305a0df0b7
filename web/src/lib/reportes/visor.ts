// The PDF viewer's rules, free of PDF.js and the DOM: page field, zoom steps and the printing run.
import { textoDeFallo } from "../invocar";

export const ZOOM_INICIAL = 100;
const ZOOM_MIN = 75;
const ZOOM_MAX = 200;
const PASO_ZOOM = 25;

export const IMPRIMIR = "Imprimir";
export const IMPRESION_PREPARADA = "Impresión preparada";
export const SIN_IMAGEN = "No se pudo preparar la impresión.";

export const reducir = (zoom: number) => Math.max(ZOOM_MIN, zoom - PASO_ZOOM);
export const ampliar = (zoom: number) => Math.min(ZOOM_MAX, zoom + PASO_ZOOM);
export const puedeReducir = (zoom: number) => zoom > ZOOM_MIN;
export const puedeAmpliar = (zoom: number) => zoom < ZOOM_MAX;

/** Pixels per PDF point: twice the zoom, so the canvas stays sharp when the view is scaled down. */
export const escalaVista = (zoom: number) => (2 * zoom) / 100;
export const ESCALA_IMPRESION = 2;

/** The page typed into the page field, or null when it is not a whole number within the document. */
export function leerPagina(texto: string, paginas: number): number | null {
  const t = texto.trim();
  if (!/^\d+$/.test(t)) return null;
  const n = Number(t);
  return n >= 1 && n <= paginas ? n : null;
}

/** The class of the print sheet: the only thing of the page that prints while it exists. */
export const CLASE_IMPRESION = "impresion-informe";

/**
 * One page per sheet of the PDF's own size; images keep their proportions. The sheet lives in the
 * page itself: WebKitGTK prints the main frame even when print() is called on a child frame.
 */
export function estiloImpresion(anchoPuntos: number, altoPuntos: number): string {
  const c = `.${CLASE_IMPRESION}`;
  return [
    `@media screen { ${c} { display: none; } }`,
    "@media print {",
    `  @page { size: ${anchoPuntos}pt ${altoPuntos}pt; margin: 0; }`,
    "  html, body { margin: 0 !important; padding: 0 !important; height: auto !important; overflow: visible !important; background: white !important; }",
    `  body > :not(${c}) { display: none !important; }`,
    `  ${c} img { display: block; width: 100%; height: 99.9vh; object-fit: contain; break-after: page; page-break-after: always; }`,
    `  ${c} img:last-child { break-after: auto; page-break-after: auto; }`,
    "}",
  ].join("\n");
}

/** What the printing run needs from the viewer: page images, the print sheet and object links. */
export interface Impresora {
  /** Page n (from 1) rendered at scale 2 as a PNG; null when the image cannot be made. */
  imagen(pagina: number): Promise<{ png: Blob; ancho: number; alto: number } | null>;
  estilo(css: string): void;
  /** Appends one image to the print sheet; resolves once it is decoded. */
  agregar(enlace: string): Promise<void>;
  /** Opens the print dialog; resolves once printing ends. */
  imprimir(): Promise<void>;
  vaciar(): void;
  crearEnlace(png: Blob): string;
  liberarEnlace(enlace: string): void;
}

/**
 * Prepares every page as an image on the print sheet, then prints it. The sheet is emptied and the label
 * returns to "Imprimir" in every case; a failure rejects with its text, a cancel ends silently.
 */
export async function imprimirPaginas(paginas: number, d: Impresora, etiqueta: (texto: string) => void, cancelado: () => boolean): Promise<void> {
  const enlaces: string[] = [];
  try {
    for (let p = 1; p <= paginas; p++) {
      if (cancelado()) return;
      etiqueta(`Preparando ${p} / ${paginas}`);
      const img = await d.imagen(p);
      if (cancelado()) return;
      if (!img) throw new Error(SIN_IMAGEN);
      if (p === 1) d.estilo(estiloImpresion(img.ancho / ESCALA_IMPRESION, img.alto / ESCALA_IMPRESION));
      const enlace = d.crearEnlace(img.png);
      enlaces.push(enlace);
      await d.agregar(enlace);
    }
    if (cancelado()) return;
    etiqueta(IMPRESION_PREPARADA);
    await d.imprimir();
  } catch (e) {
    if (!cancelado()) throw `No se pudo imprimir. ${textoDeFallo(e)}`;
  } finally {
    d.vaciar();
    for (const e of enlaces) d.liberarEnlace(e);
    etiqueta(IMPRIMIR);
  }
}
