// A SIRE file built off the page thread: one report worker per file, ended once it answers.
import type { TrabajoSire } from "./archivos";

export const SIN_TRABAJADOR = "No se pudo preparar el archivo.";

export function archivoSire(t: TrabajoSire): Promise<{ nombre: string; blob: Blob }> {
  return new Promise((resolver, rechazar) => {
    let worker: Worker;
    try {
      worker = new Worker(new URL("../reportes/reportes.worker.ts", import.meta.url), { type: "module", name: "reportes" });
    } catch {
      rechazar(new Error(SIN_TRABAJADOR));
      return;
    }
    worker.onmessage = (e: MessageEvent<{ sire?: { nombre: string; blob: Blob }; error?: string }>) => {
      worker.terminate();
      if (e.data.sire) resolver(e.data.sire);
      else rechazar(new Error(e.data.error ?? SIN_TRABAJADOR));
    };
    worker.onerror = (e) => {
      worker.terminate();
      rechazar(new Error(e.message || SIN_TRABAJADOR));
    };
    worker.postMessage({ sire: t });
  });
}
