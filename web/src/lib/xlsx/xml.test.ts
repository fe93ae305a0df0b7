import { describe, expect, it } from "vitest";
import { atributo } from "./xml";

describe("atributo", () => {
  it.each([
    ['<c r="B7" s="3" t="inlineStr"', "r", "B7"],
    ['<c r="B7" s="3" t="inlineStr"', "t", "inlineStr"],
    ["<c\tr = 'A1'\n s='2'", "s", "2"],
    ['<x:c x:r="C2"', "r", "C2"],
    ['<c tr="1" r="D4"', "r", "D4"],
    ['<c tr="1"', "r", null],
    ["<c t=\"s r='Z9'\" r=\"E5\"", "r", "E5"],
    ['<c t="a &amp; b"', "t", "a & b"],
    ['<c r="A1"', "s", null],
    ["<row", "r", null],
    ['<c r="A1', "r", null],
  ])("%s · %s", (etiqueta, nombre, valor) => {
    expect(atributo(etiqueta, nombre)).toBe(valor);
  });
});
