// The destination section drawn in Debian's Chromium: the page's own section and styles served by
// Vite, its commands answered from generated data (destinos_datos.mjs) through the browser's
// request routing. Each figure runs from the user's click to the next frame after the DOM shows
// the result; the time the answer took to arrive is printed apart, since here it is only the
// routing's and not the program's.
//   - "Conciliación mensual" over a map of years × 12 months × rows: the tab drawn, and the link
//     suggestion for a transfer of 20 pairs ("Revisar y vincular" until its dialog is drawn);
//   - "Regularizar" over a month of vouchers × 6 lines: the tab drawn (classification included),
//     and each keystroke of its search.
// Run: node bench/destinos_pestana.mjs [años] [filas por mes] [comprobantes]
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { azar, cuentasDeRevision, mapaDeHistoria, mesDeRevision } from "./destinos_datos.mjs";

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const web = path.join(raiz, "web");
const anios = Number(process.argv[2] ?? 5);
const porMes = Number(process.argv[3] ?? 500);
const cantidad = Number(process.argv[4] ?? 5000);
const ultimo = 2020 + anios - 1;

const aleatorio = azar(4242);
const mapa = mapaDeHistoria(aleatorio, anios, porMes);
const comprobantes = mesDeRevision(aleatorio, cantidad);
const cuentas = cuentasDeRevision();
const diario = (mes, lista) =>
  JSON.stringify({
    conciliacionHistorica: true, entrePeriodos: true, conciliacionMensual: true, amarresManuales: true, reservasDestino: [], cerradoSire: false,
    hoy: `${mes === 12 ? ultimo : 2024}-${String(mes).padStart(2, "0")}-28`, terceros: [],
    subdiarios: [{ clave: "Compras", codigo: "11", nombre: "Compras" }], comprobantes: lista,
  });
const diarios = { 12: diario(12, []), 3: diario(3, comprobantes) };
const textoMapa = JSON.stringify(mapa);
const mb = (t) => `${(Buffer.byteLength(t) / 1048576).toFixed(1)} MB`;

// The section alone, mounted for a period on demand.
const MONTAJE = path.join(web, "src/banco-destinos.tsx");
const montaje = {
  name: "banco-destinos",
  resolveId: (id) => (id === "/src/banco-destinos.tsx" ? MONTAJE : null),
  load: (id) =>
    id === MONTAJE
      ? `import "./index.css";
import { createRoot } from "react-dom/client";
import { SeccionDestinos } from "./pantallas/destinos/SeccionDestinos";
const raiz = createRoot(document.getElementById("root")!);
(window as unknown as { montar: (year: string, month: number) => void }).montar = (year, month) =>
  raiz.render(<SeccionDestinos key={year + month} periodo={{ ruc: "20100070970", nombre: "Banco de destinos", year, month }} admin gestionar />);`
      : null,
};

const { createServer } = await import(pathToFileURL(path.join(web, "node_modules/vite/dist/node/index.js")).href);
const servidor = await createServer({
  root: web, configFile: path.join(web, "vite.config.ts"), logLevel: "error", plugins: [montaje],
  server: { host: "127.0.0.1", port: 0, hmr: false, ws: false, watch: null },
});
await servidor.listen();
const origen = `http://127.0.0.1:${servidor.httpServer.address().port}`;
const html = await servidor.transformIndexHtml("/banco.html", '<!doctype html><html class="light"><head><meta charset="utf-8"><title>banco</title></head><body><div id="root"></div><script type="module" src="/src/banco-destinos.tsx"></script></body></html>');

const { chromium } = createRequire(path.join(web, "package.json"))("playwright-core");
const { chromiumDelSistema } = await import(pathToFileURL(path.join(raiz, "tests/e2e/programa.mjs")).href);
const navegador = await chromium.launch({ executablePath: chromiumDelSistema(), args: ["--headless", "--disable-gpu", "--no-first-run"] });
const pagina = await navegador.newPage({ viewport: { width: 1440, height: 1000 } });
await pagina.route(`${origen}/banco.html`, (r) => r.fulfill({ contentType: "text/html", body: html }));
await pagina.route(`${origen}/invocar/**`, (r) => {
  const nombre = decodeURIComponent(new URL(r.request().url()).pathname.split("/").pop());
  const a = r.request().postDataJSON();
  const ok = {
    cuentas_empresa: () => cuentas,
    ficha_contable: () => ({ domicilio: null, moneda: "PEN" }),
    consulta_diario: () => diarios[a.mes],
    conciliacion_mensual: () => (a.peticion?.accion === "consultar" ? "MAPA" : undefined),
  }[nombre]?.();
  if (ok === undefined) return r.fulfill({ contentType: "application/json", body: `${JSON.stringify({ error: `Sin respuesta para ${nombre}` })}\n` });
  // The map is sent as the text it was measured as, not serialised again per request.
  const cuerpo = ok === "MAPA" ? `{"ok":${textoMapa}}\n` : `${JSON.stringify({ ok })}\n`;
  return r.fulfill({ contentType: "application/json", body: cuerpo });
});
await pagina.goto(`${origen}/banco.html`);
await pagina.waitForFunction(() => "montar" in window);

