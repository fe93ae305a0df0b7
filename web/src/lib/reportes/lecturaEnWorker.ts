// One answer asked of a report worker of its own: the worker reads and computes, and the page
// thread receives only the answer's value. Stopping it lets go what the worker held in the program.
import { nuevoWorker, SIN_GENERADOR } from "./exportar";
import { Retenido, type Retencion } from "./retenido";

export interface Lectura<T> {
  /** The answer's value; rejects with the worker's text. */
  respuesta: Promise<T>;
  /** Ends the worker at once; the answer never comes. */
  detener(): void;
}

type Mensaje = { resultado?: unknown; error?: string; retenido?: Retencion };

export function leerEnWorker<T>(mensaje: object, crear: () => Worker = nuevoWorker): Lectura<T> {
  let worker: Worker | null = null;
  const retenido = new Retenido();
  const terminar = () => {
    worker?.terminate();
    worker = null;
  };
  const detener = () => {
    terminar();
    retenido.soltar();
  };
  const respuesta = new Promise<T>((resolver, rechazar) => {
    const fallar = (e: unknown) => (detener(), rechazar(e));
    try {
      worker = crear();
    } catch {
      rechazar(SIN_GENERADOR);
      return;
    }
    worker.onerror = (e) => fallar(e.message || SIN_GENERADOR);
    worker.onmessageerror = () => fallar(SIN_GENERADOR);
    worker.onmessage = (e: MessageEvent<Mensaje>) => {
      const m = e.data;
      // A message already on its way once the worker was stopped is no answer.
      if (!worker) return;
      if (m.retenido) return void retenido.tomar(m.retenido);
      // The worker let go what it held before it answered.
      retenido.olvidar();
      if (typeof m.error === "string") fallar(m.error);
      else if ("resultado" in m) {
        terminar();
        resolver(m.resultado as T);
      }
    };
    try {
      worker.postMessage(mensaje);
    } catch (e) {
      fallar(e instanceof Error ? e.message : SIN_GENERADOR);
    }
  });
  return { respuesta, detener };
}
