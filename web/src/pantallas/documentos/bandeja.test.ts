import { describe, expect, it } from "vitest";
import { FALTAN_DATOS_COMPRA, compraManual, type FormularioCompra } from "./bandeja";

const FORMULARIO: FormularioCompra = {
  tipoDocumento: "",
  serieDocumento: " f001 ",
  referencia: " 12 ",
  fechaDocumento: "2024-03-10",
  rucTercero: "20123456789",
  razonSocial: "Proveedor SAC",
  moneda: "PEN",
  base: "100",
  igv: "18.5",
  total: "-118.50",
};

describe("compraManual", () => {
  it("sends the series upper case, the type by default and amounts with two decimals", () => {
    expect(compraManual(FORMULARIO)).toEqual({
      tipoDocumento: "01",
      serieDocumento: "F001",
      referencia: "12",
      fechaDocumento: "2024-03-10",
      rucTercero: "20123456789",
      razonSocial: "Proveedor SAC",
      moneda: "PEN",
      base: "100.00",
      igv: "18.50",
      total: "-118.50",
    });
  });

  it("leaves an amount that does not fit for the database to refuse", () => {
    expect(compraManual({ ...FORMULARIO, base: "1.234" })).toMatchObject({ base: "1.234" });
  });

  it.each([["serieDocumento"], ["rucTercero"], ["razonSocial"]] as const)("refuses a blank %s", (campo) => {
    expect(compraManual({ ...FORMULARIO, [campo]: "  " })).toEqual({ error: FALTAN_DATOS_COMPRA });
  });
});
