// Reading the user's own rows of one format: a text file (UTF-8, else Windows-1252), pasted
// rows, or the PDF of notes. Every refusal is one of the screen's messages.
import { decodificar1252 } from "./windows1252";
import { formato, nombreArchivo, NOTAS_PDF, type Parametros } from "./formatos";

/** The largest file the screen reads: a year of a large register fits well below it. */
export const MAXIMO_ARCHIVO = 24 * 1024 * 1024;
export const ARCHIVO_GRANDE = "Selecciona un archivo de hasta 24 MB.";
export const NOMBRE_LE = "El nombre LE no coincide con la empresa, el período, el formato o los indicadores.";
export const SE_NECESITA_PDF = "Se necesita un PDF.";
export const NO_ES_PDF = "El archivo no es un PDF.";

const utf8 = new TextDecoder("utf-8", { fatal: true });

export function decodificarTexto(bytes: Uint8Array): string {
  try {
    return utf8.decode(bytes);
  } catch {
    return decodificar1252(bytes);
  }
}

/** Rows of `codigo` from text: a leading byte-order mark and one final line break are dropped. */
export function leerFilas(codigo: string, texto: string): string[][] {
  if (codigo === NOTAS_PDF) throw new Error(SE_NECESITA_PDF);
  const esperados = formato(codigo).campos.length;
  let t = texto.startsWith("\uFEFF") ? texto.slice(1) : texto;
  t = t.endsWith("\r\n") ? t.slice(0, -2) : t.endsWith("\n") ? t.slice(0, -1) : t;
  if (t === "") return [];
  return t.split(/\r?\n/).map((linea, i) => {
    const campos = linea.split(linea.includes("\t") ? "\t" : "|");
    if (campos.length === esperados + 1 && campos[esperados] === "") campos.pop();
    if (campos.length !== esperados) throw new Error(`Fila ${i + 1} · Se esperaban ${esperados} campos.`);
    return campos;
  });
}

/** A file named as SUNAT's program names them must be this export's file of this format. */
export function revisarNombre(nombre: string, codigo: string, p: Parametros, conContenido: boolean): void {
  if (!/^LE\d/i.test(nombre)) return;
  if (nombre.toUpperCase() !== nombreArchivo(codigo, p, conContenido)) throw new Error(NOMBRE_LE);
}

export interface ArchivoLeido {
  filas: string[][];
  pdf?: Uint8Array;
}

/** One file chosen for `codigo`; a file over 24 MiB is refused before it is read. */
export async function leerArchivo(archivo: Pick<File, "name" | "size" | "arrayBuffer">, codigo: string, p: Parametros): Promise<ArchivoLeido> {
  if (archivo.size > MAXIMO_ARCHIVO) throw new Error(ARCHIVO_GRANDE);
  const bytes = new Uint8Array(await archivo.arrayBuffer());
  if (codigo === NOTAS_PDF) {
    if (bytes.length < 5 || String.fromCharCode(...bytes.subarray(0, 5)) !== "%PDF-") throw new Error(NO_ES_PDF);
    revisarNombre(archivo.name, codigo, p, true);
    return { filas: [], pdf: bytes };
  }
  const filas = leerFilas(codigo, decodificarTexto(bytes));
  revisarNombre(archivo.name, codigo, p, filas.length > 0);
  return { filas };
}
