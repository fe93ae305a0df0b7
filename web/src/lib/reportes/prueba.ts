// A small report for the layout tests.
import ExcelJS from "exceljs";
import { onTestFinished, vi } from "vitest";
import { SalidaMemoria } from "../archivos/salida";
import type { Content, TDocumentDefinitions } from "pdfmake/interfaces";
import type { FilaPdf, TablaPdf } from "./escritorPdf";
import type { FormatoExportacion } from "./formato";
import { escribirLibro } from "./libro";
import type { Fila, Reporte } from "./registro";

/**
 * Stops the clock for the running test. A workbook's entries carry the time they are written,
 * to two seconds, so two writes compared byte for byte must not straddle a tick.
 */
export function relojDetenido(iso = "2025-04-30T15:04:05Z"): void {
  vi.useFakeTimers({ toFake: ["Date"], now: new Date(iso) });
  onTestFinished(() => void vi.useRealTimers());
}

export function reporteDePrueba(columnas: number, cambios: Partial<Reporte> = {}): Reporte {
  const titulos = Array.from({ length: columnas }, (_, i) => (i === 0 ? "Cuenta" : `Col ${i}`));
  const filas: Fila[] = [
    { celdas: titulos.map((_, i) => (i === 0 ? "1011" : 12345n)) },
    { celdas: titulos.map((_, i) => (i === 0 ? "1041" : -500n)) },
    { celdas: titulos.map((_, i) => (i === 0 ? "Total" : 11845n)), total: true },
  ];
  return { titulo: "Balance de comprobación", empresa: "Sol SAC", ruc: "20100070970", periodo: "03/2025", moneda: "PEN", archivo: "comprobacion-20100070970-2025-03", avisos: [], columnas: titulos, anchos: titulos.map(() => 14), filas, ...cambios };
}

/** The report workbook as written, read back by ExcelJS. */
export async function libroLeido(reportes: readonly Reporte[], f: FormatoExportacion): Promise<ExcelJS.Workbook> {
  const salida = new SalidaMemoria();
  await escribirLibro(reportes, f, salida);
  const libro = new ExcelJS.Workbook();
  await libro.xlsx.load(salida.bytes().slice().buffer as ArrayBuffer);
  return libro;
}

/** A PDF definition's content with each table's rows made, after its heading rows; the report's rows are its own. */
export function contenidoPdf(d: TDocumentDefinitions): Content[] {
  return (d.content as Content[]).map((c) => {
    const { filas, ...tabla } = c as Partial<TablaPdf>;
    if (!filas || !tabla.table) return c;
    return { ...tabla, table: { ...tabla.table, body: [...tabla.table.body, ...Array.from(filas() as Iterable<FilaPdf>, (f) => f.celdas)] } } as Content;
  });
}
