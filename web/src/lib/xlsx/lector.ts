// A workbook read as a stream: the small parts first (sheet names, shared strings, which styles
// are dates), then each chosen sheet's rows handed on one at a time as its XML inflates. Kept to
// what this program's workbooks hold and what Excel or LibreOffice save from them: inline and
// shared text (rich runs joined), numbers, booleans, errors, formulas' cached values, empty cells.
import { entradasZip, InfladorZip, type EntradaZip } from "../archivos/lectorZip";
import { atributo, LectorXml, type Manejador } from "./xml";

export type TipoCelda = "texto" | "numero" | "logico" | "error";

export interface CeldaLeida {
  /** 1-based. */
  columna: number;
  /** "B7". */
  ref: string;
  tipo: TipoCelda;
  /** As the file holds it: the text, the number's digits, "1"/"0", the error's code. */
  valor: string;
  formula: boolean;
  /** Its style shows a date: a number here is a day count. */
  fecha: boolean;
}

export interface FilaLeida {
  numero: number;
  celdas: CeldaLeida[];
}

/** The file is not a workbook this reader can read. */
export class LibroDanado extends Error {}

const LIBRO = "xl/workbook.xml";
const RELACIONES = "xl/_rels/workbook.xml.rels";

function leerParte(inflador: InfladorZip, e: EntradaZip | undefined, m: Manejador): void {
  if (!e) return;
  const xml = new LectorXml(m);
  inflador.inflar(e, (trozo, final) => xml.empujar(trozo, final));
}

/** Sheet name → part name, in the workbook's order. */
function hojas(inflador: InfladorZip, porNombre: Map<string, EntradaZip>): Map<string, string> {
  const ids: [string, string][] = [];
  const destinos = new Map<string, string>();
  const ninguno = { texto() {}, cerrar() {}, recogiendo: false };
  leerParte(inflador, porNombre.get(LIBRO), {
    ...ninguno,
    abrir(nombre, etiqueta) {
      if (nombre === "sheet") ids.push([atributo(etiqueta, "name") ?? "", atributo(etiqueta, "id") ?? ""]);
    },
  });
  leerParte(inflador, porNombre.get(RELACIONES), {
    ...ninguno,
    abrir(nombre, etiqueta) {
      const destino = atributo(etiqueta, "Target");
      if (nombre !== "Relationship" || !destino) return;
      destinos.set(atributo(etiqueta, "Id") ?? "", destino.startsWith("/") ? destino.slice(1) : `xl/${destino}`);
    },
  });
  return new Map(ids.filter(([, id]) => destinos.has(id)).map(([n, id]) => [n, destinos.get(id)!]));
}

// Text of <si> or <is>: the <t> of every run, phonetic readings left out.
class Textos implements Manejador {
  lista: string[] = [];
  private partes: string[] = [];
  private enT = false;
  private fonetica = 0;

  get recogiendo() {
    return this.enT && this.fonetica === 0;
  }
  abrir(nombre: string, _e: string, vacio: boolean) {
    if (nombre === "si") this.partes = [];
    else if (nombre === "t") this.enT = !vacio;
    else if (nombre === "rPh") this.fonetica++;
  }
  cerrar(nombre: string) {
    if (nombre === "t") this.enT = false;
    else if (nombre === "rPh") this.fonetica--;
    else if (nombre === "si") this.lista.push(this.partes.join(""));
  }
  texto(t: string) {
    this.partes.push(t);
  }
  /** The text gathered since the last <si> or `vaciar`. */
  vaciar(): string {
    const t = this.partes.join("");
    this.partes = [];
    return t;
  }
}

