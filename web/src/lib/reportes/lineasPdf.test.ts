import { describe, expect, it } from "vitest";
import { partirLineas } from "./lineasPdf";

// Every character one point wide: the cuts are plain to read.
const medir = (t: string) => Array.from(t).length;
const textos = (t: string, ancho: number, sinCorte = false) => partirLineas(t, ancho, medir, sinCorte).map((l) => l.texto);

describe("partirLineas", () => {
  it.each([
    ["a text that fits", "Caja y bancos", 13, ["Caja y bancos"]],
    ["at the last space that fits, the space taking no room", "Caja y bancos", 12, ["Caja y", "bancos"]],
    ["a word wider than the column where it fills it", "Subdiario", 4, ["Subd", "iari", "o"]],
    ["after a hyphen between words", "Caja-Bancos", 6, ["Caja-", "Bancos"]],
    ["at each new line", "Glosa\nde dos líneas", 40, ["Glosa", "de dos líneas"]],
    ["an empty text into no line", "", 10, []],
  ])("cuts %s", (_caso, texto, ancho, esperado) => {
    expect(textos(texto, ancho)).toEqual(esperado);
  });

  it("keeps an amount whole on its own lines however narrow the column", () => {
    expect(textos("1,234,567.89\n-5.00", 4, true)).toEqual(["1,234,567.89", "-5.00"]);
  });

  it("gives each line its width without the spaces at its ends", () => {
    expect(partirLineas("  Caja   y bancos  ", 9, medir).map((l) => [l.texto, l.ancho])).toEqual([
      ["Caja   y", 8],
      ["bancos", 6],
    ]);
  });
});
