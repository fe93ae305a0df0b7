// A file's pieces handed to the page thread without copies, a few at a time.
import type { Salida } from "../../archivos/salida";

// At most this many pieces wait for the page thread to take them.
const EN_CAMINO = 2;

/** The file's pieces to the page thread, which answers {listo} as it takes each one. */
export class SalidaAlHilo implements Salida {
  private sinRespuesta = 0;
  private espera: (() => void) | null = null;

  constructor(private readonly enviar: (mensaje: unknown, transferir: Transferable[]) => void) {}

  listo() {
    this.sinRespuesta--;
    this.espera?.();
    this.espera = null;
  }

  async escribir(bytes: Uint8Array): Promise<void> {
    const propio = transferible(bytes);
    this.enviar({ trozo: propio }, [propio.buffer]);
    if (++this.sinRespuesta >= EN_CAMINO) await new Promise<void>((r) => (this.espera = r));
  }
}

/** The bytes in a buffer of their own: only such a buffer can be handed to another thread without a copy. */
export function transferible(bytes: Uint8Array): Uint8Array<ArrayBuffer> {
  return bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength && bytes.buffer instanceof ArrayBuffer ? (bytes as Uint8Array<ArrayBuffer>) : bytes.slice();
}
