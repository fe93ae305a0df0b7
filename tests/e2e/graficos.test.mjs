// The month's charts against the real program: a month posted in several journals shows five
// charts in "Gráficos" and two under "Inicio"; "Exportar todos (PNG)" and one chart's CSV are
// saved into the export folder the way the desktop window saves them.
import assert from "node:assert/strict";
import { copyFile, mkdir, readFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import { abrirPrograma, carpetaExportacion, contabilizar, crearEmpresa, elegirPeriodo, entrarComoAdministrador, guardarDesde, ordenar } from "./pasos.mjs";
import { ARTEFACTOS } from "./programa.mjs";

const RUC = "20100070970";
const NOMBRE = "Comercial Perú S.A.C.";
const TITULOS = ["Debe por día", "Comprobantes por subdiario", "Debe acumulado", "Comprobantes por día", "Debe y Haber por cuenta"];

test("the month's charts", { timeout: 420_000 }, async (t) => {
  await mkdir(ARTEFACTOS, { recursive: true });
  const { programa, pagina, navegacion, fallosDePagina } = await abrirPrograma(t, { ancho: 1366, alto: 900, escritorio: true });
  const tarjeta = (titulo) => pagina.getByRole("region", { name: titulo, exact: true });
  let activos;

  await t.test("a month posted in three journals", { timeout: 300_000 }, async () => {
    await entrarComoAdministrador(pagina, programa);
    await crearEmpresa(pagina, { ruc: RUC, nombre: NOMBRE });
    await elegirPeriodo(pagina, 2024, 3);
    activos = (await ordenar(programa, "listar_subdiarios", { empresa: RUC })).filter((s) => s.activo).slice(0, 3);
    assert.equal(activos.length, 3);
    const asientos = [
      [activos[0], "04", "1041", "1212", "118.00"],
      [activos[0], "11", "1041", "1212", "50.00"],
      [activos[1], "11", "6011", "4212", "1250.40"],
      [activos[2], "20", "6311", "4212", "12345.67"],
      [activos[0], "31", "1041", "7011", "300.00"],
    ];
    for (const [s, dia, debe, haber, monto] of asientos) {
      await contabilizar(pagina, { ruc: RUC, ejercicio: 2024, mes: 3 }, {
        fecha: `2024-03-${dia}`, subdiario: s.clave, glosa: `Operación del ${dia}`,
        lineas: [{ cuenta: debe, debe: monto, haber: "0.00" }, { cuenta: haber, debe: "0.00", haber: monto }],
      });
    }
  });

  await t.test("Gráficos shows five charts with their data", async () => {
    await navegacion.getByRole("button", { name: "Gráficos" }).click();
    await pagina.getByRole("heading", { name: "Gráficos", level: 1 }).waitFor();
    await pagina.getByText(`RUC ${RUC} · Marzo 2024 · PEN`, { exact: true }).waitFor();
    for (const titulo of TITULOS) await tarjeta(titulo).locator("svg.recharts-surface").first().waitFor();
    await tarjeta("Debe por día").getByText("Total del mes · PEN 14,064.07").waitFor();
    await tarjeta("Comprobantes por subdiario").getByText("3 subdiarios con actividad").waitFor();
    // The ring's centre and the compact ticks of the day bars.
    await tarjeta("Comprobantes por subdiario").locator("svg text", { hasText: "comprobantes" }).waitFor();
    await tarjeta("Debe por día").locator("svg text", { hasText: "15 K" }).first().waitFor();
    const cuentas = tarjeta("Debe y Haber por cuenta");
    await cuentas.getByText("Cuentas con movimiento · PEN").waitFor();
    await cuentas.getByText("Ver datos (6)").click();
    await cuentas.getByRole("cell", { name: "12,345.67" }).first().waitFor();
    await pagina.screenshot({ path: path.join(ARTEFACTOS, "graficos-1366.png"), fullPage: true, animations: "disabled" });
  });

  await t.test("Exportar todos (PNG) and one chart's CSV are saved into the export folder", async () => {
    const carpeta = await carpetaExportacion(pagina, programa);
    const principal = pagina.getByRole("main");
    const png = await guardarDesde(principal, "Exportar todos (PNG)", path.join(carpeta, `zulk-${RUC}-2024-03-graficos.png`));
    const bytes = await readFile(png);
    assert.equal(bytes.subarray(1, 4).toString("latin1"), "PNG");
    // Drawn at twice the page width of 1000 points.
    assert.equal(bytes.readUInt32BE(16), 2000);
    assert.ok(bytes.readUInt32BE(20) > 2 * 900, `height ${bytes.readUInt32BE(20)}`);
    await copyFile(png, path.join(ARTEFACTOS, "graficos-exportados.png"));

    await tarjeta("Comprobantes por subdiario").getByRole("button", { name: "Exportar" }).click();
    await pagina.getByRole("menuitem", { name: "Datos CSV" }).click();
    const csv = path.join(carpeta, `zulk-${RUC}-2024-03-subdiarios.csv`);
    await principal.getByText(`Guardado en ${csv}`, { exact: true }).waitFor({ timeout: 60_000 });
    const texto = await readFile(csv, "utf8");
    const primero = `${activos[0].codigo} - ${activos[0].nombre}`;
    const lineas = texto.split("\r\n");
    assert.equal(lineas[0], '\uFEFF"Subdiario","Comprobantes","Debe PEN"');
    assert.equal(lineas.length, 4);
    assert.equal(lineas[1], `"${primero}",3,468.00`);
  });

  await t.test("Inicio shows the banner, the tiles and the first two charts", async () => {
    await navegacion.getByRole("button", { name: "Inicio" }).click();
    await pagina.getByRole("heading", { name: NOMBRE, level: 2 }).waitFor();
    await pagina.getByRole("button", { name: /^Comprobantes del mes/ }).waitFor();
    await pagina.getByRole("heading", { name: "Gráficos · Marzo 2024", level: 2 }).waitFor();
    for (const titulo of TITULOS.slice(0, 2)) await tarjeta(titulo).locator("svg.recharts-surface").first().waitFor();
    for (const titulo of TITULOS.slice(2)) assert.equal(await tarjeta(titulo).count(), 0, titulo);
    assert.equal(await pagina.getByText(/^Ver datos/).count(), 0);
    await pagina.getByRole("button", { name: "Ver gráficos" }).click();
    await pagina.getByRole("heading", { name: "Gráficos", level: 1 }).waitFor();
  });

  await t.test("an empty month says so and offers to post", async () => {
    await elegirPeriodo(pagina, 2024, 4, "Marzo 2024");
    await pagina.getByRole("heading", { name: "Sin comprobantes en abril 2024" }).waitFor();
    assert.equal(await pagina.getByRole("button", { name: "Exportar todos (PNG)" }).count(), 0);
    await pagina.getByRole("main").getByRole("button", { name: "Registrar asiento" }).click();
    await pagina.getByRole("form", { name: "Editor de asientos" }).waitFor();
    assert.deepEqual(fallosDePagina, []);
  });
});
