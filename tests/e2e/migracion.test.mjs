// A company migrated from a generated MasterCont copy through the page: the two folders (the run
// answers the folder dialog itself: headless there is none), the preview, the import with
// observations, the bell's pending group opening its month's items, one correction posted and the
// case moved to the history, its voucher in the month's journal; then the statements reconciled
// with the reference the import kept, which leaves the observed entry out; last, the registered
// company's reviews of references, plan and templates.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";
import { promisify } from "node:util";
import { abrirPrograma, comando, entrarComoAdministrador } from "./pasos.mjs";
import { carpetaPrograma } from "./programa.mjs";

const RUC = "20100070970";
const NOMBRE = "Empresa generada S.A.C.";

/** A copy of 24 vouchers of 2024 with its balance-sheet format, the first (a January sale) one cent out of balance. */
async function copiaGenerada(t) {
  const carpeta = await mkdtemp(path.join(tmpdir(), "zulk-copia-"));
  t.after(() => rm(carpeta, { recursive: true, force: true }));
  const generador = path.join(carpetaPrograma(), "bench", "bench_copia_mastercont");
  const { stdout } = await promisify(execFile)(generador, [carpeta, "--ruc", RUC, "--ejercicios", "2024", "--asientos", "24", "--descuadres", "1", "--balance"]);
  const [data, work] = stdout.trim().split("\n");
  return { Data: data, "Work~": work };
}

