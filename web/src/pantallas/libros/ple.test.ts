import { describe, expect, it } from "vitest";

import { DIARIO } from "../../lib/ple/prueba";
import { COINCIDEN, estadoArchivo, incorporar, puedeDeclararVacio, textoSinFilas } from "./ple";

const propuesta = { filas: { "050100": DIARIO, "050300": [] }, asientos: new Map(), observaciones: [], pendientes: [] };

describe("incorporating files", () => {
  it("keeps nothing when the rows equal the proposal", () => {
    expect(incorporar({}, [{ codigo: "050100", filas: DIARIO.map((f) => [...f]) }], propuesta)).toEqual({ locales: {}, mensaje: COINCIDEN, primero: null });
  });

  it("keeps changed rows and files declared empty, and names them", () => {
    const otro = [DIARIO[1], DIARIO[0]];
    const r = incorporar({}, [{ codigo: "050100", filas: otro }, { codigo: "050300", filas: [], sinDatos: true }], propuesta);
    expect(Object.keys(r.locales)).toEqual(["050100", "050300"]);
    expect(r.mensaje).toBe("Formatos incorporados a esta exportación · 5.1, 5.3");
    expect(r.primero).toBe("050100");
    expect([estadoArchivo("050100", r.locales, propuesta), estadoArchivo("050300", r.locales, propuesta), estadoArchivo("060100", {}, propuesta)]).toEqual(["Importado", "Sin información", "Pendiente"]);
  });
});

describe("declaring a format without information", () => {
  it.each<[string, number, number, boolean]>([
    ["050300", 1, 0, false],
    ["050300", 3, 1961, true],
    ["050100", 3, 0, true],
    ["050100", 3, 2, false],
    ["032300", 3, 0, false],
  ])("%s in month %i with %i rows: %s", (codigo, mes, filas, puede) => expect(puedeDeclararVacio(codigo, mes, filas)).toBe(puede));

  it.each<[string, boolean, string]>([
    ["050100", true, "Se generará un TXT vacío."],
    ["080100", false, "No se obtuvieron filas para este formato."],
    ["070100", false, "Se necesitan datos complementarios."],
  ])("%s without rows says so", (codigo, vacio, texto) => expect(textoSinFilas(codigo, vacio)).toBe(texto));
});
