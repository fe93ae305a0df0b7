import { describe, expect, it } from "vitest";
import { revisarRangos, type DocumentoRango } from "./rangos";

const RUC = "20123456789";
// An RVIE range: first number at 8, last at 9, total at 25.
function rango(primero: string, ultimo: string, total: string, serie = "B001"): string[] {
  const c = Array.from({ length: 30 }, () => "");
  Object.assign(c, { 0: RUC, 2: "202503", 6: "03", 7: serie, 8: primero, 9: ultimo, 25: total });
  return c;
}
const doc = (numero: string, total = "10.00", contado = true): DocumentoRango => ({ tipo: "03", serie: "b001", numero, tercero: "", total, contado });
const estados = (rangos: string[][], docs: DocumentoRango[]) => revisarRangos("RVIE", "Definitivo", rangos, RUC, "202503", docs).map((f) => f.estado);

describe("grouped ranges", () => {
  const diez = Array.from({ length: 10 }, (_, i) => doc(String(i + 1)));
  it.each([
    ["1-1 is invalid", [rango("1", "1", "10.00")], diez, ["Rango inválido"]],
    ["1-10 and 5-20 overlap, both marked", [rango("5", "20", "1.00"), rango("1", "10", "100.00")], diez, ["Solapamiento", "Solapamiento"]],
    ["other series do not overlap", [rango("1", "10", "100.00"), rango("5", "20", "1.00", "B002")], diez, ["Detalle conciliado", "Falta detalle"]],
    ["missing documents", [rango("1", "12", "100.00")], diez, ["Falta detalle"]],
    ["a document without its voucher", [rango("1", "10", "100.00")], [...diez.slice(1), doc("1", "10.00", false)], ["Revisar asientos"]],
    ["totals that differ", [rango("1", "10", "100.01")], diez, ["Diferencia"]],
    ["reconciled", [rango("1", "10", "100.00")], diez, ["Detalle conciliado"]],
  ])("%s", (_, rangos, docs, esperado) => expect(estados(rangos, docs)).toEqual(esperado));
  it("writes the row", () => {
    expect(revisarRangos("RVIE", "Propuesta", [rango("1", "10", "100.00")], RUC, "202503", diez)[0]).toEqual({
      fuente: "Propuesta", libro: "RVIE", documento: "03 B001 1–10", tercero: "", esperados: "10", enZulk: "10", total: "100.00", detalle: "100.00", estado: "Detalle conciliado",
    });
  });
  it.each([
    ["another company", 0, "20999999999"],
    ["another period", 2, "202502"],
    ["a bound that is no number", 9, "1O"],
  ])("a range of %s is refused with its register and row", (_, i, valor) => {
    const malo = rango("11", "12", "1.00");
    malo[i] = valor;
    expect(() => estados([rango("1", "10", "100.00"), malo], [])).toThrow("Revisa el RUC, período y límites del rango. · RVIE fila 2");
  });
});
