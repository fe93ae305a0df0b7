import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

import type { ComprobanteDiario, LineaDiario } from "../modelo/comprobante";
import type { DocumentoTributario } from "../modelo/documento";
import { SIN_AJUSTES, type Ajustes, type ComprobanteCompacto, type CortePle } from "./corte";
import { carEstricto } from "./car";
import { formato } from "./formatos";
import { alternarFormato, proponer } from "./propuesta";
import { PARAMETROS } from "./prueba";
import { revisarArchivo } from "./revisar";

const linea = (cuenta: string, debe: string, haber: string, extra: Partial<LineaDiario> = {}): LineaDiario => ({ cuenta, debe, haber, ...extra });

function comprobante(id: string, fecha: string, lineas: LineaDiario[], extra: Partial<ComprobanteDiario> = {}): ComprobanteDiario {
  return { id, fecha, subdiario: "05", etiquetaSubdiario: "05 Diario", numero: Number(id.replace(/\D/g, "")) || 1, glosa: "Operación del mes", moneda: "PEN", lineas, ...extra };
}

function documento(id: string, asientos: string[], extra: Partial<DocumentoTributario> = {}): DocumentoTributario {
  return {
    id, origen: "Manual", tipoDocumento: "01", serieDocumento: "F001", referencia: id.replace(/\D/g, "") || "1", fechaDocumento: "2026-03-10",
    rucTercero: "20555555551", razonSocial: "Proveedor SAC", moneda: "PEN", base: "100.00", igv: "18.00", total: "118.00",
    asientos: asientos.map((a) => ({ id: a, subdiario: "11", numero: 1, fecha: "2026-03-10" })), ...extra,
  };
}

const CUENTAS = ["1011", "1041", "4011", "4212", "5011", "6011", "1212", "7011", "5911", "8911"];

function corte(c: Partial<CortePle> = {}): CortePle {
  return {
    comprobantes: [], referencias: [], compras: [], ventas: [], anteriores: [],
    balance: { moneda: "PEN", cuentas: [], totales: { inicial_deudor: "0.00", inicial_acreedor: "0.00", debe: "0.00", haber: "0.00", final_deudor: "0.00", final_acreedor: "0.00" } },
    fuente: { moneda: "PEN", inicial: null, intereses373: {}, origenFinanciero: null, conciliaciones: [], cuentas: CUENTAS.map((cuenta) => ({ cuenta, descripcion: `Cuenta ${cuenta}`, configuracion: null, ausente: false, meses: [] })) },
    plan: CUENTAS.map((cuenta) => ({ cuenta, descripcion: `Cuenta ${cuenta}`, clase: null, registro: null })),
    ...c,
  };
}

const compra = comprobante("C1", "2026-03-10", [linea("6011", "200.00", "0.00"), linea("4011", "36.00", "0.00"), linea("4212", "0.00", "236.00")], { compra: true });
const dosDocumentos = corte({ comprobantes: [compra], compras: [documento("D1", ["C1"]), documento("D2", ["C1"])] });

