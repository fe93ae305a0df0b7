// The electronic books against the real program: a month with vouchers, one carrying its
// document, a sale by the default template and its collection through receivables, proposed as
// "Diario y Mayor", refused once the books change under it, and saved as the ZIP of Windows-1252
// text files that SUNAT's PLE program reads; the working workbook saved, edited and taken back.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import path from "node:path";
import { test } from "node:test";
import { abrirPrograma, carpetaExportacion, comando, contabilizar, crearEmpresa, elegirPeriodo, entrarComoAdministrador, guardarDesde } from "./pasos.mjs";

const requerir = createRequire(new URL("../../web/package.json", import.meta.url));
const JSZip = requerir("jszip");
const ExcelJS = requerir("exceljs");
const RUC = "20100070970";
const MARZO = { ruc: RUC, ejercicio: 2024, mes: 3 };

test("the electronic books of a month saved as the PLE ZIP", { timeout: 480_000 }, async (t) => {
  const { programa, pagina, navegacion, fallosDePagina } = await abrirPrograma(t, { ancho: 1440, alto: 1000, escritorio: true });
  let carpeta;
  let subdiarios;
  const l = (cuenta, debe, haber, extra = {}) => ({ cuenta, debe, haber, ...extra });

  await t.test("a month with vouchers", { timeout: 300_000 }, async () => {
    await entrarComoAdministrador(pagina, programa);
    await crearEmpresa(pagina, { ruc: RUC, nombre: "Comercial Perú S.A.C." });
    await elegirPeriodo(pagina, 2024, 3);
    await pagina.getByRole("button", { name: "Marzo 2024" }).waitFor();
    subdiarios = Object.fromEntries((await comando(pagina, "listar_subdiarios", { empresa: RUC })).map((s) => [s.codigo, s.clave]));
    const documento = { tipoDocumento: "01", serieDocumento: "F001", numeroDocumento: "123", rucTercero: "20555555551", fechaDocumento: "2024-03-11" };
    await contabilizar(pagina, MARZO, { fecha: "2024-03-05", subdiario: subdiarios["01"], glosa: "Venta al contado", lineas: [l("1041", "1250.40", "0.00"), l("7011", "0.00", "1250.40")] });
    await contabilizar(pagina, MARZO, { fecha: "2024-03-12", subdiario: subdiarios["02"], glosa: "Compra de señal €", lineas: [l("6011", "300.00", "0.00"), l("4212", "0.00", "300.00", documento)] });
    // A sale as the editor sends it with the template of sales with IGV, whose IGV line reads "IGV / IPM".
    const venta = { tipoDocumento: "01", serieDocumento: "F001", referencia: "45", fechaDocumento: "2024-03-14", rucTercero: "20512345678", razonSocial: "Cliente Mayorista S.A.C." };
    const comun = { ...venta, numeroDocumento: "45", referencia: "F001-45", modoDocumento: "comun" };
    const vendida = crypto.randomUUID();
    await contabilizar(pagina, MARZO, {
      id: vendida, fecha: "2024-03-14", subdiario: subdiarios["05"], glosa: "Ventas de mercaderías con IGV", venta: true, documentoComun: venta,
      lineas: [l("1212", "236.00", "0", { ...comun, concepto: "Por cobrar" }), l("7012", "0", "200.00", { ...comun, concepto: "Ventas" }), l("40111", "0", "36.00", { ...comun, concepto: "IGV / IPM" })],
    });
    // Its collection through receivables, into the bank with the reference of the deposit slip.
    const cartera = await comando(pagina, "consultar_cartera", MARZO);
    const item = cartera.movimientos.find((m) => m.asiento === vendida && m.linea === 1);
    await comando(pagina, "operar_cartera", {
      ...MARZO,
      datos: {
        id: crypto.randomUUID(), fecha: "2024-03-20", accion: "registrar", subdiario: subdiarios["03"], referencia: "Depósito 00045871", glosa: "", cuenta: "1041", medio: "001", revision: true,
        items: [{ asiento: vendida, linea: 1, revision: item.revision, version: item.version, importe: "236.00" }],
      },
    });
    carpeta = await carpetaExportacion(pagina, programa);
  });

  const zona = pagina.locator("section").filter({ has: pagina.getByRole("heading", { name: "Libros electrónicos", level: 2 }) });
  const generar = zona.getByRole("button", { name: "Generar ZIP para el PLE" });

  await t.test("the proposal of Diario y Mayor, and a posting after loading stops the ZIP", async () => {
    await navegacion.getByRole("button", { name: "Reportes" }).click();
    await pagina.getByRole("tablist", { name: "Libros contables" }).getByRole("tab", { name: "SUNAT · PLE" }).click();
    await zona.getByText("Pendientes · 0").waitFor({ timeout: 60_000 });
    await zona.getByRole("button", { name: /^5\.1 · Diario · Zulk · 9 filas$/ }).waitFor();
    await zona.getByRole("button", { name: /^6\.1 · Mayor · Zulk · 9 filas$/ }).waitFor();
    await contabilizar(pagina, MARZO, { fecha: "2024-03-20", subdiario: subdiarios["01"], glosa: "Pago a proveedor", lineas: [l("4212", "120.00", "0.00"), l("1041", "0.00", "120.00")] });
    await zona.getByText("Revisé el corte", { exact: false }).click();
    await generar.click();
    await zona.getByRole("alert").filter({ hasText: "Los datos del período cambiaron. Actualiza el corte y revisa los formatos." }).waitFor();
  });

  await t.test("after updating the cut the ZIP is saved with SUNAT's names, Windows-1252 and CR LF", async () => {
    await zona.getByRole("button", { name: "Actualizar corte" }).click();
    await zona.getByRole("button", { name: /^5\.1 · Diario · Zulk · 11 filas$/ }).waitFor({ timeout: 60_000 });
    await zona.getByText("Pendientes · 0").waitFor();
    await zona.getByText("Revisé el corte", { exact: false }).click();
    await generar.click();
    const ruta = path.join(carpeta, `PLE-${RUC}-202403.zip`);
    await zona.getByText(`Guardado en ${ruta}`, { exact: true }).waitFor({ timeout: 60_000 });

    const zip = await JSZip.loadAsync(await readFile(ruta));
    const nombre = (codigo, contenido = "1") => `LE${RUC}20240300${codigo}001${contenido}11.TXT`;
    assert.deepEqual(Object.keys(zip.files).sort(), [nombre("050100"), nombre("050300"), nombre("060100")]);
    const diario = await zip.file(nombre("050100")).async("nodebuffer");
    const lineas = diario.toString("latin1").split("\r\n");
    assert.equal(lineas.pop(), "", "every row ends in CR LF");
    assert.equal(lineas.length, 11);
    assert.ok(lineas.every((x) => x.endsWith("|") && !x.includes("\n")));
    const compra = lineas.filter((x) => x.split("|")[3] === "4212" && x.split("|")[9] === "01");
    assert.equal(compra.length, 1, lineas.join("\n"));
    const campos = compra[0].split("|");
    assert.deepEqual([campos[0], campos[6], campos[7], campos[8], campos[10], campos[11], campos[14], campos[18], campos[20]], ["20240300", "PEN", "6", "20555555551", "F001", "123", "11/03/2024", "300.00", "1"]);
    // The template's "/" written as "-", and the deposit slip's reference, which the number field refuses, as "0".
    const filas = lineas.map((x) => x.split("|"));
    assert.deepEqual(filas.filter((c) => c[3] === "40111").map((c) => c[16]), ["IGV - IPM"]);
    assert.deepEqual(filas.filter((c) => c[3] === "1041" && c[15] === "Cobro Depósito 00045871").map((c) => [c[9], c[11]]), [["00", "0"]]);
    // ñ and € as their single Windows-1252 bytes.
    const glosa = diario.subarray(diario.indexOf(Buffer.from("Compra de se", "latin1")), diario.indexOf(Buffer.from("Compra de se", "latin1")) + 16);
    assert.deepEqual([...glosa.subarray(12, 16)], [0xf1, 0x61, 0x6c, 0x20]);
    assert.equal(glosa.length, 16);
    assert.ok(diario.includes(Buffer.from([0x80])), "€ is byte 0x80");
    const plan = (await zip.file(nombre("050300")).async("nodebuffer")).toString("latin1").split("\r\n");
    assert.ok(plan.length > 1500, `the base chart: ${plan.length} rows`);
    assert.deepEqual(fallosDePagina, []);
  });

  await t.test("the detail of 5.1 is saved as a workbook under its report's name", async () => {
    const ruta = await guardarDesde(zona, "Excel", path.join(carpeta, `detalle-050100-${RUC}-2024-03.xlsx`));
    const libro = new ExcelJS.Workbook();
    await libro.xlsx.readFile(ruta);
    const celdas = [];
    libro.worksheets[0].eachRow((fila) => celdas.push(...fila.values.filter((v) => typeof v === "string")));
    assert.ok(celdas.includes("PLE 5.1 · Diario"), celdas.slice(0, 12).join(" | "));
    assert.ok(celdas.includes("Compra de señal €"), "the rows as the file writes them");
  });

  await t.test("the working workbook saved, edited outside and taken back; an extra column refused", async () => {
    await zona.getByRole("button", { name: "Excel de trabajo" }).click();
    const ruta = path.join(carpeta, `PLE-${RUC}-202403-trabajo.xlsx`);
    await zona.getByText(`Guardado en ${ruta}`, { exact: true }).waitFor({ timeout: 60_000 });
    const libro = new ExcelJS.Workbook();
    await libro.xlsx.readFile(ruta);
    const hoja = libro.getWorksheet("PLE 050100");
    assert.equal(hoja.getCell("A2").value, `${RUC} · 20240300 · PEN · 050100`);
    hoja.getCell("P4").value = "Glosa revisada";
    const elegir = zona.getByLabel("Incorporar Excel");
    const tipo = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    await elegir.setInputFiles({ name: "trabajo.xlsx", mimeType: tipo, buffer: Buffer.from(await libro.xlsx.writeBuffer()) });
    await zona.getByText("Formatos incorporados a esta exportación · 5.1", { exact: true }).waitFor({ timeout: 60_000 });
    await zona.getByRole("button", { name: /^5\.1 · Diario · Importado · 11 filas$/ }).waitFor();
    hoja.getCell("V5").value = "x";
    await elegir.setInputFiles({ name: "trabajo.xlsx", mimeType: tipo, buffer: Buffer.from(await libro.xlsx.writeBuffer()) });
    await zona.getByRole("alert").filter({ hasText: "PLE 050100 · Campo adicional en V5" }).waitFor({ timeout: 60_000 });
    assert.deepEqual(fallosDePagina, []);
  });

  await t.test("the printed 3.17 is saved as a workbook once the review is confirmed", async () => {
    await zona.getByRole("button", { name: "3.17", exact: true }).click();
    const impreso = zona.locator("div").filter({ has: pagina.getByRole("heading", { name: "3.17 impreso · Resultado por función" }) }).last();
    await impreso.getByRole("button", { name: "Excel", exact: true, disabled: true }).waitFor();
    await zona.getByText("Revisé el corte", { exact: false }).click();
    const ruta = await guardarDesde(impreso, "Excel", path.join(carpeta, `inventarios-3-17-${RUC}-2024-03.xlsx`));
    const libro = new ExcelJS.Workbook();
    await libro.xlsx.readFile(ruta);
    const celdas = [];
    libro.worksheets[0].eachRow((fila) => celdas.push(...fila.values.filter((v) => typeof v === "string")));
    assert.ok(celdas.includes("Formato 3.17 · Balance de comprobación"), celdas.slice(0, 12).join(" | "));
    assert.ok(celdas.includes("Utilidad del ejercicio"), "the year's result under its own row");
    assert.deepEqual(fallosDePagina, []);
  });
});
