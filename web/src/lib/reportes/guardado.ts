// Where a finished-as-it-goes file ends: the program's save, sent in pieces as the file is
// written (one temporary file there, renamed into place at the end), or outside the desktop
// window a browser download.
import { enVentanaDeEscritorio, enviarCrudo, hexUtf8 } from "../invocar";
import { juntar, type Salida } from "../archivos/salida";

/**
 * Bytes per call of `guardar_reporte`: well under the program's limit for one call, and small
 * because the page thread copies a call's body at once, a task that grows with the piece.
 */
export const PIEZA = 2 << 20;
/**
 * The first piece of a save; each next one is twice as large, up to PIEZA. The program takes
 * its time over each megabyte it receives: a file of a few megabytes goes mostly while it is
 * still being written, and a large one in pieces of PIEZA all the same.
 */
export const PRIMERA_PIEZA = 1 << 20;
export const GUARDADO_CANCELADO = "Guardado cancelado.";

export interface Destino extends Salida {
  /** Rejects with GUARDADO_CANCELADO once the user cancelled the Save-As dialog. */
  escribir(bytes: Uint8Array): Promise<void>;
  /** The result text once the whole file is in place. */
  terminar(): Promise<string>;
  /** Drops what was written; never rejects. */
  abandonar(): Promise<void>;
}

/**
 * The program's save. The first full piece opens it (`x-reporte-sigue`: the dialog, when there is
 * one, asks then), the others follow under its id while the next is being written; a file
 * smaller than the first piece goes in one call, as a whole file always went.
 */
export class DestinoPrograma implements Destino {
  private partes: Uint8Array[] = [];
  private largo = 0;
  private id: string | null = null;
  private cancelado = false;
  private envio: Promise<void> = Promise.resolve();
  private proxima: number;

  constructor(
    private readonly nombre: string,
    private readonly pieza = PIEZA,
    primera = PRIMERA_PIEZA,
  ) {
    this.proxima = Math.min(primera, pieza);
  }

  async escribir(bytes: Uint8Array): Promise<void> {
    if (this.cancelado) throw GUARDADO_CANCELADO;
    this.partes.push(bytes);
    this.largo += bytes.length;
    if (this.largo < this.proxima) return;
    this.proxima = Math.min(this.proxima * 2, this.pieza);
    const pieza = this.sacar();
    await this.envio;
    // One piece in flight while the writer goes on; its failure reaches the next call.
    this.envio = this.enviar(pieza);
    this.envio.catch(() => {});
  }

  async terminar(): Promise<string> {
    await this.envio;
    const resto = this.sacar();
    const cabeceras: Record<string, string> = this.id === null ? { "x-reporte": hexUtf8(this.nombre) } : { "x-reporte-guardado": this.id };
    const ruta = await enviarCrudo<string | null>("guardar_reporte", resto, cabeceras);
    this.id = null;
    return ruta === null ? GUARDADO_CANCELADO : `Guardado en ${ruta}`;
  }

  async abandonar(): Promise<void> {
    await this.envio.catch(() => {});
    this.partes = [];
    if (this.id === null) return;
    const id = this.id;
    this.id = null;
    await enviarCrudo("guardar_reporte", new Uint8Array(0), { "x-reporte-guardado": id, "x-reporte-abandonar": "1" }).catch(() => {});
  }

  private sacar(): Uint8Array<ArrayBuffer> {
    const r = juntar(this.partes, this.largo);
    this.partes = [];
    this.largo = 0;
    return r;
  }

  private async enviar(pieza: Uint8Array<ArrayBuffer>): Promise<void> {
    if (this.id === null) {
      const id = await enviarCrudo<string | null>("guardar_reporte", pieza, { "x-reporte": hexUtf8(this.nombre), "x-reporte-sigue": "1" });
      if (id === null) {
        this.cancelado = true;
        throw GUARDADO_CANCELADO;
      }
      this.id = id;
    } else await enviarCrudo("guardar_reporte", pieza, { "x-reporte-guardado": this.id, "x-reporte-sigue": "1" });
  }
}

const TIPOS: Record<string, string> = {
  xlsx: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
  pdf: "application/pdf",
  zip: "application/zip",
};

/** Outside the desktop window: the pieces become a browser download once the file is whole. */
export class DestinoDescarga implements Destino {
  private partes: Blob[] = [];
  private pendientes: Uint8Array[] = [];
  private largo = 0;

  constructor(private readonly nombre: string) {}

  async escribir(bytes: Uint8Array): Promise<void> {
    this.pendientes.push(bytes);
    this.largo += bytes.length;
    // Pieces gathered into blobs as they come, so that the bytes need not stay in the page.
    if (this.largo >= PIEZA) this.vaciar();
  }

  async terminar(): Promise<string> {
    this.vaciar();
    const tipo = TIPOS[this.nombre.slice(this.nombre.lastIndexOf(".") + 1).toLowerCase()] ?? "application/octet-stream";
    const enlace = URL.createObjectURL(new Blob(this.partes, { type: tipo }));
    this.partes = [];
    const a = document.createElement("a");
    a.href = enlace;
    a.download = this.nombre;
    a.click();
    setTimeout(() => URL.revokeObjectURL(enlace), 30_000);
    return `Descarga iniciada · ${this.nombre}`;
  }

  async abandonar(): Promise<void> {
    this.partes = [];
    this.pendientes = [];
  }

  private vaciar() {
    if (this.pendientes.length) this.partes.push(new Blob(this.pendientes as Uint8Array<ArrayBuffer>[]));
    this.pendientes = [];
    this.largo = 0;
  }
}

/** The save of a file named `nombre`: the program's inside the desktop window, else a download. */
export function destinoArchivo(nombre: string): Destino {
  return enVentanaDeEscritorio() ? new DestinoPrograma(nombre) : new DestinoDescarga(nombre);
}

/** A file already whole into a destination, piece by piece; stops early once `cancelado`. */
export async function escribirBlob(blob: Blob, salida: Salida, cancelado: () => boolean = () => false): Promise<void> {
  for (let desde = 0; desde < blob.size; desde += PIEZA) {
    if (cancelado()) throw CORTADO;
    await salida.escribir(new Uint8Array(await blob.slice(desde, desde + PIEZA).arrayBuffer()));
  }
}

/** A file already whole (a chart, a preview's PDF, a text) saved through a destination. */
export async function guardarBlob(blob: Blob, destino: Destino, cancelado: () => boolean = () => false): Promise<string> {
  try {
    await escribirBlob(blob, destino, cancelado);
    if (cancelado()) throw CORTADO;
    return await destino.terminar();
  } catch (e) {
    await destino.abandonar();
    if (e === CORTADO) return "";
    if (e === GUARDADO_CANCELADO) return GUARDADO_CANCELADO;
    throw e;
  }
}

const CORTADO = Symbol("cortado");