describe("journal proposals", () => {
  it("a voucher without any document passes 5.1 with its own date as issue date", () => {
    const c = corte({ comprobantes: [comprobante("V1", "2026-03-05", [linea("1011", "50.00", "0.00"), linea("5011", "0.00", "50.00")])] });
    const r = proponer(c, PARAMETROS, ["050100"], SIN_AJUSTES);
    expect(r.filas["050100"].map((f) => [f[9], f[11], f[14]])).toEqual([["00", "0", "05/03/2026"], ["00", "0", "05/03/2026"]]);
    expect(revisarArchivo({ codigo: "050100", filas: r.filas["050100"] }, PARAMETROS)).toEqual([]);
    expect(r.pendientes).toEqual([]);
  });

  it.each<[string, Ajustes, string[], string]>([
    ["not consolidated", SIN_AJUSTES, ["05 Diario · 00001 · Hay varios documentos. Revisa si el asiento es consolidado."], ""],
    ["marked consolidated", { clases: {}, consolidados: new Set(["C1"]) }, [], ""],
  ])("a purchase voucher with two documents, %s, carries no CAR", (_caso, ajustes, pendientes, car) => {
    const r = proponer(dosDocumentos, PARAMETROS, ["050100"], ajustes);
    expect(r.pendientes).toEqual(pendientes);
    expect(new Set(r.filas["050100"].map((f) => f[19]))).toEqual(new Set([car]));
  });

  it("a single document gives its CAR, SIRE's before the computed one", () => {
    const propio = carEstricto(PARAMETROS.ruc, { libro: "080000", tipo: "01", serie: "F001", numero: "123", emisor: "20555555551" });
    expect(propio).toBe("20555555551" + "01" + "F001" + "0000000123");
    const calculado = proponer(corte({ comprobantes: [compra], compras: [documento("D123", ["C1"])] }), PARAMETROS, ["050100"], SIN_AJUSTES);
    expect(calculado.filas["050100"][0][19]).toBe(propio);
    expect(calculado.observaciones).toContain("05 Diario · 00001 · CAR calculado a partir del documento. Coteja con SIRE.");
    const sire = "20555555551" + "01" + "F001" + "0000000999";
    const deSire = proponer(corte({ comprobantes: [compra], compras: [documento("D123", ["C1"], { origen: "SIRE", car: sire })] }), PARAMETROS, ["050100"], SIN_AJUSTES);
    expect(deSire.filas["050100"][0][19]).toBe(sire);
    expect(deSire.pendientes).toEqual(["05 Diario · 00001 · El CAR y los datos del documento difieren."]);
  });

  it("a purchase without a document to compute its CAR from is a pending problem", () => {
    const r = proponer(corte({ comprobantes: [compra] }), PARAMETROS, ["050100"], SIN_AJUSTES);
    expect(r.pendientes).toContain("05 Diario · 00001 · Falta la referencia al registro de origen.");
  });

  it("lists 1041 in 5.1 and 1.2, and 1011 in 5.1 and 1.1", () => {
    const c = corte({ comprobantes: [comprobante("V2", "2026-03-08", [linea("1011", "10.00", "0.00"), linea("1041", "0.00", "10.00", { medioPago: "001" })])] });
    const r = proponer(c, PARAMETROS, ["050100", "010100", "010200"], SIN_AJUSTES);
    expect(r.filas["050100"].map((f) => f[3])).toEqual(["1011", "1041"]);
    expect(r.filas["010100"].map((f) => [f[3], f.length])).toEqual([["1011", formato("010100").campos.length]]);
    expect(r.filas["010200"].map((f) => [f[2], f[6], f[13], f.length])).toEqual([["M2", "001", "10.00", 15]]);
    expect(r.observaciones).toContain("1.2 · Movimientos de la cuenta 104. Completa los bancos, números de cuenta y medios de pago.");
  });

  it.each<[string, string, [string, string]]>([
    ["a reference the number field refuses is written as 0", "Depósito 00045871", ["", "0"]],
    ["a reference that fits the field is the number", "OP 45871", ["", "OP 45871"]],
    ["series and number joined by a hyphen are split", "OP-45871", ["OP", "45871"]],
    ["a reference longer than 20 characters is written as 0", "Transferencia 0004587100", ["", "0"]],
  ])("a bank line of type 00: %s", (_caso, referencia, [serie, numero]) => {
    const c = corte({ comprobantes: [comprobante("V5", "2026-03-20", [linea("1041", "9.00", "0.00", { tipoDocumento: "00", referencia }), linea("1212", "0.00", "9.00")])] });
    const r = proponer(c, PARAMETROS, ["050100"], SIN_AJUSTES);
    expect(r.filas["050100"][0].slice(9, 12)).toEqual(["00", serie, numero]);
    expect(revisarArchivo({ codigo: "050100", filas: r.filas["050100"] }, PARAMETROS)).toEqual([]);
  });

  it("writes slashes and backslashes of glosses as hyphens, naming the vouchers in one observation of at most 20", () => {
    const barras = Array.from({ length: 21 }, (_, i) =>
      comprobante(`V${i + 10}`, "2026-03-21", [linea("1011", "1.00", "0.00", { concepto: "IGV / IPM" }), linea("5011", "0.00", "1.00")], { glosa: "Caja\\chica", subdiario: "Caja", codigoSubdiario: "01" }),
    );
    const r = proponer(corte({ comprobantes: barras }), PARAMETROS, ["050100"], SIN_AJUSTES);
    expect(r.filas["050100"][0].slice(15, 17)).toEqual(["Caja-chica", "IGV - IPM"]);
    expect(revisarArchivo({ codigo: "050100", filas: r.filas["050100"] }, PARAMETROS)).toEqual([]);
    const nombres = Array.from({ length: 20 }, (_, i) => `01 · ${i + 10} del 21/03/2026`).join(", ");
    expect(r.observaciones).toContain(`Glosas con "/" o "\\" escritas con "-" (21 asientos) · ${nombres} y 1 más`);
  });

  it("6.1 holds the journal rows by account, and a voucher of another month is a problem", () => {
    const c = corte({ comprobantes: [comprobante("V3", "2026-02-28", [linea("5011", "0.00", "5.00"), linea("1011", "5.00", "0.00")])] });
    const r = proponer(c, PARAMETROS, ["050100", "060100"], SIN_AJUSTES);
    expect(r.filas["060100"].map((f) => f[3])).toEqual(["1011", "5011"]);
    expect(r.pendientes).toEqual(["05 Diario · 00003 · Período o moneda contable incorrectos."]);
  });

  it("selects and clears a journal together with its chart", () => {
    expect(alternarFormato(["031700"], "050300", true)).toEqual(["031700", "050300", "050100"]);
    expect(alternarFormato(["050100", "050300", "060100"], "050100", false)).toEqual(["060100"]);
  });
});

