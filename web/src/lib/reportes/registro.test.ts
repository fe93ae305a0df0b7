import { describe, expect, it } from "vitest";
import { celdaDe, encabezadoComun, largoFila, nombreArchivo, sanearNombre, tieneDetalle, type Fila, type Reporte } from "./registro";

describe("sanearNombre", () => {
  it.each([
    ["Diario Año 2025/03", "Diario-Ano-2025-03"],
    ["", "reporte"],
    ["***", "-"],
    ["Ñandú  ·  caja_1", "Nandu-caja_1"],
    ["a".repeat(200), "a".repeat(148)],
  ])("%j → %j", (entrada, salida) => {
    expect(sanearNombre(entrada)).toBe(salida);
  });
});

describe("nombreArchivo", () => {
  const r = { archivo: "diario-20100070970-2025-03" } as Reporte;
  it.each([
    ["xlsx", undefined, "diario-20100070970-2025-03.xlsx"],
    ["ambos", undefined, "diario-20100070970-2025-03.zip"],
    ["zip", "Paquete marzo", "Paquete-marzo.zip"],
    ["pdf", "", "reporte.pdf"],
  ] as const)("%s with name %j", (tipo, nombre, esperado) => {
    expect(nombreArchivo(tipo, [r], nombre)).toBe(esperado);
  });
});

describe("encabezadoComun", () => {
  it("joins prefix, RUC, year and two-digit month, and warns without currency", () => {
    const e = encabezadoComun({ titulo: "Libro Diario", prefijo: "diario", empresa: "Sol SAC", ruc: "20100070970", ejercicio: 2025, mes: 3, moneda: null });
    expect(e).toMatchObject({ periodo: "03/2025", archivo: "diario-20100070970-2025-03", moneda: "Sin definir", avisos: ["Moneda contable sin definir."] });
    expect(encabezadoComun({ titulo: "x", prefijo: "p", empresa: "", ruc: "1", ejercicio: 2025, mes: 12, moneda: "PEN" }).avisos).toEqual([]);
  });
});

describe("tieneDetalle", () => {
  const aporte = [{ informe: "Situación financiera", aportes: [{ cuenta: "1011" }] }];
  it.each([
    ["a body row with contributions", [{ celdas: ["Caja"], detalle: aporte }], true],
    ["only a total row carries them", [{ celdas: ["Total"], total: true, detalle: aporte }], false],
    ["detail without contributions", [{ celdas: ["Caja"], detalle: [{ informe: "x", aportes: [] }] }], false],
    ["no detail", [{ celdas: ["Caja"] }], false],
  ] as [string, Fila[], boolean][])("%s → %s", (_caso, filas, esperado) => {
    expect(tieneDetalle({ filas })).toBe(esperado);
  });
});

describe("celdaDe", () => {
  const densa: Fila = { celdas: ["a", 1n, ""] };
  const compacta: Fila = { celdas: ["v1", "2025-03-05"], dispersas: { total: 6, columnas: [3, 5], valores: [7n, "x"] } };
  it.each([
    ["a dense row's cell", densa, 1, 1n],
    ["past a dense row", densa, 3, undefined],
    ["a compact row's first cells", compacta, 1, "2025-03-05"],
    ["a filled column", compacta, 3, 7n],
    ["the last filled column", compacta, 5, "x"],
    ["an empty column", compacta, 4, ""],
    ["past a compact row", compacta, 6, undefined],
  ])("%s", (_caso, fila, i, esperada) => {
    expect(celdaDe(fila, i)).toBe(esperada);
  });

  it("counts a compact row's cells to its width", () => {
    expect([largoFila(densa), largoFila(compacta)]).toEqual([3, 6]);
  });
});
