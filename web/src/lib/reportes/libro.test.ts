import ExcelJS from "exceljs";
import { describe, expect, it } from "vitest";
import { enMemoria } from "../archivos/salida";
import { maximosFilas } from "./diseno";
import { escribirLibro, fechaExcel } from "./libro";
import { reportePartidas } from "./partidas";
import { libroLeido, relojDetenido, reporteDePrueba } from "./prueba";
import type { FormatoExportacion } from "./formato";
import type { Fila, Reporte } from "./registro";

const libro = (reportes: Reporte[], f: FormatoExportacion = {}) => libroLeido(reportes, { emision: "2025-03-31T15:04:05Z", usuario: "Ana Pérez", ...f });

function textos(hoja: ExcelJS.Worksheet): string[] {
  const salida: string[] = [];
  hoja.eachRow((fila) => fila.eachCell((c) => salida.push(String(c.value))));
  return salida;
}

describe("workbook layout", () => {
  it.each([
    [5, "landscape"],
    [4, "portrait"],
  ])("%i columns with automatic orientation print %s", async (n, esperada) => {
    expect((await libro([reporteDePrueba(n)])).worksheets[0].pageSetup.orientation).toBe(esperada);
  });

  it("writes amounts beyond Excel's precision as text and adds the precision note", async () => {
    const r = reporteDePrueba(2, { filas: [{ celdas: ["1011", 10n ** 15n + 1n] }, { celdas: ["1041", -(10n ** 15n + 1n)] }, { celdas: ["1042", 12345n] }] });
    const hoja = (await libro([r])).worksheets[0];
    expect(hoja.getCell("B5").value).toBe("10000000000000.01");
    expect(hoja.getCell("B6").value).toBe("-10000000000000.01");
    expect(hoja.getCell("B7").value).toBe(123.45);
    expect(textos(hoja)).toContain("Las cifras que exceden la precisión de Excel se conservan como texto.");
  });

  it("shades odd rows only with alternar", async () => {
    const fondos = async (f: FormatoExportacion) => {
      const hoja = (await libro([reporteDePrueba(2)], f)).worksheets[0];
      return [5, 6].map((n) => (hoja.getCell(n, 1).fill as ExcelJS.FillPattern | undefined)?.fgColor?.argb);
    };
    expect(await fondos({})).toEqual([undefined, "FFF9F9FA"]);
    expect(await fondos({ alternar: false })).toEqual([undefined, undefined]);
  });

  it("writes no brand without marca", async () => {
    const l = (await libro([reporteDePrueba(3)], { marca: false }));
    expect(l.creator).toBe("");
    expect(l.worksheets[0].headerFooter.oddFooter).toBe("&L20100070970&RPágina &P de &N");
    expect((await libro([reporteDePrueba(3)])).worksheets[0].headerFooter.oddFooter).toContain("Zulk Desktop     20100070970");
  });

  it("fails on a text longer than a cell holds", async () => {
    const r = reporteDePrueba(2, { filas: [{ celdas: ["x".repeat(32768), 1n] }] });
    await expect(libro([r])).rejects.toThrow("Un texto supera el límite de una celda de Excel.");
  });

  it("names sheets uniquely after cutting to 31 characters", async () => {
    const largo = "Libro Mayor · 1011 Caja y bancos en moneda nacional";
    const nombres = (await libro([reporteDePrueba(2, { titulo: largo }), reporteDePrueba(2, { titulo: largo }), reporteDePrueba(2, { titulo: "Estado de Situación Financiera" })])).worksheets.map((h) => h.name);
    expect(new Set(nombres.map((n) => n.toLowerCase())).size).toBe(3);
    expect(nombres.every((n) => n.length <= 31)).toBe(true);
    expect(nombres[2]).toBe("Situación financiera");
  });

  it("turns dates and exchange rates into values only in their columns", async () => {
    const r = reporteDePrueba(3, { columnas: ["Fecha", "Tipo de cambio", "Glosa"], filas: [{ celdas: ["2025-03-14", "3.7215", "2025-03-14"] }, { celdas: ["2025-02-30", "37215.1", "x"] }] });
    const hoja = (await libro([r])).worksheets[0];
    expect(hoja.getCell("A5").value).toEqual(new Date(Date.UTC(2025, 2, 14)));
    expect(hoja.getCell("B5").value).toBe(3.7215);
    expect(hoja.getCell("C5").value).toBe("2025-03-14");
    expect([hoja.getCell("A6").value, hoja.getCell("B6").value]).toEqual(["2025-02-30", "37215.1"]);
  });

  it("adds the automatic filter over the data rows only", async () => {
    const hoja = (await libro([reporteDePrueba(3, { filtrable: true })])).worksheets[0];
    expect(hoja.autoFilter).toBe("A4:C6");
  });
});

describe("fechaExcel", () => {
  it.each([
    ["1900-03-01", true],
    ["1900-02-28", false],
    ["2024-02-29", true],
    ["2025-02-29", false],
    ["14/03/2025", false],
  ])("%s → %s", async (texto, esFecha) => {
    expect(fechaExcel(texto) !== null).toBe(esFecha);
  });
});