describe("the chart proposal", () => {
  const base = readFileSync(new URL("../../../../sql/datos/pcge_2020.tsv", import.meta.url), "utf8")
    .trim().split("\n").slice(1).map((l) => l.split("\t"))
    .map(([cuenta, descripcion]) => ({ cuenta, descripcion, clase: null, registro: null }));

  it("a base chart passes 5.3, its one description over 100 characters (565; 68922 has 99) cut to 100 characters", () => {
    const r = proponer(corte({ plan: base }), PARAMETROS, ["050300"], SIN_AJUSTES);
    expect(revisarArchivo({ codigo: "050300", filas: r.filas["050300"] }, PARAMETROS)).toEqual([]);
    expect(r.filas["050300"].length).toBe(base.filter((c) => c.cuenta.length >= 3).length);
    expect(r.observaciones).toContain("Descripciones recortadas a 100 caracteres · 565");
  });

  it("leaves out titles and accounts kept for analysis, unless the month uses them", () => {
    const plan = [
      { cuenta: "101", descripcion: "Caja", clase: "X", registro: null },
      { cuenta: "1011", descripcion: "Caja MN", clase: null, registro: "A" },
      { cuenta: "1041", descripcion: "Banco", clase: null, registro: "A" },
    ];
    const c = corte({ plan, comprobantes: [comprobante("V4", "2026-03-01", [linea("1041", "1.00", "0.00"), linea("1041", "0.00", "1.00")])] });
    expect(proponer(c, PARAMETROS, ["050300"], SIN_AJUSTES).filas["050300"].map((f) => f[1])).toEqual(["1041"]);
  });
});

