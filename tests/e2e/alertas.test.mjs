// The alerts bell against the real program: the failed quotes import of the open month, a
// purchase of another month without entry and a draft left in this computer's storage become
// groups of the bell; choosing the purchase opens its month first, then the tax documents; the
// deep review of that month sends its supporting documents to the dossier's tab.
import assert from "node:assert/strict";
import { test } from "node:test";
import { abrirPrograma, comando, crearEmpresa, elegirPeriodo, entrarComoAdministrador } from "./pasos.mjs";

const RUC = "20100070970";
const NOMBRE = "Comercial Perú S.A.C.";

test("the alerts bell", { timeout: 420_000 }, async (t) => {
  const { programa, pagina, navegacion, fallosDePagina } = await abrirPrograma(t, { ancho: 1366, alto: 900 });
  const campana = pagina.getByRole("button", { name: /^Alertas · / });
  const menu = pagina.getByRole("menu");

  await t.test("a company with a month open: only the quotes import to retry", { timeout: 300_000 }, async () => {
    await entrarComoAdministrador(pagina, programa);
    await pagina.getByRole("button", { name: "Elige una empresa para ver sus alertas" }).waitFor();
    await crearEmpresa(pagina, { ruc: RUC, nombre: NOMBRE });
    await elegirPeriodo(pagina, 2024, 3);
    // No SUNAT here: the month's automatic quotes import fails, and the bell says so.
    await pagina.getByText("Quedaron cotizaciones SUNAT pendientes. Puedes seguir trabajando.").waitFor({ timeout: 60_000 });
    await pagina.getByRole("button", { name: "Alertas · 1 grupo", exact: true }).click();
    const cotizaciones = menu.getByRole("menuitem");
    // Opening the bell asks again: wait for the group before counting.
    await cotizaciones.first().waitFor();
    assert.equal(await cotizaciones.count(), 1);
    assert.equal((await cotizaciones.textContent()).replace(/\s+/g, " "), `1Reintentar consulta de cotizaciones${NOMBRE}${RUC} · 03/2024`);
    await cotizaciones.click();
    await pagina.getByRole("heading", { name: "Tipo de cambio", level: 1 }).waitFor();
  });

  await t.test("a February purchase without entry and a March draft are listed", async () => {
    await comando(pagina, "guardar_documento", {
      periodo: { ruc: RUC, ejercicio: 2024, mes: 2 },
      documento: {
        tipoDocumento: "01", serieDocumento: "F001", referencia: "77", fechaDocumento: "2024-02-10", rucTercero: "20123456789",
        razonSocial: "Proveedor SAC", moneda: "PEN", base: "100.00", igv: "18.00", total: "118.00",
      },
    });
    await navegacion.getByRole("button", { name: "Asientos contables" }).click();
    await pagina.getByRole("form", { name: "Editor de asientos" }).getByLabel("Glosa del comprobante").fill("Compra pendiente de revisar");
    // Opening the bell asks again at once.
    await campana.click();
    const documentos = menu.getByRole("menuitem", { name: /Documentos sin asiento/ });
    await documentos.waitFor();
    assert.match((await documentos.textContent()).replace(/\s+/g, " "), new RegExp(`^1Documentos sin asiento${NOMBRE.replace(/\./g, "\\.")}${RUC} · 02/2024$`));
    // The company-wide rows, this computer's drafts, then the quotes of the open month.
    const titulos = (await menu.getByRole("menuitem").allTextContents()).map((x) => x.replace(/\s+/g, " "));
    assert.deepEqual(titulos.map((x) => x.replace(/^\d+/, "").replace(NOMBRE, "").split(RUC)[0]), [
      "Documentos sin asiento", "Borradores en este equipo", "Reintentar consulta de cotizaciones",
    ]);
    assert.match(titulos[1], /^1Borradores en este equipo.*· 03\/2024$/);
    assert.equal(await campana.getAttribute("aria-label"), "Alertas · 3 grupos");
    assert.equal((await campana.textContent()).trim(), "3");
  });

  await t.test("choosing the purchase opens February, then the tax documents", async () => {
    await menu.getByRole("menuitem", { name: /Documentos sin asiento/ }).click();
    await pagina.getByRole("button", { name: "Febrero 2024" }).waitFor();
    await pagina.getByRole("heading", { name: "Documentos tributarios", level: 1 }).waitFor();
    await pagina.getByRole("main").getByText("F001-77").waitFor();
    // February has no drafts of this user: the March draft's group is gone with its month.
    await campana.click();
    await menu.getByRole("menuitem", { name: /Documentos sin asiento/ }).waitFor();
    assert.equal(await menu.getByRole("menuitem", { name: /Borradores en este equipo/ }).count(), 0);
    await pagina.keyboard.press("Escape");
  });

  await t.test("the review of February's registers and dossier opens the supporting documents' tab", async () => {
    // Opening the bell runs the deep review over the real panels and dossier: the purchase has no XML.
    await campana.click();
    const sustentos = menu.getByRole("menuitem", { name: /Sustentos con alertas/ });
    await sustentos.waitFor();
    assert.equal((await sustentos.textContent()).replace(/\s+/g, " "), `1Sustentos con alertas${NOMBRE}${RUC} · 02/2024`);
    await sustentos.click();
    await pagina.getByRole("heading", { name: "Expediente mensual · 202402" }).waitFor();
    await pagina.getByRole("tab", { name: "Sustentos", selected: true }).waitFor();
    await pagina.getByRole("tabpanel", { name: "Sustentos" }).getByRole("cell", { name: "Sin XML · Sin XML ni PDF" }).waitFor();
    assert.deepEqual(fallosDePagina, []);
  });
});
