// The SIRE and PLE files of one large month, in Debian's Chromium driving the real page against the
// real program (bench/programa_pagina.mjs), December 2024 of a company that bench_periodo makes:
//   - sire-excel (bench_periodo DIR sire: 50,000 purchases, each booked by its voucher, and SUNAT's
//     proposal of the same 50,000): the register's panel read, then the "Comparativo Excel";
//   - sire-excel-sin-driver (the same data): the same, each with no driver attached;
//   - campana (the same data): the bell opened on the journal, its review of both registers and the dossier;
//   - ple-excel (bench_periodo DIR ple: about 100,000 journal lines): the "Excel de trabajo" of
//     "Diario y Mayor" written, then read back through "Incorporar Excel"; the same of 5.1 and its
//     chart alone;
//   - detalle (the same data): the detail report of 5.1 saved as Excel and as PDF from the screen;
//   - impresos, impreso-52 (the same data): the printed forms the PLE screen offers, 3.1, 3.17 and
//     3.20 of "Inventarios y balances", and 5.2 of the simplified journal, each as PDF and as Excel;
//   - impreso-52-sin-driver (the same data): the 5.2 as PDF and as Excel, with no driver attached during each save,
//     each clicked once the page has come down after the driver left.
// Run: build/bench/bench_periodo DIR sire && node bench/archivos_pagina.mjs DIR [sire-excel|sire-excel-sin-driver|campana]
//      build/bench/bench_periodo DIR ple && node bench/archivos_pagina.mjs DIR [ple-excel|detalle|impresos|impreso-52|impreso-52-sin-driver]
import { rmSync } from "node:fs";
import { boton, correrCasos, enReposoTexto, esperarParrafo, guardar, guardarSinDriver, medir, megas, parrafoSinDriver, PLAZO } from "./programa_pagina.mjs";

/** The SIRE screen's panel of December read, from the click to its proposal's line: the measure and the panel's count. */
async function panelSire(ctx) {
  const { pagina, navegacion } = ctx;
  const lectura = await medir(ctx, () => esperarParrafo(pagina, ["Propuesta · "], () => navegacion.getByRole("button", { name: "SUNAT · SIRE" }).click()));
  return { lectura, cuenta: await cuentaSire(pagina) };
}

/** The SIRE panel's count line: "… · 50000 comprobantes · 0 observaciones". */
async function cuentaSire(pagina) {
  const cuenta = await pagina.evaluate(() => [...document.querySelectorAll("p")].map((p) => p.textContent).find((t) => / comprobantes · \d+ observaciones$/.test(t)));
  return cuenta.trim();
}

/** The PLE screen of the month, once the books' proposal of `seleccion` is made. */
async function pantallaPle({ pagina, navegacion }, seleccion) {
  await navegacion.getByRole("button", { name: "Reportes" }).click();
  await pagina.getByRole("tablist", { name: "Libros contables" }).getByRole("tab", { name: "SUNAT · PLE" }).click();
  const zona = pagina.locator("section").filter({ has: pagina.getByRole("heading", { name: "Libros electrónicos", level: 2 }) });
  await zona.getByRole("button", { name: /^5\.1 · Diario · Zulk · \d+ filas$/ }).waitFor({ timeout: PLAZO });
  if (seleccion) await zona.getByRole("button", { name: seleccion, exact: true }).click();
  return zona;
}

/** The format's file button, "5.1 · Diario · Zulk · 98012 filas", and its row count. */
async function archivoPle(zona, numero) {
  const b = zona.getByRole("button", { name: new RegExp(`^${numero.replace(".", "\\.")} · .* · \\d+ filas$`) });
  // The worker's refusal of the proposal shows as an alert, and the button never comes.
  const alerta = zona.getByRole("alert");
  await b.or(alerta).first().waitFor({ timeout: PLAZO });
  if (await alerta.isVisible()) throw new Error(await alerta.textContent());
  return { b, filas: Number(/(\d+) filas$/.exec(await b.textContent())[1]) };
}

