// The workspace of a returning user against the real program: the last company and month reopen,
// the sidebar names the company, "Inicio" shows the banner and the month's figures and each tile
// opens its section, at 1366 and 700 px in both themes; a companies list that fails to load is said
// and tried again; a jefe and an assistant without companies get the card that applies to each.
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import { abrirPrograma, contabilizar, crearEmpresa, elegirPeriodo, entrar as entrarCon, entrarComoAdministrador, ordenar } from "./pasos.mjs";
import { ARTEFACTOS } from "./programa.mjs";

const RUC = "20100070970";
const NOMBRE = "Comercial Perú S.A.C.";

test("a returning user's workspace", { timeout: 420_000 }, async (t) => {
  await mkdir(ARTEFACTOS, { recursive: true });
  const { programa, pagina, navegacion, fallosDePagina } = await abrirPrograma(t, { ancho: 1366, alto: 900 });
  const inicio = navegacion.getByRole("button", { name: "Inicio" });
  const selector = pagina.getByRole("button", { name: `Cambiar empresa, ${NOMBRE} · RUC ${RUC}` });
  const salir = async (nombre) => {
    await pagina.getByRole("button", { name: `Cuenta de ${nombre}` }).click();
    await pagina.getByRole("menuitem", { name: "Cerrar sesión" }).click();
    await pagina.getByRole("heading", { name: "Iniciar sesión" }).waitFor();
  };
  // The screen in the light theme and again in the dark one; transitions end at once.
  const capturar = async (nombre) => {
    await pagina.screenshot({ path: path.join(ARTEFACTOS, `${nombre}-claro.png`), animations: "disabled" });
    await pagina.evaluate(() => document.documentElement.classList.replace("light", "dark"));
    await pagina.screenshot({ path: path.join(ARTEFACTOS, `${nombre}-oscuro.png`), animations: "disabled" });
    await pagina.evaluate(() => document.documentElement.classList.replace("dark", "light"));
  };

  let clave;
  await t.test("a company with a month of work, then a new session", { timeout: 300_000 }, async () => {
    clave = await entrarComoAdministrador(pagina, programa);
    await crearEmpresa(pagina, { ruc: RUC, nombre: NOMBRE });
    await elegirPeriodo(pagina, 2024, 3);
    const subdiario = (await ordenar(programa, "listar_subdiarios", { empresa: RUC })).find((s) => s.activo && s.nombre === "Diario general");
    for (const [dia, monto] of [["04", "118.00"], ["11", "50.00"], ["20", "1250.40"]]) {
      await contabilizar(pagina, { ruc: RUC, ejercicio: 2024, mes: 3 }, {
        fecha: `2024-03-${dia}`, subdiario: subdiario.clave, glosa: `Cobranza del ${dia}`,
        lineas: [{ cuenta: "1041", debe: monto, haber: "0.00" }, { cuenta: "1212", debe: "0.00", haber: monto }],
      });
    }
    await ordenar(programa, "nuevo_tercero", {
      ruc: RUC,
      datos: { codigo: "C001", nombre: "Distribuidora Andina S.A.C.", tipo: "Cliente", persona: "Jurídica", documento: "RUC", numero: "20601234567", direccion: "" },
    });
    await salir("Administrador");
    await entrarCon(pagina, "admin", clave);
  });

  await t.test("the last company and month reopen, and the sidebar names the company", async () => {
    await pagina.getByRole("button", { name: "Marzo 2024" }).waitFor();
    await selector.waitFor();
    assert.equal(await selector.getAttribute("title"), `${NOMBRE} · RUC ${RUC}`);
    const texto = (await selector.textContent()).replace(/\s+/g, " ");
    for (const parte of [NOMBRE, `RUC ${RUC}`, "Activa"]) assert.ok(texto.includes(parte), texto);
  });

  await t.test("Inicio shows the banner and the month's figures", async () => {
    await pagina.getByRole("heading", { name: NOMBRE, level: 2 }).waitFor();
    await pagina.getByText(`RUC ${RUC} · PEN`, { exact: true }).waitFor();
    const mosaico = (titulo) => pagina.getByRole("button", { name: new RegExp(`^${titulo}`) });
    // The base chart holds 1,961 accounts, grouped as es-PE groups them.
    for (const [titulo, cifra] of [["Comprobantes del mes", "3"], ["Terceros registrados", "1"], ["Cuentas del catálogo", "1,961"]]) {
      assert.equal((await mosaico(titulo).textContent()).trim(), `${titulo}${cifra}`);
    }
    assert.equal(await pagina.getByText("Esta sección aún no está disponible", { exact: false }).count(), 0);
    await capturar("espacio-inicio-1366");

    for (const [titulo, seccion] of [["Comprobantes del mes", "Comprobantes"], ["Terceros registrados", "Terceros"], ["Cuentas del catálogo", "Plan de cuentas"]]) {
      await mosaico(titulo).click();
      await pagina.getByRole("heading", { name: seccion, level: 1 }).waitFor();
      assert.equal(await navegacion.getByRole("button", { name: seccion, exact: true }).getAttribute("aria-current"), "page");
      await inicio.click();
    }
    await pagina.getByRole("button", { name: "Registrar asiento" }).click();
    await pagina.getByRole("form", { name: "Editor de asientos" }).waitFor();
  });

  await t.test("the chart names the company in its heading", async () => {
    await navegacion.getByRole("button", { name: "Plan de cuentas" }).click();
    await pagina.getByRole("heading", { name: `${NOMBRE} · RUC ${RUC}`, level: 2 }).waitFor();
    await inicio.click();
  });

  await t.test("folded, the sidebar shows the company's first two letters", async () => {
    await pagina.getByRole("heading", { name: "Inicio", level: 1 }).click();
    await pagina.keyboard.press("Control+KeyB");
    await navegacion.getByText("Plan de cuentas").waitFor({ state: "detached" });
    assert.equal((await selector.textContent()).trim(), "CO");
    await pagina.keyboard.press("Control+KeyB");
    await navegacion.getByText("Plan de cuentas").waitFor();
  });

  await t.test("at 700 px: the short period label, the sheet with the company, and its click", async () => {
    await pagina.setViewportSize({ width: 700, height: 900 });
    await pagina.getByRole("button", { name: "Mar 2024" }).waitFor();
    await capturar("espacio-inicio-700");
    await pagina.getByRole("button", { name: "Alternar navegación" }).click();
    const hoja = pagina.getByRole("dialog", { name: "Navegación" });
    await hoja.getByRole("button", { name: `Cambiar empresa, ${NOMBRE} · RUC ${RUC}` }).waitFor();
    await capturar("espacio-hoja-700");
    await hoja.getByRole("button", { name: /^Cambiar empresa/ }).click();
    await hoja.waitFor({ state: "detached" });
    const lista = pagina.getByRole("dialog", { name: "Seleccionar empresa" });
    await lista.getByRole("button", { name: new RegExp(NOMBRE.replace(/\./g, "\\.")), pressed: true }).waitFor();
    await lista.getByRole("button", { name: "Cancelar" }).click();
    await lista.waitFor({ state: "detached" });
    await pagina.setViewportSize({ width: 1366, height: 900 });
  });

  await t.test("a companies list that fails to load says so and tries again", async () => {
    await salir("Administrador");
    await pagina.route("**/invocar/empresas", (ruta) => ruta.fulfill({ status: 200, contentType: "application/x-ndjson", body: `${JSON.stringify({ error: "No se pudo leer la lista de empresas." })}\n` }), { times: 1 });
    await entrarCon(pagina, "admin", clave);
    await pagina.getByRole("alert").filter({ hasText: "No se pudo leer la lista de empresas." }).waitFor();
    // No card for a case that may not be this one.
    for (const titulo of ["Registra tu primera empresa", "Sin empresas asignadas", "Selecciona una empresa"]) {
      assert.equal(await pagina.getByRole("heading", { name: titulo }).count(), 0, titulo);
    }
    await pagina.getByRole("main").getByRole("button", { name: "Reintentar" }).click();
    // The retry also restores the last place of work.
    await pagina.getByRole("heading", { name: NOMBRE, level: 2 }).waitFor();
    await pagina.getByRole("button", { name: "Marzo 2024" }).waitFor();
  });

  // A jefe sees every company, assigned or not: the card asks to choose one. An assistant with
  // none assigned is told to ask for one.
  await t.test("a jefe is asked to choose a company; an assistant with none is told so", async () => {
    const nuevo = (usuario, nombre, rol) =>
      ordenar(programa, "guardar_usuario", { datos: { id: null, usuario, nombre, rol, activo: true, empresas: [], password: "clave-9012" } });
    await nuevo("marta", "Marta Quispe", "jefe");
    await nuevo("lucia", "Lucía Ramos", "asistente");
    await salir("Administrador");

    await entrarCon(pagina, "marta", "clave-9012");
    await pagina.getByRole("heading", { name: "Selecciona una empresa" }).waitFor();
    assert.equal(await pagina.getByRole("button", { name: "Elegir período" }).first().isDisabled(), true);
    await salir("Marta Quispe");

    await entrarCon(pagina, "lucia", "clave-9012");
    await pagina.getByRole("heading", { name: "Sin empresas asignadas" }).waitFor();
    await pagina.getByText("Pide al administrador que te asigne una empresa para empezar.").waitFor();
    assert.equal(await pagina.getByRole("heading", { name: "Ya puedes empezar a trabajar" }).count(), 0);
    // The card's button is not disabled: the dialog says there is nothing to choose.
    await pagina.getByRole("main").getByRole("button", { name: "Seleccionar empresa" }).click();
    await pagina.getByRole("dialog", { name: "Seleccionar empresa" }).getByText("Aún no tienes empresas asignadas.").waitFor();
    await pagina.keyboard.press("Escape");
    await capturar("espacio-sin-empresas");
    assert.deepEqual(fallosDePagina, []);
  });
});
