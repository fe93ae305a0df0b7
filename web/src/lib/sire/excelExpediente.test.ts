import ExcelJS from "exceljs";
import { describe, expect, it } from "vitest";
import { enMemoria } from "../archivos/salida";
import { excelExpediente } from "./excelExpediente";
import { datosExpediente as datos, P } from "./expediente/prueba";
import { asiento, local, panel, RCE } from "./prueba";

describe("the dossier workbook read back", () => {
  it("a summary first, then the sections that have rows", async () => {
    const libro = new ExcelJS.Workbook();
    const d = await datos();
    d.mes.RCE.panel = panel({ locales: [local({ asientos: [asiento({ fecha: "2024-03-05" })] })] });
    await libro.xlsx.load((await enMemoria((s) => excelExpediente(d, P, s))).slice().buffer);
    expect(libro.worksheets.map((h) => h.name)).toEqual(["Resumen", "Casillas 621", "Alertas 621", "Sustentos", "Revisiones", "Archivos"]);
    const r = libro.getWorksheet("Resumen")!;
    expect([r.getCell("A1").value, r.getCell("B1").value, r.getColumn(2).width, r.getRow(1).height]).toEqual(["Zulk · Control interno", `RUC ${RCE.ruc} · 202403`, 66, 24]);
    const c = libro.getWorksheet("Casillas 621")!;
    expect(c.getRow(1).values).toEqual([undefined, "id", "nombre", "Zulk fiscal", "propuesta", "definitivo", "Reporte SUNAT", "FV 621", "621 − Zulk en soles enteros", "621 − reporte SUNAT"]);
    const fila = c.getRow(c.getColumn(1).values.indexOf("107"));
    // Zulk's 100.00 from the booked purchase; 101.00 declared against 100 whole soles.
    expect([fila.getCell(3).value, fila.getCell(6).value, fila.getCell(8).value, fila.getCell(9).value]).toEqual([100, 100, 1, 1]);
    expect((c.getCell("A1").fill as ExcelJS.FillPattern).fgColor?.argb).toBe("FF813852");
  });
  it("writes texts as typed, none of them as a formula", async () => {
    const d = await datos();
    d.carpeta.revisiones.unshift({ id: "4", clase: "Ajustes", autor: "Ana", fecha: "2024-04-04T10:00:00Z", motivo: "=Abril", filas: [{ id: "a1", documento: "01-F001-1", detalle: "- Ajuste", tercero: "+51 999" }] });
    const libro = new ExcelJS.Workbook();
    await libro.xlsx.load((await enMemoria((s) => excelExpediente(d, P, s))).slice().buffer);
    const celdas = [libro.getWorksheet("Ajustes")!.getCell("C2"), libro.getWorksheet("Ajustes")!.getCell("D2"), libro.getWorksheet("Revisiones")!.getCell("E2")];
    expect(celdas.map((c) => [c.value, c.type])).toEqual([["- Ajuste", ExcelJS.ValueType.String], ["+51 999", ExcelJS.ValueType.String], ["=Abril", ExcelJS.ValueType.String]]);
  });
});
