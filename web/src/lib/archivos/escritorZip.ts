// A ZIP written as a stream: one entry after another, each compressed as its bytes arrive
// (fflate's Zip), the compressed bytes handed to the file's output in pieces of about
// PIEZA_ZIP, the central directory last. Memory: one piece and the compressor's window.
import { Zip, ZipDeflate, ZipPassThrough } from "fflate";
import type { Salida } from "./salida";

export const PIEZA_ZIP = 1 << 20;

export class EscritorZip {
  private readonly zip: Zip;
  private listos: Uint8Array[] = [];
  private largo = 0;
  private error: Error | null = null;
  private abierta: Entrada | null = null;

  constructor(private readonly salida: Salida) {
    this.zip = new Zip((e, datos) => {
      if (e) this.error = e;
      else {
        this.listos.push(datos);
        this.largo += datos.length;
      }
    });
  }

  /** Opens the next entry; the one before must be closed. `nivel` 0 stores it as it is. */
  entrada(nombre: string, nivel = 6): Entrada {
    if (this.abierta) throw new Error(`La entrada ${this.abierta.nombre} sigue abierta.`);
    const archivo = nivel === 0 ? new ZipPassThrough(nombre) : new ZipDeflate(nombre, { level: nivel as 1 });
    this.zip.add(archivo);
    this.abierta = new Entrada(nombre, archivo, this);
    return this.abierta;
  }

  /** A whole entry at once. */
  async archivo(nombre: string, bytes: Uint8Array, nivel = 6): Promise<void> {
    const e = this.entrada(nombre, nivel);
    await e.escribir(bytes);
    await e.cerrar();
  }

  async terminar(): Promise<void> {
    this.zip.end();
    await this.vaciar(true);
  }

  /** @internal */
  cerrada(e: Entrada) {
    if (this.abierta === e) this.abierta = null;
  }

  /** Hands what is compressed on once it makes a piece (all of it with `todo`). */
  async vaciar(todo = false): Promise<void> {
    if (this.error) throw this.error;
    if (this.largo === 0 || (!todo && this.largo < PIEZA_ZIP)) return;
    const junto = this.listos.length === 1 ? this.listos[0] : new Uint8Array(this.largo);
    if (this.listos.length > 1) {
      let pos = 0;
      for (const l of this.listos) {
        junto.set(l, pos);
        pos += l.length;
      }
    }
    this.listos = [];
    this.largo = 0;
    await this.salida.escribir(junto);
  }
}

/** One entry being written: its bytes compressed as they come. */
export class Entrada implements Salida {
  constructor(
    readonly nombre: string,
    private readonly archivo: ZipDeflate | ZipPassThrough,
    private readonly zip: EscritorZip,
  ) {}

  async escribir(bytes: Uint8Array): Promise<void> {
    this.archivo.push(bytes, false);
    await this.zip.vaciar();
  }

  async cerrar(): Promise<void> {
    this.archivo.push(new Uint8Array(0), true);
    this.zip.cerrada(this);
    await this.zip.vaciar();
  }
}
