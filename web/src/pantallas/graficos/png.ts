// The PNG of one chart or of all: the page's layout in points, and the drawing at twice the size,
// each chart's vector image with its computed styles written in, so no outside resource (and no
// foreignObject) can taint the canvas.

export const SIN_DIMENSIONES = "El gráfico aún no tiene dimensiones.";
export const NO_DISPONIBLE = "Gráfico no disponible.";
export const SIN_SUPERFICIE = "No se pudo crear la imagen.";
export const SIN_PNG = "No se pudo crear el PNG.";

const MARGEN = 32;
const INICIO = 112;
const BANDA = 92;

export interface Medida {
  ancho: number;
  alto: number;
  completo: boolean;
}

export interface Lugar {
  x: number;
  y: number;
  ancho: number;
  alto: number;
}

export interface Disposicion {
  ancho: number;
  alto: number;
  lugares: Lugar[];
}

/** Pairs of half-width charts, full-width ones alone, from y = 112 down. */
export function disponer(medidas: readonly Medida[]): Disposicion {
  const ancho = medidas.length > 1 ? 1000 : 800;
  const mitad = (ancho - 3 * MARGEN) / 2;
  const lleno = ancho - 2 * MARGEN;
  const lugares: Lugar[] = [];
  let y = INICIO;
  let izquierda: Lugar | null = null;
  medidas.forEach((m, i) => {
    if (!(m.ancho > 0) || !(m.alto > 0)) throw SIN_DIMENSIONES;
    const siguiente = medidas[i + 1];
    const media = izquierda !== null || (!m.completo && siguiente !== undefined && !siguiente.completo);
    const w = media ? mitad : lleno;
    const lugar = { x: izquierda ? mitad + 2 * MARGEN : MARGEN, y, ancho: w, alto: Math.round((w * m.alto) / m.ancho) };
    lugares.push(lugar);
    if (media && !izquierda) {
      izquierda = lugar;
      return;
    }
    y += 90 + Math.max(lugar.alto, izquierda?.alto ?? 0);
    izquierda = null;
  });
  return { ancho, alto: y, lugares };
}

// What decides how an SVG element looks once it is an image of its own.
const ESTILOS = [
  "fill", "fill-opacity", "stroke", "stroke-width", "stroke-opacity", "stroke-dasharray", "stroke-linecap", "stroke-linejoin",
  "opacity", "stop-color", "stop-opacity", "font-family", "font-size", "font-weight", "text-anchor", "dominant-baseline",
  "visibility", "display",
];

/** The SVG as a standalone document: computed styles inline, nothing that refers outside it. */
export function svgAutonomo(svg: SVGSVGElement, ancho: number, alto: number): string {
  const copia = svg.cloneNode(true) as SVGSVGElement;
  const originales = [svg, ...svg.querySelectorAll("*")];
  const copias = [copia, ...copia.querySelectorAll("*")];
  originales.forEach((o, i) => {
    const c = copias[i];
    const estilo = getComputedStyle(o);
    // A computed paint server may name the page's address: only the fragment stays, inside this SVG.
    const estilos = ESTILOS.map((p) => `${p}:${estilo.getPropertyValue(p).replace(/url\("?[^#)"]*(#[^)"]+)"?\)/g, "url($1)")}`);
    c.setAttribute("style", estilos.join(";"));
    c.removeAttribute("class");
  });
  for (const f of copia.querySelectorAll("foreignObject, image, use[href^='http'], script")) f.remove();
  copia.setAttribute("xmlns", "http://www.w3.org/2000/svg");
  copia.setAttribute("width", String(ancho));
  copia.setAttribute("height", String(alto));
  if (!copia.getAttribute("viewBox")) copia.setAttribute("viewBox", `0 0 ${svg.clientWidth || ancho} ${svg.clientHeight || alto}`);
  return new XMLSerializer().serializeToString(copia);
}

function cargarImagen(svg: string): Promise<HTMLImageElement> {
  return new Promise((resolver, rechazar) => {
    const imagen = new Image();
    imagen.onload = () => resolver(imagen);
    imagen.onerror = () => rechazar(SIN_PNG);
    imagen.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
  });
}

export interface ParteImagen {
  titulo: string;
  detalle: string;
  completo: boolean;
  /** The chart's drawing, or null when it is not on the page. */
  svg: SVGSVGElement | null;
}

export interface Encabezado {
  empresa: string;
  linea: string;
}

function variable(nombre: string, defecto: string): string {
  return getComputedStyle(document.documentElement).getPropertyValue(nombre).trim() || defecto;
}

/** Draws the charts under the header band at twice the size; the PNG file. */
export async function dibujarPng(encabezado: Encabezado, partes: readonly ParteImagen[]): Promise<Blob> {
  const medidas = partes.map((p) => {
    if (!p.svg) throw NO_DISPONIBLE;
    const caja = p.svg.getBoundingClientRect();
    return { ancho: caja.width, alto: caja.height, completo: p.completo };
  });
  const d = disponer(medidas);
  const lienzo = document.createElement("canvas");
  lienzo.width = d.ancho * 2;
  lienzo.height = d.alto * 2;
  const ctx = lienzo.getContext("2d");
  if (!ctx) throw SIN_SUPERFICIE;
  const imagenes = await Promise.all(partes.map((p, i) => cargarImagen(svgAutonomo(p.svg!, d.lugares[i].ancho, d.lugares[i].alto))));

  ctx.scale(2, 2);
  ctx.fillStyle = variable("--card", "#fff");
  ctx.fillRect(0, 0, d.ancho, d.alto);
  ctx.fillStyle = "#472838";
  ctx.fillRect(0, 0, d.ancho, BANDA);
  ctx.fillStyle = "#fff";
  ctx.textBaseline = "alphabetic";
  ctx.font = "bold 22px Arial";
  ctx.fillText(encabezado.empresa, MARGEN, 38, d.ancho - 2 * MARGEN);
  ctx.font = "16px Arial";
  ctx.fillText(encabezado.linea, MARGEN, 66, d.ancho - 2 * MARGEN);
  const tinta = variable("--card-foreground", "#252328");
  const suave = variable("--muted-foreground", "#65616b");
  partes.forEach((p, i) => {
    const l = d.lugares[i];
    ctx.fillStyle = tinta;
    ctx.font = "bold 19px Arial";
    ctx.fillText(p.titulo, l.x, l.y + 20, l.ancho);
    ctx.fillStyle = suave;
    ctx.font = "15px Arial";
    ctx.fillText(p.detalle, l.x, l.y + 44, l.ancho);
    ctx.drawImage(imagenes[i], l.x, l.y + 60, l.ancho, l.alto);
  });
  const png = await new Promise<Blob | null>((resolver) => {
    try {
      lienzo.toBlob(resolver, "image/png");
    } catch {
      resolver(null);
    }
  });
  if (!png) throw SIN_PNG;
  return png;
}