describe("line-detail sheet", () => {
  const diario: Reporte = reporteDePrueba(9, {
    columnas: ["Fecha", "Comprobante", "Glosa", "Cuenta", "Descripción", "Anexo", "Referencia", "Debe", "Haber"],
    filas: [
      { celdas: ["2025-03-10", "11 - Compras · 00001", "Compra", "6011", "", "", "F001-9", 10000n, 0n] },
      { celdas: ["2025-03-10", "11 - Compras · 00001", "Destino", "9411", "", "", "", 0n, 10000n] },
      { celdas: ["", "11 - Compras · 00001", "", "", "", "", "TOTAL", 10000n, 10000n], total: true, totalAsiento: true },
    ],
    partidas: [{ moneda: "PEN", tipoCambio: "3.7215", cambioSire: { moneda: "USD", tasa: "3.7300" }, lineas: [{ cuenta: "6011", debeOriginal: "26.81" }, { cuenta: "9411", destinoAutomatico: true, base: "6011" }] }],
  });

  it("follows the sheet Reporte with one row per voucher line, matched to the journal rows", async () => {
    const l = (await libro([diario]));
    expect(l.worksheets.map((h) => h.name)).toEqual(["Reporte", "Partidas"]);
    const hoja = l.worksheets[1];
    const fila = (n: number) => (hoja.getRow(n).values as unknown[]).slice(1);
    expect(fila(5).slice(0, 8)).toEqual([new Date(Date.UTC(2025, 2, 10)), "11 - Compras · 00001", "1", "6011", "", "Original", "", "F001-9"]);
    expect(fila(5).slice(12)).toEqual(["PEN", 3.73, 26.81, "", 100, 0, "USD", "SIRE"]);
    expect(fila(6)[5]).toBe("Destino de 6011");
  });

  it("fails on an original amount that is not an amount text", async () => {
    const malo = { ...diario, partidas: [{ lineas: [{ cuenta: "6011", debeOriginal: "1,5" }] }] };
    await expect(libro([malo])).rejects.toThrow("Importe contable inválido.");
  });
});

describe("rows in batches", () => {
  // Rows of unlike widths, a filter and a line-detail sheet: each batch boundary must leave the widths, the shading, the filter and the closing as they are.
  const entero: Reporte = reporteDePrueba(9, {
    columnas: ["Fecha", "Comprobante", "Glosa", "Cuenta", "Descripción", "Anexo", "Referencia", "Debe", "Haber"],
    filtrable: true,
    avisos: ["Asiento descuadrado · 11 - Compras · 00002"],
    nota: "2 comprobantes",
    filas: [
      { celdas: ["Mes", "Marzo 2025", "", "", "", "", "", "", ""], seccion: true, inicioMes: true },
      { celdas: ["2025-03-10", "11 - Compras · 00001", "Compra", "6011", "", "", "F001-9", 10000n, 0n] },
      { celdas: ["", "11 - Compras · 00001", "", "", "", "", "TOTAL", 10000n, 0n], total: true, totalAsiento: true },
      { celdas: ["2025-03-11", "11 - Compras · 00002", "Una glosa bastante más larga que las demás WWW", "4212", "Facturas por pagar", "", "", 0n, 123456789012n] },
      { celdas: ["", "11 - Compras · 00002", "", "", "", "", "TOTAL", 0n, 123456789012n], total: true, totalAsiento: true },
      { celdas: ["Total general", "", "", "", "", "", "", 10000n, 123456789012n], total: true, totalGeneral: true },
    ],
    partidas: [{ lineas: [{ cuenta: "6011" }] }, { lineas: [{ cuenta: "4212", razonSocial: "Proveedora de Servicios Generales del Sur SAC" }] }],
  });
  const lotes = <T,>(lista: T[], corte: number) => [lista.slice(0, corte), lista.slice(corte)];

  it.each([
    ["automatic widths", {}, 3],
    ["fixed widths", { autoAncho: false }, 2],
    ["plain rows", { alternar: false }, 4],
  ] as FormatoExportacion[][] as [string, FormatoExportacion, number][])("write the workbook of the rows at once: %s", async (_caso, f, corte) => {
    relojDetenido();
    const formato = { emision: "2025-03-31T15:04:05Z", ...f };
    const detalle = reportePartidas(entero).filas;
    const porClave: Record<string, Fila[][]> = { diario: lotes(entero.filas, corte), partidas: lotes(detalle, 1) };
    const tandas = (clave: string, filas: Fila[], columnas: number) => ({ clave, cuantas: 2, maximos: maximosFilas(filas, columnas) });
    const enTandas: Reporte = { ...entero, filas: [], partidas: [], tandas: tandas("diario", entero.filas, 9), tandasPartidas: tandas("partidas", detalle, 20) };
    const pedidas: string[] = [];
    const pedir = async (clave: string, i: number) => (pedidas.push(`${clave} ${i}`), porClave[clave][i]);
    const escrito = (r: Reporte) => enMemoria((salida) => escribirLibro([r], formato, salida, pedir));
    expect(await escrito(enTandas)).toEqual(await escrito(entero));
    expect(pedidas).toEqual(["diario 0", "diario 1", "partidas 0", "partidas 1"]);
  });
});
