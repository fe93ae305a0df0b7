import { describe, expect, it } from "vitest";

import { campoPeriodo, FORMATOS, formato, leerFecha, leerRegla, nombreArchivo, numeroFormato, type Parametros } from "./formatos";
import { campoValido } from "./revisar";
import { codificar1252, decodificar1252, INCOMPATIBLE_1252 } from "./windows1252";

// Field counts as SUNAT's tables give them, for every text format of the catalogue.
const CAMPOS: Record<string, number> = {
  "010100": 19, "010200": 15, "030100": 5, "030200": 8, "030300": 9, "030400": 9, "030500": 9, "030600": 12, "030700": 13,
  "030800": 12, "030900": 9, "031100": 10, "031200": 9, "031300": 10, "031400": 8, "031500": 12, "031601": 6, "031602": 8,
  "031700": 19, "031800": 5, "031900": 16, "032000": 5, "032400": 5, "032500": 5, "040100": 10, "050100": 21, "050200": 21,
  "050300": 8, "050400": 8, "060100": 21, "070100": 37, "070300": 15, "070400": 11, "080100": 42, "080200": 36, "080300": 32,
  "090100": 22, "090200": 21, "100100": 6, "100200": 8, "100300": 13, "100400": 7, "120100": 19, "130100": 27, "140100": 35,
  "140200": 26,
};

describe("the catalogue", () => {
  it("holds 47 formats: the PDF of notes and 46 text formats with one rule per column", () => {
    expect(FORMATOS).toHaveLength(47);
    expect(formato("032300").campos).toEqual([]);
    const texto = FORMATOS.filter((f) => f.codigo !== "032300");
    expect(Object.fromEntries(texto.map((f) => [f.codigo, f.campos.length]))).toEqual(CAMPOS);
    for (const f of texto) {
      expect(f.reglas_, f.codigo).toHaveLength(f.campos.length);
      expect([f.campos[0], f.campos.at(-1)]).toEqual(["Período", "Estado"]);
      expect(f.reglas_[0].clave && f.reglas_[0].obligatorio, f.codigo).toBe(true);
    }
  });

  it.each([
    ["030100", "3.1"],
    ["031601", "3.16.1"],
    ["140200", "14.2"],
    ["010100", "1.1"],
  ])("%s is shown as %s", (codigo, numero) => expect(numeroFormato(codigo)).toBe(numero));
});

describe("field rules", () => {
  it.each([
    ["n8!*=", "20260300", true],
    ["n8!*=", "2026030", false],
    ["n8!*=", "2026030a", false],
    ["n8!*=", "", false],
    ["n24", "", true],
    ["a15", "ABC-12 (x),.", true],
    ["a15", "Ñandú", false],
    ["a15", "1234567890123456", false],
    ["t200!", "Venta de mercadería", true],
    ["t200!", "a/b", false],
    ["t200!", "a\\b", false],
    ["t200!", "   ", false],
    ["t200!", "x|y", false],
    ["t200!", "tab\there", false],
    ["t200!", "c1\u0085", false],
    ["t200", "", true],
    ["d12.2", "-123456789012.50", true],
    ["d12.2", "1234567890123", false],
    ["d12.2", "1.234", false],
    ["d12.2", "1.", false],
    ["d12.2", "1,5", false],
    ["f10=", "29/02/2028", true],
    ["f10=", "29/02/2027", false],
    ["f10=", "2027-02-01", false],
    ["f10=", "", true],
    ["f10!=", "", false],
    ["a3!=", "PE", false],
  ])("%s with %j passes: %s", (regla, valor, ok) => expect(campoValido(valor, leerRegla(regla))).toBe(ok));

  it("reads the marks", () => {
    expect(leerRegla("n8!*=")).toMatchObject({ letra: "n", largo: 8, obligatorio: true, clave: true, exacto: true });
    expect(leerRegla("d12.2")).toMatchObject({ letra: "d", largo: 12, decimales: 2, obligatorio: false, clave: false });
  });
});

describe("dates DD/MM/YYYY", () => {
  it.each([
    ["29/02/2024", { dia: 29, mes: 2, anio: 2024 }],
    ["31/12/2024", { dia: 31, mes: 12, anio: 2024 }],
    ["29/02/2023", null],
    ["31/04/2024", null],
    ["00/01/2024", null],
    ["01/13/2024", null],
    ["1/02/2024", null],
    ["01-02-2024", null],
    ["01/02/20a4", null],
    ["01/02/2024\n", null],
    ["", null],
  ])("%j reads as %j", (texto, fecha) => expect(leerFecha(texto)).toEqual(fecha));
});

describe("period field and file name", () => {
  const p: Parametros = { ruc: "20100070970", year: 2026, month: 3, moneda: "PEN", operacion: "1", oportunidad: "07" };
  // The name's parts: LE, RUC, period field, code, opportunity, operation, content, currency, "1".
  it.each([
    ["050100", {}, "20260300", "00 1 1 1 1.TXT"],
    ["031700", {}, "20260331", "07 1 1 1 1.TXT"],
    ["031700", { dia: 15 }, "20260315", "07 1 1 1 1.TXT"],
    ["070100", {}, "20260000", "00 1 1 1 1.TXT"],
    ["032300", {}, "20260331", "07 1 1 1 1.PDF"],
    ["140100", { moneda: "USD", operacion: "2" }, "20260300", "00 2 1 2 1.TXT"],
  ])("%s %j", (codigo, cambios, periodo, cola) => {
    const q = { ...p, ...cambios };
    expect(campoPeriodo(codigo, q)).toBe(periodo);
    expect(nombreArchivo(codigo, q, true)).toBe(`LE20100070970${periodo}${codigo}${cola.replaceAll(" ", "")}`);
  });

  it("marks an empty file with content indicator 0", () => {
    expect(nombreArchivo("050300", p, false)).toBe("LE2010007097020260300050300" + "00" + "1011.TXT");
  });
});

describe("Windows-1252", () => {
  it("writes ñ, € and accented capitals as their code-page bytes", () => {
    expect([...codificar1252("ñ€Á|\r\n")]).toEqual([0xf1, 0x80, 0xc1, 0x7c, 0x0d, 0x0a]);
  });
  it("reads every byte back as the text it was written from", () => {
    const todos = Uint8Array.from({ length: 256 }, (_, i) => i).filter((b) => ![0x81, 0x8d, 0x8f, 0x90, 0x9d].includes(b));
    expect(codificar1252(decodificar1252(todos))).toEqual(todos);
    expect(decodificar1252(Uint8Array.of(0x80, 0x9f))).toBe("€Ÿ");
  });
  it.each(["Ω", "\u0081", "😀"])("refuses %j", (c) => expect(() => codificar1252(`a${c}`)).toThrow(INCOMPATIBLE_1252));
});
