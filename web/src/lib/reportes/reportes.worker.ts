// The report worker: runs each job off the page thread, by the kind its message names; a job's
// file goes to the page thread piece by piece as it is written.
import { trabajoArchivo } from "./trabajos/archivos";
import { trabajoLecturaPaquete, trabajoPaquete } from "./trabajos/paquete";
import { trabajoPle } from "./trabajos/ple";
import { trabajoPreparar } from "./trabajos/preparar";
import { trabajoReportes } from "./trabajos/reportes";
import { SalidaAlHilo } from "./trabajos/salidaAlHilo";
import type { Hilo, Trabajo } from "./trabajos/trabajo";
import type { Fila } from "./registro";

const TRABAJOS: Trabajo<never>[] = [trabajoReportes, trabajoPaquete, trabajoLecturaPaquete, trabajoPle, trabajoArchivo, trabajoPreparar];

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
  const trabajo = TRABAJOS.find((t) => t.clave in datos);
  if (trabajo) await trabajo.ejecutar(datos as never, hilo);
  else self.postMessage({ error: "No se reconoce el trabajo pedido." });
};
