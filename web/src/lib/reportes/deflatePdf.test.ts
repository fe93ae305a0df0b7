// The PDF's streams compress as pdfkit's own compressor (fflate's zlibSync) compresses them, byte
// for byte, whatever came before in the reused arrays.
import { zlibSync } from "fflate";
import { describe, expect, it } from "vitest";
import { zlibReutilizado } from "./deflatePdf";

let semilla = 7;
const azar = () => ((semilla = (Math.imul(semilla, 1664525) + 1013904223) >>> 0) / 4294967296);
const de = (n: number, byte: (i: number) => number) => Uint8Array.from({ length: n }, (_, i) => byte(i));
// A page's content: operators and numbers, repeated with small changes.
const OPERADORES = "0 0 1 rg 12.5 730.25 Td (Caja y bancos) Tj 1 0 0 -1 0 595 cm BT ET\n";
const contenido = (n: number) => de(n, () => OPERADORES.charCodeAt(Math.floor(azar() * OPERADORES.length)));
// Where two compressions part, -1 when they are the same: a diff of megabytes says less.
const separacion = (a: Uint8Array, b: Uint8Array) => {
  for (let i = 0; i < Math.max(a.length, b.length); i++) if (a[i] !== b[i]) return i;
  return -1;
};

describe("the PDF streams' compression", () => {
  it.each<[string, Uint8Array]>([
    ["nothing", new Uint8Array(0)],
    ["one byte", de(1, () => 65)],
    ["a short line", contenido(40)],
    ["a page's content", contenido(40_000)],
    ["a long stream, past the hash's largest size and many blocks", contenido(400_000)],
    ["bytes that do not compress, written as stored blocks", de(70_000, () => Math.floor(azar() * 256))],
    ["one byte repeated, the longest matches", de(100_000, () => 48)],
  ])("of %s is pdfkit's own", (_caso, datos) => {
    expect(separacion(zlibReutilizado(datos), zlibSync(datos))).toBe(-1);
  });

  it("is the same after other streams left their arrays full", () => {
    const pagina = contenido(30_000);
    zlibReutilizado(de(300_000, () => Math.floor(azar() * 256)));
    zlibReutilizado(contenido(30_000));
    expect(separacion(zlibReutilizado(pagina), zlibSync(pagina))).toBe(-1);
  });
});
