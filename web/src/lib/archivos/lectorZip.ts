// The entries of a ZIP held in memory, each inflated piece by piece under one running count.
// Entries are found through the central directory, which states where each one starts and how
// long it is: an entry written with a data descriptor, as fflate's Zip and this program write
// them, has no size in its local header, and a scan for the next signature would cut it wherever
// the compressed bytes happen to spell one.
import { Inflate } from "fflate";

export interface EntradaZip {
  nombre: string;
  metodo: number;
  comprimido: number;
  /** Offset of the entry's local header. */
  local: number;
}

/** The ZIP's structure is broken or uses what this reader does not read. */
export class ZipDanado extends Error {}
/** What the entries inflate to passed the limit. */
export class ZipExcedido extends Error {}

const FIN_DIRECTORIO = 0x06054b50;
const ENTRADA = 0x02014b50;
const LOCAL = 0x04034b50;
// Compressed bytes given to the inflater at a time: at DEFLATE's most (about 1:1032), 16 MB out.
const PIEZA = 16 * 1024;

const vista = (b: Uint8Array) => new DataView(b.buffer, b.byteOffset, b.byteLength);

/** Offset of the end-of-directory record, within the last comment's reach; -1 when there is none. */
export function finDirectorio(bytes: Uint8Array): number {
  const v = vista(bytes);
  for (let i = bytes.length - 22; i >= 0 && i >= bytes.length - 22 - 65535; i--) if (v.getUint32(i, true) === FIN_DIRECTORIO) return i;
  return -1;
}

/** The entries the central directory lists, directories left out. */
export function entradasZip(bytes: Uint8Array): EntradaZip[] {
  const v = vista(bytes);
  const fin = finDirectorio(bytes);
  if (fin < 0) throw new ZipDanado("sin directorio");
  const cantidad = v.getUint16(fin + 10, true);
  let pos = v.getUint32(fin + 16, true);
  const nombres = new TextDecoder();
  const entradas: EntradaZip[] = [];
  for (let n = 0; n < cantidad; n++) {
    if (pos + 46 > fin || v.getUint32(pos, true) !== ENTRADA) throw new ZipDanado("directorio");
    const largoNombre = v.getUint16(pos + 28, true);
    if (pos + 46 + largoNombre > fin) throw new ZipDanado("directorio");
    const nombre = nombres.decode(bytes.subarray(pos + 46, pos + 46 + largoNombre));
    if ((v.getUint16(pos + 8, true) & 1) !== 0) throw new ZipDanado("cifrado");
    if (!nombre.endsWith("/")) entradas.push({ nombre, metodo: v.getUint16(pos + 10, true), comprimido: v.getUint32(pos + 20, true), local: v.getUint32(pos + 42, true) });
    pos += 46 + largoNombre + v.getUint16(pos + 30, true) + v.getUint16(pos + 32, true);
  }
  return entradas;
}

/** Inflates entries of one ZIP, counting every byte that comes out against one limit. */
export class InfladorZip {
  total = 0;

  constructor(private readonly bytes: Uint8Array, private readonly limite: number) {}

  /** The entry's bytes, handed to `alTrozo` in pieces; `alTrozo`'s own errors pass through. */
  inflar(e: EntradaZip, alTrozo: (trozo: Uint8Array, final: boolean) => void): void {
    const v = vista(this.bytes);
    if (e.local + 30 > this.bytes.length || v.getUint32(e.local, true) !== LOCAL) throw new ZipDanado(e.nombre);
    const inicio = e.local + 30 + v.getUint16(e.local + 26, true) + v.getUint16(e.local + 28, true);
    if (inicio + e.comprimido > this.bytes.length) throw new ZipDanado(e.nombre);
    const datos = this.bytes.subarray(inicio, inicio + e.comprimido);
    let propio: unknown = null;
    const entregar = (trozo: Uint8Array, final: boolean) => {
      this.total += trozo.length;
      if (this.total > this.limite) throw (propio = new ZipExcedido(e.nombre));
      try {
        alTrozo(trozo, final);
      } catch (error) {
        throw (propio = error);
      }
    };
    if (e.metodo === 0) {
      for (let i = 0; i < datos.length || i === 0; i += PIEZA) entregar(datos.subarray(i, i + PIEZA), i + PIEZA >= datos.length);
      return;
    }
    if (e.metodo !== 8) throw new ZipDanado(e.nombre);
    let terminada = false;
    const inflater = new Inflate((trozo, final) => {
      terminada ||= final;
      entregar(trozo, final);
    });
    try {
      for (let i = 0; i < datos.length || i === 0; i += PIEZA) inflater.push(datos.subarray(i, i + PIEZA), i + PIEZA >= datos.length);
    } catch (error) {
      throw propio === error ? error : new ZipDanado(e.nombre);
    }
    if (!terminada) throw new ZipDanado(e.nombre);
  }
}
