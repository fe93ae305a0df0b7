// A worker for one job on the month's cut-off (./delMes): it answers once and ends, and its heap,
// with the parse's and the checks' garbage, goes with it.
import { textoDeFallo } from "../invocar";
import { trabajarDelMes, type TrabajoDelMes } from "./delMes";

self.onmessage = (e: MessageEvent<{ respuesta: Uint8Array; trabajo: TrabajoDelMes }>) => {
  try {
    self.postMessage({ resultado: trabajarDelMes(e.data.respuesta, e.data.trabajo) });
  } catch (fallo) {
    // The command's own refusal comes as its text.
    self.postMessage({ error: textoDeFallo(fallo) });
  }
  self.close();
};
