// Supporting documents against the real program: a ZIP of a matching XML, one a céntimo off, a
// CDR and a PDF named by its key dropped on the tax documents screen, previewed, archived, shown
// in the tray and downloaded again byte for byte.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import path from "node:path";
import { test } from "node:test";
import { abrirPrograma, carpetaExportacion, comando, crearEmpresa, elegirPeriodo, entrarComoAdministrador } from "./pasos.mjs";

const JSZip = createRequire(new URL("../../web/package.json", import.meta.url))("jszip");

const RUC = "20100070970";
const PROVEEDOR = "20123456789";
const PERIODO = { ruc: RUC, ejercicio: 2024, mes: 3 };

const impuesto = (base, igv) =>
  `<cac:TaxTotal><cbc:TaxAmount currencyID="PEN">${igv}</cbc:TaxAmount><cac:TaxSubtotal><cbc:TaxableAmount currencyID="PEN">${base}</cbc:TaxableAmount>` +
  `<cbc:TaxAmount currencyID="PEN">${igv}</cbc:TaxAmount><cac:TaxCategory><cac:TaxScheme><cbc:ID>1000</cbc:ID></cac:TaxScheme></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>`;

/** An invoice of the supplier to the company, with one line. */
function factura(id, { base, igv, total, lineaBase = base, lineaIgv = igv }) {
  return `<?xml version="1.0" encoding="UTF-8"?><Invoice xmlns:cac="urn:cac" xmlns:cbc="urn:cbc"><cbc:ID>${id}</cbc:ID>` +
    `<cbc:IssueDate>2024-03-10</cbc:IssueDate><cbc:InvoiceTypeCode>01</cbc:InvoiceTypeCode><cbc:DocumentCurrencyCode>PEN</cbc:DocumentCurrencyCode>` +
    `<cac:AccountingSupplierParty><cac:Party><cac:PartyIdentification><cbc:ID>${PROVEEDOR}</cbc:ID></cac:PartyIdentification></cac:Party></cac:AccountingSupplierParty>` +
    `<cac:AccountingCustomerParty><cac:Party><cac:PartyIdentification><cbc:ID>${RUC}</cbc:ID></cac:PartyIdentification></cac:Party></cac:AccountingCustomerParty>` +
    impuesto(base, igv) +
    `<cac:LegalMonetaryTotal><cbc:LineExtensionAmount currencyID="PEN">${base}</cbc:LineExtensionAmount><cbc:PayableAmount currencyID="PEN">${total}</cbc:PayableAmount></cac:LegalMonetaryTotal>` +
    `<cac:InvoiceLine><cbc:ID>1</cbc:ID><cbc:InvoicedQuantity>3</cbc:InvoicedQuantity><cbc:LineExtensionAmount currencyID="PEN">${lineaBase}</cbc:LineExtensionAmount>` +
    `${impuesto(lineaBase, lineaIgv)}<cac:Item><cbc:Description>Cemento &amp; arena</cbc:Description></cac:Item></cac:InvoiceLine></Invoice>`;
}

const cdr = (id) =>
  `<?xml version="1.0"?><ar:ApplicationResponse xmlns:ar="urn:ar" xmlns:cac="urn:cac" xmlns:cbc="urn:cbc"><cac:ReceiverParty><cac:PartyIdentification>` +
  `<cbc:ID>${PROVEEDOR}</cbc:ID></cac:PartyIdentification></cac:ReceiverParty><cac:DocumentResponse><cac:Response><cbc:ResponseCode>0</cbc:ResponseCode>` +
  `</cac:Response><cac:DocumentReference><cbc:ID>${id}</cbc:ID><cbc:DocumentTypeCode>01</cbc:DocumentTypeCode></cac:DocumentReference></cac:DocumentResponse></ar:ApplicationResponse>`;

