// A worker's side of its jobs: each message names its kind, a job's file goes to the page thread
// piece by piece as it is written, and the rows that come in batches are asked of the page thread.
import type { Fila } from "../registro";
import { SalidaAlHilo } from "./salidaAlHilo";
import type { Hilo, Trabajo } from "./trabajo";

/** Runs in this worker each job of `trabajos` its messages ask for. */
export function atenderTrabajos(trabajos: Trabajo<never>[]): void {
  // The output of the file being written, which the page thread's {listo} answers pace.
  let salida: SalidaAlHilo | null = null;

  // The batch of rows asked of the page thread, answered by {filas} or {filas: null, error}.
  let esperaFilas: { resolver(filas: Fila[]): void; rechazar(e: Error): void } | null = null;

  const hilo: Hilo = {
    enviar: (mensaje) => self.postMessage(mensaje),
    salida: () => (salida = new SalidaAlHilo((mensaje, transferir) => self.postMessage(mensaje, { transfer: transferir }))),
    filas: (clave, indice) =>
      new Promise((resolver, rechazar) => {
        esperaFilas = { resolver, rechazar };
        self.postMessage({ tanda: { clave, indice } });
      }),
  };

  self.onmessage = async (evento: MessageEvent<object>) => {
    const datos = evento.data;
    if ("listo" in datos) {
      salida?.listo();
      return;
    }
    if ("filas" in datos) {
      const espera = esperaFilas;
      esperaFilas = null;
      const { filas, error } = datos as { filas: Fila[] | null; error?: string };
      if (filas) espera?.resolver(filas);
      else espera?.rechazar(new Error(error ?? "No se recibieron las filas del informe."));
      return;
    }
    const trabajo = trabajos.find((t) => t.clave in datos);
    if (trabajo) await trabajo.ejecutar(datos as never, hilo);
    else self.postMessage({ error: "No se reconoce el trabajo pedido." });
  };
}