// In the page: click, wait until the DOM shows `listo`, then for the next frame to be drawn.
const medir = (pasos) =>
  pagina.evaluate(async ({ pasos }) => {
    const cuadro = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    const hasta = (cond) =>
      new Promise((listo) => {
        if (cond()) return listo();
        const o = new MutationObserver(() => cond() && (o.disconnect(), listo()));
        o.observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });
      });
    const boton = (texto) => [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === texto && !b.disabled);
    const hay = (texto) => document.body.textContent.includes(texto);
    const fuera = [];
    for (const p of pasos) {
      if (p.montar) {
        window.montar(p.montar[0], p.montar[1]);
        await hasta(() => boton("Reglas por cuenta"));
        await cuadro();
        continue;
      }
      await hasta(() => boton(p.clic));
      performance.clearResourceTimings();
      const t0 = performance.now();
      boton(p.clic).click();
      await hasta(() => hay(p.listo));
      await cuadro();
      const t1 = performance.now();
      const llegada = performance.getEntriesByType("resource").filter((e) => e.name.includes("/invocar/")).reduce((m, e) => Math.max(m, e.responseEnd), t0);
      fuera.push({ nombre: p.nombre, total: t1 - t0, respuesta: llegada - t0 });
      if (p.cerrar) {
        boton(p.cerrar).click();
        await hasta(() => !hay(p.listo));
      }
    }
    return fuera;
  }, { pasos });

const escribir = (frase) =>
  pagina.evaluate(async (frase) => {
    const cuadro = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    const campo = document.querySelector('input[aria-label="Buscar comprobante"]');
    const poner = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    const tiempos = [];
    for (let i = 1; i <= frase.length; i++) {
      const t0 = performance.now();
      poner.call(campo, frase.slice(0, i));
      campo.dispatchEvent(new Event("input", { bubbles: true }));
      await cuadro();
      tiempos.push(performance.now() - t0);
    }
    poner.call(campo, "");
    campo.dispatchEvent(new Event("input", { bubbles: true }));
    await cuadro();
    return tiempos;
  }, frase);

const resumen = (nombre, medidas) => {
  const totales = medidas.map((m) => m.total).sort((a, b) => a - b);
  const respuesta = medidas.map((m) => m.respuesta).sort((a, b) => a - b);
  const mediana = (v) => v[Math.floor(v.length / 2)];
  console.log(`  ${nombre}: mediana ${mediana(totales).toFixed(0)} ms, peor ${totales.at(-1).toFixed(0)} ms (de ellos, llegada de la respuesta: mediana ${mediana(respuesta).toFixed(0)} ms) · ${medidas.length} veces`);
};
const veces = 5;
const de = (nombre, lista) => lista.filter((m) => m.nombre === nombre);

console.log(`Chromium ${navegador.version()}`);
console.log(`Mapa: ${anios} años × 12 meses × ${porMes} filas = ${mapa.filas.length} filas, ${mb(textoMapa)} de JSON; mes activo 12/${ultimo}`);
const mensual = await medir([
  { montar: [String(ultimo), 12] },
  ...Array.from({ length: veces }, () => [
    { nombre: "pestaña", clic: "Conciliación mensual", listo: "Período de origen" },
    { nombre: "sugerencia", clic: "Revisar y vincular", listo: "Total manual ·", cerrar: "Cancelar" },
    { nombre: "reglas", clic: "Reglas por cuenta", listo: "Distribución por cuenta de origen" },
  ]).flat(),
]);
resumen("Pestaña «Conciliación mensual» dibujada (pedir, leer y dibujar el mapa)", de("pestaña", mensual));
resumen(`Sugerencia de vínculos de un traslado de ${mapa.sueltos.length} pares, diálogo dibujado`, de("sugerencia", mensual));

const lineas = comprobantes.reduce((s, c) => s + c.lineas.length, 0);
console.log(`Regularizar: ${cantidad} comprobantes × 6 líneas = ${lineas} partidas, diario de ${mb(diarios[3])} de JSON`);
const revision = await medir([
  { montar: ["2024", 3] },
  ...Array.from({ length: veces }, () => [
    { nombre: "pestaña", clic: "Regularizar", listo: "Compra 1 de mercadería" },
    { nombre: "reglas", clic: "Reglas por cuenta", listo: "Distribución por cuenta de origen" },
  ]).flat(),
  { nombre: "última", clic: "Regularizar", listo: "Compra 1 de mercadería" },
]);
resumen("Pestaña «Regularizar» dibujada (clasificar el mes y dibujar la primera página)", de("pestaña", revision));
const frase = "compra 4999";
const pulsaciones = [];
for (let i = 0; i < veces; i++) pulsaciones.push(...(await escribir(frase)));
pulsaciones.sort((a, b) => a - b);
console.log(`  Búsqueda, por pulsación hasta el cuadro siguiente (${frase.length} pulsaciones × ${veces}): mediana ${pulsaciones[Math.floor(pulsaciones.length / 2)].toFixed(1)} ms, peor ${pulsaciones.at(-1).toFixed(1)} ms`);

await navegador.close();
await servidor.close();
