// A text cut into the lines a column of the PDF holds: at the places Unicode lets a line break,
// spaces at a line's ends not counted, a word wider than the column cut where it fills it.
import { LineBreaker } from "linebreak";

/** The width of a text in points, in the font and size of the text being cut. */
export type Medida = (texto: string) => number;

export interface LineaPdf {
  texto: string;
  /** Without the spaces at its ends, which take no room. */
  ancho: number;
}

const INICIO = /^\s+/;
const FINAL = /\s+$/;

interface Trozo {
  texto: string;
  ancho: number;
  antes: number;
  despues: number;
  fin: boolean;
}

function trozo(texto: string, medir: Medida, fin: boolean): Trozo {
  const antes = INICIO.exec(texto)?.[0];
  const despues = FINAL.exec(texto)?.[0];
  return { texto, ancho: medir(texto), antes: antes ? medir(antes) : 0, despues: despues ? medir(despues) : 0, fin };
}

function trozos(texto: string, medir: Medida): Trozo[] {
  const r: Trozo[] = [];
  const cortes = new LineBreaker(texto);
  let desde = 0;
  for (let c = cortes.nextBreak(); c; c = cortes.nextBreak()) {
    const palabra = texto.slice(desde, c.position);
    r.push(trozo(palabra, medir, c.required || /\n$/.test(palabra)));
    desde = c.position;
  }
  return r;
}

// The longest start of a word that fits a width: at least one character.
function cabe(caracteres: string[], ancho: number, medir: Medida): number {
  let bajo = 1;
  let alto = caracteres.length;
  let mejor = 1;
  while (bajo <= alto) {
    const medio = (bajo + alto) >> 1;
    if (medir(caracteres.slice(0, medio).join("")) <= ancho) {
      mejor = medio;
      bajo = medio + 1;
    } else alto = medio - 1;
  }
  return mejor;
}

/** The lines of a text within `ancho` points; `sinCorte` keeps each of its own lines whole. */
export function partirLineas(texto: string, ancho: number, medir: Medida, sinCorte = false): LineaPdf[] {
  const texto1 = texto.includes("\r") ? texto.replace(/\r\n?/g, "\n") : texto;
  // An empty cell is no taller than its row's others.
  if (texto1 === "") return [];
  // Most cells fit their column on one line: no need to look for places to break.
  if (!texto1.includes("\n") && texto1 === texto1.trimEnd()) {
    const a = medir(texto1.trimStart());
    if (a <= ancho) return [{ texto: texto1.trimStart(), ancho: a }];
  }
  if (sinCorte) return texto1.split("\n").map((t) => ({ texto: t.trim(), ancho: medir(t.trim()) }));
  const pendientes = trozos(texto1, medir);
  const lineas: LineaPdf[] = [];
  while (pendientes.length > 0) {
    const enLinea: Trozo[] = [];
    let suma = 0;
    const libre = () => ancho - (suma - (enLinea[0]?.antes ?? 0) - (enLinea[enLinea.length - 1]?.despues ?? 0));
    while (pendientes.length > 0) {
      const t = pendientes[0];
      if (enLinea.length > 0 && (enLinea[enLinea.length - 1].fin || suma + t.ancho - enLinea[0].antes - t.despues > ancho)) break;
      pendientes.shift();
      const caracteres = Array.from(t.texto);
      if (caracteres.length > 1 && t.ancho > libre()) {
        const n = cabe(caracteres, libre(), medir);
        if (n < caracteres.length) {
          pendientes.unshift(trozo(caracteres.slice(n).join(""), medir, t.fin));
          const primero = trozo(caracteres.slice(0, n).join(""), medir, false);
          enLinea.push(primero);
          suma += primero.ancho;
          break;
        }
      }
      enLinea.push(t);
      suma += t.ancho;
    }
    lineas.push({ texto: enLinea.map((t) => t.texto).join("").trim(), ancho: suma - enLinea[0].antes - enLinea[enLinea.length - 1].despues });
  }
  return lineas;
}
