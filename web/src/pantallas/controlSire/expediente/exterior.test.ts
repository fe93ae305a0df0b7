import { describe, expect, it } from "vitest";
import { leerExterior } from "./exterior";

// A well-formed annex line: 35 cells.
function celdas(cambios: Record<number, string> = {}): string[] {
  const c = Array.from({ length: 35 }, () => "");
  Object.assign(c, {
    0: "202503", 2: "15/03/2025", 3: "91", 4: "E001", 5: "00042", 6: "100.00", 7: "18.00", 8: "118.00", 14: "USD", 15: "3.750",
    16: "9249", 17: "Proveedor Ltd", 29: "00", 31: "17",
  });
  for (const [i, v] of Object.entries(cambios)) c[Number(i) - 1] = v;
  return c;
}
const linea = (cambios: Record<number, string> = {}) => celdas(cambios).join("|");
const leer = (texto: string) => leerExterior(texto, "202503", "PEN");

describe("non-domiciled annex", () => {
  it("reads a line into its row", () => {
    expect(leer(`\uFEFFPeríodo|CAR|Emisión\n\n${linea()}`)).toEqual([{
      id: "9249:PROVEEDOR LTD:91:E001:42", linea: linea(), fecha: "2025-03-15", documento: "91-E001-00042", pais: "9249", proveedor: "Proveedor Ltd", total: "118.00", moneda: "USD", tc: "3.750",
    }]);
  });
  it("36 cells with an empty last cell read as 35, tabs too", () => expect(leer(`${celdas().join("\t")}\t`)).toHaveLength(1));
  it.each([
    ["46 cells", `${linea()}${"|x".repeat(11)}`, "Revisa las 35 columnas del anexo y los campos libres."],
    ["34 cells", celdas().slice(0, 34).join("|"), "Revisa las 35 columnas del anexo y los campos libres."],
    ["another period", linea({ 1: "202502" }), "El período no coincide."],
    ["a date that does not exist", linea({ 3: "30/02/2025" }), "Fecha de emisión inválida."],
    ["a date after the period", linea({ 3: "01/04/2025" }), "Fecha de emisión inválida."],
    ["a kind of no annex", linea({ 4: "01" }), "Revisa el documento del exterior."],
    ["no country", linea({ 17: "" }), "Falta país, proveedor, convenio o tipo de renta."],
    ["foreign currency without rate", linea({ 16: "" }), "Revisa moneda y TC."],
    ["a short CAR", linea({ 2: "ABC" }), "CAR inválido."],
    ["amounts that do not add up", linea({ 9: "118.01" }), "Valor y otros deben cuadrar con el total."],
    ["an unreadable optional amount", linea({ 25: "1.2.3" }), "Valor y otros deben cuadrar con el total."],
  ])("%s", (_, texto, mensaje) => expect(() => leer(`${linea({ 6: "1" })}\n${texto}`)).toThrow(`Fila 2 · ${mensaje}`));
  it("a 27-character CAR is accepted", () => expect(leer(linea({ 2: "A".repeat(27) }))).toHaveLength(1));
  it("the same document with other leading zeros is a duplicate", () => {
    expect(() => leer(`${linea()}\n${linea({ 6: "42" })}`)).toThrow("Fila 2 · Documento duplicado.");
  });
  it("the accounting currency needs no rate", () => expect(leer(linea({ 15: "PEN", 16: "" }))[0].tc).toBe(""));
  it("nothing to read", () => expect(() => leer("\n\n")).toThrow("Sin operaciones de no domiciliados."));
});
