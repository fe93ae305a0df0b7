import { describe, expect, it } from "vitest";
import { idsCuentas, pagosRegimen, type CuentasRegimen, type DocumentoPago, type Movimiento } from "./pagos";

const mov = (m: Partial<Movimiento> = {}): Movimiento => ({ tipo: "Detracción", moneda: "PEN", importe: "120.00", estado: "Sustentado", fecha: "2025-03-20", numero: "123", ...m });
const doc = (d: Partial<DocumentoPago> = {}): DocumentoPago => ({ id: "d", libro: "RCE", documento: "01-F001-1", movimientos: [mov()], asientos: 1, compartido: false, revisar: false, ...d });
const cuentas = new Map<string, CuentasRegimen>([["RCE · Detracción", { id: "RCE · Detracción", debe: "4212", haber: "1041" }]]);
const estado = (d: DocumentoPago, c = cuentas) => pagosRegimen([d], c, "202503", "PEN")[0].estado;

describe("regime payments", () => {
  it.each([
    ["Falta sustento", doc({ movimientos: [mov({ estado: "Pendiente" })] })],
    ["Pago de otro período", doc({ movimientos: [mov({ fecha: "2025-04-02" })] })],
    ["Revisar tipo de cambio", doc({ movimientos: [mov({ moneda: "USD" })] })],
    ["Configura las cuentas", doc({ libro: "RVIE" })],
    ["Verificar asiento de origen", doc({ compartido: true })],
    ["Revisar comprobante", doc({ revisar: true })],
    ["Propuesta", doc()],
  ])("%s", (esperado, d) => expect(estado(d)).toBe(esperado));
  it("a payment of the next month is of another period whatever its accounts", () => {
    expect(estado(doc({ movimientos: [mov({ fecha: "2025-04-01" })] }), new Map())).toBe("Pago de otro período");
  });
  it("the same account on both sides is not configured", () => {
    expect(estado(doc(), new Map([["RCE · Detracción", { id: "RCE · Detracción", debe: "4212", haber: "4212" }]]))).toBe("Configura las cuentas");
  });
  it("only a proposal carries its accounts", () => {
    expect(pagosRegimen([doc()], cuentas, "202503", "PEN")[0]).toMatchObject({ debe: "4212", haber: "1041", constancia: "123", regimen: "Detracción" });
    expect(pagosRegimen([doc({ revisar: true })], cuentas, "202503", "PEN")[0]).toMatchObject({ debe: "", haber: "" });
  });
  it("six account ids, purchases first", () => expect(idsCuentas()).toEqual(["RCE · Detracción", "RCE · Retención", "RCE · Percepción", "RVIE · Detracción", "RVIE · Retención", "RVIE · Percepción"]));
});
