// The report worker: turns report records into a workbook, a PDF or a ZIP off the page thread.
import { generadores } from "./generadores";
import { generar, TIPOS_MIME, type Solicitud } from "./generar";

self.onmessage = async (evento: MessageEvent<Solicitud>) => {
  const solicitud = evento.data;
  try {
    const bytes = await generar(solicitud, generadores, (avance) => self.postMessage({ avance }));
    self.postMessage({ archivo: new Blob([bytes as Uint8Array<ArrayBuffer>], { type: TIPOS_MIME[solicitud.tipo] }) });
  } catch (e) {
    self.postMessage({ error: e instanceof Error ? e.message : String(e) });
  }
};
