// The whole start of an office against the real program and its real database: main computer,
// first administrator, login, a new user, logout and the new user's login.
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { after, before, test } from "node:test";
import { entrar } from "./pasos.mjs";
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

// The screen as it is, and again in the other theme; the class is what the theme provider sets.
// Transitions are finished at once, so a colour change is captured at its end.
async function capturar(pagina, nombre) {
  await pagina.screenshot({ path: path.join(ARTEFACTOS, `${nombre}-claro.png`), animations: "disabled" });
  await pagina.evaluate(() => document.documentElement.classList.replace("light", "dark"));
  await pagina.screenshot({ path: path.join(ARTEFACTOS, `${nombre}-oscuro.png`), animations: "disabled" });
  await pagina.evaluate(() => document.documentElement.classList.replace("dark", "light"));
}

// The program's own answer to a login, asked outside the page.
async function loginDirecto(usuario, clave) {
  const r = await publicar(programa.puerto, "/invocar/login", {
    cabeceras: { "X-Zulk-Token": programa.token, Host: `127.0.0.1:${programa.puerto}` },
    cuerpo: JSON.stringify({ username: usuario, password: clave }),
  });
  return JSON.parse(r.texto.trim().split("\n").at(-1));
}

test("first start to a second user's login", { timeout: 420_000 }, async (t) => {
  const contexto = await navegador.newContext({ viewport: { width: 1280, height: 800 } });
  const pagina = await contexto.newPage();
  const fallosDePagina = [];
  pagina.on("pageerror", (e) => fallosDePagina.push(e.message));
  const cuerpos = [];
  pagina.on("request", (r) => {
    const { pathname } = new URL(r.url());
    if (pathname === "/invocar/set_server_mode" || pathname === "/invocar/guardar_usuario") cuerpos.push({ ruta: pathname, cuerpo: JSON.parse(r.postData() ?? "{}") });
  });
  let clave;

  await t.test("the mode choice, then the main computer with the office box unchecked", { timeout: 240_000 }, async () => {
    await pagina.goto(programa.url);
    await pagina.getByRole("heading", { name: "¿Cómo usarás este equipo?" }).waitFor();
    await capturar(pagina, "inicio-modo");
    await pagina.getByRole("button", { name: "Trabajar en este equipo" }).click();
    await pagina.getByRole("button", { name: "Preparando la base de datos…" }).waitFor();
    // The first server start unpacks and initialises PostgreSQL.
    const creado = pagina.getByRole("heading", { name: "Administrador creado" });
    await creado.or(pagina.getByRole("alert")).waitFor({ timeout: 220_000 });
    if (!(await creado.isVisible())) assert.fail(`set_server_mode failed: ${await pagina.getByRole("alert").textContent().catch(() => "")}`);
    assert.deepEqual(cuerpos.shift(), { ruta: "/invocar/set_server_mode", cuerpo: { oficina: false } });
  });

  await t.test("the first administrator's credentials, the password hidden until asked", async () => {
    const valor = pagina.getByTestId("contrasena-admin");
    assert.equal(await valor.textContent(), "••••••••••••••••");
    await capturar(pagina, "inicio-credenciales");
    await pagina.getByRole("button", { name: "Mostrar contraseña" }).click();
    clave = await valor.textContent();
    assert.notEqual(clave, "••••••••••••••••");
    assert.ok(clave.length > 0);
    await pagina.getByRole("button", { name: "Ocultar contraseña" }).click();
    assert.equal(await valor.textContent(), "••••••••••••••••");
    await pagina.getByRole("button", { name: "Ir al inicio de sesión" }).click();
    await pagina.getByRole("heading", { name: "Iniciar sesión" }).waitFor();
    // The login opens on "Usuario".
    assert.equal(await pagina.getByLabel("Usuario", { exact: true }).evaluate((el) => el === document.activeElement), true);
    assert.equal(await pagina.getByRole("button", { name: "Cambiar servidor" }).count(), 0, "no server change on the main computer");
  });

  await t.test("a wrong password shows the program's own message", async () => {
    const final = await loginDirecto("admin", `${clave}x`);
    assert.equal(typeof final.error, "string", "the program refuses the wrong password");
    await entrar(pagina, "admin", `${clave}x`);
    const alerta = pagina.getByRole("alert");
    await alerta.waitFor();
    assert.equal(await alerta.textContent(), final.error);
    await capturar(pagina, "inicio-login");
  });

  await t.test("the right password opens the workspace with the first-login card", async () => {
    await entrar(pagina, "admin", clave);
    await pagina.getByRole("heading", { name: "Inicio", level: 1 }).waitFor();
    await pagina.getByRole("heading", { name: "Ya puedes empezar a trabajar" }).waitFor();
    await pagina.getByRole("heading", { name: "Registra tu primera empresa" }).waitFor();
    // "Crear empresa" opens the company dialog.
    await pagina.getByRole("button", { name: "Crear empresa" }).click();
    const empresas = pagina.getByRole("dialog", { name: "Seleccionar empresa" });
    await empresas.getByText("Aún no hay empresas registradas.").waitFor();
    await empresas.getByRole("button", { name: "Cancelar" }).click();
    await empresas.waitFor({ state: "detached" });
    const navegacion = pagina.getByRole("navigation", { name: "Navegación principal" });
    for (const item of ["Usuarios y accesos", "Migración contable", "Respaldos y restauración"]) {
      await navegacion.getByRole("button", { name: item }).waitFor();
    }
    await pagina.getByRole("status", { name: /en línea en Zulk$/ }).waitFor({ timeout: 20_000 });
    await pagina.screenshot({ path: path.join(ARTEFACTOS, "espacio-inicio-claro.png"), animations: "disabled" });
  });

  await t.test("Ctrl+B folds the sidebar to icons and back", async () => {
    const item = pagina.getByRole("navigation", { name: "Navegación principal" }).getByText("Plan de cuentas");
    await pagina.getByRole("heading", { name: "Inicio", level: 1 }).click();
    await pagina.keyboard.press("Control+KeyB");
    await item.waitFor({ state: "detached" });
    await pagina.keyboard.press("Control+KeyB");
    await item.waitFor();
  });

  await t.test("below 768 px the toggle opens the navigation as a sheet, and a section closes it", async () => {
    await pagina.setViewportSize({ width: 700, height: 800 });
    await pagina.getByRole("button", { name: "Alternar navegación" }).click();
    const hoja = pagina.getByRole("dialog", { name: "Navegación" });
    await hoja.getByRole("button", { name: "Plan de cuentas" }).click();
    await hoja.waitFor({ state: "detached" });
    await pagina.getByRole("heading", { name: "Plan de cuentas", level: 1 }).waitFor();
    await pagina.setViewportSize({ width: 1280, height: 800 });
    await pagina.getByRole("navigation", { name: "Navegación principal" }).getByRole("button", { name: "Inicio" }).click();
  });

  await t.test("the Configuración menu stores and applies the dark theme", async () => {
    await pagina.getByRole("button", { name: "Configuración" }).click();
    await pagina.getByRole("menuitemradio", { name: "Oscuro" }).click();
    await pagina.waitForFunction(() => document.documentElement.classList.contains("dark"));
    assert.equal(await pagina.evaluate(() => localStorage.getItem("vite-ui-theme")), "dark");
    await pagina.screenshot({ path: path.join(ARTEFACTOS, "espacio-inicio-oscuro.png"), animations: "disabled" });
    await pagina.getByRole("button", { name: "Configuración" }).click();
    await pagina.getByRole("menuitemradio", { name: "Claro" }).click();
    await pagina.waitForFunction(() => !document.documentElement.classList.contains("dark"));
  });

  await t.test("the administrator creates an assistant in the users screen", async () => {
    await pagina.getByRole("navigation", { name: "Navegación principal" }).getByRole("button", { name: "Usuarios y accesos" }).click();
    await pagina.getByRole("heading", { name: "Acceso de la oficina" }).waitFor();
    await pagina.getByText(/ · Puerto \d+ · Solo este equipo$/).waitFor();
    await pagina.getByRole("button", { name: /^Administrador\s*admin/ }).waitFor();

    // A login name already in use: the command's own text is shown.
    await pagina.getByLabel("Nombre completo").fill("Otro Admin");
    await pagina.getByLabel("Usuario de ingreso").fill("admin");
    await pagina.getByLabel("Contraseña", { exact: true }).fill("clave-1234");
    await pagina.getByRole("button", { name: "Crear usuario" }).click();
    const alerta = pagina.getByRole("alert");
    await alerta.waitFor();
    assert.notEqual((await alerta.textContent()).trim(), "");
    cuerpos.length = 0;

    await pagina.getByLabel("Nombre completo").fill("Lucía Ramos Quispe");
    await pagina.getByLabel("Usuario de ingreso").fill("lucia");
    await pagina.getByRole("button", { name: "Crear usuario" }).click();
    await pagina.getByRole("status").filter({ hasText: "Usuario creado." }).waitFor();
    assert.equal(await alerta.count(), 0, "the old failure is cleared");
    assert.deepEqual(cuerpos, [
      { ruta: "/invocar/guardar_usuario", cuerpo: { datos: { id: null, usuario: "lucia", nombre: "Lucía Ramos Quispe", rol: "asistente", activo: true, empresas: [], password: "clave-1234" } } },
    ]);
    await pagina.getByRole("button", { name: /^Lucía Ramos Quispe\s*lucia · Asistente$/ }).waitFor();
    assert.equal(await pagina.getByLabel("Nombre completo").inputValue(), "", "a new form follows");
    await pagina.locator("main").evaluate((m) => m.scrollTo(0, 0));
    await capturar(pagina, "espacio-usuarios");
  });

  await t.test("the office card switches the network access and says a restart is needed", async () => {
    await pagina.getByRole("button", { name: "Habilitar acceso en red" }).click();
    await pagina.getByText(/ · Puerto \d+ · Red local y detección de servidor$/).waitFor();
    await pagina.getByText("Guarda el trabajo de todos los puestos", { exact: false }).waitFor();
    assert.equal(await pagina.getByRole("button", { name: "Habilitar acceso en red" }).count(), 0);
    await pagina.getByRole("button", { name: "Usar solo este equipo" }).click();
    await pagina.getByText(/ · Puerto \d+ · Solo este equipo$/).waitFor();
  });

  await t.test("logging out returns to the login, and so does a reload", async () => {
    await pagina.getByRole("button", { name: "Cuenta de Administrador" }).click();
    await pagina.getByRole("menuitem", { name: "Cerrar sesión" }).click();
    await pagina.getByRole("heading", { name: "Iniciar sesión" }).waitFor();
    await pagina.reload();
    await pagina.getByRole("heading", { name: "Iniciar sesión" }).waitFor({ timeout: 60_000 });
    assert.equal(await pagina.getByRole("heading", { name: "Administrador creado" }).count(), 0, "the credentials are no longer pending");
  });

  await t.test("the new assistant logs in and sees no Administración group", async () => {
    await entrar(pagina, "lucia", "clave-1234");
    await pagina.getByRole("heading", { name: "Inicio", level: 1 }).waitFor();
    await pagina.getByRole("heading", { name: "Sin empresas asignadas" }).waitFor();
    const navegacion = pagina.getByRole("navigation", { name: "Navegación principal" });
    assert.equal(await navegacion.getByText("Administración").count(), 0);
    assert.equal(await navegacion.getByRole("button", { name: "Usuarios y accesos" }).count(), 0);
    assert.equal(await pagina.getByRole("heading", { name: "Ya puedes empezar a trabajar" }).count(), 0);
    await pagina.getByRole("button", { name: "Cuenta de Lucía Ramos Quispe" }).waitFor();
  });

  await t.test("a later administrator login in the same page load shows no first-login card", async () => {
    await pagina.getByRole("button", { name: "Cuenta de Lucía Ramos Quispe" }).click();
    await pagina.getByRole("menuitem", { name: "Cerrar sesión" }).click();
    await entrar(pagina, "admin", clave);
    await pagina.getByRole("heading", { name: "Registra tu primera empresa" }).waitFor();
    assert.equal(await pagina.getByRole("heading", { name: "Ya puedes empezar a trabajar" }).count(), 0);
  });

  await t.test("saving one's own account, even only the name, returns to the login", async () => {
    await pagina.getByRole("navigation", { name: "Navegación principal" }).getByRole("button", { name: "Usuarios y accesos" }).click();
    await pagina.getByRole("button", { name: /^Administrador\s*admin/ }).click();
    await pagina.getByText("Al guardar tu cuenta, volverás a iniciar sesión.").waitFor();
    assert.equal(await pagina.getByLabel("Nueva contraseña (opcional)").inputValue(), "");
    await pagina.getByLabel("Nombre completo").fill("Administrador General");
    cuerpos.length = 0;
    await pagina.getByRole("button", { name: "Guardar cambios" }).click();
    await pagina.getByRole("heading", { name: "Iniciar sesión" }).waitFor();
    assert.equal(cuerpos[0]?.cuerpo.datos.password, null, "an empty password field keeps the password");
    await entrar(pagina, "admin", clave);
    await pagina.getByRole("button", { name: "Cuenta de Administrador General" }).waitFor();
  });

  assert.deepEqual(fallosDePagina, []);
  await contexto.close();
});
