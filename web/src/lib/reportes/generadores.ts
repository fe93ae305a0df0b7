// The three file builders the report worker runs, loaded on first use; node runs the same ones.
import type { Generadores } from "./generar";

// The CommonJS bundles are the `default` export both in the page's build and under node.
const modulo = <T extends object>(m: T | { default: T }): T => ("default" in m && m.default ? m.default : (m as T));

export const generadores: Generadores = {
  async libro(reportes, f) {
    const [{ default: ExcelJS }, { construirLibro }] = await Promise.all([import("exceljs"), import("./libro")]);
    const buffer = await construirLibro(ExcelJS.Workbook, reportes, f).xlsx.writeBuffer();
    return new Uint8Array(buffer as ArrayBuffer);
  },
  async pdf(reporte, f) {
    const [pdfmake, fuentes, { documentoPdf }] = await Promise.all([import("pdfmake/build/pdfmake"), import("pdfmake/build/vfs_fonts"), import("./pdf")]);
    const pdfMake = modulo(pdfmake);
    pdfMake.addVirtualFileSystem(modulo(fuentes));
    const buffer = await pdfMake.createPdf(documentoPdf(reporte, f)).getBuffer();
    return new Uint8Array(buffer);
  },
  async zip(archivos) {
    const { default: JSZip } = await import("jszip");
    const zip = new JSZip();
    for (const [nombre, bytes] of archivos) zip.file(nombre, bytes);
    return zip.generateAsync({ type: "uint8array", compression: "DEFLATE" });
  },
};
