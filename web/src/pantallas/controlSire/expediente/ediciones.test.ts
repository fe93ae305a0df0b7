import { describe, expect, it } from "vitest";
import { revisarEdicion } from "../../../lib/sire/expediente/datos";
import { aplicarCasillas } from "./Pestana621";
import { ajusteCompleto, incluirAjuste } from "./PestanaAjustes";
import { agregarImportadas, incluirOperacion } from "./PestanaExterior";
import { casillasModificadas } from "./PestanaHistorial";
import { cambiarCuenta } from "./PestanaPagos";
import { pasoDeDialogo, type MarcoPestana } from "./marco";

const cuentas = new Set(["4212", "1041"]);

describe("checks before a revision is sent", () => {
  it.each([
    ["621", [{ id: "100", sunat: "1,234.50", declarado: "" }], "Revisa los importes del 621."],
    ["621", [{ id: "100", sunat: "", declarado: "1234567890123456" }], "Revisa los importes del 621."],
    ["621", [{ id: "100", sunat: "-10.5", declarado: "" }], null],
    ["Cuentas", [{ id: "RCE · Detracción", debe: "4212", haber: "4212" }], "Elige dos cuentas distintas y activas por régimen."],
    ["Cuentas", [{ id: "RCE · Detracción", debe: "4212", haber: "9999" }], "Elige dos cuentas distintas y activas por régimen."],
    ["Cuentas", [{ id: "RCE · Detracción", debe: "4212", haber: "1041" }], null],
  ] as const)("%s %j", (clase, filas, esperado) => expect(revisarEdicion(clase, filas, cuentas)).toBe(esperado));
});

describe("edits of the tabs", () => {
  it("a loaded box replaces its row, blank cells included", () => {
    expect(aplicarCasillas([{ id: "100", sunat: "5.00", declarado: "6.00" }, { id: "101", sunat: "1", declarado: "" }], [{ id: "100", sunat: "", declarado: "7.00" }]))
      .toEqual([{ id: "100", sunat: "", declarado: "7.00" }, { id: "101", sunat: "1", declarado: "" }]);
  });
  const ajuste = (a: Record<string, string> = {}) => ({ id: "a", libro: "RCE", documento: "01-F001-1", tercero: "205", estado: "Pendiente", antes: "1.00", despues: "2.00", ...a });
  it.each([
    ["a wrong amount", [], ajuste({ despues: "2,00" }), "Revisa el monto anterior y posterior."],
    ["a second open follow-up of a document", [ajuste({ id: "b", estado: "Revisado" })], ajuste(), "Ya existe un seguimiento abierto para ese documento."],
  ])("%s is refused", (_, filas, a, mensaje) => expect(() => incluirAjuste(filas, a)).toThrow(mensaje));
  it.each([
    [{ documento: "01-F001-1", detalle: "Nota", estado: "Pendiente", constancia: "" }, true],
    [{ documento: "01-F001-1", detalle: "Nota", estado: "Rectificado", constancia: "" }, false],
    [{ documento: "01-F001-1", detalle: "Nota", estado: "Rectificado", constancia: "C-1" }, true],
    [{ documento: " ", detalle: "Nota", estado: "Pendiente", constancia: "" }, false],
    [{ documento: "01-F001-1", detalle: " ab ", estado: "Pendiente", constancia: "" }, false],
  ])("adjustment %j may be included: %s", (a, esperado) => expect(ajusteCompleto(a)).toBe(esperado));
  it("a closed follow-up does not block; an edit replaces its own row", () => {
    const filas = incluirAjuste([ajuste({ id: "b", estado: "Rectificado" })], ajuste());
    expect(incluirAjuste(filas, ajuste({ detalle: "x" })).map((f) => [f.id, f.detalle])).toEqual([["b", undefined], ["a", "x"]]);
  });
  it("an account card sets its row, or removes it when both sides are empty", () => {
    const filas = cambiarCuenta([], "RCE · Detracción", "4212", "");
    expect(filas).toEqual([{ id: "RCE · Detracción", debe: "4212", haber: "" }]);
    expect(cambiarCuenta(filas, "RCE · Detracción", "", "")).toEqual([]);
  });
  it("changed declared boxes between two 621 revisions", () => {
    expect(casillasModificadas([{ id: "100", declarado: "1.00" }, { id: "101", declarado: "2.00" }], [{ id: "101", declarado: "2.00" }, { id: "102", declarado: "3.00" }]))
      .toEqual([{ id: "100", antes: "1.00", despues: "" }, { id: "102", antes: "", despues: "3.00" }]);
  });
});

describe("non-domiciled operations", () => {
  const celdas = (numero = "1") => {
    const c = Array.from({ length: 35 }, () => "");
    Object.assign(c, { 0: "202503", 2: "15/03/2025", 3: "91", 4: "E001", 5: numero, 6: "100.00", 7: "0.00", 8: "100.00", 14: "PEN", 16: "9249", 17: "Ltd", 29: "00", 31: "17" });
    return c;
  };
  const fila = incluirOperacion([], celdas(), null, "202503", "PEN");
  it("an edited operation is read like an annex line", () => expect(fila.map((f) => f.documento)).toEqual(["91-E001-1"]));
  it.each([
    ["a separator inside a cell", () => incluirOperacion([], celdas("1|2"), null, "202503", "PEN"), "Hay separadores dentro de un campo."],
    ["the same document again", () => incluirOperacion(fila, celdas("01"), null, "202503", "PEN"), "El documento ya se encuentra registrado."],
    ["an import of a document already there", () => agregarImportadas(fila, celdas().join("|"), "202503", "PEN"), "Hay comprobantes ya registrados. Retira la fila anterior antes de corregirla."],
  ])("%s", (_, hacer, mensaje) => expect(hacer).toThrow(mensaje));
  it("editing a row in place keeps one row", () => expect(incluirOperacion(fila, celdas(), fila[0].id, "202503", "PEN")).toHaveLength(1));
});

describe("a dialog's step", () => {
  it.each([
    ["one that passes clears the dialog's error", () => {}, [""]],
    ["one that fails shows its message in the dialog, not in the frame", () => { throw "Revisa el monto anterior y posterior."; }, ["", "Revisa el monto anterior y posterior."]],
  ])("%s", async (_, paso, errores) => {
    const llamadas: string[] = [];
    const marco = { operar: async (estado: string, trabajo: () => Promise<string | void>) => {
      llamadas.push(estado);
      await trabajo().catch((e) => llamadas.push(`frame: ${e}`));
    } } as MarcoPestana;
    const vistos: string[] = [];
    await pasoDeDialogo(marco, "Validando…", (t) => vistos.push(t), paso);
    expect([llamadas, vistos]).toEqual([["Validando…"], errores]);
  });
});
