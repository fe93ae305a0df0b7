// The real libraries on the layouts: what the worker writes must open again.
import ExcelJS from "exceljs";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { describe, expect, it } from "vitest";
import { reporteSimplificado } from "../ple/simplificado";
import { generadores } from "./generadores";
import { enMemoria } from "../archivos/salida";
import { libroLeido, reporteDePrueba } from "./prueba";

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
    const leido = await libroLeido([r, r], { firmas: true, emision: "2025-03-31T15:00:00Z" });
    expect(leido.worksheets.map((h) => h.name)).toHaveLength(2);
    const pdf = await enMemoria((s) => generadores.pdf(r, { firmas: true, usuario: "Ana Pérez" }, s));
    expect(Buffer.from(pdf).subarray(0, 5).toString()).toBe("%PDF-");
  }, 30_000);
});

// The worker's own builders, read back with independent readers: ExcelJS for the workbook, PDF.js for the PDF.
describe("files read back", () => {
  const emision = { usuario: "Ana Pérez", emision: "2025-03-31T15:04:05Z" };

  it("the workbook holds every heading, body and closing cell where the layout puts it", async () => {
    const r = reporteDePrueba(4, {
      titulo: "Libro Diario",
      avisos: ["Asiento descuadrado · 05 · 00001"],
      alcance: "Selección",
      nota: "Nota final",
      columnas: ["Fecha", "Glosa", "Tipo de cambio", "Importe"],
      anchos: [12, 20, 12, 14],
      grupos: [{ titulo: "Operación", columnas: 2 }, { titulo: "Importes", columnas: 2 }],
      filas: [
        { celdas: ["2025-03-14", "=1+1", "3.7215", 12345n] },
        { celdas: ["2025-02-30", "\t=cmd|' /C calc'!A0", "- Ajuste", -500n] },
        { celdas: ["", "\r=cmd", "+51 1 555", 10n ** 15n] },
        { celdas: ["", "Total", "", 11845n], total: true },
      ],
    });
    const leido = await libroLeido([r], { firmas: true, ...emision });
    const hoja = leido.worksheets[0];
    const fila = (n: number) => (hoja.getRow(n).values as unknown[]).slice(1);
    const franja = (texto: string) => [texto, texto, texto, texto];
    const esperadas: [number, unknown[]][] = [
      [1, franja("Libro Diario")],
      [2, franja("Sol SAC   ·   RUC 20100070970   ·   03/2025   ·   PEN")],
      [3, franja("PROVISIONAL · 1 observación   ·   Selección   ·   31/03/2025, 10:04:05 (Lima)   ·   Ana Pérez")],
      [4, ["Operación", "Operación", "Importes", "Importes"]],
      [5, ["Fecha", "Glosa", "Tipo de cambio", "Importe"]],
      // Texts that a formula would begin with are text cells, read back as typed.
      [6, [new Date(Date.UTC(2025, 2, 14)), "=1+1", 3.7215, 123.45]],
      [7, ["2025-02-30", "\t=cmd|' /C calc'!A0", "- Ajuste", -5]],
      // The reader turns a carriage return into a line feed.
      [8, ["", "\n=cmd", "+51 1 555", "10000000000000.00"]],
      [9, ["", "Total", "", 118.45]],
      [10, franja("Nota final")],
      [11, franja("Las cifras que exceden la precisión de Excel se conservan como texto.")],
      [12, franja("Asiento descuadrado · 05 · 00001")],
      [13, ["________________________\nElaborado por", "________________________\nElaborado por", "________________________\nRevisado por", "________________________\nRevisado por"]],
    ];
    for (const [n, celdas] of esperadas) expect(fila(n), `fila ${n}`).toEqual(celdas);
    expect(hoja.rowCount).toBe(13);
    expect([hoja.getCell("A6").numFmt, hoja.getCell("C6").numFmt, hoja.getCell("D6").numFmt, hoja.getCell("D9").numFmt]).toEqual(["dd/mm/yyyy", "0.000###", "#,##0.00;[Red](#,##0.00);0.00", "#,##0.00;[Red](#,##0.00);0.00"]);
    expect(hoja.model.merges).toEqual(["A1:D1", "A2:D2", "A3:D3", "A4:B4", "C4:D4", "A10:D10", "A11:D11", "A12:D12", "A13:B13", "C13:D13"]);
    expect(hoja.views[0]).toMatchObject({ state: "frozen", xSplit: 2, ySplit: 5, showGridLines: false });
    expect(hoja.pageSetup).toMatchObject({ paperSize: 9, orientation: "portrait", fitToPage: true, fitToWidth: 1, fitToHeight: 0, printTitlesRow: "1:5", printArea: "A1:D13", horizontalCentered: true });
    expect([leido.creator, leido.title]).toEqual(["Zulk Desktop", "Libro Diario"]);
  }, 30_000);

  it("body cells of different looks keep their own number format, fill, border and font", async () => {
    const r = reporteDePrueba(3, {
      columnas: ["Fecha", "Glosa", "Importe"],
      filas: [
        { celdas: ["2025-03-14", "Compra", 10n ** 15n] },
        { celdas: ["x", "Venta", 500n] },
        { celdas: ["", "Pago", 700n] },
        { celdas: ["", "Total", 100n], total: true },
      ],
    });
    const leido = await libroLeido([r], emision);
    const hoja = leido.worksheets[0];
    const aspecto = (direccion: string) => {
      const c = hoja.getCell(direccion);
      return [c.numFmt, (c.fill as ExcelJS.FillPattern | undefined)?.fgColor?.argb, !!c.border?.top, c.alignment?.horizontal, !!c.font?.bold];
    };
    const importe = "#,##0.00;[Red](#,##0.00);0.00";
    const esperados: [string, unknown[]][] = [
      ["A5", ["dd/mm/yyyy", undefined, false, undefined, false]],
      ["B5", [undefined, undefined, false, undefined, false]],
      ["C5", [undefined, undefined, false, "right", false]],
      ["A6", [undefined, "FFF9F9FA", false, undefined, false]],
      ["C6", [importe, "FFF9F9FA", false, "right", false]],
      ["C7", [importe, undefined, false, "right", false]],
      ["B8", [undefined, "FFEDE0E9", true, undefined, true]],
      ["C8", [importe, "FFEDE0E9", true, "right", true]],
    ];
    for (const [direccion, esperado] of esperados) expect(aspecto(direccion), direccion).toEqual(esperado);
  }, 30_000);

  it("sheet names stay unique once cut to 31 characters in the written file", async () => {
    const largo = "Libro Mayor · 1011 Caja y bancos: moneda nacional";
    const diario = { partidas: [], titulo: largo };
    const leido = await libroLeido([reporteDePrueba(2, diario), reporteDePrueba(2, diario), reporteDePrueba(2, { titulo: largo })], emision);
    const nombres = leido.worksheets.map((h) => h.name);
    expect(nombres).toHaveLength(5);
    expect(new Set(nombres.map((n) => n.toLowerCase())).size).toBe(5);
    expect(nombres.every((n) => n.length <= 31 && !/[\\/*?:[\]]/.test(n))).toBe(true);
  }, 30_000);

  async function paginas(bytes: Uint8Array): Promise<string[]> {
    const doc = await pdfjs.getDocument({ data: bytes }).promise;
    const textos: string[] = [];
    for (let p = 1; p <= doc.numPages; p++) {
      const contenido = await (await doc.getPage(p)).getTextContent();
      textos.push(contenido.items.map((i) => ("str" in i ? i.str : "")).join(" ").replace(/\s+/g, " "));
    }
    await doc.destroy();
    return textos;
  }

  it("a long report's PDF repeats heading, column titles and page count on every page and keeps rows in order", async () => {
    const filas = Array.from({ length: 90 }, (_, i) => ({ celdas: [`Cuenta ${1000 + i}`, BigInt(i * 100 + 1), -5n] }));
    const r = reporteDePrueba(3, { filas: [...filas, { celdas: ["Total general", 400_500n, -450n], total: true }], avisos: ["Moneda contable sin definir."] });
    const textos = await paginas(await enMemoria((s) => generadores.pdf(r, emision, s)));
    expect(textos.length).toBeGreaterThan(1);
    textos.forEach((t, i) => {
      for (const fijo of ["Balance de comprobación", "Sol SAC", "RUC 20100070970", "PROVISIONAL · 1 observación", "Cuenta Col 1 Col 2", `Página ${i + 1} de ${textos.length}`, "Zulk Desktop", "Ana Pérez"]) expect(t, `página ${i + 1}`).toContain(fijo);
    });
    const donde = filas.map((f) => textos.findIndex((t) => t.includes(`${f.celdas[0]} `)));
    expect(donde.every((p, i) => p >= 0 && (i === 0 || p >= donde[i - 1]))).toBe(true);
    expect(textos[0]).toContain("Cuenta 1000 0.01 −0.05");
    const ultima = textos.at(-1)!;
    expect(ultima).toContain("Total general 4,005.00 −4.50");
    expect(ultima).toContain("Observaciones 1. Moneda contable sin definir.");
  }, 30_000);

  it("a book with a journal correlative keeps its rows whole, but lets a row of more than 20 lines break", async () => {
    const lineas = (n: number, k: number) => Array.from({ length: k }, (_, j) => `f${n}l${j}`).join("\n");
    const largas = new Map([[10, 45]]);
    const filas = Array.from({ length: 24 }, (_, n) => ({ celdas: [`M${n}`, lineas(n, largas.get(n) ?? 6), "1011", 100n] }));
    const r = reporteDePrueba(4, { columnas: ["Correlativo Diario", "Glosa", "Cuenta", "Debe"], anchos: [16, 40, 12, 16], filas });
    const textos = await paginas(await enMemoria((s) => generadores.pdf(r, emision, s)));
    const paginasDe = (n: number, k: number) => Array.from({ length: k }, (_, j) => textos.findIndex((t) => t.includes(` f${n}l${j} `)));
    filas.forEach((_, n) => {
      const donde = paginasDe(n, largas.get(n) ?? 6);
      expect(donde.every((p) => p >= 0), `fila ${n}`).toBe(true);
      if (!largas.has(n)) expect(new Set(donde).size, `fila ${n} entera`).toBe(1);
    });
    // The long row starts right after the row before it and goes on over the next page.
    const larga = paginasDe(10, 45);
    expect(larga[0]).toBe(paginasDe(9, 6)[5]);
    expect(larga.at(-1)).toBe(larga[0] + 1);
    // The column titles still head every page.
    textos.forEach((t, i) => expect(t, `página ${i + 1}`).toContain("Correlativo Diario Glosa Cuenta Debe"));
  }, 30_000);

  it("the simplified journal prints its accounts in blocks, each on a new page with the fixed columns", async () => {
    const cuentas = Array.from({ length: 20 }, (_, i) => String(1001 + i));
    const cero = "0.00";
    const r = reporteSimplificado({
      empresa: { ruc: "20100070970", nombre: "Sol SAC" },
      ejercicio: 2025,
      cortes: [{ mes: 3, comprobantes: [], balance: { moneda: "PEN", cuentas: cuentas.map((cuenta) => ({ cuenta, descripcion: cuenta, inicial_deudor: "1.00", inicial_acreedor: cero, debe: cero, haber: cero, final_deudor: "1.00", final_acreedor: cero })), totales: { inicial_deudor: "20.00", inicial_acreedor: cero, debe: cero, haber: cero, final_deudor: "20.00", final_acreedor: cero } } }],
    });
    const textos = await paginas(await enMemoria((s) => generadores.pdf(r, emision, s)));
    // Landscape A4: W = 782, so blocks of max(3, ⌊782 / 85⌋ − 3) = 6 accounts.
    const bloques = [[1, 6], [7, 12], [13, 18], [19, 20]];
    expect(textos).toHaveLength(bloques.length);
    bloques.forEach(([desde, hasta], i) => {
      const t = textos[i];
      expect(t).toContain(`Cuentas ${desde} a ${hasta} de 20`);
      expect(t).toContain("Operación");
      expect(t).toContain("CUO Fecha Descripción");
      expect(t).toContain("Saldos iniciales");
      cuentas.forEach((c, k) => expect(t.includes(` ${c} `), `${c} en página ${i + 1}`).toBe(k + 1 >= desde && k + 1 <= hasta));
    });
  }, 30_000);
});
