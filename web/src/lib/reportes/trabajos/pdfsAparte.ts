// A package's PDFs written in a second worker beside the one that writes the workbook: each
// finished PDF's pieces, and the second worker's progress, go through a port of a MessageChannel
// the page gives both workers to the one writing the ZIP, which adds them in their order.
import type { PdfsAparte } from "../generar";
import { transferible } from "./salidaAlHilo";

/** One end of the workers' MessageChannel, as each side uses it. */
export interface Puerto {
  postMessage(mensaje: unknown, transferir?: Transferable[]): void;
  onmessage: ((evento: MessageEvent) => void) | null;
}

type Mensaje = { avance: string } | { pdf: number; piezas: Uint8Array[] };

/** The ZIP's side: the PDFs kept as they come until the ZIP takes them. */
export class PdfsDelPuerto implements PdfsAparte {
  private readonly llegados = new Map<number, Uint8Array[]>();
  private espera: { i: number; resolver(piezas: Uint8Array[]): void } | null = null;
  private oyente: (texto: string) => void = () => {};

  constructor(puerto: Puerto) {
    puerto.onmessage = (e: MessageEvent<Mensaje>) => {
      const m = e.data;
      if ("avance" in m) return this.oyente(m.avance);
      if (this.espera?.i === m.pdf) {
        this.espera.resolver(m.piezas);
        this.espera = null;
      } else this.llegados.set(m.pdf, m.piezas);
    };
  }

  alAvanzar(oyente: (texto: string) => void): void {
    this.oyente = oyente;
  }

  pdf(i: number): Promise<Uint8Array[]> {
    const piezas = this.llegados.get(i);
    this.llegados.delete(i);
    // A failure of the other worker reaches the page, which ends both.
    return piezas ? Promise.resolve(piezas) : new Promise((resolver) => (this.espera = { i, resolver }));
  }
}

/** The PDFs' side: progress and each finished PDF, its pieces handed over without copies. */
export function pdfsAlPuerto(puerto: Puerto) {
  return {
    avisar: (avance: string) => puerto.postMessage({ avance }),
    entregar(pdf: number, piezas: Uint8Array[]) {
      const propias = piezas.map(transferible);
      puerto.postMessage({ pdf, piezas: propias }, [...new Set(propias.map((p) => p.buffer))]);
    },
  };
}
