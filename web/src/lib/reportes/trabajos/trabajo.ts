// What every kind of the report worker's jobs shares: its message's key and the way back to the page thread.
import type { Salida } from "../../archivos/salida";
import type { PedirFilas } from "../registro";

/** The page thread as one job sees it. */
export interface Hilo {
  enviar(mensaje: unknown): void;
  /** The file's pieces to the page thread, paced by its answers. */
  salida(): Salida;
  /** A batch of a report's rows, asked of the page thread. */
  filas: PedirFilas;
}

/** One kind of job: the messages that carry `clave` are its own. */
export interface Trabajo<M> {
  clave: string;
  ejecutar(mensaje: M, hilo: Hilo): Promise<void>;
}

/** A job that writes one file: its end, or its failure, closes the run. */
export async function escribirArchivo(hilo: Hilo, escribir: (salida: Salida) => Promise<void>): Promise<void> {
  try {
    await escribir(hilo.salida());
    hilo.enviar({ fin: true });
  } catch (e) {
    hilo.enviar({ error: e instanceof Error ? e.message : String(e) });
  }
}