test("a MasterCont migration and its pending case", { timeout: 420_000 }, async (t) => {
  const carpetas = await copiaGenerada(t);
  const { programa, pagina, navegacion, fallosDePagina } = await abrirPrograma(t, { ancho: 1440, alto: 1000 });
  await pagina.route("**/invocar/elegir_carpeta_migracion", async (ruta) => {
    const { clave } = ruta.request().postDataJSON();
    await ruta.fulfill({ contentType: "application/x-ndjson", body: `${JSON.stringify({ ok: carpetas[clave] })}\n` });
  });
  const main = pagina.getByRole("main");

  await t.test("the folders, the company and the preview", { timeout: 300_000 }, async () => {
    await entrarComoAdministrador(pagina, programa);
    await navegacion.getByRole("button", { name: "Migración contable" }).click();
    await main.getByRole("button", { name: "Elegir Data" }).click();
    await main.getByText(carpetas.Data, { exact: true }).waitFor();
    await main.getByRole("button", { name: "Elegir Work~" }).click();
    await main.getByRole("heading", { name: "Empresas encontradas (1)" }).waitFor();
    await main.getByRole("button", { name: `${NOMBRE} ${RUC} · 2024` }).click();
    await main.getByRole("button", { name: "Revisar datos" }).click();
    await main.getByText("23 asientos válidos · 1 por regularizar.").waitFor({ timeout: 120_000 });
    await main.getByText("Pendientes por período").waitFor();

    const importar = main.getByRole("button", { name: "Crear empresa e importar" });
    await main.getByLabel("Revisé los totales y los criterios aplicados con los libros de origen.").check();
    await main.getByLabel(`Escribe el RUC ${RUC} para confirmar`).fill(RUC);
    // The strict import keeps a copy with a pending entry out.
    await main.getByText("Corrige los pendientes en el origen o selecciona la importación con observaciones.").waitFor();
    assert.equal(await importar.isDisabled(), true);
    await main.getByRole("radio", { name: /Importar con observaciones/ }).check();
    const conObservaciones = main.getByRole("button", { name: "Importar con observaciones" });
    assert.equal(await conObservaciones.isDisabled(), true);
    await main.getByLabel(/^Acepto importar con 1 asiento pendiente\./).check();
    await conObservaciones.click();
    await main.getByText("Empresa creada y totales verificados").waitFor({ timeout: 120_000 });
    await main.getByRole("button", { name: "Regularizar pendientes (1)" }).waitFor();
  });

  await t.test("the bell opens the pending items of January", async () => {
    await main.getByRole("button", { name: "Abrir empresa" }).click();
    const periodo = pagina.getByRole("dialog", { name: "Seleccionar período" });
    await periodo.getByLabel("Año").selectOption("2024");
    await periodo.getByLabel("Mes").selectOption("1");
    await periodo.getByRole("button", { name: "Abrir período" }).click();
    await periodo.waitFor({ state: "detached" });
    await pagina.getByText("Pendientes de migración en este período · 1", { exact: true }).waitFor();
    await pagina.getByRole("button", { name: /^Alertas · / }).click();
    const grupo = pagina.getByRole("menu").getByRole("menuitem", { name: /Asientos por regularizar/ });
    await grupo.waitFor();
    assert.match((await grupo.textContent()).replace(/\s+/g, " "), new RegExp(`^1Asientos por regularizar.*${RUC} · 01/2024$`));
    await grupo.click();
    await pagina.getByRole("heading", { name: "Pendientes de migración", level: 1 }).waitFor();
    await main.getByText(`RUC ${RUC} · 01/2024`, { exact: true }).waitFor();
    await main.getByRole("button", { name: "Pendientes (1)" }).waitFor();
    await main.getByRole("button", { name: "Historial (0)" }).waitFor();
  });

  await t.test("one correction posted, the case under Historial and its voucher in the journal", async () => {
    await main.getByRole("list", { name: "Pendientes" }).getByRole("button").click();
    const editor = main.getByRole("region", { name: "Corrección" });
    await editor.getByText("Corregir y contabilizar en 2024-01 · PEN").waitFor();
    // The sale's receivable carries the cent too many.
    assert.equal(await editor.getByLabel("Debe 1", { exact: true }).inputValue(), "118.01");
    await editor.getByText("Diferencia S/ 0.01").waitFor();
    await editor.getByLabel("Debe 1", { exact: true }).fill("118,00");
    assert.equal(await editor.getByLabel("Debe 1", { exact: true }).inputValue(), "118.00");
    await editor.getByText("Diferencia S/ 0.00").waitFor();
    const guardar = editor.getByRole("button", { name: "Guardar y contabilizar" });
    await editor.getByLabel("Motivo de la corrección").fill(" Poco ");
    assert.equal(await guardar.isDisabled(), true);
    await editor.getByLabel("Motivo de la corrección").fill("Redondeo del total de la factura");
    await guardar.click();
    const exito = main.getByText(/^Asiento \S+ #\d+ contabilizado\. La corrección quedó en Historial\.$/);
    await exito.waitFor({ timeout: 60_000 });
    const numero = Number(/#(\d+)/.exec(await exito.textContent())[1]);

    await main.getByRole("button", { name: "Pendientes (0)" }).waitFor();
    await main.getByRole("button", { name: "Historial (1)" }).click();
    const corregido = main.getByRole("list", { name: "Historial" }).getByRole("button");
    await corregido.getByText(/^Corregido por /).waitFor();
    await corregido.click();
    await main.getByText(new RegExp(`^Corrección contabilizada · \\S+ #${numero}$`)).waitFor();
    await main.getByText(/· Redondeo del total de la factura$/).waitFor();

    const diario = JSON.parse(await comando(pagina, "consulta_diario", { ruc: RUC, ejercicio: 2024, mes: 1 }));
    const asiento = diario.comprobantes.find((c) => c.numero === numero && c.referenciaMigracion);
    assert.ok(asiento, "the correction is in January's journal");
    assert.deepEqual(asiento.lineas.map((l) => [l.cuenta, l.debe, l.haber]).slice(0, 3), [["1212", "118.00", "0.00"], ["7011", "0.00", "100.00"], ["4011", "0.00", "18.00"]]);
  });

  await t.test("the reconciliation with MasterCont shows the corrected sale as Zulk's own", async () => {
    await navegacion.getByRole("button", { name: "Reportes" }).click();
    await pagina.getByRole("tab", { name: "Estados financieros" }).click();
    // The correction refreshed the alerts: the month's pending notice is gone.
    await pagina.getByText(/^Pendientes de migración en este período/).waitFor({ state: "detached" });
    await main.getByRole("button", { name: "Conciliar con MasterCont" }).click();
    await main.getByRole("heading", { name: "Conciliación financiera con MasterCont" }).waitFor();
    await main.getByText("La referencia excluye 1 asientos observados en origen. Una regularización posterior puede cambiar los saldos de Zulk.").waitFor();
    const resumen = main.getByRole("table", { name: "Resumen financiero acumulado" });
    const fila = async (titulo) => (await resumen.getByRole("row", { name: new RegExp(`^${titulo} `) }).textContent()).replace(/\s+/g, " ");
    // The corrected sale: 118.00 more receivable and 18.00 more tax in Zulk than in the copy.
    assert.match(await fila("Activo corriente"), /118\.00$/);
    assert.match(await fila("Pasivo corriente"), /18\.00$/);
    assert.equal(await main.getByLabel("Sección a conciliar").inputValue(), "balance");
    await main.getByLabel("Sección a conciliar").selectOption("diario");
    await main.getByRole("cell", { name: "Movimiento distinto" }).first().waitFor();
    await main.getByRole("button", { name: "Estados financieros", exact: true }).click();
    await main.getByRole("heading", { name: "Estados financieros", level: 2 }).waitFor();
  });

  await t.test("the registered company offers only the reviews", async () => {
    await navegacion.getByRole("button", { name: "Migración contable" }).click();
    await main.getByRole("button", { name: "Elegir Data" }).click();
    await main.getByRole("button", { name: "Elegir Work~" }).click();
    await main.getByRole("button", { name: `${NOMBRE} ${RUC} · En Zulk · Plan, conciliación y plantillas` }).click();
    await main.getByText(`RUC ${RUC} · ${NOMBRE}`, { exact: true }).waitFor();
    assert.equal(await main.getByRole("button", { name: "Revisar datos" }).count(), 0);
    await main.getByRole("button", { name: "Revisar conciliación financiera" }).click();
    await main.getByRole("heading", { name: "Conciliación financiera · MasterCont" }).waitFor();
    // The import kept this copy's reference: nothing to store again.
    await main.getByText("2024 · Referencia ya actualizada.", { exact: true }).waitFor();
    assert.equal(await main.getByRole("button", { name: "Guardar solo referencias financieras" }).count(), 0);
    await main.getByRole("button", { name: "Volver a la selección" }).click();
    await main.getByRole("button", { name: "Revisar plan y destinos" }).click();
    await main.getByRole("heading", { name: "Plan contable y destinos" }).waitFor();
    await main.getByText("1,449 ya configuradas en Zulk se conservan. 0 ausentes del plan local se omiten.").waitFor();
    await main.getByText("No hay fichas por completar.").waitFor();
    await main.getByRole("button", { name: "Volver a la selección" }).click();
    await main.getByRole("button", { name: "Revisar plantillas" }).click();
    await main.getByRole("heading", { name: "Plantillas contables · 0 compatibles" }).waitFor();
    // With none compatible the omissions stand open.
    await main.getByText("VTA18 · El código ya existe", { exact: true }).waitFor();
    assert.equal(await main.getByRole("button", { name: "Importar solo plantillas" }).count(), 0);
    assert.deepEqual(fallosDePagina, []);
  });
});
