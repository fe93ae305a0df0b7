// What the Chromium file benchmarks share: Debian's Chromium driving the real page against the real
// program, a company that bench_periodo made imported from its backup with December 2024 open, and
// per file the time from the click to the program's "Guardado en", the peak resident memory,
// sampled every 100 ms, of the page's process (its renderer, the report worker included) and of
// the program (without its database server), the JS heap of the page's main thread and of each of
// its workers at the click, at their largest and at the end, and the longest task the page's main
// thread ran. A case may instead save with no driver attached (`guardarSinDriver`): the driver's
// DevTools agents make the page pay for every byte it uploads, which the desktop window never does.
import { spawn } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { createInterface } from "node:readline";
import { fileURLToPath, pathToFileURL } from "node:url";

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const { chromiumDelSistema, iniciarPrograma, lanzarChromium, OPCIONES_CHROMIUM } = await import(pathToFileURL(path.join(raiz, "tests/e2e/programa.mjs")).href);
const { chromium } = createRequire(path.join(raiz, "web/package.json"))("playwright-core");
const { carpetaExportacion, comando, elegirPeriodo, entrar, simularVentana } = await import(pathToFileURL(path.join(raiz, "tests/e2e/pasos.mjs")).href);

export const RUC = "20100000001";
const CLAVE = "clave-bench-paquete";
export const PLAZO = 900_000;
// Progress goes to stderr, the figures to stdout.
const paso = (texto) => process.stderr.write(`${new Date().toISOString().slice(11, 19)} ${texto}\n`);
const mb = (kb) => `${(kb / 1024).toFixed(0)} MB`;
const s = (ms) => `${(ms / 1000).toFixed(1)} s`;
export const megas = (bytes) => `${(bytes / 1048576).toFixed(1)} MB`;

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

// The longest task of the page's main thread since the last reset, as Chromium reports long tasks
// (those over 50 ms); installed before the page's own scripts.
function observarTareas() {
  window.tareaMasLarga = 0;
  new PerformanceObserver((lista) => {
    for (const t of lista.getEntries()) window.tareaMasLarga = Math.max(window.tareaMasLarga, t.duration);
  }).observe({ type: "longtask" });
}

/**
 * The JS heap in use of the page's main thread and of each worker, through a DevTools session of
 * its own. Playwright routes no flat child sessions of a session it did not make, so the workers'
 * sessions are reached through `Target.sendMessageToTarget`; a worker's own workers are attached
 * the same way, each message wrapped once per level. `leer()` answers with a name per thread
 * ("main", or the worker's name, numbered when two share it) and its bytes in use.
 */
export async function montones(pagina) {
  const cdp = await pagina.context().newCDPSession(pagina);
  // A thread: its name and how a message reaches it.
  const hilos = new Map();
  const esperas = new Map();
  let siguiente = 0;
  const autoAdjuntar = { autoAttach: true, waitForDebuggerOnStart: false, flatten: false };
  // What a thread's session sends: a message reaches a worker's worker through its parent.
  const enviarA = (ruta, mensaje) => {
    let texto = JSON.stringify(mensaje);
    for (let i = ruta.length - 1; i > 0; i--) texto = JSON.stringify({ id: ++siguiente, method: "Target.sendMessageToTarget", params: { sessionId: ruta[i], message: texto } });
    return cdp.send("Target.sendMessageToTarget", { sessionId: ruta[0], message: texto });
  };
  const pedir = (ruta, method) => {
    const id = ++siguiente;
    return new Promise((resolver) => {
      esperas.set(id, resolver);
      enviarA(ruta, { id, method }).catch(() => resolver(null));
    });
  };
  const usados = new Map();
  const adjuntado = (ruta, { targetInfo }) => {
    const base = targetInfo.title || targetInfo.type;
    const n = (usados.get(base) ?? 0) + 1;
    usados.set(base, n);
    hilos.set(ruta.at(-1), { nombre: n === 1 ? base : `${base} ${n}`, ruta });
    void enviarA(ruta, { id: ++siguiente, method: "Target.setAutoAttach", params: autoAdjuntar }).catch(() => {});
  };
  // A message out of a worker: an answer, or the attach or detach of one of its own workers.
  const recibido = (ruta, texto) => {
    const m = JSON.parse(texto);
    if (m.method === "Target.receivedMessageFromTarget") return recibido([...ruta, m.params.sessionId], m.params.message);
    if (m.method === "Target.attachedToTarget") return adjuntado([...ruta, m.params.sessionId], m.params);
    if (m.method === "Target.detachedFromTarget") return void hilos.delete(m.params.sessionId);
    esperas.get(m.id)?.(m.result ?? null);
    esperas.delete(m.id);
  };
  cdp.on("Target.attachedToTarget", (e) => adjuntado([e.sessionId], e));
  cdp.on("Target.detachedFromTarget", (e) => hilos.delete(e.sessionId));
  cdp.on("Target.receivedMessageFromTarget", (e) => recibido([e.sessionId], e.message));
  await cdp.send("Target.setAutoAttach", autoAdjuntar);
  return {
    async leer() {
      const principal = await cdp.send("Runtime.getHeapUsage").catch(() => null);
      const trabajadores = await Promise.all([...hilos.values()].map(async (h) => ({ nombre: h.nombre, uso: await pedir(h.ruta, "Runtime.getHeapUsage") })));
      return [{ nombre: "main", uso: principal }, ...trabajadores]
        .filter((h) => h.uso)
        .map((h) => ({ nombre: h.nombre, bytes: h.uso.usedSize, reservado: h.uso.totalSize, blink: h.uso.embedderHeapUsedSize ?? 0 }));
    },
  };
}