/** The working workbook of the selected formats written, then read back through "Incorporar Excel". */
async function ida(ctx, zona, nombre, detalle) {
  const excel = await boton(zona, "Excel de trabajo");
  const escrito = await medir(ctx, () => guardar(excel));
  const elegir = zona.getByLabel("Incorporar Excel");
  // A refusal is a figure too: the page's own message stands for the row.
  const leido = await medir(ctx, () =>
    esperarParrafo(ctx.pagina, ["Formatos incorporados", "Las filas coinciden"], () => elegir.setInputFiles(escrito.valor.ruta)).catch((e) => `refused: ${e.message}`),
  );
  // The next workbook takes the same name, and a taken name would ask where to save.
  rmSync(escrito.valor.ruta);
  return [
    [`${nombre} written`, escrito, `${megas(escrito.valor.bytes)}, ${detalle}`],
    [`${nombre} read`, leido, leido.valor],
  ];
}

/** The printed form `numero` shown, the cut-off confirmed: its panel and its file's row count. */
async function impresoAbierto(ctx, zona, numero) {
  process.stderr.write(`  ${numero}\n`);
  const archivo = await archivoPle(zona, numero);
  await archivo.b.click();
  const impreso = zona.locator("div").filter({ has: ctx.pagina.getByRole("heading", { name: new RegExp(`^${numero.replace(".", "\\.")} impreso`) }) }).last();
  await impreso.waitFor();
  await zona.getByRole("checkbox", { name: /^Revisé el corte/ }).check();
  return { impreso, filas: archivo.filas };
}

/** Each printed form of `numeros`, with `seleccion` chosen, saved as PDF and as Excel, each within `plazo` ms. */
async function impresos(ctx, seleccion, numeros, plazo = PLAZO) {
  const zona = await pantallaPle(ctx, seleccion);
  for (const numero of numeros) {
    const { impreso, filas } = await impresoAbierto(ctx, zona, numero);
    for (const tipo of ["PDF", "Excel"]) {
      const b = await boton(impreso, tipo);
      const m = await medir(ctx, () => guardar(b, plazo));
      ctx.anotar([`${numero} ${tipo}`, m, `${megas(m.valor.bytes)}, file of ${filas} rows`]);
    }
  }
  return [];
}

const PLAZO_52 = 3_600_000;

