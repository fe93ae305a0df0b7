// The page's TypeScript modules loaded in Node through Vite, as the page benchmarks need them.
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const web = path.join(path.resolve(path.dirname(fileURLToPath(import.meta.url)), ".."), "web");

// `modulo("src/…")` loads one module of web/; close `servidor` at the end.
export async function servidorDeModulos() {
  const { createServer } = await import(pathToFileURL(path.join(web, "node_modules/vite/dist/node/index.js")).href);
  const servidor = await createServer({ root: web, configFile: false, logLevel: "error", appType: "custom", server: { middlewareMode: true, hmr: false, ws: false, watch: null } });
  return { servidor, modulo: (relativo) => servidor.ssrLoadModule(path.join(web, relativo)) };
}
