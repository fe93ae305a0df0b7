// Reading back what the browser runs saved and showed: workbooks, PDFs (rendered by PDF.js inside
// Chromium) and table rows.
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import path from "node:path";

const desdeWeb = createRequire(new URL("../../web/package.json", import.meta.url));
const ExcelJS = desdeWeb("exceljs");
const PDFJS = path.dirname(desdeWeb.resolve("pdfjs-dist/package.json"));

/**
 * Renders the PDF's first page with PDF.js inside Chromium; its text and a PNG of the page.
 * `bytes`: a Buffer, Uint8Array or ArrayBuffer.
 */
export async function abrirPdf(navegador, bytes, png) {
  // The route sends a body that is not a Buffer as its toString() ("37,80,68,…" for a plain
  // Uint8Array) under the byte count as its length, and the viewer's fetch then waits forever.
  const cuerpo = Buffer.isBuffer(bytes) ? bytes : Buffer.from(bytes);
  const contexto = await navegador.newContext({ viewport: { width: 1400, height: 1000 } });
  const archivos = {
    "/pdf.mjs": [path.join(PDFJS, "build/pdf.mjs"), "text/javascript"],
    "/pdf.worker.mjs": [path.join(PDFJS, "build/pdf.worker.mjs"), "text/javascript"],
  };
  await contexto.route("http://visor.prueba/**", async (ruta) => {
    const { pathname } = new URL(ruta.request().url());
    if (pathname === "/") return ruta.fulfill({ contentType: "text/html", body: '<!doctype html><body style="margin:0"><canvas id="hoja"></canvas></body>' });
    if (pathname === "/reporte.pdf") return ruta.fulfill({ contentType: "application/pdf", body: cuerpo });
    const [archivo, tipo] = archivos[pathname] ?? [];
    return archivo ? ruta.fulfill({ contentType: tipo, body: await readFile(archivo) }) : ruta.fulfill({ status: 404, body: "" });
  });
  const visor = await contexto.newPage();
  await visor.goto("http://visor.prueba/");
  const { texto, paginas } = await visor.evaluate(async () => {
    const pdfjs = await import("/pdf.mjs");
    pdfjs.GlobalWorkerOptions.workerSrc = "/pdf.worker.mjs";
    const doc = await pdfjs.getDocument("/reporte.pdf").promise;
    const hoja = await doc.getPage(1);
    const vista = hoja.getViewport({ scale: 1.5 });
    const lienzo = document.getElementById("hoja");
    lienzo.width = vista.width;
    lienzo.height = vista.height;
    await hoja.render({ canvas: lienzo, canvasContext: lienzo.getContext("2d"), viewport: vista }).promise;
    let texto = "";
    for (let n = 1; n <= doc.numPages; n++) texto += (await (await doc.getPage(n)).getTextContent()).items.map((i) => i.str).join(" ") + "\n";
    return { texto, paginas: doc.numPages };
  });
  await visor.locator("#hoja").screenshot({ path: png });
  await contexto.close();
  return { texto: texto.replace(/\s+/g, " "), paginas };
}

/** A table's body rows as text, each cell's parts separated by one blank. */
export function filasDe(tabla) {
  return tabla.locator("tbody tr").evaluateAll((filas) =>
    filas.map((f) => [...f.cells].map((c) => [...c.childNodes].map((n) => n.textContent.trim()).filter(Boolean).join(" ")).join(" ")),
  );
}

/** Every cell of one sheet of the workbook (the first unless named) as text, row by row (amounts as numbers). */
export async function leerLibro(ruta, nombreHoja) {
  const libro = new ExcelJS.Workbook();
  await libro.xlsx.readFile(ruta);
  const hoja = nombreHoja ? libro.getWorksheet(nombreHoja) : libro.worksheets[0];
  const filas = [];
  hoja.eachRow({ includeEmpty: true }, (fila, n) => {
    filas[n] = [];
    fila.eachCell({ includeEmpty: true }, (celda, c) => {
      const v = celda.value;
      filas[n][c] = v instanceof Date ? v.toISOString().slice(0, 10) : v && typeof v === "object" && "richText" in v ? v.richText.map((t) => t.text).join("") : v;
    });
  });
  return { nombres: libro.worksheets.map((h) => h.name), filas };
}

/** Opens a saved workbook, lets `cambiar` edit the named sheet, and writes the result to `destino`. */
export async function editarLibro(ruta, nombreHoja, destino, cambiar) {
  const libro = new ExcelJS.Workbook();
  await libro.xlsx.readFile(ruta);
  cambiar(libro.getWorksheet(nombreHoja));
  await libro.xlsx.writeFile(destino);
  return destino;
}
