import { describe, expect, it } from "vitest";
import { bandera, claveFormato, decodificarFormato } from "./formato";

describe("decodificarFormato", () => {
  it.each([
    ["damaged keys fall back one by one", '{"papel":"B5","firmas":"si","tema":"rojo","marca":false}', { marca: false }],
    ["valid choices are kept", '{"papel":"LETTER","orientacion":"landscape","tema":"gris","alternar":false}', { papel: "LETTER", orientacion: "landscape", tema: "gris", alternar: false }],
    ["unknown keys are dropped", '{"usuario":"Ana","emision":"x","otro":1}', {}],
    ["unreadable JSON", "{", {}],
    ["not an object", "[1,2]", {}],
    ["absent", null, {}],
  ])("%s", (_caso, texto, esperado) => {
    expect(decodificarFormato(texto)).toEqual(esperado);
  });
});

describe("bandera", () => {
  it.each([
    ["marca", {}, true],
    ["firmas", {}, false],
    ["detallePDF", {}, false],
    ["alternar", { alternar: false }, false],
    ["firmas", { firmas: true }, true],
  ] as const)("%s of %j is %s", (clave, f, esperado) => {
    expect(bandera(f, clave)).toBe(esperado);
  });
});

it("keys the record by the user's id", () => {
  expect(claveFormato("7f3a")).toBe("zulk:formato-reportes:v1:7f3a");
});
