import { describe, expect, it } from "vitest";

import { estadoArchivo, puedeDeclararVacio, textoSinFilas } from "./ple";

describe("a file's state", () => {
  it.each<[string, boolean | null, string]>([
    ["050100", false, "Importado"],
    ["050300", true, "Sin información"],
    ["050100", null, "Zulk"],
    ["050300", null, "Pendiente"],
    ["060100", null, "Pendiente"],
  ])("%s, local declared empty %s: %s", (codigo, sinDatos, estado) =>
    expect(estadoArchivo(codigo, sinDatos === null ? {} : { [codigo]: { sinDatos } }, { "050100": 9, "050300": 0 })).toBe(estado));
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
