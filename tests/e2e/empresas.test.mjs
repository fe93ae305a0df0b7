// Company, period, chart and journals against the real program: create a company, choose it and a
// month, edit an account of its chart, and keep a journal through its whole life.
import assert from "node:assert/strict";
import { test } from "node:test";
import { abrirPrograma, elegirPeriodo, entrar as entrarCon, llenarNuevaEmpresa, primerAdministrador } from "./pasos.mjs";

test("a company from creation to its chart and journals", { timeout: 420_000 }, async (t) => {
  // Started inside the test: its own program and browser.
  const { programa, pagina, navegacion, fallosDePagina } = await abrirPrograma(t, { ancho: 1280, alto: 900 });

  let clave;
  const entrar = () => entrarCon(pagina, "admin", clave);

  await t.test("log in as the first administrator", { timeout: 240_000 }, async () => {
    clave = await primerAdministrador(pagina, programa);
    await entrar();
    await pagina.getByRole("heading", { name: "Inicio", level: 1 }).waitFor();
  });

  await t.test("create a company; it becomes the selected one without a period", async () => {
    await pagina.getByRole("button", { name: "Seleccionar empresa" }).first().click();
    const lista = pagina.getByRole("dialog", { name: "Seleccionar empresa" });
    await lista.getByText("Aún no hay empresas registradas.").waitFor();
    await lista.getByRole("button", { name: "Nueva empresa" }).click();
    // The form opens on its first field.
    const ruc = pagina.getByRole("dialog", { name: "Nueva empresa" }).getByLabel("RUC", { exact: true });
    await ruc.waitFor();
    assert.equal(await ruc.evaluate((el) => el === document.activeElement), true);
    await llenarNuevaEmpresa(pagina, { ruc: "20100070970", nombre: "Comercial Perú S.A.C." });
    await pagina.getByRole("button", { name: /^Cambiar empresa, Comercial Perú S\.A\.C\./ }).waitFor();
    // With a company and no month, the card asks for the period and opens its dialog too.
    await pagina.getByRole("heading", { name: "Elige el período de trabajo" }).waitFor();
    await pagina.getByRole("main").getByRole("button", { name: "Elegir período" }).click();
    const periodo = pagina.getByRole("dialog", { name: "Seleccionar período" });
    // Each field is named by its label alone, not also by a select's options.
    for (const nombre of ["Año", "Mes"]) await periodo.getByRole("combobox", { name: nombre, exact: true }).waitFor();
    await periodo.getByRole("button", { name: "Cancelar" }).click();
    await periodo.waitFor({ state: "detached" });
  });

  await t.test("open March 2024, then choose the company again by an accent-free search and Enter", async () => {
    await elegirPeriodo(pagina, 2024, 3);
    await pagina.getByRole("button", { name: "Marzo 2024" }).waitFor();

    await pagina.getByRole("button", { name: /^Cambiar empresa/ }).click();
    const lista = pagina.getByRole("dialog", { name: "Seleccionar empresa" });
    await lista.getByRole("button", { name: /Comercial Perú/, pressed: true }).waitFor();
    await lista.getByLabel("Buscar empresa por razón social o RUC").fill("peru 0070");
    await lista.getByLabel("Buscar empresa por razón social o RUC").press("Enter");
    await lista.waitFor({ state: "detached" });
    // Its first year is 2024, so the same month stays open for it.
    await pagina.getByRole("button", { name: "Marzo 2024" }).waitFor();
  });

  await t.test("the sheet refuses a missing rubro in the page, then saves the account", async () => {
    await navegacion.getByRole("button", { name: "Plan de cuentas" }).click();
    await pagina.getByText("Moneda contable · PEN").waitFor();
    await pagina.getByLabel("Buscar cuenta").fill("6311");
    await pagina.getByRole("cell", { name: "6311", exact: true }).click();
    await pagina.getByRole("button", { name: "Modificar" }).click();
    const ficha = pagina.locator("form").filter({ has: pagina.getByRole("heading", { name: "Modificar cuenta · 6311" }) });
    await ficha.getByLabel("Tipo de cuenta").selectOption("V");
    await ficha.getByLabel("Descripción").fill("Transporte de carga");
    await ficha.getByRole("button", { name: "Guardar cuenta" }).click();
    assert.equal(await ficha.getByRole("alert").textContent(), "Completa el formato estándar de ganancias y pérdidas por naturaleza.");
    assert.equal(await ficha.getByRole("tab", { name: "Formatos" }).getAttribute("aria-selected"), "true");
    await ficha.getByRole("group", { name: "Estándares" }).locator("select").nth(2).selectOption("N06");
    await ficha.getByRole("button", { name: "Guardar cuenta" }).click();
    await pagina.getByText("Cuenta 6311 guardada.").waitFor();
    await pagina.getByRole("cell", { name: "Transporte de carga" }).waitFor();
  });

  await t.test("a journal is created, deactivated and deleted", async () => {
    await navegacion.getByRole("button", { name: "Subdiarios" }).click();
    await pagina.getByRole("cell", { name: "Diario general", exact: true }).waitFor();
    await pagina.getByRole("button", { name: "Nuevo subdiario" }).click();
    const nuevo = pagina.getByRole("dialog", { name: "Nuevo subdiario" });
    await nuevo.getByLabel("Código").fill("2a");
    await nuevo.getByLabel("Descripción").fill("Caja chica");
    await nuevo.getByRole("button", { name: "Guardar subdiario" }).click();
    await pagina.getByText("Subdiario 2A guardado.").waitFor();

    await pagina.getByLabel("Buscar subdiario").fill("caja chica");
    await pagina.getByRole("row", { name: /Caja chica/ }).getByRole("button", { name: "Editar" }).click();
    const editar = pagina.getByRole("dialog", { name: "Editar subdiario" });
    await editar.getByRole("checkbox", { name: "Activo" }).click();
    await editar.getByRole("button", { name: "Guardar subdiario" }).click();
    await pagina.getByText("Subdiario 2A guardado.").waitFor();
    await pagina.getByLabel("Filtrar por estado").selectOption("inactivos");
    await pagina.getByRole("row", { name: /Caja chica/ }).getByText("Inactivo").waitFor();

    await pagina.getByRole("button", { name: "Eliminar Caja chica" }).click();
    const borrar = pagina.getByRole("dialog", { name: "Eliminar subdiario" });
    assert.equal(await borrar.getByText(/^¿Eliminar/).textContent(), "¿Eliminar 2A - Caja chica de Comercial Perú S.A.C.?");
    await borrar.getByRole("button", { name: "Confirmar eliminación" }).click();
    await pagina.getByText("Subdiario eliminado.").waitFor();
    // Templates name the built-in sales journal: it cannot be deleted.
    await pagina.getByLabel("Filtrar por estado").selectOption("todos");
    assert.equal(await pagina.getByRole("button", { name: "Eliminar Registro de ventas" }).isDisabled(), true);
  });

  await t.test("the month's books open on their tabs", async () => {
    await navegacion.getByRole("button", { name: "Reportes" }).click();
    await pagina.getByRole("tab", { name: "Libro Diario" }).waitFor();
    await pagina.getByText("Sin comprobantes para esta consulta.").waitFor();
    await pagina.getByRole("tab", { name: "Balance de comprobación" }).click();
    assert.equal(await pagina.getByRole("tab", { name: "Balance de comprobación" }).getAttribute("aria-selected"), "true");
    assert.equal(await pagina.getByRole("alert").count(), 0, "no command failed");
  });

  await t.test("a new session restores the last company and month", async () => {
    await pagina.reload();
    await entrar();
    await pagina.getByRole("button", { name: "Marzo 2024" }).waitFor();
    await pagina.getByRole("button", { name: /^Cambiar empresa, Comercial Perú/ }).waitFor();
    assert.deepEqual(fallosDePagina, []);
  });
});