const CASOS = {
  "sire-excel": {
    datos: "December's RCE: 50,000 purchases, each booked by its voucher (150,000 lines), against SUNAT's proposal of the same 50,000",
    async correr(ctx) {
      const { lectura, cuenta } = await panelSire(ctx);
      const excel = await boton(ctx.pagina.locator("body"), "Comparativo Excel");
      const archivo = await medir(ctx, () => guardar(excel));
      return [
        ["panel read", lectura, cuenta],
        ["workbook", archivo, megas(archivo.valor.bytes)],
      ];
    },
  },
  "sire-excel-sin-driver": {
    datos: "December's RCE: 50,000 purchases, each booked by its voucher (150,000 lines), against SUNAT's proposal of the same 50,000, no driver attached to the browser during the panel's read and the save",
    sinDriver: true,
    async correr(ctx) {
      const sire = { b: await ctx.navegacion.getByRole("button", { name: "SUNAT · SIRE" }).elementHandle() };
      const lectura = await parrafoSinDriver(ctx, sire, ["Propuesta · "]);
      ctx.anotar(["panel read", lectura, `${await cuentaSire(ctx.pagina)}, ${enReposoTexto(lectura)}`]);
      const archivo = await guardarSinDriver(ctx, await boton(ctx.pagina.locator("body"), "Comparativo Excel"));
      return [["workbook", archivo, `${megas(archivo.valor.bytes)}, ${enReposoTexto(archivo)}`]];
    },
  },
  campana: {
    datos: "the bell opened on December's journal: its review reads and compares the RCE of 50,000 purchases, the RVIE and the dossier",
    async correr(ctx) {
      const { pagina } = ctx;
      const campana = await pagina.getByRole("button", { name: /^Alertas( · |$)/ }).elementHandle();
      const revisando = pagina.getByRole("menu").getByText("Revisando estados financieros y expediente…");
      const revision = await medir(ctx, async () => {
        await campana.click();
        await revisando.waitFor();
        await revisando.waitFor({ state: "detached", timeout: PLAZO });
      });
      return [["bell review", revision, await campana.getAttribute("aria-label")]];
    },
  },
  "ple-excel": {
    datos: "December's \"Diario y Mayor\" (5.1, 5.3, 6.1), then 5.1 and 5.3 alone: about 100,000 journal lines",
    async correr(ctx) {
      const zona = await pantallaPle(ctx, null);
      const { filas } = await archivoPle(zona, "5.1");
      const filasMayor = await ida(ctx, zona, "5.1, 5.3, 6.1", `5.1 and 6.1 of ${filas} rows`);
      await zona.getByText(/^Formatos · \d+ de \d+$/).click();
      await zona.getByRole("checkbox", { name: /^6\.1 · / }).uncheck();
      await zona.getByRole("button", { name: /^6\.1 · .* filas$/ }).waitFor({ state: "detached", timeout: PLAZO });
      return [...filasMayor, ...(await ida(ctx, zona, "5.1, 5.3", `5.1 of ${filas} rows`))];
    },
  },
  detalle: {
    datos: "the detail report of December's 5.1, about 100,000 rows, saved as Excel and as PDF",
    async correr(ctx) {
      const zona = await pantallaPle(ctx, null);
      const { filas } = await archivoPle(zona, "5.1");
      for (const tipo of ["Excel", "PDF"]) {
        const b = await boton(zona, tipo);
        const m = await medir(ctx, () => guardar(b));
        ctx.anotar([`5.1 detail ${tipo}`, m, `${megas(m.valor.bytes)}, file of ${filas} rows`]);
      }
      return [];
    },
  },
  impresos: {
    datos: "the printed forms 3.1, 3.17 and 3.20 of December: about 100,000 journal lines",
    correr: (ctx) => impresos(ctx, "Inventarios y balances", ["3.1", "3.17", "3.20"]),
  },
  "impreso-52": {
    datos: "the printed 5.2 of December: about 100,000 journal lines",
    // Its PDF lays the month's vouchers out again beside each block of six accounts: about a
    // quarter of a million pages, longer than any other file's limit.
    correr: (ctx) => impresos(ctx, "5.2 · Diario simplificado", ["5.2"], PLAZO_52),
  },
  "impreso-52-sin-driver": {
    datos: "the printed 5.2 of December: about 100,000 journal lines, no driver attached to the browser during each save",
    sinDriver: true,
    async correr(ctx) {
      const { impreso, filas } = await impresoAbierto(ctx, await pantallaPle(ctx, "5.2 · Diario simplificado"), "5.2");
      const pdf = await guardarSinDriver(ctx, await boton(impreso, "PDF"), PLAZO_52);
      ctx.anotar(["5.2 PDF", pdf, `${megas(pdf.valor.bytes)}, file of ${filas} rows, ${enReposoTexto(pdf)}`]);
      // Each save ends with a new connection, and so a new page to find the next button in.
      const panel = ctx.pagina.locator("div").filter({ has: ctx.pagina.getByRole("heading", { name: /^5\.2 impreso/ }) }).last();
      const excel = await guardarSinDriver(ctx, await boton(panel, "Excel"));
      return [["5.2 Excel", excel, `${megas(excel.valor.bytes)}, file of ${filas} rows, ${enReposoTexto(excel)}`]];
    },
  },
};

await correrCasos(CASOS, "Uso: build/bench/bench_periodo CARPETA (sire|ple) && node bench/archivos_pagina.mjs CARPETA", process.argv.slice(2));
