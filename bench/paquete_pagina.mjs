// The page's files at a company's scale, in Debian's Chromium driving the real page against the
// real program (bench/programa_pagina.mjs): the company that bench_periodo makes from the "base"
// chart (5,000 vouchers a month through 2024) imported from its backup, then each row's file saved
// through the program.
//   - paquete: "Exportar período" of December with the books of the twelve months, as one workbook
//     and then as the workbook and the PDFs in one ZIP (the months' data is read first, timed apart);
//   - paquete-pdf: the same package's PDFs alone, as "PDF en ZIP";
//   - diario-pdf: December's Libro Diario as PDF.
// Run: build/bench/bench_periodo DIR && node bench/paquete_pagina.mjs DIR [paquete|diario-pdf]
// (ZULK_BENCH_TRAZA=FILE writes a Chrome trace of the last file's save, every thread sampled, to FILE).
import { boton, correrCasos, guardar, medir, megas, PLAZO } from "./programa_pagina.mjs";

// What a trace of the save holds: each thread's tasks and the samples of its JavaScript, the worker's too.
const CATEGORIAS_TRAZA = ["devtools.timeline", "disabled-by-default-devtools.timeline", "v8", "v8.execute", "disabled-by-default-v8.cpu_profiler", "blink.user_timing"];

/** `guardar` of `b` measured, traced as the environment asks. */
async function guardarMedido(c, b) {
  const traza = process.env.ZULK_BENCH_TRAZA;
  if (traza) await c.pagina.context().browser().startTracing(c.pagina, { path: traza, categories: CATEGORIAS_TRAZA });
  try {
    return await medir(c, () => guardar(b));
  } finally {
    if (traza) await c.pagina.context().browser().stopTracing();
  }
}

// The package screen with the books of the twelve months read, the reading timed.
async function paqueteDelAnio({ pagina, navegacion, programa }) {
  await navegacion.getByRole("button", { name: "Reportes" }).click();
  await pagina.getByRole("tab", { name: "Exportar período" }).click();
  const zona = pagina.locator("section").filter({ has: pagina.getByRole("heading", { name: "Paquete del período" }) });
  await zona.getByText("Informes · 7 de 7").waitFor({ timeout: PLAZO });
  await zona.getByText(/comprobantes del mes/).waitFor({ timeout: PLAZO });
  const lectura = await medir({ programa, pagina }, async () => {
    await zona.getByLabel(/^Varios meses de 2024/).check();
    await zona.getByText(/comprobantes de los meses seleccionados/).waitFor({ timeout: PLAZO });
    return zona.getByText(/comprobantes de los meses seleccionados/).textContent();
  });
  return { zona, lectura };
}

const CASOS = {
  paquete: {
    datos: "the period package of December with the books of the twelve months: 60,000 vouchers (5,000 a month)",
    async correr(c) {
      const { zona, lectura } = await paqueteDelAnio(c);
      const excel = await boton(zona, "Libro Excel");
      const archivo = await medir(c, () => guardar(excel));
      const ambos = await boton(zona, "Excel y PDF en ZIP");
      const zip = await guardarMedido(c, ambos);
      return [
        ["months read", lectura, lectura.valor],
        ["workbook", archivo, megas(archivo.valor.bytes)],
        ["workbook and PDFs (ZIP)", zip, megas(zip.valor.bytes)],
      ];
    },
  },
  "paquete-pdf": {
    datos: "the PDFs of the period package of December with the books of the twelve months: 60,000 vouchers (5,000 a month)",
    async correr(c) {
      const { zona, lectura } = await paqueteDelAnio(c);
      const pdfs = await boton(zona, "PDF en ZIP");
      const zip = await guardarMedido(c, pdfs);
      return [
        ["months read", lectura, lectura.valor],
        ["PDFs (ZIP)", zip, megas(zip.valor.bytes)],
      ];
    },
  },
  "diario-pdf": {
    datos: "December's Libro Diario as PDF: 5,000 vouchers",
    async correr({ pagina, navegacion, programa }) {
      await navegacion.getByRole("button", { name: "Reportes" }).click();
      await pagina.getByRole("tablist", { name: "Libros contables" }).getByRole("tab", { name: "Libro Diario" }).click();
      const zona = pagina.locator("section").filter({ has: pagina.getByRole("heading", { name: "Libro Diario", level: 2 }) });
      await pagina.getByText(/^Total del período · PEN/).waitFor({ timeout: PLAZO });
      const pdf = await boton(zona, "PDF");
      const archivo = await guardarMedido({ programa, pagina }, pdf);
      return [["PDF", archivo, megas(archivo.valor.bytes)]];
    },
  },
};

await correrCasos(CASOS, "Uso: build/bench/bench_periodo CARPETA && node bench/paquete_pagina.mjs CARPETA", process.argv.slice(2));
