// The batch posting preview and the batch workbook at a month's scale: 3,000 pending purchases on
// the PCGE chart with destination rules and 200 three-line templates chosen by their rules, the
// whole preview and one adjustment edit; then a workbook of 1,000 rows written and read back, its
// time and the most memory seen. The same body (documentos_pagina_caso.mjs) runs in Node through
// Vite's module runner and in Debian's Chromium on modules served by Vite.
// Run: node bench/documentos_pagina.mjs [documentos] [filas del libro]
import { readFileSync } from "node:fs";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { fileURLToPath } from "node:url";
import { libro, vistaPrevia } from "./documentos_pagina_caso.mjs";
import { desdeChromium, memoriaDeNode, paginaEnChromium, servidorParaNavegador } from "./modulos_pagina.mjs";

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const documentos = Number(process.argv[2] ?? 3000);
const filasLibro = Number(process.argv[3] ?? 1000);
const pcge = readFileSync(path.join(raiz, "sql/datos/pcge_2020.tsv"), "utf8").split("\n").slice(1).filter(Boolean).map((l) => l.split("\t"));
const MODULOS = ["src/pantallas/documentos/vistaPrevia.ts", "src/pantallas/documentos/excel-lotes.ts"];
const { servidor, modulo } = await servidorParaNavegador();

// Node: memory is the heap plus what lies outside it (buffers), sampled whenever the work yields.
{
  const m = Object.assign({}, ...(await Promise.all(MODULOS.map(modulo))));
  const memoria = memoriaDeNode();
  console.log(`Node ${process.version}`);
  for (const l of vistaPrevia(m, pcge, documentos, () => performance.now())) console.log(`  ${l}`);
  for (const l of await libro(m, pcge, filasLibro, () => performance.now(), memoria)) console.log(`  ${l}`);
  memoria.detener();
}

// Chromium: the same modules as the page gets them from Vite; memory is the JavaScript heap.
{
  const { navegador, pagina } = await paginaEnChromium(servidor);
  const lineas = await pagina.evaluate(
    async ({ modulos, caso, medida, pcge, documentos, filasLibro }) => {
      const m = Object.assign({}, ...(await Promise.all(modulos.map((r) => import(`/${r}`)))));
      const { vistaPrevia, libro } = await import(caso);
      const { muestrear } = await import(medida);
      const memoria = muestrear("montículo JS de Chromium, muestreado", () => performance.memory.usedJSHeapSize, gc);
      const fuera = [...vistaPrevia(m, pcge, documentos, () => performance.now()), ...(await libro(m, pcge, filasLibro, () => performance.now(), memoria))];
      memoria.detener();
      return fuera;
    },
    { modulos: MODULOS, caso: desdeChromium("documentos_pagina_caso.mjs"), medida: desdeChromium("medida.mjs"), pcge, documentos, filasLibro },
  );
  console.log(`Chromium ${await navegador.version()}`);
  for (const l of lineas) console.log(`  ${l}`);
  await navegador.close();
}
await servidor.close();
