// A package's PDFs written in a second worker beside the one that writes the workbook: each PDF's
// pieces as they are written, and the second worker's progress, go through a port of a
// MessageChannel the page gives both workers to the one writing the ZIP, which adds them in their
// order: kept while the workbook is written, then handed on as they come.
import type { Salida } from "../../archivos/salida";
import type { DestinoPdfs, PdfsAparte } from "../generar";
import { transferible } from "./salidaAlHilo";

/** One end of the workers' MessageChannel, as each side uses it. */
export interface Puerto {
  postMessage(mensaje: unknown, transferir?: Transferable[]): void;
  onmessage: ((evento: MessageEvent) => void) | null;
}

type Mensaje = { avance: string } | { pdf: number; pieza: Uint8Array } | { pdf: number; fin: true };

/** The ZIP's side: each PDF's pieces kept as they come until the ZIP takes them. */
export class PdfsDelPuerto implements PdfsAparte {
  private readonly colas = new Map<number, { piezas: Uint8Array[]; fin: boolean }>();
  private aviso: (() => void) | null = null;
  private oyente: (texto: string) => void = () => {};

  constructor(puerto: Puerto) {
    puerto.onmessage = (e: MessageEvent<Mensaje>) => {
      const m = e.data;
      if ("avance" in m) return this.oyente(m.avance);
      const cola = this.cola(m.pdf);
      if ("pieza" in m) cola.piezas.push(m.pieza);
      else cola.fin = true;
      this.aviso?.();
      this.aviso = null;
    };
  }

  alAvanzar(oyente: (texto: string) => void): void {
    this.oyente = oyente;
  }

  // A failure of the other worker reaches the page, which ends both.
  async *pdf(i: number): AsyncIterable<Uint8Array> {
    const cola = this.cola(i);
    for (;;) {
      const pieza = cola.piezas.shift();
      if (pieza) yield pieza;
      else if (cola.fin) break;
      else await new Promise<void>((r) => (this.aviso = r));
    }
    this.colas.delete(i);
  }

  private cola(i: number) {
    let cola = this.colas.get(i);
    if (!cola) this.colas.set(i, (cola = { piezas: [], fin: false }));
    return cola;
  }
}

/** The PDFs' side: progress, and each PDF's pieces handed over as they are written, without copies. */
export function pdfsAlPuerto(puerto: Puerto): DestinoPdfs & { avisar(texto: string): void } {
  return {
    avisar: (avance) => puerto.postMessage({ avance }),
    salida: (pdf): Salida => ({
      async escribir(bytes) {
        const pieza = transferible(bytes);
        puerto.postMessage({ pdf, pieza }, [pieza.buffer]);
      },
    }),
    terminado: (pdf) => puerto.postMessage({ pdf, fin: true }),
  };
}
