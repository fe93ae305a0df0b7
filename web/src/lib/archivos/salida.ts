// A file as it is written: bytes handed on in order, each call awaited, so that whoever takes
// them (the program's save, a download, a ZIP entry) holds the writer back while it is busy.

export interface Salida {
  /** The next bytes; the writer does not touch them again. */
  escribir(bytes: Uint8Array): Promise<void>;
}

/** The pieces, `largo` bytes in all, as one. */
export function juntar(partes: readonly Uint8Array[], largo: number): Uint8Array<ArrayBuffer> {
  const r = new Uint8Array(largo);
  let pos = 0;
  for (const p of partes) {
    r.set(p, pos);
    pos += p.length;
  }
  return r;
}

/** Keeps every piece: a small file for the tests, a preview, or a browser download. */
export class SalidaMemoria implements Salida {
  private readonly partes: Uint8Array[] = [];
  largo = 0;

  async escribir(bytes: Uint8Array): Promise<void> {
    this.partes.push(bytes);
    this.largo += bytes.length;
  }

  bytes(): Uint8Array {
    if (this.partes.length === 1) return this.partes[0];
    return juntar(this.partes, this.largo);
  }

  blob(tipo: string): Blob {
    return new Blob(this.partes as Uint8Array<ArrayBuffer>[], { type: tipo });
  }
}

/** Hands whole bytes on in pieces of at most `pieza`. */
export async function escribirEnPiezas(salida: Salida, bytes: Uint8Array, pieza = 4 << 20): Promise<void> {
  for (let desde = 0; desde < bytes.length; desde += pieza) await salida.escribir(bytes.subarray(desde, desde + pieza));
}

/** A file written whole into memory: a small workbook inside another file, or a test's. */
export async function enMemoria(escribir: (salida: Salida) => Promise<unknown>): Promise<Uint8Array> {
  const salida = new SalidaMemoria();
  await escribir(salida);
  return salida.bytes();
}
