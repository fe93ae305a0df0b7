// The report worker: turns report records into a workbook, a PDF or a ZIP off the page thread,
// and runs the electronic books' jobs.
import type { TrabajoPle } from "../ple/trabajo";
import type { TrabajoSire } from "../sire/archivos";
import { generadores } from "./generadores";
import { generar, TIPOS_MIME, type Solicitud } from "./generar";

self.onmessage = async (evento: MessageEvent<Solicitud | { ple: TrabajoPle; id: number } | { sire: TrabajoSire }>) => {
  const datos = evento.data;
  if ("sire" in datos) {
    try {
      const { ejecutarSire } = await import("../sire/archivos");
      self.postMessage({ sire: await ejecutarSire(datos.sire) });
    } catch (e) {
      self.postMessage({ error: e instanceof Error ? e.message : String(e) });
    }
    return;
  }
  if ("ple" in datos) {
    try {
      const { ejecutarPle } = await import("../ple/trabajo");
      self.postMessage({ id: datos.id, resultado: await ejecutarPle(datos.ple) });
    } catch (e) {
      self.postMessage({ id: datos.id, error: e instanceof Error ? e.message : String(e) });
    }
    return;
  }
  const solicitud = datos;
  try {
    const bytes = await generar(solicitud, generadores, (avance) => self.postMessage({ avance }));
    self.postMessage({ archivo: new Blob([bytes as Uint8Array<ArrayBuffer>], { type: TIPOS_MIME[solicitud.tipo] }) });
  } catch (e) {
    self.postMessage({ error: e instanceof Error ? e.message : String(e) });
  }
};
