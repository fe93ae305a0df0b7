// The batch posting preview and the batch workbook at a month's scale: 3,000 pending purchases on
// the PCGE chart with destination rules and 200 three-line templates chosen by their rules, the
// whole preview and one adjustment edit; then a workbook of 1,000 rows written and read back, its
// time and the most memory seen. The same body (documentos_pagina_caso.mjs) runs in Node through
// Vite's module runner and in Debian's Chromium on modules served by Vite.
// Run: node bench/documentos_pagina.mjs [documentos] [filas del libro]
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { fileURLToPath, pathToFileURL } from "node:url";
import { setFlagsFromString } from "node:v8";
import { runInNewContext } from "node:vm";
import { libro, vistaPrevia } from "./documentos_pagina_caso.mjs";

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const web = path.join(raiz, "web");
const documentos = Number(process.argv[2] ?? 3000);
const filasLibro = Number(process.argv[3] ?? 1000);
const pcge = readFileSync(path.join(raiz, "sql/datos/pcge_2020.tsv"), "utf8").split("\n").slice(1).filter(Boolean).map((l) => l.split("\t"));
const MODULOS = ["src/pantallas/documentos/vistaPrevia.ts", "src/pantallas/documentos/excel-lotes.ts"];

const { createServer } = await import(pathToFileURL(path.join(web, "node_modules/vite/dist/node/index.js")).href);
const servidor = await createServer({
  root: web, configFile: false, logLevel: "error", appType: "custom",
  server: { host: "127.0.0.1", port: 0, hmr: false, ws: false, watch: null, fs: { allow: [raiz] } },
});

// Node: memory is the heap plus what lies outside it (buffers), sampled whenever the work yields.
{
  const m = Object.assign({}, ...(await Promise.all(MODULOS.map((r) => servidor.ssrLoadModule(path.join(web, r))))));
  setFlagsFromString("--expose-gc");
  const recoger = runInNewContext("gc");
  let pico = 0;
  const enUso = () => {
    const u = process.memoryUsage();
    return u.heapUsed + u.external;
  };
  const muestra = () => (pico = Math.max(pico, enUso()));
  const reloj = setInterval(muestra, 1);
  const memoria = { nombre: "montículo y memoria externa de Node, muestreados", actual: enUso, pico: () => (muestra(), pico), reiniciar: () => (recoger(), (pico = 0)) };
  console.log(`Node ${process.version}`);
  for (const l of vistaPrevia(m, pcge, documentos, () => performance.now())) console.log(`  ${l}`);
  for (const l of await libro(m, pcge, filasLibro, () => performance.now(), memoria)) console.log(`  ${l}`);
  clearInterval(reloj);
}

// Chromium: the same modules as the page gets them from Vite; memory is the JavaScript heap.
{
  await servidor.listen();
  const origen = `http://127.0.0.1:${servidor.httpServer.address().port}`;
  const { chromium } = createRequire(path.join(web, "package.json"))("playwright-core");
  const { chromiumDelSistema } = await import(pathToFileURL(path.join(raiz, "tests/e2e/programa.mjs")).href);
  const navegador = await chromium.launch({ executablePath: chromiumDelSistema(), args: ["--headless", "--disable-gpu", "--no-first-run", "--enable-precise-memory-info", "--js-flags=--expose-gc"] });
  const pagina = await navegador.newPage();
  await pagina.route(`${origen}/banco.html`, (r) => r.fulfill({ contentType: "text/html", body: "<!doctype html><meta charset=utf-8><title>banco</title>" }));
  await pagina.goto(`${origen}/banco.html`);
  const version = await navegador.version();
  const lineas = await pagina.evaluate(
    async ({ modulos, caso, pcge, documentos, filasLibro }) => {
      const m = Object.assign({}, ...(await Promise.all(modulos.map((r) => import(`/${r}`)))));
      const { vistaPrevia, libro } = await import(caso);
      let pico = 0;
      const muestra = () => (pico = Math.max(pico, performance.memory.usedJSHeapSize));
      const reloj = setInterval(muestra, 1);
      const memoria = { nombre: "montículo JS de Chromium, muestreado", actual: () => performance.memory.usedJSHeapSize, pico: () => (muestra(), pico), reiniciar: () => (gc(), (pico = 0)) };
      const fuera = [...vistaPrevia(m, pcge, documentos, () => performance.now()), ...(await libro(m, pcge, filasLibro, () => performance.now(), memoria))];
      clearInterval(reloj);
      return fuera;
    },
    { modulos: MODULOS, caso: `/@fs${path.join(raiz, "bench/documentos_pagina_caso.mjs")}`, pcge, documentos, filasLibro },
  );
  console.log(`Chromium ${version}`);
  for (const l of lineas) console.log(`  ${l}`);
  await navegador.close();
}
await servidor.close();
