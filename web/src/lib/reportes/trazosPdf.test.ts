import { describe, expect, it } from "vitest";
import { cadenaGlifos } from "./trazosPdf";

describe("cadenaGlifos", () => {
  // A reader takes a bare carriage return in a string for a line feed, and parentheses and
  // backslashes for the string's own marks: a glyph whose byte is one of them must be escaped.
  it.each([
    ["plain glyphs", ["0001", "0041"], "(\x00\x01\x00A)"],
    ["a carriage return", ["000d"], "(\x00\\r)"],
    ["parentheses", ["0028", "0029"], "(\x00\\(\x00\\))"],
    ["a backslash", ["005c"], "(\x00\\\\)"],
    ["a high byte that is a mark", ["2829"], "(\\(\\))"],
    ["bytes over 127", ["00ff", "01a0"], "(\x00\xff\x01\xa0)"],
    ["no glyph", [], "()"],
  ])("%s", (_caso, glifos, cadena) => {
    expect(cadenaGlifos(glifos)).toBe(cadena);
  });
});
