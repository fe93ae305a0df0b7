// The page's files at a company's scale, in Debian's Chromium driving the real page against the
// real program (bench/programa_pagina.mjs): the company that bench_periodo makes from the "base"
// chart (5,000 vouchers a month through 2024) imported from its backup, then each row's file saved
// through the program.
//   - paquete: "Exportar período" of December with the books of the twelve months, as one workbook
//     and then as the workbook and the PDFs in one ZIP (the months' data is read first, timed apart);
//   - paquete-sin-driver: the same two files, each saved with no driver attached to the browser, from
//     the click to the file's final name in the export folder (see guardarSinDriver);
//   - paquete-pdf: the same package's PDFs alone, as "PDF en ZIP";
//   - diario-pdf: December's Libro Diario as PDF;
//   - comprobantes: December opened in "Comprobantes", from the click to the list's summary;
//   - libro-diario: December opened in "Reportes", whose first tab is the Libro Diario, from the click
//     to the month's total, then again through "Actualizar", which asks the program for the month.
// Run: build/bench/bench_periodo DIR && node bench/paquete_pagina.mjs DIR [paquete|paquete-sin-driver|paquete-pdf|diario-pdf|comprobantes|libro-diario]
// (ZULK_BENCH_TRAZA=FILE writes a Chrome trace, every thread sampled, to FILE: of the last file's save, or
// of the Libro Diario's first showing).
import { boton, correrCasos, enReposoTexto, esperarParrafo, guardar, guardarSinDriver, medir, megas, PLAZO } from "./programa_pagina.mjs";

// What a trace of the save holds: each thread's tasks and the samples of its JavaScript, the worker's too.
const CATEGORIAS_TRAZA = ["devtools.timeline", "disabled-by-default-devtools.timeline", "v8", "v8.execute", "disabled-by-default-v8.cpu_profiler", "blink.user_timing"];

/** `trabajo` with a Chrome trace of it written to ZULK_BENCH_TRAZA, when given. */
async function trazado(pagina, trabajo) {
  const traza = process.env.ZULK_BENCH_TRAZA;
  if (!traza) return trabajo();
  await pagina.context().browser().startTracing(pagina, { path: traza, categories: CATEGORIAS_TRAZA });
  try {
    return await trabajo();
  } finally {
    await pagina.context().browser().stopTracing();
  }
}

/** `guardar` of `b` measured, traced as the environment asks. */
const guardarMedido = (c, b) => trazado(c.pagina, () => medir(c, () => guardar(b)));

// The package screen's section.
const zonaPaquete = (pagina) => pagina.locator("section").filter({ has: pagina.getByRole("heading", { name: "Paquete del período" }) });

// The package screen with the books of the twelve months read, the reading timed.
async function paqueteDelAnio({ pagina, navegacion, programa }) {
  await navegacion.getByRole("button", { name: "Reportes" }).click();
  await pagina.getByRole("tab", { name: "Exportar período" }).click();
  const zona = zonaPaquete(pagina);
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
  "paquete-sin-driver": {
    datos: "the period package of December with the books of the twelve months: 60,000 vouchers (5,000 a month), no driver attached to the browser during each save",
    sinDriver: true,
    async correr(c) {
      const { zona, lectura } = await paqueteDelAnio(c);
      c.anotar(["months read", lectura, lectura.valor]);
      // Each save ends with a new connection, and so a new page to find the next button in.
      const detalle = (m) => `${megas(m.valor.bytes)} · ${enReposoTexto(m)} · fired ${m.valor.retraso.toFixed(0)} ms after its second`;
      const archivo = await guardarSinDriver(c, await boton(zona, "Libro Excel"));
      c.anotar(["workbook", archivo, detalle(archivo)]);
      const zip = await guardarSinDriver(c, await boton(zonaPaquete(c.pagina), "Excel y PDF en ZIP"));
      return [["workbook and PDFs (ZIP)", zip, detalle(zip)]];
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
  comprobantes: {
    datos: "December opened in the voucher list: 5,000 vouchers",
    async correr({ pagina, navegacion, programa }) {
      const lista = await navegacion.getByRole("button", { name: "Comprobantes", exact: true }).elementHandle();
      const apertura = await medir({ programa, pagina }, () => esperarParrafo(pagina, ["Diario · "], () => lista.click(), "span"));
      return [["month shown", apertura, apertura.valor]];
    },
  },
  "libro-diario": {
    datos: "December opened in the Libro Diario: 5,000 vouchers",
    async correr({ pagina, navegacion, programa, anotar }) {
      const total = ["Total del período · "];
      // The books open on the Libro Diario.
      const reportes = await navegacion.getByRole("button", { name: "Reportes" }).elementHandle();
      const apertura = await trazado(pagina, () => medir({ programa, pagina }, () => esperarParrafo(pagina, total, () => reportes.click())));
      anotar(["month shown", apertura, apertura.valor]);
      const zona = pagina.locator("section").filter({ has: pagina.getByRole("heading", { name: "Libro Diario", level: 2 }) });
      const actualizar = await boton(zona, "Actualizar");
      // The month leaves the screen while it is asked for again, so its total is new when it shows.
      const otra = await medir({ programa, pagina }, async () => {
        await actualizar.b.click();
        await pagina.waitForFunction(() => ![...document.querySelectorAll("p")].some((p) => p.textContent.startsWith("Total del período · ")), null, { polling: 50, timeout: PLAZO });
        return esperarParrafo(pagina, total, async () => {});
      });
      return [["asked again", otra, otra.valor]];
    },
  },
};

await correrCasos(CASOS, "Uso: build/bench/bench_periodo CARPETA && node bench/paquete_pagina.mjs CARPETA", process.argv.slice(2));
