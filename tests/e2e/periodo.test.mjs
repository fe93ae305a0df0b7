// The period package and the two registers against the real program: a month with a purchase, a
// sale and a cash voucher, exported as the SUNAT models in "Excel y PDF en ZIP" and as the
// registers' one workbook, each read back cell by cell and page by page.
import assert from "node:assert/strict";
import { readFile, writeFile } from "node:fs/promises";
import { createRequire } from "node:module";
import path from "node:path";
import { test } from "node:test";
import { abrirPrograma, carpetaExportacion, comando, contabilizar, crearEmpresa, elegirPeriodo, entrarComoAdministrador, guardarDesde } from "./pasos.mjs";
import { abrirPdf, leerLibro } from "./lectura.mjs";
import { ARTEFACTOS } from "./programa.mjs";

const JSZip = createRequire(new URL("../../web/package.json", import.meta.url))("jszip");
const RUC = "20100070970";
const PROVEEDOR = "20123456789";

test("the period package and the purchase and sales registers", { timeout: 240_000 }, async (t) => {
  const { programa, navegador, pagina, navegacion } = await abrirPrograma(t, { ancho: 1440, alto: 1000, escritorio: true });
  let carpeta;

  await t.test("a month with a purchase, a sale and a cash voucher", { timeout: 120_000 }, async () => {
    await entrarComoAdministrador(pagina, programa);
    await crearEmpresa(pagina, { ruc: RUC, nombre: "Comercial Perú S.A.C." });
    await elegirPeriodo(pagina, 2024, 3);
    await pagina.getByRole("button", { name: "Marzo 2024" }).waitFor();
    const subdiarios = Object.fromEntries((await comando(pagina, "listar_subdiarios", { empresa: RUC })).map((s) => [s.codigo, s.clave]));
    const l = (cuenta, debe, haber) => ({ cuenta, debe, haber });
    const documento = (serie, numero, ruc) => ({ tipoDocumento: "01", serieDocumento: serie, referencia: numero, fechaDocumento: "2024-03-08", rucTercero: ruc, razonSocial: "Tercero SAC" });
    const periodo = { ruc: RUC, ejercicio: 2024, mes: 3 };
    await contabilizar(pagina, periodo, { fecha: "2024-03-08", subdiario: subdiarios["11"], glosa: "Compra F001-123", documentoComun: documento("F001", "123", PROVEEDOR), lineas: [l("6011", "100.00", "0.00"), l("40111", "18.00", "0.00"), l("4212", "0.00", "118.00")] });
    await contabilizar(pagina, periodo, { fecha: "2024-03-09", subdiario: subdiarios["05"], glosa: "Venta F001-7", documentoComun: documento("F001", "7", "20555555551"), lineas: [l("1212", "236.00", "0.00"), l("40111", "0.00", "36.00"), l("7011", "0.00", "200.00")] });
    await contabilizar(pagina, periodo, { fecha: "2024-03-20", subdiario: subdiarios["02"], glosa: "Pago a proveedor", lineas: [l("4212", "118.00", "0.00"), l("1041", "0.00", "118.00")] });
    carpeta = await carpetaExportacion(pagina, programa);
    await navegacion.getByRole("button", { name: "Reportes" }).click();
  });

  await t.test("Compras y ventas: both registers in one workbook", async () => {
    await pagina.getByRole("tab", { name: "Compras y ventas" }).click();
    const zona = pagina.locator("section").filter({ has: pagina.getByRole("heading", { name: "Registros de compras y ventas · 2024" }) });
    await zona.getByRole("button", { name: "Generar registros" }).click();
    const compras = zona.getByRole("article", { name: "Registro de compras" });
    await compras.getByText("Total general").waitFor();
    const ruta = await guardarDesde(zona, "Un solo Excel", path.join(carpeta, `registros-${RUC}-2024-03-todos.xlsx`));
    const hojaCompras = (await leerLibro(ruta)).filas;
    const fila = hojaCompras.find((f) => f?.[3] === "01 · F001-123");
    // From the journal: no base, the IGV of 40111, the rest under "Otros".
    assert.deepEqual([fila?.[1], fila?.[4], fila?.[6], fila?.[7], fila?.[8], fila?.[9] || "", fila?.[10], fila?.[11], fila?.[12]], ["03/2024", PROVEEDOR, "11-1", "Asiento", "PEN", "", 18, 100, 118]);
    const total = hojaCompras.find((f) => f?.[1] === "Total general");
    assert.deepEqual([total[2], total[8], total[10], total[12]], ["1 docs.", "PEN", 18, 118]);
    const { nombres } = await leerLibro(ruta);
    const hojas = await Promise.all(nombres.map((n) => leerLibro(ruta, n)));
    const ventas = hojas.find((h) => h.filas[1]?.[1] === "Registro de ventas e ingresos");
    assert.ok(ventas, `both registers: ${nombres}`);
    assert.ok(ventas.filas.some((f) => f?.[3] === "01 · F001-7" && f[10] === 36 && f[12] === 236), "the sale with its IGV and total");
  });

  await t.test("Exportar período: the internal package as one workbook", async () => {
    await pagina.getByRole("tab", { name: "Exportar período" }).click();
    const zona = pagina.locator("section").filter({ has: pagina.getByRole("heading", { name: "Paquete del período" }) });
    await zona.getByText("Informes · 7 de 7").waitFor();
    const ruta = await guardarDesde(zona, "Libro Excel", path.join(carpeta, `Reportes-${RUC}-2024-03.xlsx`));
    const { nombres, filas } = await leerLibro(ruta);
    // The seven reports in their fixed order (the statements and the worksheet bring their account detail).
    assert.deepEqual(nombres.filter((n) => !n.startsWith("Detalle ")), ["Libro Diario", "Libro Mayor", "Balance de comprobación", "Situación financiera", "Resultados · naturaleza", "Resultados · función", "Balance de ocho columnas"]);
    assert.ok(filas.some((f) => f?.includes("Compra F001-123")), "the month's journal from the snapshot");
  });

  await t.test("Exportar período: the books of January to March, read month by month", async () => {
    const zona = pagina.locator("section").filter({ has: pagina.getByRole("heading", { name: "Paquete del período" }) });
    const meses = zona.getByLabel(/^Varios meses de 2024/);
    await meses.check();
    await zona.getByText("3 comprobantes de los meses seleccionados", { exact: false }).waitFor();
    const ruta = await guardarDesde(zona, "Libro Excel", path.join(carpeta, `Reportes-${RUC}-2024-03-libros-01-02-03.xlsx`));
    const { filas } = await leerLibro(ruta);
    assert.ok(filas.some((f) => f?.includes("Compra F001-123")), "March's journal among the months");
    assert.ok(["01/2024", "02/2024", "03/2024"].every((m) => filas.some((f) => f?.includes(m))), "a section per month");
    // The workbook and the PDFs are written by two workers at once, and the ZIP keeps the workbook first and the PDFs in their order.
    const zip = await JSZip.loadAsync(await readFile(await guardarDesde(zona, "Excel y PDF en ZIP", path.join(carpeta, `Reportes-${RUC}-2024-03-libros-01-02-03.zip`))));
    const entradas = Object.keys(zip.files);
    assert.deepEqual([entradas[0], entradas.length], ["Reportes.xlsx", 8], entradas.join(", "));
    assert.match(entradas[1], /^diario-/, entradas.join(", "));
    for (const n of entradas.slice(1)) assert.equal(Buffer.from(await zip.file(n).async("uint8array")).subarray(0, 5).toString(), "%PDF-", n);
    // The preview shows the months' journal whole, read for it alone.
    await zona.getByRole("button", { name: "Vista previa de Libro Diario" }).click();
    const previa = pagina.getByRole("dialog");
    await previa.getByRole("heading", { name: "Libro Diario" }).waitFor();
    await previa.getByRole("button", { name: "Cerrar vista previa" }).click();
    await previa.waitFor({ state: "detached" });
    await meses.uncheck();
  });

  await t.test("Exportar período: the 5.1 and 6.1 models as Excel and PDF in a ZIP", async () => {
    const zona = pagina.locator("section").filter({ has: pagina.getByRole("heading", { name: "Paquete del período" }) });
    await zona.getByLabel("Modelos SUNAT 5.1 y 6.1").check();
    await zona.getByText("Formato 5.1 · Libro Diario").waitFor();
    await pagina.screenshot({ path: path.join(ARTEFACTOS, "paquete-periodo.png"), fullPage: true });
    const ruta = await guardarDesde(zona, "Excel y PDF en ZIP", path.join(carpeta, `Reportes-modelos-${RUC}-2024-03.zip`));
    const zip = await JSZip.loadAsync(await readFile(ruta));
    const nombres = Object.keys(zip.files);
    assert.ok(nombres.includes("Reportes.xlsx"), nombres.join(", "));
    assert.equal(nombres.filter((n) => n.endsWith(".pdf")).length, 7, nombres.join(", "));
    const libro = path.join(carpeta, "paquete.xlsx");
    await writeFile(libro, await zip.file("Reportes.xlsx").async("nodebuffer"));
    const { filas } = await leerLibro(libro);
    assert.equal(filas[1][1], "Formato 5.1 · Libro Diario");
    const compra = filas.find((f) => f?.[4] === "Compra F001-123");
    // The CAR computed from the purchase's document (no SIRE file holds it), book 8.
    assert.deepEqual([compra[2], String(compra[5])], [`${PROVEEDOR}01F0010000000123`, "8"]);
    const venta = filas.find((f) => f?.[4] === "Venta F001-7");
    assert.deepEqual([venta[2], String(venta[5])], [`${RUC}01F0010000000007`, "14"]);
    const pago = filas.find((f) => f?.[4] === "Pago a proveedor");
    assert.equal(String(pago[5]), "1");

    const mayor = nombres.find((n) => n.startsWith("mayor-6-1-"));
    const { texto } = await abrirPdf(navegador, await zip.file(mayor).async("uint8array"), path.join(ARTEFACTOS, "mayor-6-1-pdf.png"));
    for (const esperado of ["Formato 6.1 · Libro Mayor", "Modelo SUNAT para revisión", "Total y saldo final", "118.00"]) assert.ok(texto.includes(esperado), `${esperado} in the PDF: ${texto.slice(0, 400)}`);
  });
});
