import fc from "fast-check";
import { describe, expect, it } from "vitest";

import { nombreArchivo } from "./formatos";
import { ARCHIVO_GRANDE, leerArchivo, leerFilas, MAXIMO_ARCHIVO, NO_ES_PDF, NOMBRE_LE, SE_NECESITA_PDF } from "./lectura";
import { textoArchivo } from "./paquete";
import { DIARIO, PARAMETROS } from "./prueba";
import { codificar1252 } from "./windows1252";

const archivo = (name: string, bytes: Uint8Array) => ({ name, size: bytes.length, arrayBuffer: async () => bytes.slice().buffer as ArrayBuffer });
const utf8 = (t: string) => new TextEncoder().encode(t);

describe("reading rows", () => {
  it.each<[string, string]>([
    ["as the ZIP writes them", textoArchivo(DIARIO)],
    ["tab separated, with a byte-order mark and LF", `\uFEFF${DIARIO.map((f) => f.join("\t")).join("\n")}\n`],
    ["without the closing bar", DIARIO.map((f) => f.join("|")).join("\r\n")],
  ])("reads the journal %s", (_caso, texto) => expect(leerFilas("050100", texto)).toEqual(DIARIO));

  it.each<[string, string, string]>([
    ["a field short", DIARIO.map((f) => f.slice(1).join("|")).join("\n"), "Fila 1 · Se esperaban 21 campos."],
    ["the second line with one more", `${DIARIO[0].join("|")}\n${DIARIO[1].join("|")}|x|`, "Fila 2 · Se esperaban 21 campos."],
  ])("refuses %s", (_caso, texto, mensaje) => expect(() => leerFilas("050100", texto)).toThrow(mensaje));

  it("takes no rows for the notes", () => expect(() => leerFilas("032300", "a")).toThrow(SE_NECESITA_PDF));

  it("reads a Windows-1252 file when it is not UTF-8", async () => {
    const filas = DIARIO.map((f) => f.map((v, i) => (i === 15 ? "Señal €" : v)));
    expect((await leerArchivo(archivo("diario.txt", codificar1252(textoArchivo(filas))), "050100", PARAMETROS)).filas).toEqual(filas);
  });

  it.each<[string, string, string]>([
    ["another company", nombreArchivo("050100", { ...PARAMETROS, ruc: "20999999999" }, true), NOMBRE_LE],
    ["another month", nombreArchivo("050100", { ...PARAMETROS, month: 4 }, true), NOMBRE_LE],
    ["the content indicator of an empty file", nombreArchivo("050100", PARAMETROS, false), NOMBRE_LE],
  ])("refuses an LE name of %s", async (_caso, nombre, mensaje) => {
    await expect(leerArchivo(archivo(nombre, utf8(textoArchivo(DIARIO))), "050100", PARAMETROS)).rejects.toThrow(mensaje);
  });

  it("accepts the LE name of this file in any case", async () => {
    const nombre = nombreArchivo("050100", PARAMETROS, true).toLowerCase();
    expect((await leerArchivo(archivo(nombre, utf8(textoArchivo(DIARIO))), "050100", PARAMETROS)).filas).toHaveLength(2);
  });

  it("refuses a PDF that does not start as one, and a file over 24 MiB before reading it", async () => {
    await expect(leerArchivo(archivo("notas.pdf", utf8("<html>")), "032300", PARAMETROS)).rejects.toThrow(NO_ES_PDF);
    let leido = false;
    const grande = { name: "grande.txt", size: MAXIMO_ARCHIVO + 1, arrayBuffer: async () => ((leido = true), new ArrayBuffer(0)) };
    await expect(leerArchivo(grande, "050100", PARAMETROS)).rejects.toThrow(ARCHIVO_GRANDE);
    expect(leido).toBe(false);
  });
});

describe("random input", () => {
  const permitido = /^(Fila \d+ · Se esperaban \d+ campos\.|El nombre LE no coincide .*)$/;
  it("gives rows or one of the screen's messages, never anything else", async () => {
    await fc.assert(
      fc.asyncProperty(fc.uint8Array({ maxLength: 2000 }), fc.constantFrom("050100", "080100", "031700"), fc.string({ maxLength: 40 }), async (bytes, codigo, nombre) => {
        try {
          const r = await leerArchivo(archivo(nombre, bytes), codigo, PARAMETROS);
          expect(Array.isArray(r.filas)).toBe(true);
        } catch (e) {
          expect(e).toBeInstanceOf(Error);
          expect((e as Error).message).toMatch(permitido);
        }
      }),
      { numRuns: 500 },
    );
  });

  it("reads back any rows of the right width that hold no separator", () => {
    const campo = fc.string({ maxLength: 6 }).filter((s) => !/[|\t\r\n]/.test(s));
    fc.assert(
      fc.property(fc.array(fc.array(campo, { minLength: 8, maxLength: 8 }), { minLength: 1, maxLength: 20 }), (filas) => {
        const texto = textoArchivo(filas.map((f) => f.map((v) => v.replace(/^\uFEFF/, ""))));
        expect(leerFilas("050300", texto)).toEqual(filas.map((f) => f.map((v) => v.replace(/^\uFEFF/, ""))));
      }),
    );
  });
});
