// The real libraries on the layouts: what the worker writes must open again.
import ExcelJS from "exceljs";
import pdfmake from "pdfmake";
import { describe, expect, it } from "vitest";
import { reporteSimplificado } from "../../pantallas/libros/simplificado";
import { construirLibro } from "./libro";
import { documentoPdf } from "./pdf";
import { reporteDePrueba } from "./prueba";

const fuentes = "node_modules/pdfmake/build/fonts/Roboto/";
pdfmake.setFonts({ Roboto: { normal: `${fuentes}Roboto-Regular.ttf`, bold: `${fuentes}Roboto-Medium.ttf`, italics: `${fuentes}Roboto-Italic.ttf`, bolditalics: `${fuentes}Roboto-MediumItalic.ttf` } });
pdfmake.setUrlAccessPolicy(() => false);

const ancho = reporteDePrueba(20, { grupos: [{ titulo: "Operación", columnas: 3 }, { titulo: "Activo", columnas: 17 }], avisos: ["Asiento descuadrado · 05 · 00001"], nota: "Nota" });
const simplificado = reporteSimplificado({
  empresa: { ruc: "20100070970", nombre: "Sol SAC" },
  ejercicio: 2025,
  cortes: [{ mes: 3, comprobantes: [], balance: { moneda: "PEN", cuentas: [{ cuenta: "1011", descripcion: "Caja", inicial_deudor: "5.00", inicial_acreedor: "0.00", debe: "0.00", haber: "0.00", final_deudor: "5.00", final_acreedor: "0.00" }], totales: { inicial_deudor: "5.00", inicial_acreedor: "0.00", debe: "0.00", haber: "0.00", final_deudor: "5.00", final_acreedor: "0.00" } } }],
});

describe("written files", () => {
  it.each([
    ["a wide grouped provisional report with signatures", ancho],
    ["the simplified journal's bordered grid", simplificado],
  ])("%s: the workbook reads back and the PDF starts as one", async (_caso, r) => {
    const bytes = await construirLibro(ExcelJS.Workbook, [r, r], { firmas: true, emision: "2025-03-31T15:00:00Z" }).xlsx.writeBuffer();
    const leido = new ExcelJS.Workbook();
    await leido.xlsx.load(bytes as ArrayBuffer);
    expect(leido.worksheets.map((h) => h.name)).toHaveLength(2);
    const pdf = await pdfmake.createPdf(documentoPdf(r, { firmas: true, usuario: "Ana Pérez" })).getBuffer();
    expect(Buffer.from(pdf).subarray(0, 5).toString()).toBe("%PDF-");
  }, 30_000);
});
