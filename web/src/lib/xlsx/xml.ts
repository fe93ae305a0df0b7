// A streaming XML tokenizer for the parts of a workbook: bytes go in piece by piece, tags and the
// text between them come out as they complete, and only an unfinished tag waits for the next
// piece. Kept to what spreadsheet parts hold: elements, attributes, the five named entities and
// numeric ones; comments, declarations and processing instructions are passed over.

export interface Manejador {
  abrir(nombre: string, etiqueta: string, vacio: boolean): void;
  cerrar(nombre: string): void;
  /** Text between tags, entities decoded; asked for only while `recogiendo`. */
  texto(t: string): void;
  readonly recogiendo: boolean;
}

export class XmlDanado extends Error {}

const ENTIDADES: Record<string, string> = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };

export function decodificar(t: string): string {
  if (!t.includes("&")) return t;
  return t.replace(/&(#x[0-9A-Fa-f]+|#\d+|[a-z]+);/g, (m, e: string) => {
    if (e[0] !== "#") return ENTIDADES[e] ?? m;
    const n = e[1] === "x" ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10);
    return n <= 0x10ffff ? String.fromCodePoint(n) : m;
  });
}

const espacio = (c: number) => c === 32 || c === 9 || c === 10 || c === 13;

/**
 * The value of attribute `nombre` (prefix ignored) in a tag's text, decoded; null when absent.
 * Read attribute by attribute, with no match objects: a large sheet asks this of every cell.
 */
export function atributo(etiqueta: string, nombre: string): string | null {
  const n = etiqueta.length;
  let i = 1;
  while (i < n && !espacio(etiqueta.charCodeAt(i))) i++;
  for (;;) {
    while (i < n && espacio(etiqueta.charCodeAt(i))) i++;
    const desde = i;
    while (i < n && !espacio(etiqueta.charCodeAt(i)) && etiqueta.charCodeAt(i) !== 61) i++;
    const fin = i;
    while (i < n && espacio(etiqueta.charCodeAt(i))) i++;
    if (fin === desde || etiqueta.charCodeAt(i) !== 61) return null;
    i++;
    while (i < n && espacio(etiqueta.charCodeAt(i))) i++;
    const comilla = etiqueta[i];
    if (comilla !== '"' && comilla !== "'") return null;
    const cierre = etiqueta.indexOf(comilla, i + 1);
    if (cierre < 0) return null;
    const local = fin - nombre.length;
    if (etiqueta.startsWith(nombre, local) && (local === desde || (local > desde + 1 && etiqueta.charCodeAt(local - 1) === 58)))
      return decodificar(etiqueta.slice(i + 1, cierre));
    i = cierre + 1;
  }
}

/** The local name of a tag, its namespace prefix dropped. */
function nombreDe(s: string, desde: number): string {
  let fin = desde;
  for (let c = s.charCodeAt(fin); fin < s.length && c > 32 && c !== 47 && c !== 62; c = s.charCodeAt(++fin));
  const n = s.slice(desde, fin);
  const dos = n.indexOf(":");
  return dos < 0 ? n : n.slice(dos + 1);
}

// Pairs of quotes in a tag: a '>' inside an attribute value does not end it.
function comillasAbiertas(s: string, desde: number, hasta: number): boolean {
  let abierta = "";
  for (let i = desde; i < hasta; i++) {
    const c = s.charCodeAt(i);
    if (c !== 34 && c !== 39) continue;
    if (!abierta) abierta = s[i];
    else if (abierta === s[i]) abierta = "";
  }
  return abierta !== "";
}

export class LectorXml {
  private resto = "";
  // Elements open: a part that ends inside one was cut short.
  private abiertos = 0;
  private readonly decodificador = new TextDecoder("utf-8", { fatal: true });

  constructor(private readonly m: Manejador) {}

  empujar(bytes: Uint8Array, final = false): void {
    let s: string;
    try {
      s = this.resto + this.decodificador.decode(bytes, { stream: !final });
    } catch {
      throw new XmlDanado("UTF-8");
    }
    let i = 0;
    for (;;) {
      const a = s.indexOf("<", i);
      if (a < 0) break;
      if (a > i && this.m.recogiendo) this.m.texto(decodificar(s.slice(i, a)));
      i = a;
      if (s.startsWith("<!--", a) || s.startsWith("<![CDATA[", a)) {
        const cdata = s[a + 2] === "[";
        const fin = s.indexOf(cdata ? "]]>" : "-->", a + 4);
        if (fin < 0) break;
        if (cdata && this.m.recogiendo) this.m.texto(s.slice(a + 9, fin));
        i = fin + 3;
        continue;
      }
      let b = s.indexOf(">", a);
      while (b >= 0 && comillasAbiertas(s, a, b)) b = s.indexOf(">", b + 1);
      const siguiente = s.indexOf("<", a + 1);
      if (siguiente >= 0 && (b < 0 || siguiente < b)) throw new XmlDanado("etiqueta");
      if (b < 0) break;
      const c = s[a + 1];
      if (c === "/") {
        if (--this.abiertos < 0) throw new XmlDanado("cierre");
        this.m.cerrar(nombreDe(s, a + 2));
      } else if (c !== "?" && c !== "!") {
        const vacio = s[b - 1] === "/";
        const nombre = nombreDe(s, a + 1);
        this.m.abrir(nombre, s.slice(a, vacio ? b - 1 : b), vacio);
        if (vacio) this.m.cerrar(nombre);
        else this.abiertos++;
      }
      i = b + 1;
    }
    this.resto = s.slice(i);
    if (final && (this.resto.trim() || this.abiertos !== 0)) throw new XmlDanado("incompleto");
  }
}
