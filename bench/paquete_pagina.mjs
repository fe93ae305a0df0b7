// The page's files at a company's scale, in Debian's Chromium driving the real page against the
// real program: the company that bench_periodo makes from the "base" chart (5,000 vouchers a
// month through 2024) imported from its backup, then each row's file saved through the program.
// Per row: the data, the time from the click to the program's "Guardado en", the file's size,
// and the peak resident memory, sampled every 100 ms, of the page's process (its renderer, the
// report worker included) and of the program (without its database server).
//   - paquete: "Exportar período" of December with the books of the twelve months, as one workbook
//     (the months' data is read first, timed apart);
//   - diario-pdf: December's Libro Diario as PDF.
// Run: build/bench/bench_periodo DIR && node bench/paquete_pagina.mjs DIR [paquete|diario-pdf]
// (ZULK_BENCH_TRAZA=FILE writes a Chrome trace of the PDF's save, every thread sampled, to FILE).
import { readdirSync, readFileSync, statSync } from "node:fs";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { fileURLToPath, pathToFileURL } from "node:url";

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const { iniciarPrograma, lanzarChromium } = await import(pathToFileURL(path.join(raiz, "tests/e2e/programa.mjs")).href);
const { carpetaExportacion, comando, elegirPeriodo, entrar, simularVentana } = await import(pathToFileURL(path.join(raiz, "tests/e2e/pasos.mjs")).href);

const RUC = "20100000001";
const CLAVE = "clave-bench-paquete";
const PLAZO = 900_000;
// Progress goes to stderr, the figures to stdout.
const paso = (texto) => process.stderr.write(`${new Date().toISOString().slice(11, 19)} ${texto}\n`);
const mb = (kb) => `${(kb / 1024).toFixed(0)} MB`;
const s = (ms) => `${(ms / 1000).toFixed(1)} s`;

// Resident memory in kB of a process, 0 once it is gone.
function residente(pid) {
  try {
    return Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? 0);
  } catch {
    return 0;
  }
}