const enMb = (bytes) => (bytes / 1048576).toFixed(0);
// In use / held from the system, and the main thread's Blink objects (the screen's DOM among them).
const heaps = (lista, conReserva = true) =>
  lista.map((h) => `${h.nombre} ${enMb(h.bytes)}${conReserva ? `/${enMb(h.reservado)}` : ""}${h.blink > 1048576 ? ` (Blink ${enMb(h.blink)})` : ""}`).join(", ");

/**
 * The heaps at the click and at the end (in use / held), and each thread's largest in use, sampled
 * each second, as one text in MB.
 */
function textoMontones({ clic, mayor, fin }) {
  return `JS heaps in MB at the click [${heaps(clic)}], largest in use [${heaps(mayor, false)}], at the end [${heaps(fin)}]`;
}

/** The resident memory of the page's process and of the program, now and at its peak, in kB, at each `muestra()`. */
function muestreo(programa) {
  const pico = { pagina: 0, programa: 0 };
  const ahora = { pagina: 0, programa: 0 };
  const muestra = () => {
    ahora.pagina = Math.max(0, ...renderizadores().map(residente));
    ahora.programa = residente(programa.pid);
    pico.pagina = Math.max(pico.pagina, ahora.pagina);
    pico.programa = Math.max(pico.programa, ahora.programa);
  };
  muestra();
  return { pico, ahora, muestra };
}

