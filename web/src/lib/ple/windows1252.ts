// Windows-1252 encoding through the code page's own table: the web view decodes it but has no encoder.

export const INCOMPATIBLE_1252 = "Carácter incompatible con Windows-1252 en el archivo.";

// Bytes 0x80 to 0x9F; 0 marks the five undefined ones. Every other byte is its own code point.
const ALTO = [
  0x20ac, 0, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017d, 0,
  0, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0, 0x017e, 0x0178,
];

const BYTE_DE = new Map<number, number>(ALTO.flatMap((u, i) => (u ? [[u, 0x80 + i] as [number, number]] : [])));

/** The byte of one code point, or -1 when the code page has none (C1 controls included). */
function byteDe(u: number): number {
  if (u < 0x80 || (u >= 0xa0 && u <= 0xff)) return u;
  return BYTE_DE.get(u) ?? -1;
}

export function cabeEn1252(texto: string): boolean {
  for (let i = 0; i < texto.length; i++) {
    const u = texto.charCodeAt(i);
    if (u >= 0x80 && byteDe(u) < 0) return false;
  }
  return true;
}

/** The text's bytes; throws the user's message at the first character the code page lacks. */
export function codificar1252(texto: string): Uint8Array {
  // One byte per UTF-16 unit: a surrogate (any character beyond U+FFFF) has no byte and fails.
  const bytes = new Uint8Array(texto.length);
  for (let i = 0; i < texto.length; i++) {
    const u = texto.charCodeAt(i);
    const b = u < 0x80 ? u : byteDe(u);
    if (b < 0) throw new Error(INCOMPATIBLE_1252);
    bytes[i] = b;
  }
  return bytes;
}

/** Bytes read as Windows-1252; the five undefined bytes read as the C1 control of their number. */
export function decodificar1252(bytes: Uint8Array): string {
  let texto = "";
  for (let i = 0; i < bytes.length; i += 8192) {
    const trozo = bytes.subarray(i, i + 8192);
    texto += String.fromCharCode(...Array.from(trozo, (b) => (b >= 0x80 && b <= 0x9f ? ALTO[b - 0x80] || b : b)));
  }
  return texto;
}
