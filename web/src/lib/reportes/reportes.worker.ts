// The report worker: turns report records into a workbook, a PDF or a ZIP off the page thread.
import { generar, TIPOS_MIME, type Generadores, type Solicitud } from "./generar";

// Each library is fetched only when a request first needs it.
const generadores: Generadores = {
  async libro(reportes, f) {
    const [{ default: ExcelJS }, { construirLibro }] = await Promise.all([import("exceljs"), import("./libro")]);
    const buffer = await construirLibro(ExcelJS.Workbook, reportes, f).xlsx.writeBuffer();
    return new Uint8Array(buffer as ArrayBuffer);
  },
  async pdf(reporte, f) {
    const [pdfMake, { default: vfs }, { documentoPdf }] = await Promise.all([import("pdfmake/build/pdfmake"), import("pdfmake/build/vfs_fonts"), import("./pdf")]);
    pdfMake.addVirtualFileSystem(vfs);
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

self.onmessage = async (evento: MessageEvent<Solicitud>) => {
  const solicitud = evento.data;
  try {
    const bytes = await generar(solicitud, generadores, (avance) => self.postMessage({ avance }));
    self.postMessage({ archivo: new Blob([bytes as Uint8Array<ArrayBuffer>], { type: TIPOS_MIME[solicitud.tipo] }) });
  } catch (e) {
    self.postMessage({ error: e instanceof Error ? e.message : String(e) });
  }
};