test("supporting documents are previewed, archived, listed and downloaded", { timeout: 600_000 }, async (t) => {
  const { programa, pagina, navegacion, fallosDePagina } = await abrirPrograma(t, { ancho: 1440, alto: 1000, escritorio: true });
  const principal = pagina.getByRole("main");
  const fila = (zona, texto) => zona.getByRole("row").filter({ hasText: texto });
  const pdf = Buffer.from("%PDF-1.4\n1 0 obj << >> endobj\n%%EOF\n");
  let carpeta;

  await t.test("a month with three purchases", { timeout: 300_000 }, async () => {
    await entrarComoAdministrador(pagina, programa);
    await crearEmpresa(pagina, { ruc: RUC, nombre: "Comercial Perú S.A.C." });
    await elegirPeriodo(pagina, 2024, 3);
    carpeta = await carpetaExportacion(pagina, programa);
    for (const [numero, total] of [["123", "118.00"], ["124", "118.01"], ["125", "118.00"]])
      await comando(pagina, "guardar_documento", {
        periodo: PERIODO,
        documento: { tipoDocumento: "01", serieDocumento: "F001", referencia: numero, fechaDocumento: "2024-03-10", rucTercero: PROVEEDOR,
          razonSocial: "Proveedor SAC", moneda: "PEN", base: "100.00", igv: "18.00", total },
      });
    await navegacion.getByRole("button", { name: "Documentos tributarios" }).click();
    await principal.getByText("3 documentos · 3 pendientes · 0 contabilizados").waitFor();
    await fila(principal, "F001-123").getByText("XML pendiente").waitFor();
  });

  await t.test("a ZIP is previewed with its selection rules and archived", async () => {
    const zip = new JSZip();
    zip.file(`lote/${PROVEEDOR}-01-F001-123.xml`, factura("F001-123", { base: "100.00", igv: "18.00", total: "118.00" }));
    zip.file(`${PROVEEDOR}-01-F001-124.xml`, factura("F001-124", { base: "100.00", igv: "18.00", total: "118.01", lineaBase: "100.004", lineaIgv: "18.004" }));
    zip.file(`R-${PROVEEDOR}-01-F001-123.xml`, cdr("F001-123"));
    zip.file(`${PROVEEDOR}-01-F001-125.pdf`, pdf);
    zip.file("notas.txt", "no se toma");
    const bytes = await zip.generateAsync({ type: "nodebuffer", compression: "DEFLATE" });
    await principal.getByRole("button", { name: "Importar sustentos" }).click();
    const d = pagina.getByRole("dialog", { name: "Importar sustentos" });
    await d.getByText(`RUC ${RUC} · Marzo 2024 · Compras y ventas`).waitFor();
    await d.getByLabel("Seleccionar archivos del equipo").setInputFiles([
      { name: "LOTE.ZIP", mimeType: "application/zip", buffer: bytes },
      { name: "foto.jpg", mimeType: "image/jpeg", buffer: Buffer.from("jpg") },
    ]);
    await d.getByText("3 de 5 seleccionados · 1 redondeos").waitFor();
    const guardar = (nombre) => d.getByRole("checkbox", { name: `Guardar ${nombre}` });
    assert.equal(await guardar(`${PROVEEDOR}-01-F001-123.xml`).isChecked(), true);
    assert.equal(await guardar(`${PROVEEDOR}-01-F001-124.xml`).isChecked(), true);
    assert.equal(await guardar(`R-${PROVEEDOR}-01-F001-123.xml`).isChecked(), true);
    assert.equal(await guardar(`${PROVEEDOR}-01-F001-125.pdf`).isChecked(), false);  // a PDF is reviewed by hand
    await fila(d, `${PROVEEDOR}-01-F001-124.xml`).getByText("Redondeo", { exact: true }).waitFor();
    await fila(d, "foto.jpg").getByText("Omitido").waitFor();
    await fila(d, "foto.jpg").getByText("Solo XML, PDF o ZIP").waitFor();
    await d.getByLabel("Solo incidencias (2)").check();
    await fila(d, "F001-123").first().waitFor({ state: "detached" });
    await d.getByLabel("Solo incidencias (2)").uncheck();
    await guardar(`${PROVEEDOR}-01-F001-125.pdf`).check();
    await d.getByRole("button", { name: "Archivar seleccionados (4)" }).click();
    await principal.getByText("Se archivaron 4 adjuntos · 4 de compras y 0 de ventas.").waitFor();
    await fila(principal, "F001-124").getByText("Redondeo justificado").waitFor();
    await fila(principal, "F001-123").getByText("XML · Coincide").waitFor();
    await fila(principal, "F001-123").getByText("CDR", { exact: true }).waitFor();
    await fila(principal, "F001-125").getByText("PDF", { exact: true }).waitFor();
  });

  await t.test("the panel shows the originals and downloads one byte for byte", async () => {
    await fila(principal, "F001-124").getByRole("button", { name: "Redondeo justificado" }).click();
    const detalle = pagina.getByRole("dialog", { name: "F001-124" });
    const panel = detalle.getByRole("region", { name: "Sustento documental" });
    await panel.getByText("Cabecera XML en PEN · Base gravada 100.00 · IGV 18.00 · Total 118.01").waitFor();
    await panel.getByText(/^Suma de líneas sin redondear · 100\.004 \+ 18\.004 = 118\.008\. Al redondear por separado la diferencia es \+0,01 PEN/).waitFor();
    await panel.getByRole("cell", { name: "Cemento & arena" }).waitFor();
    await panel.getByText(/^Administrador · .* · SHA-256 [0-9a-f]{64}$/).waitFor();
    await detalle.getByRole("button", { name: "Cerrar" }).click();

    await fila(principal, "F001-125").getByRole("button", { name: "XML pendiente" }).click();
    const otro = pagina.getByRole("dialog", { name: "F001-125" });
    await otro.getByRole("button", { name: `PDF · ${PROVEEDOR}-01-F001-125.pdf` }).click();
    const ruta = path.join(carpeta, `${PROVEEDOR}-01-F001-125.pdf`);
    await otro.getByText(`Guardado en ${ruta}`).waitFor();
    assert.deepEqual(await readFile(ruta), pdf);
    // "Adjuntar archivos" opens the intake for this one document.
    await otro.getByRole("button", { name: "Adjuntar archivos" }).click();
    const adjuntar = pagina.getByRole("dialog", { name: "Adjuntar a F001-125" });
    await adjuntar.getByText("Comprueba que el PDF corresponda a este documento.", { exact: false }).waitFor();
    await adjuntar.getByRole("button", { name: "Cancelar" }).click();
  });

  const [documento] = (await comando(pagina, "listar_documentos", { periodo: PERIODO, libro: "RCE" })).filter((d) => d.referencia === "123");
  assert.deepEqual(Object.keys(documento.sustentos).sort(), ["CDR", "XML"]);
  assert.deepEqual(fallosDePagina, []);
});
