// The financial statements against the real program: vouchers in two months with deferred
// interest and a loan, the 373 distribution saved from the panel and refused to a stale screen,
// a comparison, the accounts and the ledger behind an amount, the workbook and PDF read back,
// and the worksheet's sums checked against the trial balance on generated vouchers.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import { abrirPdf, leerLibro } from "./lectura.mjs";
import { abrirPrograma, carpetaExportacion, comando, contabilizar, crearEmpresa, elegirPeriodo, entrar, entrarComoAdministrador, guardarDesde, simularVentana } from "./pasos.mjs";
import { ARTEFACTOS } from "./programa.mjs";

const RUC = "20100070970";
const l = (cuenta, debe, haber) => ({ cuenta, debe, haber });
const centavos = (t) => BigInt(t.replace(/[−-]/, "-").replace(/[,.]/g, ""));
/** A table row's cells as text, joined by one blank. */
const textoFila = async (fila) => (await fila.locator("td").allTextContents()).map((c) => c.trim()).join(" ");

test("the financial statements of two months", { timeout: 480_000 }, async (t) => {
  const { programa, navegador, pagina, navegacion, fallosDePagina } = await abrirPrograma(t, { ancho: 1440, alto: 1000, escritorio: true });
  let clave;
  let carpeta;
  const zonaDe = (p) => p.locator("section").filter({ has: p.getByRole("heading", { name: "Estados financieros", level: 2 }) });
  const zona = zonaDe(pagina);
  const panel = (p) => zonaDe(p).locator("details").filter({ hasText: "Intereses diferidos · 373" });
  const abrirEstados = async (p) => {
    await p.getByRole("navigation", { name: "Navegación principal" }).getByRole("button", { name: "Reportes" }).click();
    await p.getByRole("tab", { name: "Estados financieros" }).click();
    await zonaDe(p).getByRole("table").waitFor();
  };

  await t.test("post a loan with its interest, a sale, purchases and generated vouchers in January and February", { timeout: 300_000 }, async () => {
    clave = await entrarComoAdministrador(pagina, programa);
    await crearEmpresa(pagina, { ruc: RUC, nombre: "Comercial Perú S.A.C." });
    await elegirPeriodo(pagina, 2024, 2);
    await pagina.getByRole("button", { name: "Febrero 2024" }).waitFor();
    const [uno, otro] = (await comando(pagina, "listar_subdiarios", { empresa: RUC })).map((s) => s.clave);
    const asiento = (mes, fecha, glosa, lineas, subdiario = uno) => contabilizar(pagina, { ruc: RUC, ejercicio: 2024, mes }, { fecha, subdiario, glosa, lineas });
    await asiento(1, "2024-01-08", "Préstamo bancario", [l("1041", "9000.00", "0.00"), l("3731", "1000.00", "0.00"), l("4511", "0.00", "10000.00")]);
    await asiento(1, "2024-01-20", "Venta al contado", [l("1041", "2360.00", "0.00"), l("7011", "0.00", "2000.00"), l("4011", "0.00", "360.00")]);
    await asiento(2, "2024-02-05", "Compra de mercadería", [l("6011", "500.00", "0.00"), l("4212", "0.00", "500.00")], otro);
    await asiento(2, "2024-02-26", "Pago de cuota", [l("4511", "1000.00", "0.00"), l("1041", "0.00", "1000.00")]);
    // A fixed pseudo-random book for the cross-check with the trial balance.
    let x = 20240229;
    const azar = (n) => ((x = (Math.imul(x, 1664525) + 1013904223) >>> 0) % n);
    const cuentas = ["1041", "1212", "4212", "6011", "6311", "7011", "4011", "6211"];
    for (let i = 0; i < 30; i++) {
      const mes = 1 + (i % 2);
      const a = 100 + azar(500_000), b = 1 + azar(90_000);
      const importe = (c) => `${Math.floor(c / 100)}.${String(c % 100).padStart(2, "0")}`;
      await asiento(mes, `2024-0${mes}-${String(1 + azar(28)).padStart(2, "0")}`, `Operación ${i + 1}`, [
        l(cuentas[azar(8)], importe(a), "0.00"), l(cuentas[azar(8)], importe(b), "0.00"), l(cuentas[azar(8)], "0.00", importe(a + b)),
      ], i % 3 ? uno : otro);
    }
    carpeta = await carpetaExportacion(pagina, programa);
  });

  await t.test("the financial position asks to classify the deferred interest, and the panel saves it", async () => {
    await abrirEstados(pagina);
    await panel(pagina).locator("summary", { hasText: "Intereses diferidos · 373 · 02/2024 · Revisar clasificación" }).waitFor();
    const cuenta = panel(pagina).getByRole("region", { name: "Cuenta 3731" });
    await cuenta.getByText("Sin distribución mensual. Se aplica el rubro del plan Activo diferido.").waitFor();
    await cuenta.getByRole("button", { name: "Asignar deuda" }).click();
    await cuenta.getByLabel("Deuda y rubro de presentación").selectOption("4511|P01");
    assert.equal(await cuenta.getByLabel("Intereses (PEN)").inputValue(), "1000.00");
    await pagina.screenshot({ path: path.join(ARTEFACTOS, "estados-intereses.png"), fullPage: true });
    await panel(pagina).getByRole("button", { name: "Guardar distribución" }).click();
    await panel(pagina).locator("summary", { hasText: "Intereses diferidos · 373 · 02/2024 · Ver distribución" }).waitFor();
    const fila = zona.getByRole("table").getByRole("row").filter({ has: pagina.getByRole("cell", { name: "Obligaciones financieras", exact: true }) });
    assert.equal(await textoFila(fila), "Obligaciones financieras 8,000.00");
    assert.equal(await zona.getByRole("table").getByRole("cell", { name: "Activo diferido", exact: true }).count(), 0);
  });

  await t.test("a screen still holding the old distribution gets the stale message", async () => {
    const contexto = await navegador.newContext({ viewport: { width: 1440, height: 1000 } });
    t.after(() => contexto.close());
    await simularVentana(contexto);
    const otra = await contexto.newPage();
    await otra.goto(programa.url);
    await entrar(otra, "admin", clave);
    await otra.getByRole("heading", { name: "Inicio", level: 1 }).waitFor();
    await otra.getByRole("button", { name: "Febrero 2024" }).waitFor();
    await abrirEstados(otra);
    await panel(otra).locator("summary", { hasText: "Ver distribución" }).click();
    // The first screen takes the distribution away behind this one's back.
    await comando(pagina, "guardar_intereses_373", { ruc: RUC, ejercicio: 2024, mes: 2, anterior: [{ cuenta: "3731", deuda: "4511", rubro: "P01", importe: "1000.00" }], distribucion: [] });
    const cuenta = panel(otra).getByRole("region", { name: "Cuenta 3731" });
    await cuenta.getByLabel("Separar la deuda y los intereses por vencimiento").check();
    await cuenta.getByLabel("Deuda a largo plazo con intereses").fill("5000");
    await cuenta.getByLabel("Intereses incluidos a largo plazo").fill("500,00");
    await cuenta.getByText("Deuda neta a corto plazo 3,500.00 · A largo plazo 4,500.00").waitFor();
    await panel(otra).getByRole("button", { name: "Guardar distribución" }).click();
    await panel(otra).getByRole("alert").filter({ hasText: "Otra sesión modificó la distribución. Actualiza el estado financiero." }).waitFor();
    // "Actualizar" reads the books again; the first screen saves the distribution once more.
    await zona.getByRole("button", { name: "Actualizar" }).click();
    await panel(pagina).locator("summary", { hasText: "Revisar clasificación" }).waitFor();
    const suya = panel(pagina).getByRole("region", { name: "Cuenta 3731" });
    await suya.getByRole("button", { name: "Asignar deuda" }).click();
    await suya.getByLabel("Deuda y rubro de presentación").selectOption("4511|P01");
    await panel(pagina).getByRole("button", { name: "Guardar distribución" }).click();
    await panel(pagina).locator("summary", { hasText: "Ver distribución" }).waitFor();
  });

  await t.test("compared with the previous month; the accounts behind an amount and their ledger", async () => {
    await zona.getByLabel("Comparar con").selectOption({ label: "Mes anterior" });
    await zona.getByRole("columnheader", { name: "Al 31/01/2024" }).waitFor();
    assert.deepEqual(await zona.getByRole("columnheader").allTextContents(), ["Rubro", "Al 29/02/2024", "Al 31/01/2024", "Variación"]);
    await zona.getByRole("button", { name: /^Ver detalle de Obligaciones financieras · Al 29\/02\/2024 · 8,000\.00$/ }).click();
    const dialogo = pagina.getByRole("dialog", { name: "Obligaciones financieras" });
    await dialogo.getByText("Comercial Perú S.A.C. · Enero – Febrero 2024").waitFor();
    await dialogo.getByText("Deducción de 4511 · Obligaciones financieras · Debe y Haber de la cuenta completa").waitFor();
    await dialogo.getByRole("button", { name: /^4511 / }).click();
    await dialogo.getByRole("heading", { name: "Febrero 2024 · PEN" }).waitFor();
    await dialogo.getByRole("cell", { name: "Pago de cuota" }).waitFor();
    await dialogo.getByLabel("Mes del Mayor").selectOption({ label: "Enero 2024" });
    await dialogo.getByRole("cell", { name: "Préstamo bancario" }).waitFor();
    await pagina.screenshot({ path: path.join(ARTEFACTOS, "estados-mayor.png"), fullPage: true });
    await dialogo.getByRole("button", { name: "Cuentas" }).click();
    await dialogo.getByRole("button", { name: "Cerrar" }).last().click();
    await dialogo.waitFor({ state: "detached" });
    await pagina.screenshot({ path: path.join(ARTEFACTOS, "estados-comparado.png"), fullPage: true });
  });

  await t.test("the financial position saved as a workbook and a PDF", async () => {
    await zona.getByLabel("Comparar con").selectOption({ label: "Sin comparación" });
    await zona.getByRole("columnheader", { name: "Variación" }).waitFor({ state: "detached" });
    const barra = zona.locator("div").filter({ has: pagina.getByRole("button", { name: "Vista previa" }) }).first();
    const xlsx = await guardarDesde(barra, "Excel", path.join(carpeta, `situacion-${RUC}-2024-02.xlsx`));
    const { nombres, filas } = await leerLibro(xlsx);
    assert.deepEqual(nombres, ["Reporte", "Detalle"]);
    assert.equal(filas[1][1], "Estado de Situación Financiera");
    assert.match(filas[2][1], /Comercial Perú S\.A\.C\..*Al 29\/02\/2024.*PEN/);
    const fila = (titulo) => filas.find((f) => f?.[1] === titulo);
    assert.deepEqual(fila("Obligaciones financieras").slice(1, 3), ["Obligaciones financieras", 8000]);
    assert.deepEqual(fila("Diferencia de cuadre").slice(1, 3), ["Diferencia de cuadre", 0]);
    const detalle = await leerLibro(xlsx, "Detalle");
    assert.deepEqual(detalle.filas[4].slice(1), ["Período", "Rubro", "Cuenta", "Descripción", "Debe", "Haber", "Aporte"]);
    assert.ok(detalle.filas.some((f) => f?.[2] === "Obligaciones financieras" && f?.[3] === "3731" && f?.[7] === -1000), "the deduction in the detail");

    const pdf = await guardarDesde(barra, "PDF", path.join(carpeta, `situacion-${RUC}-2024-02.pdf`));
    const { texto } = await abrirPdf(navegador, await readFile(pdf), path.join(ARTEFACTOS, "estados-situacion-pdf.png"));
    for (const esperado of ["Estado de Situación Financiera", "Comercial Perú S.A.C.", "Al 29/02/2024", "Obligaciones financieras", "8,000.00", "Diferencia de cuadre"]) assert.ok(texto.includes(esperado), `${esperado} in the PDF: ${texto.slice(0, 400)}`);
  });

  await t.test("the worksheet's sums are the trial balance's, and the books square", async () => {
    const fila = zona.getByRole("row").filter({ has: pagina.getByRole("cell", { name: "Diferencia de cuadre", exact: true }) });
    assert.equal(await textoFila(fila), "Diferencia de cuadre 0.00");
    await zona.getByLabel("Informe").selectOption({ label: "Balance de ocho columnas" });
    const sumas = zona.getByRole("row").filter({ has: pagina.getByRole("cell", { name: "Sumas", exact: true }) });
    const importes = (await textoFila(sumas)).split(" ").slice(1).map(centavos);
    const [enero, febrero] = await Promise.all([1, 2].map((mes) => comando(pagina, "balance_comprobacion", { ruc: RUC, ejercicio: 2024, mes })));
    const t2 = febrero.totales;
    assert.deepEqual(importes.slice(0, 4), [
      centavos(enero.totales.debe) + centavos(t2.debe),
      centavos(enero.totales.haber) + centavos(t2.haber),
      centavos(t2.final_deudor),
      centavos(t2.final_acreedor),
    ]);
    assert.equal(importes[0], importes[1]);
    await pagina.screenshot({ path: path.join(ARTEFACTOS, "estados-ocho.png"), fullPage: true });
    assert.deepEqual(fallosDePagina, []);
  });
});