// This process's descendants that are Chromium renderers: the page's process is the largest.
function renderizadores() {
  const padres = new Map();
  for (const e of readdirSync("/proc")) {
    if (!/^\d+$/.test(e)) continue;
    try {
      const stat = readFileSync(`/proc/${e}/stat`, "utf8");
      padres.set(Number(e), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {
      // gone meanwhile
    }
  }
  const propio = (pid) => {
    for (let p = pid; p > 1; p = padres.get(p) ?? 0) if (p === process.pid) return true;
    return false;
  };
  return [...padres.keys()].filter((pid) => {
    if (!propio(pid)) return false;
    try {
      return readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("--type=renderer");
    } catch {
      return false;
    }
  });
}

/** Peaks of the page's process and of the program while `trabajo` runs. */
async function medir(programa, trabajo) {
  const pico = { pagina: 0, programa: 0 };
  const muestra = () => {
    for (const pid of renderizadores()) pico.pagina = Math.max(pico.pagina, residente(pid));
    pico.programa = Math.max(pico.programa, residente(programa.pid));
  };
  muestra();
  const reloj = setInterval(muestra, 100);
  const t = performance.now();
  try {
    const valor = await trabajo();
    return { valor, ms: performance.now() - t, ...pico };
  } finally {
    clearInterval(reloj);
    muestra();
  }
}

/**
 * The first administrator's password, as the e2e steps get it; a click on "Trabajar en este
 * equipo" that the page took before it was ready is given again.
 */
async function primerAdministrador(pagina, programa) {
  await pagina.goto(programa.url);
  const creado = pagina.getByRole("heading", { name: "Administrador creado" });
  for (let intento = 0; !(await creado.isVisible()); intento++) {
    if (intento === 5) throw new Error("El programa no creó el primer administrador.");
    const boton = pagina.getByRole("button", { name: "Trabajar en este equipo" });
    if (await boton.isVisible()) await boton.click();
    await creado.waitFor({ timeout: 60_000 }).catch(() => {});
  }
  await pagina.getByRole("button", { name: "Mostrar contraseña" }).click();
  const clave = await pagina.getByTestId("contrasena-admin").textContent();
  await pagina.getByRole("button", { name: "Ir al inicio de sesión" }).click();
  return clave;
}

/**
 * The button `boton` of `zona`, found before the clock starts: a role locator computes the
 * accessible name of every element of the journal on the screen, seconds that are the test's own.
 */
async function boton(zona, nombre) {
  const b = await zona.getByRole("button", { name: nombre, exact: true }).elementHandle();
  return { pagina: zona.page(), b };
}

/** Clicks the button and waits for the program's "Guardado en" of `ruta`; fails on an alert. */
async function guardar({ pagina, b }, ruta) {
  await b.click();
  // A cheap look every quarter second: a text locator re-reads the whole journal on the screen at
  // each poll, on the thread that also takes the worker's pieces, and so slows what it measures.
  await pagina.waitForFunction(
    (texto) => document.querySelector('[role="alert"]') !== null || [...document.querySelectorAll("p")].some((p) => p.textContent === texto),
    `Guardado en ${ruta}`,
    { polling: 250, timeout: PLAZO },
  );
  const alerta = await pagina.evaluate(() => document.querySelector('[role="alert"]')?.textContent ?? null);
  if (alerta !== null) throw new Error(alerta);
  return statSync(ruta).size;
}

// What a trace of the save holds: each thread's tasks and the samples of its JavaScript, the worker's too.
const CATEGORIAS_TRAZA = ["devtools.timeline", "disabled-by-default-devtools.timeline", "v8", "v8.execute", "disabled-by-default-v8.cpu_profiler", "blink.user_timing"];

const CASOS = {
  paquete: {
    datos: "the period package of December with the books of the twelve months: 60,000 vouchers (5,000 a month)",
    async correr({ pagina, navegacion, programa, carpeta }) {
      await navegacion.getByRole("button", { name: "Reportes" }).click();
      await pagina.getByRole("tab", { name: "Exportar período" }).click();
      const zona = pagina.locator("section").filter({ has: pagina.getByRole("heading", { name: "Paquete del período" }) });
      await zona.getByText("Informes · 7 de 7").waitFor({ timeout: PLAZO });
      await zona.getByText(/comprobantes del mes/).waitFor({ timeout: PLAZO });
      const lectura = await medir(programa, async () => {
        await zona.getByLabel(/^Varios meses de 2024/).check();
        await zona.getByText(/comprobantes de los meses seleccionados/).waitFor({ timeout: PLAZO });
        return zona.getByText(/comprobantes de los meses seleccionados/).textContent();
      });
      const meses = Array.from({ length: 12 }, (_, i) => String(i + 1).padStart(2, "0")).join("-");
      const excel = await boton(zona, "Libro Excel");
      const archivo = await medir(programa, () => guardar(excel, path.join(carpeta, `Reportes-${RUC}-2024-12-libros-${meses}.xlsx`)));
      return [
        ["months read", lectura, lectura.valor],
        ["workbook", archivo, `${(archivo.valor / 1048576).toFixed(1)} MB`],
      ];
    },
  },
  "diario-pdf": {
    datos: "December's Libro Diario as PDF: 5,000 vouchers",
    async correr({ pagina, navegacion, programa, carpeta }) {
      await navegacion.getByRole("button", { name: "Reportes" }).click();
      await pagina.getByRole("tablist", { name: "Libros contables" }).getByRole("tab", { name: "Libro Diario" }).click();
      const zona = pagina.locator("section").filter({ has: pagina.getByRole("heading", { name: "Libro Diario", level: 2 }) });
      await pagina.getByText(/^Total del período · PEN/).waitFor({ timeout: PLAZO });
      const pdf = await boton(zona, "PDF");
      const traza = process.env.ZULK_BENCH_TRAZA;
      if (traza) await pagina.context().browser().startTracing(pagina, { path: traza, categories: CATEGORIAS_TRAZA });
      const archivo = await medir(programa, () => guardar(pdf, path.join(carpeta, `diario-${RUC}-2024-12.pdf`)));
      if (traza) await pagina.context().browser().stopTracing();
      return [["PDF", archivo, `${(archivo.valor / 1048576).toFixed(1)} MB`]];
    },
  },
};

const [carpetaDatos, pedido] = process.argv.slice(2);
const respaldo = carpetaDatos && readdirSync(carpetaDatos).find((f) => f.endsWith(".zulk"));
if (!respaldo || (pedido && !CASOS[pedido])) {
  console.error(`Uso: build/bench/bench_periodo CARPETA && node bench/paquete_pagina.mjs CARPETA [${Object.keys(CASOS).join("|")}]`);
  process.exit(2);
}

for (const cual of pedido ? [pedido] : Object.keys(CASOS)) {
  const programa = await iniciarPrograma();
  const navegador = await lanzarChromium();
  let pagina;
  try {
    const contexto = await navegador.newContext({ viewport: { width: 1440, height: 1000 }, locale: "en-US" });
    await simularVentana(contexto);
    pagina = await contexto.newPage();
    pagina.setDefaultTimeout(120_000);
    const navegacion = pagina.getByRole("navigation", { name: "Navegación principal" });
    paso("first administrator");
    const clave = await primerAdministrador(pagina, programa);
    await entrar(pagina, "admin", clave);
    await pagina.getByRole("heading", { name: "Inicio", level: 1 }).waitFor();
    paso("importing the company");
    // The company comes in through the program's own import of a company backup.
    const ruta = path.resolve(carpetaDatos, respaldo);
    const { huella } = await comando(pagina, "verificar_respaldo", { ruta, clave: CLAVE });
    const t = performance.now();
    await comando(pagina, "restaurar_empresa", { avance: "__CHANNEL__:1", ruta, clave: CLAVE, huella, confirmacion: RUC, password: clave, destino: { ruc: RUC, modo: "importar" } });
    const importada = performance.now() - t;
    paso("choosing the company and December");
    const carpeta = await carpetaExportacion(pagina, programa);
    // A fresh login, so that the page lists the imported company.
    await pagina.reload();
    await entrar(pagina, "admin", clave);
    await pagina.getByRole("heading", { name: "Inicio", level: 1 }).waitFor();
    await pagina.getByRole("button", { name: "Seleccionar empresa" }).first().click();
    const lista = pagina.getByRole("dialog", { name: "Seleccionar empresa" });
    await lista.getByRole("button", { name: /^Bench/ }).click();
    await lista.waitFor({ state: "detached" });
    // A company with periods may open its last one by itself.
    const abierto = pagina.getByRole("button", { name: "Diciembre 2024" }).first();
    if (!(await abierto.isVisible())) await elegirPeriodo(pagina, 2024, 12, /^Elegir período$|^\p{L}+ 2024$/u);
    await abierto.waitFor();
    paso(cual);
    const filas = await CASOS[cual].correr({ pagina, navegacion, programa, carpeta });
    console.log(`${cual}: ${CASOS[cual].datos} (imported in ${s(importada)}; ${await navegador.version()})`);
    for (const [nombre, m, detalle] of filas) {
      console.log(`  ${nombre.padEnd(12)} ${s(m.ms).padStart(8)} · page's process peak ${mb(m.pagina).padStart(8)} · program peak ${mb(m.programa).padStart(7)} · ${detalle}`);
    }
  } catch (e) {
    // What the page showed when it stopped, beside the data.
    await pagina?.screenshot({ path: path.join(carpetaDatos, `${cual}-fallo.png`), fullPage: true });
    throw e;
  } finally {
    await navegador.close();
    await programa.detener();
  }
}