// Formats 14-22 and 45-47 are Excel's built-in dates and times.
const fechaIncorporada = (id: number) => (id >= 14 && id <= 22) || (id >= 45 && id <= 47);
// A format code shows a date when, without its quoted text, escapes and colours, it has day,
// month, year, hour or second letters.
const codigoFecha = (codigo: string) => /[dmyhs]/i.test(codigo.replace(/"[^"]*"|\\.|\[[^\]]*\]/g, ""));

/** Per style number of a cell, whether it shows a date. */
function estilosFecha(inflador: InfladorZip, e: EntradaZip | undefined): boolean[] {
  const codigos = new Map<number, string>();
  const fechas: boolean[] = [];
  let enCeldas = false;
  leerParte(inflador, e, {
    recogiendo: false,
    texto() {},
    abrir(nombre, etiqueta, vacio) {
      if (nombre === "numFmt") codigos.set(Number(atributo(etiqueta, "numFmtId")), atributo(etiqueta, "formatCode") ?? "");
      else if (nombre === "cellXfs") enCeldas = !vacio;
      else if (nombre === "xf" && enCeldas) {
        const id = Number(atributo(etiqueta, "numFmtId") ?? 0);
        const codigo = codigos.get(id);
        fechas.push(codigo === undefined ? fechaIncorporada(id) : codigoFecha(codigo));
      }
    },
    cerrar(nombre) {
      if (nombre === "cellXfs") enCeldas = false;
    },
  });
  return fechas;
}

/** Column number and row of a reference such as "AB12"; null when it is not one. */
export function posicion(ref: string): { columna: number; fila: number } | null {
  // Scanned, not matched: every cell of a sheet names its place.
  let columna = 0;
  let i = 0;
  for (let c = ref.charCodeAt(0); i < 3 && c >= 65 && c <= 90; c = ref.charCodeAt(++i)) columna = columna * 26 + c - 64;
  if (i === 0 || i === ref.length) return null;
  for (let j = i; j < ref.length; j++) {
    const c = ref.charCodeAt(j);
    if (c < 48 || c > 57) return null;
  }
  return { columna, fila: Number(ref.slice(i)) };
}

const letrasColumna = (n: number): string => (n > 0 ? letrasColumna(Math.floor((n - 1) / 26)) + String.fromCharCode(65 + ((n - 1) % 26)) : "");

// One sheet's XML into rows.
class Hoja implements Manejador {
  private fila: FilaLeida | null = null;
  private ultimaFila = 0;
  private columna = 0;
  private celda: { ref: string; columna: number; t: string; s: number; valor: string | null; formula: boolean } | null = null;
  private enV = false;
  private enIs = false;
  private readonly inline = new Textos();

  constructor(private readonly compartidos: string[], private readonly fechas: boolean[], private readonly alFila: (f: FilaLeida) => void) {}

  get recogiendo() {
    return this.enV || (this.enIs && this.inline.recogiendo);
  }

  abrir(nombre: string, etiqueta: string, vacio: boolean) {
    if (this.enIs) return this.inline.abrir(nombre, etiqueta, vacio);
    if (nombre === "row") {
      const r = atributo(etiqueta, "r");
      this.ultimaFila = r ? Number(r) : this.ultimaFila + 1;
      if (!Number.isInteger(this.ultimaFila) || this.ultimaFila < 1) throw new LibroDanado(`fila ${r}`);
      this.fila = { numero: this.ultimaFila, celdas: [] };
      this.columna = 0;
    } else if (nombre === "c" && this.fila) {
      const r = atributo(etiqueta, "r");
      const p = r ? posicion(r) : null;
      if (r && !p) throw new LibroDanado(`celda ${r}`);
      this.columna = p ? p.columna : this.columna + 1;
      const ref = r ?? `${letrasColumna(this.columna)}${this.fila.numero}`;
      this.celda = { ref, columna: this.columna, t: atributo(etiqueta, "t") ?? "n", s: Number(atributo(etiqueta, "s") ?? 0), valor: null, formula: false };
    } else if (this.celda) {
      if (nombre === "f") this.celda.formula = true;
      else if (nombre === "v") {
        this.enV = !vacio;
        this.celda.valor = "";
      } else if (nombre === "is") {
        this.enIs = !vacio;
        this.celda.valor = "";
      }
    }
  }

  cerrar(nombre: string) {
    if (this.enIs) {
      if (nombre !== "is") return this.inline.cerrar(nombre);
      this.enIs = false;
      this.celda!.valor = this.inline.vaciar();
    } else if (nombre === "v") this.enV = false;
    else if (nombre === "c" && this.celda) {
      this.terminarCelda(this.celda);
      this.celda = null;
    } else if (nombre === "row" && this.fila) {
      this.alFila(this.fila);
      this.fila = null;
    }
  }

  texto(t: string) {
    if (this.enIs) this.inline.texto(t);
    else this.celda!.valor += t;
  }

  private terminarCelda(c: NonNullable<Hoja["celda"]>) {
    if (c.valor === null) return;
    let tipo: TipoCelda = "numero";
    let valor = c.valor;
    if (c.t === "s") {
      const texto = this.compartidos[Number(valor)];
      if (texto === undefined) throw new LibroDanado(`texto ${valor}`);
      [tipo, valor] = ["texto", texto];
    } else if (c.t === "inlineStr" || c.t === "str") tipo = "texto";
    else if (c.t === "b") tipo = "logico";
    else if (c.t === "e") tipo = "error";
    else if (valor.trim() === "" && !c.formula) return;
    this.fila!.celdas.push({ columna: c.columna, ref: c.ref, tipo, valor, formula: c.formula, fecha: tipo === "numero" && this.fechas[c.s] === true });
  }
}

/** Text written by Excel's escape for characters XML cannot hold, as "_x000D_". */
export const sinEscapes = (t: string) => (t.includes("_x") ? t.replace(/_x([0-9A-Fa-f]{4})_/g, (_, h: string) => String.fromCharCode(parseInt(h, 16))) : t);

/**
 * Reads the workbook in `bytes`, handing on the rows of each sheet `elegir` keeps, sheet after
 * sheet in the file's order. Throws `LibroDanado`, or the ZIP reader's `ZipDanado`/`ZipExcedido`
 * once everything inflated passes `limite`; what `alFila` throws passes through.
 */
export function leerLibroXlsx(bytes: Uint8Array, limite: number, elegir: (hoja: string) => boolean, alFila: (hoja: string, fila: FilaLeida) => void): void {
  const entradas = entradasZip(bytes);
  const porNombre = new Map(entradas.map((e) => [e.nombre, e]));
  if (!porNombre.has(LIBRO)) throw new LibroDanado(LIBRO);
  const inflador = new InfladorZip(bytes, limite);
  const partes = hojas(inflador, porNombre);
  const textos = new Textos();
  leerParte(inflador, porNombre.get("xl/sharedStrings.xml"), textos);
  const compartidos = textos.lista.map(sinEscapes);
  const fechas = estilosFecha(inflador, porNombre.get("xl/styles.xml"));
  for (const e of entradas) {
    const hoja = [...partes].find(([n, parte]) => parte === e.nombre && elegir(n))?.[0];
    if (hoja === undefined) continue;
    leerParte(inflador, e, new Hoja(compartidos, fechas, (f) => {
      for (const c of f.celdas) if (c.tipo === "texto") c.valor = sinEscapes(c.valor);
      alFila(hoja, f);
    }));
  }
}
