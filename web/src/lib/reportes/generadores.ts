// The file writers the report worker runs, loaded on first use; node runs the same ones.
import type { Generadores } from "./generar";
import { sinTandas } from "./tandas";

export const generadores: Generadores = {
  async libro(reportes, f, salida, pedir) {
    const { escribirLibro } = await import("./libro");
    await escribirLibro(reportes, f, salida, pedir);
  },
  async pdf(reporte, f, salida, pedir = sinTandas) {
    const [{ escribirPdf }, { documentoPdfEnTandas }] = await Promise.all([import("./escritorPdf"), import("./pdf")]);
    await escribirPdf(await documentoPdfEnTandas(reporte, f, pedir), salida);
  },
};
