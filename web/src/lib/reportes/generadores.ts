// The file writers the report worker runs, loaded on first use; node runs the same ones.
import type { Generadores } from "./generar";

export const generadores: Generadores = {
  async libro(reportes, f, salida, pedir) {
    const { escribirLibro } = await import("./libro");
    await escribirLibro(reportes, f, salida, pedir);
  },
  async pdf(reporte, f, salida) {
    const [{ escribirPdf }, { documentoPdf }] = await Promise.all([import("./escritorPdf"), import("./pdf")]);
    await escribirPdf(documentoPdf(reporte, f), salida);
  },
};
