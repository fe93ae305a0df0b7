// The report worker: runs each job off the page thread, by the kind its message names; a job's
// file goes to the page thread piece by piece as it is written.
import { trabajoArchivo } from "./trabajos/archivos";
import { trabajoPle } from "./trabajos/ple";
import { trabajoPreparar } from "./trabajos/preparar";
import { trabajoReportes } from "./trabajos/reportes";
import { SalidaAlHilo } from "./trabajos/salidaAlHilo";
import type { Hilo, Trabajo } from "./trabajos/trabajo";

const TRABAJOS: Trabajo<never>[] = [trabajoReportes, trabajoPle, trabajoArchivo, trabajoPreparar];

// The output of the file being written, which the page thread's {listo} answers pace.
let salida: SalidaAlHilo | null = null;

const hilo: Hilo = {
  enviar: (mensaje) => self.postMessage(mensaje),
  salida: () => (salida = new SalidaAlHilo((mensaje, transferir) => self.postMessage(mensaje, { transfer: transferir }))),
};

self.onmessage = async (evento: MessageEvent<object>) => {
  const datos = evento.data;
  if ("listo" in datos) {
    salida?.listo();
    return;
  }
  const trabajo = TRABAJOS.find((t) => t.clave in datos);
  if (trabajo) await trabajo.ejecutar(datos as never, hilo);
  else self.postMessage({ error: "No se reconoce el trabajo pedido." });
};
