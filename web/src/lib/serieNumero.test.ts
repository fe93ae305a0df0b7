import { describe, expect, it } from "vitest";
import { etiquetaComparable, numeroComparable, separarSerie, serieGuionNumero, serieNumeroCar, unirSerieNumero } from "./serieNumero";

// A series or number alone, and a label that joins them as the receivables compare it.
const LECTURAS = { numero: numeroComparable, etiqueta: etiquetaComparable };

it.each<[keyof typeof LECTURAS, string, string, string]>([
  ["numero", "padding zeros of digits go", " 00012 ", "12"],
  ["numero", "all zeros give one", "000", "0"],
  ["numero", "zero stays zero", "0", "0"],
  ["numero", "an all-digit series loses its zeros", "0001", "1"],
  ["numero", "a series with a letter keeps them", "E001", "E001"],
  ["numero", "upper case", "f001", "F001"],
  ["numero", "blanks inside go too", "F 001", "F001"],
  ["numero", "digits split by a blank are still digits", "00 12", "12"],
  ["numero", "a dash is kept", "001-2", "001-2"],
  ["numero", "empty stays empty", "  ", ""],
  ["etiqueta", "the number after the hyphen loses its zeros", " f 001-000120 ", "F001-120"],
  ["etiqueta", "a label of digits only", "0045", "45"],
  ["etiqueta", "an all-digit series too", "0001-00012", "1-12"],
  ["etiqueta", "a zero number stays", "F001-000", "F001-0"],
  ["etiqueta", "zeros inside a run of letters stay", "F001-A007", "F001-A007"],
])("as a %s compares, %s: %j → %j", (lectura, _, texto, esperado) => {
  expect(LECTURAS[lectura](texto)).toBe(esperado);
});

describe("how series and number are written", () => {
  it.each<[string, string, string, string, string, [string, string]]>([
    ["series and number", "F001", "123", "F001-123", "F001-123", ["F001", "123"]],
    ["the series alone", "F001", "", "F001", "F001", ["F001", ""]],
    ["the number alone", "", "123", "123", "123", ["", "123"]],
    ["a number that carries its series", "F001", "F001-123", "F001-F001-123", "F001-123", ["F001", "123"]],
    ["a number that carries a series where none is given", "", "F001-123", "F001-123", "F001-123", ["F001", "123"]],
    ["a number that carries another series", "E001", "F001-123", "E001-F001-123", "E001-F001-123", ["E001", "F001-123"]],
  ])("%s", (_, serie, numero, unido, etiqueta, separados) => {
    expect(unirSerieNumero(serie, numero)).toBe(unido);
    expect(serieGuionNumero(serie, numero)).toBe(etiqueta);
    expect(separarSerie(serie, numero)).toEqual(separados);
  });

  it.each([
    ["short parts are padded", "F1", "123", "00F1" + "0000000123"],
    ["long parts keep their last characters", "EF0001", "12345678901", "0001" + "2345678901"],
    ["the number loses its series", "F001", "F001-123", "F001" + "0000000123"],
  ])("in the CAR, %s", (_, serie, numero, esperado) => {
    expect(serieNumeroCar(serie, numero)).toBe(esperado);
  });
});
