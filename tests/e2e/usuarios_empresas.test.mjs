// Who may work in which company, against the real program: an administrator gives an assistant
// companies from the user form and from the company access view, a failed assignment changes
// nothing, a jefe gets no access view, and the assistant then sees exactly its companies. Then the
// assistant's saving preference in the Configuración menu.
import assert from "node:assert/strict";
import { mkdir, readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import { abrirPrograma, archivoPreferencia, entrar as entrarCon, ordenar as ordenarA, primerAdministrador, simularVentana } from "./pasos.mjs";
import { ARTEFACTOS } from "./programa.mjs";

const A = { ruc: "20100000001", nombre: "Andes Textiles S.A.C." };
const B = { ruc: "20100000002", nombre: "Bodega La Esquina E.I.R.L." };

test("assigning companies to assistants", { timeout: 420_000 }, async (t) => {
  await mkdir(ARTEFACTOS, { recursive: true });
  const { programa, navegador, pagina, navegacion, fallosDePagina } = await abrirPrograma(t, { ancho: 1280, alto: 900 });
  const llamadas = [];
  pagina.on("request", (r) => {
    const { pathname } = new URL(r.url());
    if (pathname.startsWith("/invocar/")) llamadas.push({ comando: pathname.slice(9), cuerpo: r.postData() ? JSON.parse(r.postData()) : null });
  });
  const enviados = (comando) => llamadas.filter((l) => l.comando === comando).map((l) => l.cuerpo);

  // A command of the one session the program holds, called from outside the page.
  const ordenar = (comando, argumentos) => ordenarA(programa, comando, argumentos);
  const entrar = async (usuario, clave) => {
    await entrarCon(pagina, usuario, clave);
    await pagina.getByRole("heading", { name: "Inicio", level: 1 }).waitFor();
  };
  const salir = async (nombre) => {
    await pagina.getByRole("button", { name: `Cuenta de ${nombre}` }).click();
    await pagina.getByRole("menuitem", { name: "Cerrar sesión" }).click();
    await pagina.getByRole("heading", { name: "Iniciar sesión" }).waitFor();
  };
  const usuarioPorLogin = async (login) => (await ordenar("listar_usuarios", {})).find((u) => u.usuario === login);
  const casilla = (nombre) => pagina.getByRole("checkbox", { name: nombre, exact: true });
  const marcada = async (nombre) => (await casilla(nombre).getAttribute("aria-checked")) === "true";
  const esperarMarca = (nombre, valor) => casilla(nombre).and(pagina.locator(`[aria-checked="${valor}"]`)).waitFor();

  let clave;
  await t.test("log in as the first administrator and register two companies", { timeout: 240_000 }, async () => {
    clave = await primerAdministrador(pagina, programa);
    await entrar("admin", clave);
    for (const e of [A, B]) {
      await ordenar("crear_empresa", { ruc: e.ruc, nombre: e.nombre, direccion: "", moneda: "PEN", ejercicio: 2024, origen: "base", archivo: null });
    }
    // The workspace reads its companies list when it opens; the screens take theirs from it.
    await pagina.reload();
    await entrar("admin", clave);
  });

  await t.test("outside the desktop window the Configuración menu holds only the theme", async () => {
    await pagina.getByRole("button", { name: "Configuración" }).click();
    await pagina.getByRole("menuitemradio", { name: "Claro" }).waitFor();
    assert.equal(await pagina.getByRole("menuitemradio").count(), 3);
    assert.equal(await pagina.getByText("Guardar archivos").count(), 0);
    await pagina.screenshot({ path: path.join(ARTEFACTOS, "menu-configuracion-navegador.png"), animations: "disabled" });
    await pagina.keyboard.press("Escape");
    assert.deepEqual(enviados("carpeta_exportacion"), [], "a browser page never asks for the folder");
  });

  await t.test("the user form offers the companies and sends the ticked ones", async () => {
    await navegacion.getByRole("button", { name: "Usuarios y accesos" }).click();
    await casilla(`${A.nombre} · ${A.ruc}`).waitFor();
    await pagina.getByLabel("Nombre completo").fill("Lucía Ramos Quispe");
    await pagina.getByLabel("Usuario de ingreso").fill("lucia");
    await pagina.getByLabel("Contraseña", { exact: true }).fill("clave-1234");
    await casilla(`${B.nombre} · ${B.ruc}`).click();
    await pagina.locator("main").evaluate((m) => m.scrollTo(0, 0));
    await pagina.screenshot({ path: path.join(ARTEFACTOS, "usuarios-formulario-empresas.png"), animations: "disabled" });
    await pagina.getByRole("button", { name: "Crear usuario" }).click();
    await pagina.getByRole("status").filter({ hasText: "Usuario creado." }).waitFor();
    assert.deepEqual(enviados("guardar_usuario").at(-1).datos.empresas, [B.ruc]);
    await pagina.getByRole("button", { name: /^Lucía Ramos Quispe\s*lucia · Asistente$/ }).click();
    assert.equal(await marcada(`${B.nombre} · ${B.ruc}`), true);
    assert.equal(await marcada(`${A.nombre} · ${A.ruc}`), false);
    // Other roles see every company: the boxes give way to a note.
    await pagina.getByLabel("Rol").selectOption("jefe");
    await pagina.getByText("Acceso a todas las empresas y gestión de jefes y asistentes.").waitFor();
    assert.equal(await casilla(`${B.nombre} · ${B.ruc}`).count(), 0);
    await pagina.getByRole("button", { name: "Nuevo usuario" }).click();
  });

  await t.test("the access view grants one company, removes another, and keeps a refused box", async () => {
    // A second assistant, made and then disabled behind the page's back.
    await ordenar("guardar_usuario", { datos: { id: null, usuario: "pedro", nombre: "Pedro Salas", rol: "asistente", activo: true, empresas: [], password: "clave-5678" } });
    await pagina.getByRole("button", { name: "Accesos por empresa" }).click();
    await pagina.getByRole("heading", { name: "Asistentes con acceso" }).waitFor();
    const empresa = pagina.getByRole("combobox", { name: /^Empresa/ });
    assert.equal(await empresa.inputValue(), A.ruc, "the first company is chosen at first");
    await casilla("Lucía Ramos Quispe (lucia)").waitFor();
    assert.equal(await marcada("Lucía Ramos Quispe (lucia)"), false);
    assert.equal(await marcada("Pedro Salas (pedro)"), false);

    const lucia = await usuarioPorLogin("lucia");
    await casilla("Lucía Ramos Quispe (lucia)").click();
    await esperarMarca("Lucía Ramos Quispe (lucia)", true);
    assert.deepEqual(enviados("asignar_empresa"), [{ ruc: A.ruc, id: lucia.id, permitir: true }]);
    await pagina.locator("main").evaluate((m) => m.scrollTo(0, 0));
    await pagina.screenshot({ path: path.join(ARTEFACTOS, "usuarios-accesos.png"), animations: "disabled" });

    const pedro = await usuarioPorLogin("pedro");
    await ordenar("guardar_usuario", { datos: { ...pedro, activo: false, password: null } });
    await casilla("Pedro Salas (pedro)").click();
    assert.equal(await pagina.getByRole("alert").textContent(), "Operador inválido");
    assert.equal(await marcada("Pedro Salas (pedro)"), false, "a refused box stays as it was");
    assert.equal(await marcada("Lucía Ramos Quispe (lucia)"), true, "the other rows are untouched");

    // Another company: the message goes, its own rows come, without the disabled assistant.
    await empresa.selectOption(B.ruc);
    await casilla("Lucía Ramos Quispe (lucia)").waitFor();
    assert.equal(await pagina.getByRole("alert").count(), 0);
    assert.equal(await casilla("Pedro Salas (pedro)").count(), 0);
    assert.equal(await marcada("Lucía Ramos Quispe (lucia)"), true, "the company ticked in the form");
    await casilla("Lucía Ramos Quispe (lucia)").click();
    await esperarMarca("Lucía Ramos Quispe (lucia)", false);
    assert.deepEqual(enviados("asignar_empresa").at(-1), { ruc: B.ruc, id: lucia.id, permitir: false });
    assert.deepEqual((await usuarioPorLogin("lucia")).empresas, [A.ruc]);

    await pagina.getByRole("button", { name: "Volver a usuarios" }).click();
    await pagina.getByRole("heading", { name: "Usuarios", exact: true }).waitFor();
  });

  await t.test("a jefe manages users but gets no company access view", async () => {
    await ordenar("guardar_usuario", { datos: { id: null, usuario: "marta", nombre: "Marta Quispe", rol: "jefe", activo: true, empresas: [], password: "clave-9012" } });
    await salir("Administrador");
    await entrar("marta", "clave-9012");
    await navegacion.getByRole("button", { name: "Usuarios y accesos" }).click();
    await pagina.getByRole("button", { name: /^Lucía Ramos Quispe/ }).waitFor();
    assert.equal(await pagina.getByRole("button", { name: "Accesos por empresa" }).count(), 0);
    await salir("Marta Quispe");
  });

  await t.test("the assistant sees the company it was given and no other", async () => {
    await entrar("lucia", "clave-1234");
    await pagina.getByRole("button", { name: "Seleccionar empresa" }).first().click();
    const lista = pagina.getByRole("dialog", { name: "Seleccionar empresa" });
    await lista.getByRole("button", { name: `${A.nombre} RUC ${A.ruc}` }).waitFor();
    assert.equal(await lista.getByRole("button", { name: new RegExp(B.ruc) }).count(), 0);
    await pagina.screenshot({ path: path.join(ARTEFACTOS, "asistente-empresas.png"), animations: "disabled" });
    assert.deepEqual(fallosDePagina, []);
  });

  await t.test("the saving preference of the Configuración menu", async () => {
    // The group belongs to the desktop window; the served script is told it runs in one. The
    // headless program has no dialogs, so choosing a folder fails as a broken dialog would.
    const contexto = await navegador.newContext({ viewport: { width: 1280, height: 900 } });
    await simularVentana(contexto);
    const escritorio = await contexto.newPage();
    escritorio.on("pageerror", (e) => fallosDePagina.push(e.message));
    const consultas = [];
    escritorio.on("request", (r) => {
      if (new URL(r.url()).pathname === "/invocar/carpeta_exportacion") consultas.push(JSON.parse(r.postData()).accion);
    });
    const abrirMenu = async () => {
      await escritorio.getByRole("button", { name: "Configuración" }).click();
      await escritorio.getByText("Guardar archivos").waitFor();
    };
    const opcion = (nombre) => escritorio.getByRole("menuitemradio", { name: nombre });
    const preguntar = opcion("Guardar como… (preguntar siempre)");
    const enCarpeta = opcion("Guardar en una carpeta");
    const marcadas = async () => [await preguntar.getAttribute("aria-checked"), await enCarpeta.getAttribute("aria-checked")];
    const entrarAqui = async () => {
      await entrarCon(escritorio, "lucia", "clave-1234");
      await escritorio.getByRole("heading", { name: "Inicio", level: 1 }).waitFor();
    };

    await escritorio.goto(programa.url);
    await entrarAqui();
    await abrirMenu();
    await escritorio.locator('[role="menuitemradio"][aria-checked="true"]', { hasText: "Guardar como" }).waitFor();
    assert.deepEqual(await marcadas(), ["true", "false"], "nothing stored yet: ask every time");

    await enCarpeta.click();
    assert.equal(await escritorio.getByRole("alert").textContent(), "No se pudo abrir el selector de carpetas.");
    assert.deepEqual(await marcadas(), ["true", "false"], "a failed choice keeps the value");
    await escritorio.screenshot({ path: path.join(ARTEFACTOS, "menu-configuracion-fallo.png"), animations: "disabled" });
    await preguntar.click();
    await escritorio.getByRole("alert").waitFor({ state: "detached" });
    await escritorio.keyboard.press("Escape");
    await abrirMenu();
    assert.deepEqual(consultas, ["consultar", "elegir", "preguntar"], "the value is asked once, not at each opening");

    // A folder chosen earlier on this computer, as the program keeps it.
    const archivo = await archivoPreferencia(programa);
    assert.ok(archivo, "choosing a way of saving stores it");
    assert.equal(await readFile(path.join(programa.home, archivo), "utf8"), "null");
    const carpeta = path.join(programa.home, "exportaciones de Lucía");
    await mkdir(carpeta);
    await writeFile(path.join(programa.home, archivo), JSON.stringify(carpeta));
    await escritorio.reload();
    await entrarAqui();
    await abrirMenu();
    await escritorio.getByText(carpeta, { exact: true }).waitFor();
    assert.deepEqual(await marcadas(), ["false", "true"]);
    await escritorio.getByRole("menuitem", { name: "Cambiar carpeta…" }).waitFor();
    await escritorio.screenshot({ path: path.join(ARTEFACTOS, "menu-configuracion-carpeta.png"), animations: "disabled" });

    await preguntar.click();
    await escritorio.getByText(carpeta, { exact: true }).waitFor({ state: "detached" });
    assert.equal(await escritorio.getByRole("menuitem", { name: "Cambiar carpeta…" }).count(), 0);
    assert.deepEqual(await marcadas(), ["true", "false"]);
    assert.equal(await readFile(path.join(programa.home, archivo), "utf8"), "null");
    assert.deepEqual(fallosDePagina, []);
    await contexto.close();
  });
});