describe("3.17 proposals", () => {
  const anterior = (id: string, fecha: string, lineas: ComprobanteCompacto["lineas"]): ComprobanteCompacto => ({ id, fecha, numero: 1, subdiario: "05", etiquetaSubdiario: null, glosa: null, lineas });
  const c = corte({
    anteriores: [anterior("A1", "2026-01-01", [{ cuenta: "1011", debe: "100.00", haber: "0.00" }, { cuenta: "5011", debe: "0.00", haber: "100.00" }])],
    comprobantes: [
      comprobante("M1", "2026-03-10", [linea("6011", "30.00", "0.00"), linea("1011", "0.00", "30.00")]),
      comprobante("M2", "2026-03-20", [linea("1011", "40.00", "0.00"), linea("7011", "0.00", "40.00")]),
      comprobante("K1", "2026-03-31", [linea("5911", "10.00", "0.00"), linea("8911", "0.00", "10.00")]),
    ],
  });
  const ajustes: Ajustes = { clases: { A1: "A", K1: "C" }, consolidados: new Set() };
  const por = (filas: string[][]) => Object.fromEntries(filas.map((f) => [f[1], f.slice(2, 10)]));

  it("takes the opening from class A, leaves class C out and passes its own checks", () => {
    const r = proponer(c, PARAMETROS, ["031700"], ajustes);
    const filas = r.filas["031700"];
    expect(filas.map((f) => f[1])).toEqual(["1011", "5011", "6011", "7011"]);
    expect(por(filas)["1011"]).toEqual(["100.00", "0.00", "40.00", "30.00", "140.00", "30.00", "110.00", "0.00"]);
    expect(revisarArchivo({ codigo: "031700", filas }, PARAMETROS)).toEqual([]);
    expect(r.observaciones.filter((o) => o.startsWith("Asiento descuadrado"))).toEqual([]);
  });

  it("with the cut-off on the 15th covers the vouchers up to that day", () => {
    const r = proponer(c, { ...PARAMETROS, dia: 15 }, ["031700"], ajustes);
    expect(r.filas["031700"][0][0]).toBe("20260315");
    expect(por(r.filas["031700"])["1011"]).toEqual(["100.00", "0.00", "0.00", "30.00", "100.00", "30.00", "70.00", "0.00"]);
    expect(r.filas["031700"].map((f) => f[1])).not.toContain("7011");
  });

  it("an account missing from the year's balances is a pending problem", () => {
    const r = proponer(corte({ ...c, fuente: { ...c.fuente, cuentas: c.fuente.cuentas.filter((x) => x.cuenta !== "6011") } }), PARAMETROS, ["031700"], ajustes);
    expect(r.pendientes).toContain("La cuenta 6011 falta en los saldos del ejercicio.");
  });

  it("proposes the capital of account 50 with a positive sign", () => {
    expect(proponer(c, PARAMETROS, ["031601"], ajustes).filas["031601"]).toEqual([["20260331", "100.00", "", "", "", "1"]]);
  });
});

describe("register proposals", () => {
  it("a foreign-currency purchase typed by hand leaves the 8.1 amounts empty and the state for the user", () => {
    const c = corte({ comprobantes: [compra], compras: [documento("D7", ["C1"], { moneda: "USD", tipoCambio: "3.745500" }), documento("D8", ["C1"])] });
    const r = proponer(c, PARAMETROS, ["080100"], SIN_AJUSTES);
    const [usd, pen] = r.filas["080100"];
    expect(usd).toHaveLength(42);
    expect([usd[13], usd[14], usd[23], usd[24], usd[25]]).toEqual(["", "", "", "USD", "3.746"]);
    expect([pen[1], pen[2], pen[13], pen[14], pen[23], pen[41]]).toEqual(["C1", "M2", "100.00", "18.00", "118.00", ""]);
    expect(r.observaciones).toEqual(expect.arrayContaining([
      "Revisa el estado, el crédito fiscal, las notas y el tipo de cambio. Estos registros PLE no sustituyen al SIRE.",
      "Hay comprobantes en otra moneda. Completa los importes convertidos en el Excel.",
    ]));
    expect(revisarArchivo({ codigo: "080100", filas: [pen] }, PARAMETROS)).toEqual(["Fila 1 · Campo 42 · Estado obligatorio."]);
  });

  it.each(["080300", "140100", "140200"])("%s rows have the format's field count", (codigo) => {
    const r = proponer(corte({ compras: [documento("D9", [])], ventas: [documento("D9", [])] }), PARAMETROS, [codigo], SIN_AJUSTES);
    expect(r.filas[codigo][0]).toHaveLength(formato(codigo).campos.length);
  });
});
