import JSZip from "jszip";
import { describe, expect, it } from "vitest";
import { importeReporte, leerCasillas, leerReporteCasillas } from "./casillas";

const RUC = "20123456789";
const leer = (t: string) => leerCasillas(t, RUC, "202503");

describe("box columns", () => {
  it("finds the header anywhere and reads the rows after it", () => {
    const texto = '\uFEFFReporte de casillas\r\n\r\n"Nro. Casilla";"Propuesta SUNAT";"Declarado"\r\n100;"S/ 1,234.50";1234,5\r\n101;—;\r\nTotal;1;2\r\n';
    expect(leer(texto)).toEqual([{ id: "100", sunat: "1234.50", declarado: "1234.5" }, { id: "101", sunat: "", declarado: "" }]);
  });
  it("takes the RUC and period columns and compares them", () => {
    expect(leer("Casilla|SUNAT|RUC|Período\n100|1.00|20123456789|2025-03")).toEqual([{ id: "100", sunat: "1.00", declarado: "" }]);
  });
  it.each([
    ["another company's RUC named above the rows stops the import", "RUC: 20999999999\nCasilla|SUNAT\n100|1.00", "El reporte pertenece a otra empresa o período."],
    ["another period in the text", "Período tributario: 2025-04\nCasilla|SUNAT\n100|1.00", "El reporte pertenece a otra empresa o período."],
    ["another RUC in its column", "Casilla|SUNAT|RUC\n100|1.00|20999999999", "El reporte pertenece a otra empresa o período."],
    ["a repeated box", "Casilla|SUNAT\n100|1.00\n100|2.00", "Casilla repetida · 100"],
    ["an amount it cannot read", "Casilla|SUNAT\n100|1.234,50", "Importe no reconocido en el reporte. Revisa los separadores."],
    ["no amount columns", "Casilla|Concepto\n100|Ventas", "Faltan columnas SUNAT o Declarado en el reporte."],
    ["a line shorter than its columns", "Casilla|Concepto|SUNAT\n100|Ventas", "Faltan columnas SUNAT o Declarado en el reporte."],
    ["no box at all", "100|1.00", "No se reconocieron casillas. Usa las columnas Casilla | SUNAT | Declarado."],
  ])("%s", (_, texto, mensaje) => expect(() => leer(texto)).toThrow(mensaje));

  it.each([
    ["S/ 1,234.50", "1234.50"], ["s/. 10", "10"], ["1,234,567.89", "1234567.89"], ["-10,5", "-10.5"], ["-", ""], ["  ", ""],
  ])("amount %j → %j", (celda, esperado) => expect(importeReporte(celda)).toBe(esperado));
});

const bytes = (t: string) => new TextEncoder().encode(t);
async function zip(entradas: Record<string, string | Uint8Array>, nivel = 9): Promise<Uint8Array> {
  const z = new JSZip();
  for (const [n, c] of Object.entries(entradas)) z.file(n, c);
  return z.generateAsync({ type: "uint8array", compression: "DEFLATE", compressionOptions: { level: nivel } });
}

describe("report files", () => {
  it("text in windows-1252 when it is not UTF-8", async () => {
    expect(await leerReporteCasillas([new Uint8Array([0x50, 0x65, 0x72, 0xed, 0x6f, 0x64, 0x6f])])).toBe("Período");
  });
  it("a ZIP's reports and several parts are joined with line feeds", async () => {
    const z = await zip({ "a.TXT": "Casilla|SUNAT", "b.csv": "100|1.00", "carpeta/": "" });
    expect(await leerReporteCasillas([z, bytes("101|2.00")])).toBe("Casilla|SUNAT\n100|1.00\n101|2.00");
  });
  it.each([
    ["eleven reports", Object.fromEntries(Array.from({ length: 11 }, (_, i) => [`r${i}.txt`, "x"]))],
    ["a file that is not a report", { "a.txt": "x", "b.pdf": "x" }],
  ])("a ZIP with %s is refused", async (_, entradas) => {
    await expect(leerReporteCasillas([await zip(entradas)])).rejects.toBe("El ZIP debe contener entre 1 y 10 reportes TXT o CSV.");
  });
  it("a ZIP of a few KB that inflates past 4 MiB is refused", async () => {
    const bomba = await zip({ "a.txt": new Uint8Array(3 * 1024 * 1024), "b.txt": new Uint8Array(3 * 1024 * 1024) });
    expect(bomba.length).toBeLessThan(16 * 1024);
    await expect(leerReporteCasillas([bomba])).rejects.toBe("Reporte descomprimido demasiado grande.");
  });
  it("a part over 4 MiB", async () => {
    await expect(leerReporteCasillas([new Uint8Array(4 * 1024 * 1024 + 1)])).rejects.toBe("El reporte supera 4 MB.");
  });
});