/** Peaks of the page's process and of the program, and the page's longest task, while `trabajo` runs. */
export async function medir({ programa, pagina, hilos }, trabajo) {
  await pagina.evaluate(() => (window.tareaMasLarga = 0));
  const { pico, ahora, muestra } = muestreo(programa);
  // What the page held before: the peak less this is what the file took.
  const inicio = pico.pagina;
  const clic = hilos ? await hilos.leer() : [];
  const mayores = new Map(clic.map((h) => [h.nombre, h]));
  const anotarMayor = (h) => {
    const antes = mayores.get(h.nombre);
    mayores.set(h.nombre, { ...h, bytes: Math.max(antes?.bytes ?? 0, h.bytes), blink: Math.max(antes?.blink ?? 0, h.blink) });
  };
  // One look at a time: a worker busy with the file answers late.
  let leyendo = false;
  const verMontones = setInterval(async () => {
    if (!hilos || leyendo) return;
    leyendo = true;
    (await hilos.leer()).forEach(anotarMayor);
    leyendo = false;
  }, 1000);
  const reloj = setInterval(muestra, 100);
  const t = performance.now();
  // A long file shows as it goes on whether memory stays bounded.
  const minuto = setInterval(async () => {
    const vistos = hilos ? ` · JS heaps in MB [${heaps(await hilos.leer())}]` : "";
    paso(`  ${s(performance.now() - t)}: page's process ${mb(ahora.pagina)}, program ${mb(ahora.programa)}${vistos}`);
  }, 60_000);
  try {
    const valor = await trabajo();
    const ms = performance.now() - t;
    clearInterval(verMontones);
    const fin = hilos ? await hilos.leer() : [];
    fin.forEach(anotarMayor);
    const montonesVistos = hilos && { clic, mayor: [...mayores.values()], fin };
    return { valor, ms, ...pico, inicio, montones: montonesVistos, tarea: await pagina.evaluate(() => window.tareaMasLarga) };
  } finally {
    clearInterval(verMontones);
    clearInterval(reloj);
    clearInterval(minuto);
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
export async function boton(zona, nombre) {
  const b = await zona.getByRole("button", { name: nombre, exact: true }).elementHandle();
  return { pagina: zona.page(), b };
}

/**
 * Waits, with a cheap look every quarter second, for a paragraph (or the elements `selector`
 * names) that starts with one of `inicios` and was not on the screen before `accion`; fails on an
 * alert. A text locator re-reads the whole journal on the screen at each poll, on the thread that
 * also takes the worker's pieces, and so slows what it measures. Gives up after `plazo` ms. Returns
 * the element's text.
 */
export async function esperarParrafo(pagina, inicios, accion, selector = "p", plazo = PLAZO) {
  const textos = ([inicios, selector]) => [...document.querySelectorAll(selector)].map((p) => p.textContent).filter((t) => inicios.some((i) => t.startsWith(i)));
  const antes = await pagina.evaluate(textos, [inicios, selector]);
  await accion();
  // The page's rules refuse code sent as text, so the look is a function that brings its own helper.
  const nuevo = await pagina.waitForFunction(
    ([inicios, antes, selector]) => {
      const alerta = document.querySelector('[role="alert"]');
      if (alerta) return { alerta: alerta.textContent };
      const texto = [...document.querySelectorAll(selector)].map((p) => p.textContent).find((t) => inicios.some((i) => t.startsWith(i)) && !antes.includes(t));
      return texto === undefined ? null : { texto };
    },
    [inicios, antes, selector],
    { polling: 250, timeout: plazo },
  );
  const { alerta, texto } = await nuevo.jsonValue();
  if (alerta !== undefined) throw new Error(alerta);
  return texto;
}

/** Clicks the button and waits, `plazo` ms at most, for the program's "Guardado en"; the saved file's path and size. */
export async function guardar({ pagina, b }, plazo = PLAZO) {
  const ruta = (await esperarParrafo(pagina, ["Guardado en "], () => b.click(), "p", plazo)).slice("Guardado en ".length);
  return { ruta, bytes: statSync(ruta).size };
}

/**
 * Debian's Chromium with the flags of `lanzarChromium`, and those Playwright's own launch adds
 * that keep a page's timers and process at full speed, started by this process and listening for
 * DevTools, so that a driver can leave it during a save and come back. `conectar()` attaches
 * Playwright again; `detener()` ends the browser and removes its profile.
 */
async function chromiumPropio({ ancho, alto }) {
  const perfil = mkdtempSync(path.join(tmpdir(), "zulk-bench-chromium-"));
  const proceso = spawn(
    chromiumDelSistema(),
    [
      ...OPCIONES_CHROMIUM,
      "--no-sandbox",
      "--disable-background-timer-throttling",
      "--disable-backgrounding-occluded-windows",
      "--disable-renderer-backgrounding",
      `--window-size=${ancho},${alto}`,
      `--user-data-dir=${perfil}`,
      "--remote-debugging-port=0",
      "about:blank",
    ],
    { stdio: ["ignore", "ignore", "pipe"] },
  );
  const terminado = new Promise((resolver) => proceso.once("exit", resolver));
  const detener = async () => {
    if (proceso.exitCode === null && proceso.signalCode === null) {
      proceso.kill("SIGTERM");
      await terminado;
    }
    rmSync(perfil, { recursive: true, force: true });
  };
  try {
    const ws = await new Promise((resolver, rechazar) => {
      const plazo = setTimeout(() => rechazar(new Error("Chromium no abrió su puerto de DevTools en 60 s.")), 60_000);
      createInterface({ input: proceso.stderr }).on("line", (linea) => {
        const m = /^DevTools listening on (ws:\/\/\S+)$/.exec(linea.trim());
        if (m) {
          clearTimeout(plazo);
          resolver(m[1]);
        }
      });
      terminado.then(() => rechazar(new Error("Chromium terminó antes de abrir su puerto de DevTools.")));
    });
    // The stderr pipe must keep being read, or a chatty browser blocks on it.
    proceso.stderr.resume();
    // The pages' titles, read from the DevTools endpoint over HTTP: no session is attached for it.
    const listas = `http://${new URL(ws).host}/json/list`;
    const titulos = async () => (await (await fetch(listas)).json()).map((t) => t.title);
    return { conectar: () => chromium.connectOverCDP(ws), detener, titulos };
  } catch (e) {
    await detener();
    throw e;
  }
}

/**
 * Makes the window of a page of `chromiumPropio` as large as the page's viewport is to be: a
 * viewport the driver emulated would go with the driver, the window stays.
 */
async function ajustarVentana(pagina, { ancho, alto }) {
  const cdp = await pagina.context().newCDPSession(pagina);
  const { windowId, bounds } = await cdp.send("Browser.getWindowForTarget");
  const { w, h } = await pagina.evaluate(() => ({ w: innerWidth, h: innerHeight }));
  await cdp.send("Browser.setWindowBounds", { windowId, bounds: { width: bounds.width + ancho - w, height: bounds.height + alto - h } });
  await cdp.detach();
}

/** A new connection to the case's own Chromium: `c.navegador`, `c.pagina` and `c.navegacion` become its. */
async function reconectar(c) {
  c.navegador = await c.propio.conectar();
  c.pagina = c.navegador.contexts()[0].pages().find((p) => p.url().startsWith(c.programa.origen));
  c.navegacion = c.pagina.getByRole("navigation", { name: "Navegación principal" });
}

/**
 * Resolves once the page's process has come down after the driver left: its resident memory fell
 * by no more than 5 MB over the last 10 s (sampled every quarter second), or after 90 s. The
 * driver's agents keep what they saw of the page's requests until it disconnects, and the renderer
 * gives that memory back some seconds later; a click before then would count it as the page's.
 * Returns the seconds waited.
 */
async function enReposo() {
  const inicio = performance.now();
  const vistas = [];
  for (;;) {
    const ahora = performance.now();
    vistas.push({ t: ahora, kb: Math.max(0, ...renderizadores().map(residente)) });
    while (vistas[0].t < ahora - 10_000) vistas.shift();
    const largo = ahora - inicio;
    if ((largo >= 10_000 && vistas[0].kb - vistas.at(-1).kb <= 5 * 1024) || largo >= 90_000) return largo / 1000;
    await new Promise((resolver) => setTimeout(resolver, 250));
  }
}

/**
 * Clicks `b` of the page `c.pagina` of a case's own Chromium (`c.propio`) with no driver attached
 * while `esperar()` waits for the work's end and resolves to its time, counted from the epoch.
 * The button is marked, Playwright disconnects and the page's process is let come down
 * (`enReposo`); the driver comes back only to arm the marked button's click inside the page a
 * second away (and `vigilar`'s watch, if given, with its argument), and disconnects again. Both
 * processes are sampled every 100 ms until the end. Then the driver comes back, and `c.navegador`
 * and `c.pagina` are the new connection's, to read the page's longest task. The time runs from the
 * click, on the page's clock, to that end.
 */
async function clicSinDriver(c, b, esperar, vigilar = null, argumento = null) {
  await b.evaluate((boton) => boton.setAttribute("data-bench-clic", ""));
  await c.navegador.close();
  const reposo = await enReposo();
  await reconectar(c);
  await c.pagina.evaluate(() => (window.tareaMasLarga = 0));
  const { pico, muestra } = muestreo(c.programa);
  const inicio = pico.pagina;
  const armado = performance.timeOrigin + performance.now();
  if (vigilar) await c.pagina.evaluate(vigilar, argumento);
  await c.pagina.locator("[data-bench-clic]").evaluate((boton) => {
    boton.removeAttribute("data-bench-clic");
    setTimeout(() => {
      window.clicEn = performance.timeOrigin + performance.now();
      boton.click();
    }, 1000);
  });
  // A connected browser is only left, its default context and page kept.
  await c.navegador.close();
  const reloj = setInterval(muestra, 100);
  let visto;
  try {
    visto = await esperar();
  } finally {
    clearInterval(reloj);
    muestra();
  }
  await reconectar(c);
  const { tarea, clicEn } = await c.pagina.evaluate(() => ({ tarea: window.tareaMasLarga, clicEn: window.clicEn }));
  // How late the armed click fired, against this process's clock.
  return { medida: { ms: visto - clicEn, ...pico, inicio, tarea }, reposo, retraso: clicEn - armado - 1000 };
}

/** How long a driverless step's page took to come down before its click, as its row says it. */
export const enReposoTexto = (m) => `clicked once the page had come down for ${m.valor.reposo.toFixed(0)} s`;

/**
 * Saves through the button `b` with no driver attached (`clicSinDriver`): the export folder is
 * watched for the file's final name (the program writes it aside and renames it when complete),
 * and the page, once the driver is back, must say "Guardado en" the file.
 */
export async function guardarSinDriver(c, { b }, plazo = PLAZO) {
  const previos = new Set(readdirSync(c.carpeta));
  let nombre;
  const { medida, reposo, retraso } = await clicSinDriver(c, b, async () => {
    for (const limite = Date.now() + plazo; ; ) {
      nombre = readdirSync(c.carpeta).find((f) => !f.startsWith(".") && !previos.has(f));
      const visto = performance.timeOrigin + performance.now();
      if (nombre) return visto;
      if (Date.now() > limite) throw new Error(`No apareció ningún archivo en ${c.carpeta} en ${plazo / 1000} s.`);
      await new Promise((resolver) => setTimeout(resolver, 20));
    }
  });
  const ruta = path.join(c.carpeta, nombre);
  const dicho = c.pagina.getByText(`Guardado en ${ruta}`, { exact: true });
  await dicho.or(c.pagina.getByRole("alert")).first().waitFor({ timeout: plazo });
  if (!(await dicho.isVisible())) throw new Error(await c.pagina.getByRole("alert").first().textContent());
  return { valor: { ruta, bytes: statSync(ruta).size, retraso, reposo }, ...medida };
}

/**
 * Clicks `b` with no driver attached (`clicSinDriver`) and waits for a paragraph that starts with
 * one of `inicios` and was not there before, or an alert. The page tells it through its title,
 * which the browser's DevTools endpoint lists over plain HTTP without attaching to the page: the
 * watch looks every quarter second, as `esperarParrafo` does. Returns the paragraph's text.
 */
export async function parrafoSinDriver(c, { b }, inicios, plazo = PLAZO) {
  const { medida, reposo } = await clicSinDriver(
    c,
    b,
    async () => {
      for (const limite = Date.now() + plazo; ; ) {
        const titulo = (await c.propio.titulos()).find((t) => t.startsWith("bench-"));
        if (titulo?.startsWith("bench-fallo ")) throw new Error(titulo.slice("bench-fallo ".length));
        if (titulo) return Number(titulo.slice("bench-visto ".length));
        if (Date.now() > limite) throw new Error(`La página no mostró ${inicios.join(" ni ")} en ${plazo / 1000} s.`);
        await new Promise((resolver) => setTimeout(resolver, 100));
      }
    },
    (inicios) => {
      const antes = new Set(document.querySelectorAll("p"));
      window.benchTitulo = document.title;
      const mirar = setInterval(() => {
        const p = [...document.querySelectorAll("p")].find((e) => !antes.has(e) && inicios.some((i) => e.textContent.startsWith(i)));
        const alerta = document.querySelector("[role=alert]");
        if (!p && !alerta) return;
        clearInterval(mirar);
        window.benchTexto = p?.textContent ?? "";
        document.title = p ? `bench-visto ${performance.timeOrigin + performance.now()}` : `bench-fallo ${alerta.textContent}`;
      }, 250);
    },
    inicios,
  );
  const texto = await c.pagina.evaluate(() => {
    document.title = window.benchTitulo;
    return window.benchTexto;
  });
  return { valor: { texto, reposo }, ...medida };
}

/**
 * Runs the case `pedido` of `casos` (all when none), each in a fresh program and Chromium with the
 * company of the backup in `carpetaDatos` imported; `uso` is printed when the arguments are wrong.
 * A case's `correr` gets the page, the main navigation, the program, the export folder and
 * `anotar`, which prints a row at once, and returns its other rows: [name, measure, detail]. A case
 * with `sinDriver` runs in a Chromium this process started (see `guardarSinDriver`), in its
 * default context, which outlives the driver's disconnecting.
 */
export async function correrCasos(casos, uso, [carpetaDatos, pedido]) {
  const respaldo = carpetaDatos && readdirSync(carpetaDatos).find((f) => f.endsWith(".zulk"));
  if (!respaldo || (pedido && !casos[pedido])) {
    console.error(`${uso} [${Object.keys(casos).join("|")}]`);
    process.exit(2);
  }
  for (const cual of pedido ? [pedido] : Object.keys(casos)) {
    const programa = await iniciarPrograma();
    const ventana = { ancho: 1440, alto: 1000 };
    let propio = null;
    // What the case works with; a save with no driver replaces the browser's connection and the page.
    let c;
    try {
      propio = casos[cual].sinDriver ? await chromiumPropio(ventana) : null;
      c = { programa, propio, navegador: propio ? await propio.conectar() : await lanzarChromium() };
    } catch (e) {
      // Nothing of this case is left running when its browser cannot be reached.
      await propio?.detener();
      await programa.detener();
      throw e;
    }
    let pagina;
    try {
      // The default context's page takes its window's size and the browser's language.
      const contexto = propio ? c.navegador.contexts()[0] : await c.navegador.newContext({ viewport: { width: ventana.ancho, height: ventana.alto }, locale: "en-US" });
      await simularVentana(contexto);
      await contexto.addInitScript(observarTareas);
      pagina = propio ? (contexto.pages()[0] ?? (await contexto.newPage())) : await contexto.newPage();
      if (propio) await ajustarVentana(pagina, ventana);
      pagina.setDefaultTimeout(120_000);
      // The threads' heaps are read through a DevTools session, which a save with no driver must not have.
      const hilos = propio ? undefined : await montones(pagina);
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
      // The route that loads the page's script as the desktop window's makes the driver stop every
      // request on its way, a save's pieces too: about 90 ms a megabyte that the window never pays.
      // The page is not loaded again from here on.
      await contexto.unrouteAll();
      await pagina.getByRole("button", { name: "Seleccionar empresa" }).first().click();
      const lista = pagina.getByRole("dialog", { name: "Seleccionar empresa" });
      await lista.getByRole("button", { name: /^Bench/ }).click();
      await lista.waitFor({ state: "detached" });
      // A company with periods may open its last one by itself.
      const abierto = pagina.getByRole("button", { name: "Diciembre 2024" }).first();
      if (!(await abierto.isVisible())) await elegirPeriodo(pagina, 2024, 12, /^Elegir período$|^\p{L}+ 2024$/u);
      await abierto.waitFor();
      paso(cual);
      const vista = await pagina.evaluate(() => `${innerWidth}×${innerHeight}`);
      console.log(`${cual}: ${casos[cual].datos} (imported in ${s(importada)}; ${await c.navegador.version()}, page ${vista})`);
      const anotar = ([nombre, m, detalle]) => {
        const tarea = m.tarea ? `${m.tarea.toFixed(0)} ms` : "none over 50 ms";
        console.log(
          `  ${nombre.padEnd(14)} ${s(m.ms).padStart(8)} · page's process peak ${mb(m.pagina).padStart(8)} (${mb(m.inicio)} before) · program peak ${mb(m.programa).padStart(7)} · longest main-thread task ${tarea} · ${detalle}`,
        );
        if (m.montones) console.log(`  ${"".padEnd(14)} ${textoMontones(m.montones)}`);
      };
      // A case may note each row as it is measured, so that a later file that stops loses none.
      Object.assign(c, { pagina, navegacion, carpeta, anotar, hilos });
      for (const fila of await casos[cual].correr(c)) anotar(fila);
    } catch (e) {
      // What the page showed when it stopped, beside the data; a page left by its driver shows nothing.
      await (c.pagina ?? pagina)?.screenshot({ path: path.join(carpetaDatos, `${cual}-fallo.png`), fullPage: true }).catch(() => {});
      throw e;
    } finally {
      await c.navegador.close();
      await propio?.detener();
      await programa.detener();
    }
  }
}
