// The reader over PDFs made with pdfmake in SUNAT's layout: a header, the table of days in
// column pairs, and the notes.
import pdfmake from "pdfmake";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { describe, expect, it } from "vitest";
import { leerPDF } from "./pdf-cotizaciones";

const fuentes = "node_modules/pdfmake/build/fonts/Roboto/";
pdfmake.setFonts({ Roboto: { normal: `${fuentes}Roboto-Regular.ttf`, bold: `${fuentes}Roboto-Medium.ttf`, italics: `${fuentes}Roboto-Italic.ttf`, bolditalics: `${fuentes}Roboto-MediumItalic.ttf` } });
pdfmake.setUrlAccessPolicy(() => false);

type Fila = [string, string, string];

async function pdfSunat(mes: string, anio: string, filas: Fila[], paginas = 1): Promise<Blob> {
  const mitad = Math.ceil(filas.length / 2);
  const cuerpo: string[][] = [["Día", "Compra", "Venta", "Día", "Compra", "Venta"]];
  for (let i = 0; i < mitad; i++) cuerpo.push([...filas[i], ...(filas[i + mitad] ?? ["", "", ""])]);
  const contenido: unknown[] = [
    { text: "SUNAT", bold: true },
    { text: `Tipo de Cambio ${mes} - ${anio}` },
    { text: "Tipo de cambio publicado al :" },
    { table: { body: cuerpo } },
    { text: "Notas: El tipo de cambio publicado corresponde al cierre de operaciones del día anterior." },
  ];
  for (let p = 1; p < paginas; p++) contenido.push({ text: "Anexo", pageBreak: "before" });
  const bytes = await pdfmake.createPdf({ content: contenido } as never).getBuffer();
  return new Blob([new Uint8Array(bytes)]);
}

const dias = (n: number): Fila[] => Array.from({ length: n }, (_, i) => [String(i + 1), `3.${600 + i}`, `3.${700 + i}`]);
const leer = (archivo: Blob, anio: number, mes: number) => leerPDF(archivo, anio, mes, async () => pdfjs);

describe("SUNAT monthly PDF", () => {
  it("reads the month's rows sorted by day", async () => {
    const filas = await leer(await pdfSunat("Marzo", "2025", dias(31)), 2025, 3);
    expect(filas).toHaveLength(31);
    expect(filas[0]).toEqual([1, "3.600", "3.700"]);
    expect(filas[30]).toEqual([31, "3.630", "3.730"]);
    expect(filas.map((f) => f[0])).toEqual(Array.from({ length: 31 }, (_, i) => i + 1));
  });

  it("takes SEPTIEMBRE for September", async () => {
    expect(await leer(await pdfSunat("Septiembre", "2025", dias(30)), 2025, 9)).toHaveLength(30);
  });

  const invalido = "El PDF contiene una fecha o cotización inválida, repetida o incompleta.";
  it.each([
    ["31 days in a 30-day month", () => pdfSunat("Abril", "2025", dias(31)), 4, invalido],
    ["a repeated day", () => pdfSunat("Marzo", "2025", [...dias(3), ["2", "3.701", "3.711"]]), 3, invalido],
    ["two decimals", () => pdfSunat("Marzo", "2025", [["1", "3.70", "3.711"]]), 3, invalido],
    ["an incomplete row", () => pdfSunat("Marzo", "2025", [["1", "3.700", ""]]), 3, invalido],
    ["another month", () => pdfSunat("Febrero", "2025", dias(28)), 3, "El PDF no corresponde al período abierto."],
    ["another year", () => pdfSunat("Marzo", "2024", dias(31)), 3, "El PDF no corresponde al período abierto."],
    ["two pages", () => pdfSunat("Marzo", "2025", dias(31), 2), 3, "Selecciona el PDF de un solo mes de SUNAT."],
    ["not SUNAT's", async () => new Blob([new Uint8Array(await pdfmake.createPdf({ content: ["Factura"] } as never).getBuffer())]), 3, "Selecciona el PDF de tipo de cambio mensual descargado de SUNAT."],
    ["not a PDF", async () => new Blob(["hola"]), 3, "Selecciona el PDF de tipo de cambio mensual descargado de SUNAT."],
    ["above 1 MiB", async () => new Blob([new Uint8Array(1_048_577)]), 3, "El PDF mensual supera 1 MB."],
  ] as const)("%s", async (_caso, hacer, mes, mensaje) => {
    await expect(leer(await hacer(), 2025, mes)).rejects.toBe(mensaje);
  });
});
