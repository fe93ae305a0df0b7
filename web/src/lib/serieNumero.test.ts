import { describe, expect, it } from "vitest";
import { etiquetaComparable, numeroComparable, separarSerie, serieGuionNumero, serieNumeroCar } from "./serieNumero";

describe("numeroComparable", () => {
  it.each([
    ["padding zeros of digits go", " 00012 ", "12"],
    ["all zeros give one", "000", "0"],
    ["zero stays zero", "0", "0"],
    ["an all-digit series loses its zeros", "0001", "1"],
    ["a series with a letter keeps them", "E001", "E001"],
    ["upper case", "f001", "F001"],
    ["blanks inside go too", "F 001", "F001"],
    ["digits split by a blank are still digits", "00 12", "12"],
    ["a dash is kept", "001-2", "001-2"],
    ["empty stays empty", "  ", ""],
  ])("%s: %j → %j", (_, texto, esperado) => {
    expect(numeroComparable(texto)).toBe(esperado);
  });
});

describe("etiquetaComparable", () => {
  it.each([
    ["the number after the hyphen loses its zeros", " f 001-000120 ", "F001-120"],
    ["a label of digits only", "0045", "45"],
    ["an all-digit series too", "0001-00012", "1-12"],
    ["a zero number stays", "F001-000", "F001-0"],
    ["zeros inside a run of letters stay", "F001-A007", "F001-A007"],
  ])("%s: %j → %j", (_, texto, esperado) => {
    expect(etiquetaComparable(texto)).toBe(esperado);
  });
});

describe("how series and number are written", () => {
  it.each<[string, string, string, string, [string, string]]>([
    ["series and number", "F001", "123", "F001-123", ["F001", "123"]],
    ["the series alone", "F001", "", "F001", ["F001", ""]],
    ["the number alone", "", "123", "123", ["", "123"]],
    ["a number that carries its series", "F001", "F001-123", "F001-123", ["F001", "123"]],
    ["a number that carries a series where none is given", "", "F001-123", "F001-123", ["F001", "123"]],
    ["a number that carries another series", "E001", "F001-123", "E001-F001-123", ["E001", "F001-123"]],
  ])("%s", (_, serie, numero, etiqueta, separados) => {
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
