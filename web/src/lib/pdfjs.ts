// One PDF.js worker for the session, started as a module worker from the packaged file.
export type PdfJs = typeof import("pdfjs-dist/legacy/build/pdf.mjs");

let cargaPdfJs: Promise<PdfJs> | null = null;
export function pdfJs(): Promise<PdfJs> {
  cargaPdfJs ??= Promise.all([import("pdfjs-dist/legacy/build/pdf.mjs"), import("pdfjs-dist/legacy/build/pdf.worker.min.mjs?url")]).then(([pdfjs, { default: url }]) => {
    pdfjs.GlobalWorkerOptions.workerPort = new Worker(url, { type: "module", name: "pdfjs" });
    return pdfjs;
  });
  cargaPdfJs.catch(() => (cargaPdfJs = null));
  return cargaPdfJs;
}
