import ExcelJS from "exceljs";
import { describe, expect, it } from "vitest";
import { enMemoria } from "../archivos/salida";
import { excelControl } from "./excelControl";
import { CONTROL as control } from "./prueba";


describe("the month's control workbook read back", () => {
  it("sheets, totals, rows and history", async () => {
    const libro = new ExcelJS.Workbook();
    await libro.xlsx.load((await enMemoria((s) => excelControl(control, "20123456789", "Comercial SAC", "202503", s))).slice().buffer);
    expect(libro.worksheets.map((h) => h.name)).toEqual(["Control", "Observaciones", "RCE", "RVIE", "Historial"]);
    const c = libro.getWorksheet("Control")!;
    expect(c.getRow(1).height).toBe(27);
    expect((c.getCell("A1").fill as ExcelJS.FillPattern).fgColor?.argb).toBe("FF803750");
    // The RCE's definitive is not archived: "Sin cargar" and no amounts.
    expect([c.getCell("B4").value, c.getCell("C4").value, c.getCell("D4").value]).toEqual(["Definitivo", "Sin cargar", null]);
    expect(c.getCell("C2").value).toBe("Sin cargar");
    expect([c.getCell("C6").value, c.getCell("F6").value]).toEqual(["0", 0]);
    expect(c.getRow(9).values).toEqual([undefined, "Empresa", "Comercial SAC", "20123456789", "202503", "PEN", "Diferencias"]);
    // Texts are written as typed: a text cell is never a formula.
    expect(libro.getWorksheet("Observaciones")!.getRow(2).values).toEqual([undefined, "RCE", "Propuesta", "- Ajuste de la línea 7"]);
    const r = libro.getWorksheet("RCE")!;
    expect(r.views[0]).toMatchObject({ state: "frozen", xSplit: 2, ySplit: 1 });
    const fila = r.getRow(2);
    expect([fila.getCell(1).value, fila.getCell(3).value, fila.getCell(4).value, fila.getCell(5).value, fila.getCell(6).value]).toEqual(["01-F001-9", "=HYPERLINK(1)", "Total del asiento", "Sí", "11 · 4"]);
    expect(fila.getCell(3).type).toBe(ExcelJS.ValueType.String);
    // More than 15 digits stays text; a formula-like amount that is no amount is empty.
    expect([fila.getCell(11).value, fila.getCell(12).value, fila.getCell(13).value, fila.getCell(22).value]).toEqual(["1000000000000000.00", 18, null, 118]);
    expect(libro.getWorksheet("Historial")!.getCell("E2").value).toBe("a.txt, b.txt");
  });
});
