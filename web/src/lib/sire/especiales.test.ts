import { describe, expect, it } from "vitest";
import { compararRegistro } from "./comparar";
import { clasificarOperaciones, estimarRegimen, movimientoNuevo, revisarMovimiento, sumasMovimientos, type Movimiento } from "./especiales";
import { local, panel, propuesto } from "./prueba";

describe("estimarRegimen", () => {
  it.each([
    ["1000.00", "12", "120.00"],
    ["1000.00", "0.5", "5.00"],
    ["1000.00", "100", "1000.00"],
    ["1000.00", "100.0001", ""],
    ["0.01", "4", "0.00"],
    ["0.13", "4", "0.01"],
    ["999999999999.99", "99.9999", "999998999999.99"],
    ["1000000000000.00", "10", ""],
    ["0", "10", ""],
    ["1000", "0", ""],
    ["1000", "1.00001", ""],
  ])("%s at %s %% → %s", (base, tasa, estimado) => {
    expect(estimarRegimen(base, tasa)).toBe(estimado);
  });
});

describe("revisarMovimiento", () => {
  const bien: Movimiento = { ...movimientoNuevo("Detracción"), importe: "120.00", base: "1000.00", tasa: "12" };
  it.each<[string, Partial<Movimiento>, string | null]>([
    ["a sound movement", {}, null],
    ["no amount", { importe: "" }, "Indica el importe positivo del movimiento."],
    ["a zero amount", { importe: "0.00" }, "Indica el importe positivo del movimiento."],
    ["a rate over 100", { tasa: "101" }, "Revisa la base y la tasa (mayor de 0 y hasta 100)."],
    ["a rate without base", { base: "" }, "Revisa la base y la tasa (mayor de 0 y hasta 100)."],
    ["supported without number", { estado: "Sustentado", fecha: "2024-03-10" }, "Completa la fecha y el número del sustento."],
    ["a number with a blank", { numero: "12 34" }, "Revisa el número de constancia."],
  ])("%s", (_caso, cambio, texto) => {
    expect(revisarMovimiento({ ...bien, ...cambio })).toBe(texto);
  });
});

describe("clasificarOperaciones", () => {
  const operacion = (p: ReturnType<typeof panel>) => {
    const ops = clasificarOperaciones(p, compararRegistro(p));
    expect(ops).toHaveLength(1);
    return ops[0];
  };
  it("a plain invoice has no kind", () => {
    expect(operacion(panel({ locales: [local()] })).tipos).toEqual([]);
  });
  it("the proposal's detraction indicator without a movement asks to contrast it", () => {
    const crudos = Array(38).fill("");
    crudos[37] = "1";
    const o = operacion(panel({ locales: [local()], propuesta: { documentos: [propuesto({ camposRce: crudos })], observaciones: [] } }));
    expect([o.tipos, o.alertas, o.detalle]).toEqual([["Detracción"], ["Detracción por contrastar"], ["Indicador RCE · 1"]]);
    const mov: Movimiento = { ...movimientoNuevo("Detracción"), importe: "10.00", base: "100.00", tasa: "12" };
    const con = operacion(panel({ locales: [local({ especial: { spot: "1", control: { movimientos: [mov] } } })] }));
    expect(con.alertas).toEqual(["Detracción sin sustento", "Detracción difiere de la estimación 12.00", "Decide si incluir u omitir"]);
    expect(sumasMovimientos([con])).toEqual([["Detracción · Pendiente · PEN", "10.00"]]);
  });
  it.each([
    ["without the original in Zulk", null, ["Original no localizado en Zulk"]],
    ["whose original has no voucher and another currency", { fecha: "2024-02-10", moneda: "USD", conAsiento: false, periodo: "202402" }, ["Moneda distinta del original", "Original sin asiento"]],
  ])("a credit note %s", (_caso, original, alertas) => {
    const nota = local({ tipoDocumento: "07", base: "-100.00", igv: "-18.00", total: "-118.00", asientos: [],
      camposRce: Object.assign(Array(38).fill(""), { 27: "10/02/2024", 28: "01", 29: "F001", 31: "99" }), especial: { original } });
    const o = operacion(panel({ locales: [nota], propuesta: null }));
    expect(o.tipos).toEqual(["Nota de crédito"]);
    expect(o.detalle[0]).toBe(`Original 01-F001-99 · 2024-02-10${original ? " · Período 202402" : ""}`);
    expect(o.alertas.slice(0, alertas.length)).toEqual(alertas);
  });
  it("foreign currency, customs and operations without IGV", () => {
    const o = operacion(panel({ locales: [local({ moneda: "USD", tipoCambio: "", noGravado: "5.00", total: "123.00" })], propuesta: null }));
    expect(o.tipos).toEqual(["Moneda extranjera", "No gravado"]);
    expect(o.detalle).toEqual(["USD · TC pendiente · Importes en PEN", "No gravado 5.00"]);
    expect(o.alertas[0]).toBe("Falta tipo de cambio");
  });
});
