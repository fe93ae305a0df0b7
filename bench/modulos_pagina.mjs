// The page's TypeScript modules loaded in Node through Vite, as the page benchmarks need them, and
// the same modules served to Debian's Chromium.
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { setFlagsFromString } from "node:v8";
import { runInNewContext } from "node:vm";
import { muestrear } from "./medida.mjs";

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const web = path.join(raiz, "web");

async function crearServidor(server) {
  const { createServer } = await import(pathToFileURL(path.join(web, "node_modules/vite/dist/node/index.js")).href);
  // pdfkit's browser build, the one the report worker runs (its Node build deflates natively).
  const alias = [{ find: /^pdfkit$/, replacement: path.join(web, "node_modules/pdfkit/js/pdfkit.browser.mjs") }];
  const servidor = await createServer({ root: web, configFile: false, logLevel: "error", appType: "custom", resolve: { alias }, server: { hmr: false, ws: false, watch: null, ...server } });
  return { servidor, modulo: (relativo) => servidor.ssrLoadModule(path.join(web, relativo)) };
}

// `modulo("src/…")` loads one module of web/; close `servidor` at the end.
export const servidorDeModulos = () => crearServidor({ middlewareMode: true });

// The same, and able to listen on loopback for `paginaEnChromium`; files of the whole tree are served under /@fs.
export const servidorParaNavegador = () => crearServidor({ host: "127.0.0.1", port: 0, fs: { allow: [raiz] } });

/** Node's heap and the memory outside it (buffers), sampled; `detener()` when done. */
export function memoriaDeNode() {
  setFlagsFromString("--expose-gc");
  const recoger = runInNewContext("gc");
  const enUso = () => {
    const u = process.memoryUsage();
    return u.heapUsed + u.external;
  };
  return muestrear("montículo y memoria externa de Node, muestreados", enUso, recoger);
}

/** An empty page of Debian's Chromium on the server's origin, whose scripts import the modules as the page does; close `navegador`. */
export async function paginaEnChromium(servidor) {
  await servidor.listen();
  const origen = `http://127.0.0.1:${servidor.httpServer.address().port}`;
  const { chromium } = createRequire(path.join(web, "package.json"))("playwright-core");
  const { chromiumDelSistema } = await import(pathToFileURL(path.join(raiz, "tests/e2e/programa.mjs")).href);
  const navegador = await chromium.launch({ executablePath: chromiumDelSistema(), args: ["--headless", "--disable-gpu", "--no-first-run", "--enable-precise-memory-info", "--js-flags=--expose-gc"] });
  const pagina = await navegador.newPage();
  await pagina.route(`${origen}/banco.html`, (r) => r.fulfill({ contentType: "text/html", body: "<!doctype html><meta charset=utf-8><title>banco</title>" }));
  await pagina.goto(`${origen}/banco.html`);
  return { navegador, pagina };
}

/** What a page's script imports to reach a file of bench/. */
export const desdeChromium = (archivo) => `/@fs${path.join(raiz, "bench", archivo)}`;
