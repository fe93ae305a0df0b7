// A worker started before it is needed loads the PDF writer and its fonts meanwhile, so that
// a report's PDF starts at once when it is asked for.
import type { Trabajo } from "./trabajo";

export const trabajoPreparar: Trabajo<{ preparar: true }> = {
  clave: "preparar",
  async ejecutar() {
    const [, , fuentes] = await Promise.all([import("../escritorPdf"), import("../pdf"), import("../fuentesPdf")]);
    await fuentes.fuentesPdf();
  },
};
