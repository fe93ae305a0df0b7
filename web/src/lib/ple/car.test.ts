import { describe, expect, it } from "vitest";
import { LIBRO_COMPRAS, LIBRO_VENTAS } from "../codigosSunat";
import type { ComprobanteDiario, LineaDiario } from "../modelo/comprobante";
import { carDocumento, carEstricto, documentosDelAsiento, elegirCar, origenAsiento, type DocumentoCar, type Referencia } from "./car";

const RUC = "20100070970";
const compra = (cambios: Partial<DocumentoCar> = {}): DocumentoCar => ({ libro: LIBRO_COMPRAS, tipo: "01", serie: "F001", numero: "123", emisor: "20123456789", ...cambios });

describe("carDocumento and carEstricto", () => {
  const casos: [string, DocumentoCar, string | null, string | null][] = [
    ["a purchase invoice: issuer, type, series and number padded to 27", compra(), "20123456789" + "01" + "F001" + "0000000123", "20123456789" + "01" + "F001" + "0000000123"],
    ["a sale is issued by the company itself", compra({ libro: LIBRO_VENTAS, emisor: null }), RUC + "01F0010000000123", RUC + "01F0010000000123"],
    ["a customs declaration too", compra({ tipo: "50", serie: "118", emisor: null }), RUC + "5001180000000123", RUC + "5001180000000123"],
    ["long parts keep their last characters", compra({ serie: "EF0001", numero: "12345678901" }), "2012345678901" + "0001" + "2345678901", "2012345678901" + "0001" + "2345678901"],
    ["a number that repeats its series, in lower case, with blanks", compra({ serie: " f001", numero: "f001-123 ", emisor: "20123456789 " }), "20123456789" + "01" + "F001" + "0000000123", "20123456789" + "01" + "F001" + "0000000123"],
    ["strict: a number that carries another series", compra({ numero: "E001-123" }), "2012345678901F00100E001-123", null],
    ["no issuer", compra({ emisor: null }), null, null],
    ["a type that is not two digits", compra({ tipo: "1" }), null, null],
    ["strict: padded blanks and lower case are cleaned", compra({ tipo: " 01", serie: "f001 ", numero: " 123" }), null, "20123456789" + "01" + "F001" + "0000000123"],
    ["strict: type 99", compra({ tipo: "99" }), "2012345678999F0010000000123", null],
    ["strict: a number with a dash", compra({ numero: "12-3" }), "2012345678901F00100000012-3", null],
    ["strict: an invoice without series", compra({ serie: "" }), "20123456789" + "01" + "0000" + "0000000123", null],
    ["strict: a receipt of another type may go without series", compra({ tipo: "14", serie: "" }), "20123456789" + "14" + "0000" + "0000000123", "20123456789" + "14" + "0000" + "0000000123"],
    ["strict: an issuer that is not digits", compra({ emisor: "2012345678-" }), "2012345678-01F0010000000123", null],
  ];
  it.each(casos)("%s", (_, documento, libre, estricto) => {
    expect(carDocumento(RUC, documento)).toBe(libre);
    expect(carEstricto(RUC, documento)).toBe(estricto);
    if (estricto) expect(estricto).toHaveLength(27);
  });
});

describe("elegirCar", () => {
  const propio = "20123456789" + "01" + "F001" + "0000000123";
  const otro = "20123456789" + "01" + "F001" + "0000000999";
  const casos: [string, string | null, DocumentoCar, ReturnType<typeof elegirCar>][] = [
    ["SIRE's CAR agrees with the document", propio, compra(), { car: propio, calculado: false, difiere: false }],
    ["SIRE's CAR is kept over a document that says otherwise", otro, compra(), { car: otro, calculado: false, difiere: true }],
    ["SIRE's CAR stands beside an invoice without series, which computes none", otro, compra({ serie: "" }), { car: otro, calculado: false, difiere: false }],
    ["without SIRE the document's CAR is computed", null, compra(), { car: propio, calculado: true, difiere: false }],
    ["an empty SIRE CAR counts as none", "", compra(), { car: propio, calculado: true, difiere: false }],
    ["without SIRE a number with a dash gives no CAR", null, compra({ numero: "12-3" }), { car: "", calculado: false, difiere: false }],
    ["without SIRE an invoice without series gives no CAR", null, compra({ serie: "" }), { car: "", calculado: false, difiere: false }],
    ["without SIRE a number typed after its series is still computed", null, compra({ numero: "F001-123" }), { car: propio, calculado: true, difiere: false }],
    ["without SIRE nor issuer there is none", null, compra({ emisor: null }), { car: "", calculado: false, difiere: false }],
  ];
  it.each(casos)("%s", (_, deSire, documento, esperado) => {
    expect(elegirCar(RUC, deSire, documento)).toEqual(esperado);
  });
});

