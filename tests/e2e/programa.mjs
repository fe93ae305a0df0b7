// Starts the program headless for a browser run, opens Chromium, and stops both afterwards.
import { spawn } from "node:child_process";
import { accessSync, constants } from "node:fs";
import { chmod, mkdtemp, rm } from "node:fs/promises";
import { request } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

// Playwright comes from the page's own pinned tree; it never downloads a browser.
const { chromium } = createRequire(new URL("../../web/package.json", import.meta.url))("playwright-core");

export const ARTEFACTOS = fileURLToPath(new URL("./artefactos/", import.meta.url));

const LINEA_LISTA = /^http:\/\/127\.0\.0\.1:(\d+)\/#token=([0-9a-fA-F]+)$/;

/** The program's build folder: ZULK_BINARIO's, else the scripts' (ZULK_BUILD, relative to the repository). */
export function carpetaPrograma() {
  const repositorio = fileURLToPath(new URL("../../", import.meta.url));
  return process.env.ZULK_BINARIO ? path.dirname(process.env.ZULK_BINARIO) : path.resolve(repositorio, process.env.ZULK_BUILD ?? "build");
}

/**
 * Runs `zulk --headless` (or `nombre`, another executable of the same build folder) with a fresh
 * ZULK_HOME (or the given one, left in place) and waits for its address line. Returns { url,
 * origen, puerto, token, pid, home, terminado, detener }; `terminado` resolves with { codigo, senal }.
 */
export async function iniciarPrograma({ entorno = {}, esperaMs = 120_000, home: homeDado, nombre } = {}) {
  const binario = nombre ? path.join(carpetaPrograma(), nombre) : process.env.ZULK_BINARIO ?? path.join(carpetaPrograma(), "zulk");
  try {
    accessSync(binario, constants.X_OK);
  } catch {
    throw new Error(`No existe el programa ${binario}: compílalo o indica otro en ZULK_BINARIO.`);
  }
  const home = homeDado ?? (await mkdtemp(path.join(tmpdir(), "zulk-e2e-")));
  // As root the database runs under its own account, which must be able to pass through.
  if (!homeDado) await chmod(home, 0o711);

  const hijo = spawn(binario, ["--headless"], {
    env: { ...process.env, ZULK_HOME: home, ...entorno },
    stdio: ["ignore", "pipe", "pipe"],
  });
  const terminado = new Promise((resolve) => hijo.once("exit", (codigo, senal) => resolve({ codigo, senal })));

  // Kept for the failure message; the program writes its diagnostics here.
  let errores = "";
  hijo.stderr.setEncoding("utf8");
  hijo.stderr.on("data", (texto) => {
    errores = (errores + texto).slice(-8000);
    if (process.env.ZULK_E2E_VERBOSO) process.stderr.write(texto);
  });

  const detener = async () => {
    if (hijo.exitCode === null && hijo.signalCode === null) {
      hijo.kill("SIGTERM");
      const plazo = setTimeout(() => hijo.kill("SIGKILL"), 30_000);
      await terminado;
      clearTimeout(plazo);
    }
    if (!homeDado) await rm(home, { recursive: true, force: true });
  };

  try {
    const lineas = createInterface({ input: hijo.stdout });
    const direccion = await new Promise((resolve, reject) => {
      const plazo = setTimeout(() => reject(new Error(`El programa no anunció su dirección en ${esperaMs} ms.`)), esperaMs);
      lineas.on("line", (linea) => {
        const m = LINEA_LISTA.exec(linea.trim());
        if (m) {
          clearTimeout(plazo);
          resolve({ url: m[0], puerto: Number(m[1]), token: m[2] });
        }
      });
      terminado.then(({ codigo, senal }) => {
        clearTimeout(plazo);
        reject(new Error(`El programa terminó antes de escuchar (código ${codigo}, señal ${senal}).`));
      });
    });
    return { ...direccion, origen: `http://127.0.0.1:${direccion.puerto}`, pid: hijo.pid, home, terminado, detener };
  } catch (fallo) {
    await detener();
    fallo.message += `\n--- stderr del programa ---\n${errores}`;
    throw fallo;
  }
}

export function chromiumDelSistema() {
  if (process.env.ZULK_CHROMIUM) return process.env.ZULK_CHROMIUM;
  for (const carpeta of (process.env.PATH ?? "").split(path.delimiter)) {
    for (const nombre of ["chromium", "chromium-browser"]) {
      const ruta = path.join(carpeta, nombre);
      try {
        accessSync(ruta, constants.X_OK);
        return ruta;
      } catch {
        // not here
      }
    }
  }
  throw new Error("No se encontró chromium en el PATH; indícalo en ZULK_CHROMIUM.");
}

/**
 * Chromium's flags: headless, with nothing that reaches the network by itself, in English: the
 * desktop's language may be any, and the page must speak Spanish whatever it is.
 */
export const OPCIONES_CHROMIUM = [
  "--headless",
  "--lang=en-US",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

/** Debian's Chromium with those flags. */
export function lanzarChromium() {
  return chromium.launch({ executablePath: chromiumDelSistema(), args: OPCIONES_CHROMIUM });
}

/** A raw POST from Node, free to send any Host or Origin a browser would not. */
export function publicar(puerto, ruta, { cabeceras = {}, cuerpo = "{}" } = {}) {
  return new Promise((resolve, reject) => {
    const peticion = request(
      { host: "127.0.0.1", port: puerto, method: "POST", path: ruta, headers: { "Content-Type": "application/json", ...cabeceras } },
      (respuesta) => {
        let texto = "";
        respuesta.setEncoding("utf8");
        respuesta.on("data", (t) => (texto += t));
        respuesta.on("end", () => resolve({ status: respuesta.statusCode, tipo: respuesta.headers["content-type"], texto }));
        respuesta.on("error", reject);
      },
    );
    peticion.on("error", reject);
    peticion.end(cuerpo);
  });
}
