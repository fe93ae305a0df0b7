import ExcelJS from "exceljs";
import { enMemoria, SalidaMemoria } from "../archivos/salida";
import fc from "fast-check";
import { describe, expect, it } from "vitest";

import { partesLibro } from "../xlsx/lector.prueba";
import { zipEscrito } from "../zip.prueba";
import { EXCEL, escribirExcel, leerExcel, MAXIMO_INFLADO, nombreHoja } from "./excel";
import { ARCHIVO_GRANDE, MAXIMO_ARCHIVO } from "./lectura";
import { SesionPle } from "./sesion";
import { ejecutarPle } from "./trabajo";
import { DIARIO, PARAMETROS, VALIDAS } from "./prueba";

const SELECCION = ["050100", "050300", "060100", "032300"];
const ARCHIVOS = [{ codigo: "050100", filas: DIARIO }, { codigo: "050300", filas: VALIDAS["050300"] }, { codigo: "060100", filas: [] }, { codigo: "032300", filas: [] }];

async function editar(bytes: Uint8Array, cambio: (libro: ExcelJS.Workbook) => void): Promise<Uint8Array> {
  const libro = new ExcelJS.Workbook();
  await libro.xlsx.load(bytes.slice().buffer as ArrayBuffer);
  cambio(libro);
  return new Uint8Array(await libro.xlsx.writeBuffer());
}

const trabajo = () => enMemoria((s) => escribirExcel(ARCHIVOS, PARAMETROS, "Empresa SAC", s));
const hoja = (l: ExcelJS.Workbook, codigo = "050100") => l.getWorksheet(nombreHoja(codigo))!;