const linea = (cuenta: string, extra: Partial<LineaDiario> = {}): LineaDiario => ({ cuenta, debe: "1.00", haber: "0.00", ...extra });
const asiento = (extra: Partial<ComprobanteDiario> = {}): ComprobanteDiario => ({
  id: "a1", fecha: "2025-03-10", subdiario: "k12", codigoSubdiario: "12", etiquetaSubdiario: "12 - Importaciones", numero: 4, glosa: "Compra", moneda: "PEN", lineas: [linea("6011")], ...extra,
});
const referencia = (extra: Partial<Referencia> = {}): Referencia => ({
  asiento: "a1", libro: LIBRO_COMPRAS, cuo: "a1", documento: "123", serie: "F001", tipo: "01", emisor: "20123456789", car: null, carAmbiguo: false, ...extra,
});

describe("origenAsiento", () => {
  const casos: [string, ComprobanteDiario, Referencia[], ReturnType<typeof origenAsiento>][] = [
    ["MasterCont purchase: the code of its migration reference", asiento({ subdiario: "MCC", codigoSubdiario: "MCC", etiquetaSubdiario: "MCC - MasterCont · Compras", referenciaMigracion: "MasterCont · COM 5 · Código 000123" }), [], { libro: "8", correlativo: "000123" }],
    ["MasterCont sale whose reference names another task", asiento({ subdiario: "MCV", referenciaMigracion: "MasterCont · COM 5 · Código 000123" }), [], { libro: "14", correlativo: "" }],
    ["MasterCont cash with its own code", asiento({ subdiario: "MCJ", origen: { codigo: "C-9" } } as Partial<ComprobanteDiario>), [], { libro: "1", correlativo: "C-9" }],
    ["journal code 12 without a document: book 8 and its identifier", asiento(), [], { libro: "8", correlativo: "a1" }],
    ["a sales journal by its code", asiento({ codigoSubdiario: null, etiquetaSubdiario: "06 - Ventas de exportación" }), [], { libro: "14", correlativo: "a1" }],
    ["flagged both purchase and sale", asiento({ venta: true }), [], null],
    ["the fixed General journal flagged as a purchase", asiento({ subdiario: "General", codigoSubdiario: "50", compra: true }), [], { libro: "8", correlativo: "a1" }],
    ["a bank voucher moving account 104", asiento({ codigoSubdiario: "02", etiquetaSubdiario: "02 - Bancos", lineas: [linea("1041"), linea("4212")] }), [], { libro: "1", correlativo: "a1" }],
    ["a journal named Caja without a cash line", asiento({ codigoSubdiario: "77", etiquetaSubdiario: "77 - Caja", lineas: [linea("6011")] }), [], null],
    ["a general voucher", asiento({ subdiario: "General", codigoSubdiario: "50", etiquetaSubdiario: "50 - Diario general" }), [], null],
    ["one reference: its book and CUO", asiento({ codigoSubdiario: "50" }), [referencia({ libro: LIBRO_VENTAS, cuo: "a1" })], { libro: "14", correlativo: "a1" }],
    ["two references of one book: no correlative", asiento(), [referencia(), referencia({ documento: "124" })], { libro: "8", correlativo: "" }],
    ["references of mixed books", asiento(), [referencia(), referencia({ libro: LIBRO_VENTAS })], null],
    ["a destination consolidation", asiento({ consolidadoDestino: { mes: 3 } }), [referencia()], null],
  ];
  it.each(casos)("%s", (_, c, refs, esperado) => {
    expect(origenAsiento(c, refs)).toEqual(esperado);
  });
});

describe("documentosDelAsiento", () => {
  it("takes the header and its own-document lines, upper case, without series prefix or repeats", () => {
    const c = asiento({
      documentoComun: { tipoDocumento: "01", serieDocumento: "f001", referencia: "F001-123", rucTercero: "20123456789" },
      lineas: [
        linea("6011", { modoDocumento: "comun", tipoDocumento: "01", serieDocumento: "F001", referencia: "F001-123" }),
        linea("6012", { modoDocumento: "propio", tipoDocumento: "Nota de crédito", serieDocumento: "FC01", numeroDocumento: "7", rucTercero: "20123456789" }),
        linea("6013", { modoDocumento: "propio", tipoDocumento: "01", serieDocumento: "F001", referencia: "123", rucTercero: "20123456789" }),
        linea("9011", { destinoAutomatico: true, tipoDocumento: "01", serieDocumento: "X" }),
        linea("4212"),
      ],
    });
    expect(documentosDelAsiento(c, "8")).toEqual([
      { libro: LIBRO_COMPRAS, tipo: "01", serie: "F001", numero: "123", emisor: "20123456789" },
      { libro: LIBRO_COMPRAS, tipo: "07", serie: "FC01", numero: "7", emisor: "20123456789" },
    ]);
    // Sales name no issuer; cash vouchers name no document.
    expect(documentosDelAsiento(c, "14")[0]).toEqual({ libro: LIBRO_VENTAS, tipo: "01", serie: "F001", numero: "123", emisor: null });
    expect(documentosDelAsiento(c, "1")).toEqual([]);
  });
});
