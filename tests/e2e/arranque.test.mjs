// The page's first load against the real headless program, and the guards on its commands.
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { after, before, test } from "node:test";
import { ARTEFACTOS, iniciarPrograma, lanzarChromium, publicar } from "./programa.mjs";

let programa;
let navegador;

before(async () => {
  await mkdir(ARTEFACTOS, { recursive: true });
  programa = await iniciarPrograma();
  navegador = await lanzarChromium();
});

after(async () => {
  await navegador?.close();
  await programa?.detener();
});

test("a fresh computer: the page calls bootstrap with the token and offers the mode choice", { timeout: 60_000 }, async () => {
  const contexto = await navegador.newContext();
  const pagina = await contexto.newPage();
  const llamadas = [];
  pagina.on("request", (r) => {
    const { pathname } = new URL(r.url());
    if (pathname.startsWith("/invocar/")) llamadas.push({ ruta: pathname, token: r.headers()["x-zulk-token"] });
  });
  const fallosDePagina = [];
  pagina.on("pageerror", (e) => fallosDePagina.push(e.message));

  const carga = await pagina.goto(programa.url);
  assert.equal(carga.status(), 200, "the program serves the page");
  await pagina.getByRole("heading", { name: "¿Cómo usarás este equipo?" }).waitFor();
  assert.equal(await pagina.title(), "Zulk · Contabilidad");
  assert.equal(new URL(pagina.url()).hash, "", "the token leaves the visible address");
  assert.deepEqual(llamadas, [{ ruta: "/invocar/bootstrap", token: programa.token }], "bootstrap once, with the token");
  assert.equal(await pagina.getByRole("alert").count(), 0);

  await pagina.screenshot({ path: path.join(ARTEFACTOS, "arranque.png") });

  // A reload has no token in the address: it comes from sessionStorage.
  llamadas.length = 0;
  await pagina.reload();
  await pagina.getByRole("heading", { name: "¿Cómo usarás este equipo?" }).waitFor();
  assert.deepEqual(llamadas, [{ ruta: "/invocar/bootstrap", token: programa.token }]);
  assert.deepEqual(fallosDePagina, []);
  await contexto.close();
});

test("a second copy on the same folders shows the start error, and Reintentar asks again", { timeout: 60_000 }, async () => {
  // The first copy holds the single-instance lock once its bootstrap has run.
  const primera = await publicar(programa.puerto, "/invocar/bootstrap", { cabeceras: { "X-Zulk-Token": programa.token, Host: `127.0.0.1:${programa.puerto}` } });
  assert.equal(primera.texto.trim(), '{"ok":null}');

  const segunda = await iniciarPrograma({ home: programa.home });
  const contexto = await navegador.newContext();
  try {
    const pagina = await contexto.newPage();
    let llamadas = 0;
    pagina.on("request", (r) => void (new URL(r.url()).pathname === "/invocar/bootstrap" && llamadas++));
    await pagina.goto(segunda.url);
    await pagina.getByRole("heading", { name: "No se pudo abrir Zulk" }).waitFor();
    const alerta = pagina.getByRole("alert");
    assert.notEqual((await alerta.textContent()).trim(), "", "the failure text is shown as it came");
    await pagina.screenshot({ path: path.join(ARTEFACTOS, "arranque-error.png") });

    const otraLlamada = pagina.waitForRequest((r) => new URL(r.url()).pathname === "/invocar/bootstrap");
    await pagina.getByRole("button", { name: "Reintentar" }).click();
    await otraLlamada;
    await pagina.getByRole("heading", { name: "No se pudo abrir Zulk" }).waitFor();
    assert.equal(llamadas, 2, "the reload calls bootstrap again");
  } finally {
    await contexto.close();
    await segunda.detener();
  }
});

test("a call runs only with the token, the program's own Host and no foreign Origin", async (t) => {
  const host = `127.0.0.1:${programa.puerto}`;
  const casos = [
    { nombre: "no token", cabeceras: {}, corre: false },
    { nombre: "a wrong token", cabeceras: { "X-Zulk-Token": "00".repeat(32) }, corre: false },
    { nombre: "the token cut short", cabeceras: { "X-Zulk-Token": programa.token.slice(0, -2) }, corre: false },
    { nombre: "a foreign Host", cabeceras: { "X-Zulk-Token": programa.token, Host: `zulk.example:${programa.puerto}` }, corre: false },
    { nombre: "the right host on another port", cabeceras: { "X-Zulk-Token": programa.token, Host: "127.0.0.1:1" }, corre: false },
    { nombre: "a foreign Origin", cabeceras: { "X-Zulk-Token": programa.token, Host: host, Origin: "http://zulk.example" }, corre: false },
    // The controls: the same call is answered when nothing is wrong.
    { nombre: "token and own Host", cabeceras: { "X-Zulk-Token": programa.token, Host: host }, corre: true },
    { nombre: "token and localhost", cabeceras: { "X-Zulk-Token": programa.token, Host: `localhost:${programa.puerto}` }, corre: true },
    { nombre: "token and own Origin", cabeceras: { "X-Zulk-Token": programa.token, Host: host, Origin: programa.origen }, corre: true },
  ];
  for (const { nombre, cabeceras, corre } of casos) {
    await t.test(nombre, async () => {
      const r = await publicar(programa.puerto, "/invocar/bootstrap", { cabeceras });
      assert.equal(r.status, 200);
      assert.match(r.tipo ?? "", /^application\/x-ndjson/);
      assert.equal(r.texto.trim(), corre ? '{"ok":null}' : '{"error":"Command bootstrap not found"}');
    });
  }
});

test("a workstation's connection screen: search, a refused address, and back to the mode choice", { timeout: 90_000 }, async () => {
  const contexto = await navegador.newContext();
  try {
    const pagina = await contexto.newPage();
    const conexiones = [];
    pagina.on("request", (r) => {
      if (new URL(r.url()).pathname === "/invocar/set_client_mode") conexiones.push(JSON.parse(r.postData() ?? "{}"));
    });
    await pagina.goto(programa.url);
    await pagina.getByRole("button", { name: "Conectarme a un servidor" }).click();
    await pagina.getByRole("heading", { name: "Conectarme a un servidor" }).waitFor();
    assert.equal(await pagina.getByLabel("Puerto").inputValue(), "5433");
    // Nobody answers the probe on this closed network: the search ends with a status of its own.
    await pagina.getByRole("button", { name: "Buscar", exact: true }).waitFor({ timeout: 30_000 });
    assert.notEqual((await pagina.getByRole("status").textContent()).trim(), "");
    await pagina.screenshot({ path: path.join(ARTEFACTOS, "inicio-conexion.png"), animations: "disabled" });

    await pagina.getByLabel("IP o nombre del servidor").fill("  127.0.0.1  ");
    await pagina.getByLabel("Puerto").fill("1");
    await pagina.getByRole("button", { name: "Conectar", exact: true }).click();
    const alerta = pagina.getByRole("alert");
    await alerta.waitFor({ timeout: 30_000 });
    assert.notEqual((await alerta.textContent()).trim(), "", "the command's text is shown");
    assert.deepEqual(conexiones, [{ host: "127.0.0.1", port: 1 }], "the host is trimmed and the port sent as a number");

    await pagina.getByRole("button", { name: "Volver" }).click();
    await pagina.getByRole("heading", { name: "¿Cómo usarás este equipo?" }).waitFor();
  } finally {
    await contexto.close();
  }
});
