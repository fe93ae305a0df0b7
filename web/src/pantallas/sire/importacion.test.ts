import { describe, expect, it } from "vitest";
import { ARCHIVO_INVALIDO, MAXIMO_PROPUESTA, avisoImportacion, leerPropuestaArchivo, lineaConteo, nuevas } from "./importacion";
import type { VistaPreviaSire } from "./api";

const vista = (documentos: number, existentes: number, observaciones = 0): VistaPreviaSire => ({
  id: "v",
  documentos: Array.from({ length: documentos }, () => ({})),
  observaciones: Array.from({ length: observaciones }, (_, i) => `Fila ${i}`),
  motivos: Array.from({ length: documentos }, (_, i) => (i < existentes ? "Ya existe · SIRE · 03/2024" : null)),
});

describe("the import's counts", () => {
  it.each([
    ["10 documents, 3 existing, 7 chosen, 6 imported", vista(10, 3, 2), 7, 6, "RCE · 6 documentos importados · 4 duplicados · 2 con observaciones · 0 sin seleccionar."],
    ["5 chosen of 7 new, all imported", vista(10, 3), 5, 5, "RCE · 5 documentos importados · 3 duplicados · 0 con observaciones · 2 sin seleccionar."],
  ])("%s", (_caso, v, elegidas, importadas, texto) => {
    expect(avisoImportacion("RCE", v, elegidas, importadas)).toBe(texto);
  });
  it("the preview line and the new documents", () => {
    const v = vista(10, 3, 2);
    expect(lineaConteo(v)).toBe("12 filas leídas · 7 nuevas · 3 duplicadas · 2 observadas");
    expect(nuevas(v)).toEqual([3, 4, 5, 6, 7, 8, 9]);
  });
});

describe("reading a proposal file", () => {
  it.each([
    ["empty", 0],
    ["over 24 MB", MAXIMO_PROPUESTA + 1],
  ])("refuses a file %s", async (_caso, tamano) => {
    await expect(leerPropuestaArchivo({ size: tamano } as Blob)).rejects.toThrow(ARCHIVO_INVALIDO);
  });
});
