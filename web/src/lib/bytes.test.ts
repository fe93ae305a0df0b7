import { describe, expect, it } from "vitest";
import { aBase64, bytesLatin1, deBase64, deBase64PorPartes } from "./bytes";

describe("base64 decoded a slice at a time", () => {
  const datos = (n: number) => Uint8Array.from({ length: n }, (_, i) => (i * 37 + 11) % 256);
  it.each([
    [0, 8], [1, 8], [2, 8], [3, 8], [10, 8], [11, 8], [12, 8], [100, 12], [101, 7], [4096, 4096],
  ])("%i bytes in slices of %i characters give the same bytes", async (n, trozo) => {
    const texto = aBase64(datos(n));
    expect(Array.from(await deBase64PorPartes(texto, trozo))).toEqual(Array.from(deBase64(texto)));
  });
});

describe("bytesLatin1", () => {
  it("keeps each character as its byte", () => {
    expect([...bytesLatin1("(\x00\xff) Tj")]).toEqual([0x28, 0x00, 0xff, 0x29, 0x20, 0x54, 0x6a]);
  });
});