describe("the working workbook", () => {
  it("holds one styled sheet per text format and reads back the same rows", async () => {
    const bytes = await trabajo();
    const libro = new ExcelJS.Workbook();
    await libro.xlsx.load(bytes.slice().buffer as ArrayBuffer);
    expect(libro.creator).toBe("Zulk");
    expect(libro.worksheets.map((h) => h.name)).toEqual(["PLE 050100", "PLE 050300", "PLE 060100"]);
    const h = hoja(libro);
    expect(h.getCell("A1").value).toBe("5.1 · Diario   /   Empresa SAC");
    expect(h.getCell("A2").value).toBe("20100070970 · 20260300 · PEN · 050100");
    expect(h.views[0]).toMatchObject({ state: "frozen", xSplit: 2, ySplit: 3 });
    expect([h.getColumn(2).width, h.getColumn(4).width, h.getColumn(20).width]).toEqual([24, 15, 21]);
    expect(h.getCell("A3").note).toBe("Campo 1 · Obligatorio · Numérico 8");
    expect(h.getCell("E3").note).toBe("Campo 5 · Condicional u opcional · Alfanumérico 24");
    expect(h.getCell("M3").note).toBe("Campo 13 · Condicional u opcional · DD/MM/AAAA");
    expect(h.getCell("R3").note).toBe("Campo 18 · Obligatorio · Decimal 12.2");
    expect(h.getCell("R4").numFmt).toBe("@");
    expect([h.autoFilter, hoja(libro, "060100").autoFilter]).toEqual(["A3:U5", "A3:U4"]);
    expect(await leerExcel(bytes, SELECCION, PARAMETROS)).toEqual([{ codigo: "050100", filas: DIARIO }, { codigo: "050300", filas: VALIDAS["050300"] }]);
  });

  // What is read equals what the sheet holds, whatever the proposal beside it; only a proposal's equal rows are shared.
  it.each<[string, string[][], number]>([
    ["the proposal itself", DIARIO, 2],
    ["a proposal that differs in its second row", [DIARIO[0], DIARIO[0]], 1],
    ["a longer proposal", [...DIARIO, DIARIO[0]], 2],
    ["a shorter proposal", [DIARIO[0]], 1],
    ["no proposal", [], 0],
  ])("reads the sheet's rows beside %s", async (_, propuesta, compartidas) => {
    const [diario] = await leerExcel(await trabajo(), ["050100"], PARAMETROS, { "050100": propuesta });
    expect(diario.filas).toEqual(DIARIO);
    expect(diario.filas.filter((f, i) => f === propuesta[i])).toHaveLength(compartidas);
  });

  it("reads dates, amounts typed as numbers and blank rows as the user would mean them", async () => {
    const bytes = await editar(await trabajo(), (l) => {
      const h = hoja(l);
      h.getCell("O4").value = new Date(Date.UTC(2026, 2, 15));
      h.getCell("O4").style = { ...h.getCell("O4").style, numFmt: "dd/mm/yyyy" };
      h.getCell("R4").value = 100.5;
      h.getRow(7).getCell(1).value = "";
    });
    const [diario] = await leerExcel(bytes, ["050100"], PARAMETROS);
    expect([diario.filas[0][14], diario.filas[0][17], diario.filas.length]).toEqual(["15/03/2026", "100.5", 2]);
  });

  it.each<[string, (l: ExcelJS.Workbook) => void, string]>([
    ["an extra filled column", (l) => (hoja(l).getCell("V5").value = "x"), "PLE 050100 · Campo adicional en V5"],
    ["a formula", (l) => (hoja(l).getCell("R4").value = { formula: "50+50", result: 100 }), "PLE 050100 · R4 · Usa valores de texto para los códigos y evita fórmulas o números con pérdida de precisión."],
    ["a 16-digit number in a code field", (l) => (hoja(l).getCell("B4").value = 1234567890123456), "PLE 050100 · B4 · Usa valores de texto"],
    ["a number in a code field", (l) => (hoja(l).getCell("D4").value = 1011), "PLE 050100 · D4 · Usa valores de texto"],
    ["an amount of 16 digits", (l) => (hoja(l).getCell("R4").value = 1234567890123.456), "PLE 050100 · R4 · Usa valores de texto"],
    ["a changed row 2", (l) => (hoja(l).getCell("A2").value = "20100070970 · 20260400 · PEN · 050100"), "PLE 050100 · El RUC, el corte, la moneda o el formato no coinciden."],
    ["a renamed field", (l) => (hoja(l, "050300").getCell("C3").value = "Nombre"), "PLE 050300 · Cambió el orden o el nombre de los campos."],
    ["an added field", (l) => (hoja(l, "050300").getCell("I3").value = "Extra"), "PLE 050300 · Cambió el orden o el nombre de los campos."],
  ])("refuses %s", async (_caso, cambio, mensaje) => {
    await expect(leerExcel(await editar(await trabajo(), cambio), SELECCION, PARAMETROS)).rejects.toThrow(mensaje);
  });

  it("says so when no selected sheet holds rows, and refuses a workbook without text formats", async () => {
    await expect(leerExcel(await trabajo(), ["060100", "031700"], PARAMETROS)).rejects.toThrow(EXCEL.sinFilas);
    await expect(escribirExcel([{ codigo: "032300", filas: [] }], PARAMETROS, "Empresa SAC", new SalidaMemoria())).rejects.toThrow(EXCEL.sinTexto);
  });

  it("refuses a file over 24 MiB, a ZIP that inflates past the cap while declaring little, and what is not a workbook", async () => {
    await expect(leerExcel(new Uint8Array(24 * 1024 * 1024 + 1), SELECCION, PARAMETROS)).rejects.toThrow(ARCHIVO_GRANDE);
    const bomba = zipEscrito([...partesLibro("PLE 050100"), { nombre: "xl/worksheets/sheet1.xml", datos: new Uint8Array(MAXIMO_INFLADO + 1), declarado: 100 }]);
    expect(bomba.length).toBeLessThan(400_000);
    await expect(leerExcel(bomba, SELECCION, PARAMETROS)).rejects.toThrow(EXCEL.inflado);
    await expect(leerExcel(new TextEncoder().encode("Período|CUO"), SELECCION, PARAMETROS)).rejects.toThrow(EXCEL.noEsLibro);
  });

  it("the worker refuses a workbook over 24 MiB before reading it", async () => {
    let leido = false;
    const grande = { name: "trabajo.xlsx", size: MAXIMO_ARCHIVO + 1, arrayBuffer: async () => ((leido = true), new ArrayBuffer(0)) } as unknown as File;
    await expect(ejecutarPle(new SesionPle(), { accion: "leerExcel", archivo: grande, seleccion: SELECCION, parametros: PARAMETROS })).rejects.toThrow(ARCHIVO_GRANDE);
    expect(leido).toBe(false);
  });

  it("on random bytes and damaged workbooks gives one of its messages, never anything else", async () => {
    const permitido = new RegExp(`^(${[EXCEL.noEsLibro, EXCEL.sinFilas, EXCEL.inflado].join("|").replace(/[.()]/g, "\\$&")}|PLE \\d{6} · .*)$`);
    const base = await trabajo();
    await fc.assert(
      fc.asyncProperty(fc.oneof(fc.uint8Array({ maxLength: 3000 }), fc.tuple(fc.nat(base.length - 1), fc.uint8Array({ minLength: 1, maxLength: 64 })).map(([en, trozo]) => {
        const b = base.slice();
        b.set(trozo.subarray(0, b.length - en), en);
        return b;
      })), async (bytes) => {
        try {
          expect(Array.isArray(await leerExcel(bytes, SELECCION, PARAMETROS))).toBe(true);
        } catch (e) {
          expect(e).toBeInstanceOf(Error);
          expect((e as Error).message).toMatch(permitido);
        }
      }),
      { numRuns: 150 },
    );
  }, 60_000);
});
