import { describe, expect, it } from "vitest";
import type { ComprobanteDiario, LineaDiario } from "../../lib/modelo/comprobante";
import type { Balance } from "../../lib/modelo/balance";
import { bloquesDiario, etiquetaMeses, primerosDeGrupos, referenciaLinea, reporteDiario, reporteDiarioMeses, textoLinea } from "./diario";

const empresa = { ruc: "20100070970", nombre: "Sol SAC" };
const linea = (cuenta: string, debe: string, haber: string, extra: Partial<LineaDiario> = {}): LineaDiario => ({ cuenta, debe, haber, ...extra });
const comprobante = (numero: number, lineas: LineaDiario[], extra: Partial<ComprobanteDiario> = {}): ComprobanteDiario => ({
  id: `c${numero}`, fecha: "2025-03-10", subdiario: "k11", etiquetaSubdiario: "11 - Compras", numero, glosa: "Compra", moneda: "PEN", lineas, ...extra,
});
const balance = (debe: string, haber: string, moneda = "PEN"): Balance => ({
  moneda, cuentas: [], totales: { inicial_deudor: "0.00", inicial_acreedor: "0.00", debe, haber, final_deudor: "0.00", final_acreedor: "0.00" },
});

describe("reporteDiario", () => {
  it("prints an unbalanced voucher's total and makes the report provisional", () => {
    const r = reporteDiario({ empresa, ejercicio: 2025, mes: 3, moneda: "PEN", comprobantes: [comprobante(7, [linea("6011", "100.00", "0.00"), linea("4212", "0.00", "99.99")])] });
    expect(r.filas[2]).toEqual({ celdas: ["", "11 - Compras · 00007", "", "", "", "", "TOTAL", 10000n, 9999n], total: true, totalAsiento: true });
    expect(r.avisos).toEqual(["Asiento descuadrado · 11 - Compras · 00007", "El Debe y el Haber del Diario no coinciden."]);
    expect(r).toMatchObject({ archivo: "diario-20100070970-2025-03", periodo: "03/2025", filtrable: true, nota: "1 comprobante · Importes en moneda contable, incluidos los asientos de destino." });
    expect(r.filas.at(-1)?.celdas).toEqual(["Total general", "", "", "", "", "", "", 10000n, 9999n]);
  });

  it("groups by journal label in Spanish numeric order, each closed by its total", () => {
    const r = reporteDiario({
      empresa, ejercicio: 2025, mes: 3, moneda: "PEN", agrupar: true,
      comprobantes: [comprobante(1, [linea("60", "5.00", "5.00")]), comprobante(2, [linea("70", "3.00", "3.00")], { subdiario: "k5", etiquetaSubdiario: "05 - Ventas" })],
    });
    const marcas = r.filas.filter((f) => f.seccion || f.celdas[6] === "TOTAL SUBDIARIO").map((f) => `${f.celdas[0]}|${f.celdas[1]}|${f.celdas[6]}`);
    expect(marcas).toEqual(["Subdiario|05 - Ventas|", "|05 - Ventas|TOTAL SUBDIARIO", "Subdiario|11 - Compras|", "|11 - Compras|TOTAL SUBDIARIO"]);
    expect(r.archivo).toBe("diario-20100070970-2025-03-subdiarios");
    expect(r.filtrable).toBeUndefined();
    expect(r.partidas?.map((c) => (c as ComprobanteDiario).id)).toEqual(["c2", "c1"]);
  });

  it("with a scope ends in a subtotal and a filtered file name", () => {
    const r = reporteDiario({ empresa, ejercicio: 2025, mes: 3, moneda: null, alcance: "Cuenta 60", comprobantes: [] });
    expect(r).toMatchObject({ archivo: "diario-filtrado-20100070970-2025-03", alcance: "Cuenta 60", moneda: "Sin definir", avisos: ["Moneda contable sin definir."] });
    expect(r.filas.at(-1)?.celdas[0]).toBe("Subtotal");
  });
});

describe("line texts", () => {
  const c = comprobante(1, [], { glosa: "Planilla", amarre: { lineas: [2], previsto: [], tipo: "completo" }, documentoComun: { serieDocumento: "F001", referencia: "123" } });
  it.each([
    ["destination line", linea("9411", "1", "0", { destinoAutomatico: true, base: "6011", puntos: 2500 }), 0, "Destino de 6011 · 25 % · Planilla"],
    ["destination with cost centre", linea("9411", "1", "0", { destinoAutomatico: true, base: "6011", puntos: 1250, centroCosto: "ADM" }), 0, "Destino de 6011 · 12.5 % · ADM · Planilla"],
    ["manual link", linea("79", "1", "0"), 1, "Amarre manual · Planilla"],
    ["own concept and cost centre", linea("62", "1", "0", { concepto: "Sueldos", centroCosto: "VEN" }), 0, "Planilla · Sueldos · CC VEN"],
    ["concept equal to gloss", linea("62", "1", "0", { concepto: "Planilla" }), 0, "Planilla"],
  ])("%s", (_caso, l, i, esperado) => {
    expect(textoLinea(c, l, i)).toBe(esperado);
  });

  it.each([
    ["common document", { modoDocumento: "comun", serieDocumento: "X", numeroDocumento: "9" }, "F001-123"],
    ["own series and number", { serieDocumento: "E001", numeroDocumento: "45" }, "E001-45"],
    ["number already carries the series", { serieDocumento: "E001", numeroDocumento: "E001-45" }, "E001-45"],
    ["series alone", { serieDocumento: "E001" }, "E001"],
    ["reference when there is no number", { referencia: "REC-9" }, "REC-9"],
  ])("reference: %s", (_caso, extra, esperado) => {
    expect(referenciaLinea(c, linea("42", "0", "0", extra))).toBe(esperado);
  });
});

it.each([
  [[1, 2, 4], "01, 02, 04/2025"],
  [[1, 2, 3], "01 – 03/2025"],
  [[5], "05/2025"],
])("period label of %j", (meses, esperado) => {
  expect(etiquetaMeses(meses, 2025)).toBe(esperado);
});

describe("reporteDiarioMeses", () => {
  const marzo = { mes: 3, comprobantes: [comprobante(1, [linea("60", "10.00", "10.00")])], balance: balance("10.00", "10.00") };
  const abril = { mes: 4, comprobantes: [], balance: balance("0.00", "0.00") };

  it("joins months with headings, month totals and a grand total", () => {
    const r = reporteDiarioMeses({ empresa, ejercicio: 2025, meses: [4, 3, 3], cortes: [marzo, abril] });
    expect(r.filas.filter((f) => f.inicioMes || f.totalGeneral || f.celdas[0] === "Total mes" || f.celdas[0] === "Sin movimientos").map((f) => f.celdas.slice(0, 2).join("|"))).toEqual(
      ["Mes|03/2025", "Total mes|03/2025", "Mes|04/2025", "Sin movimientos|", "Total mes|04/2025", "Total general|"],
    );
    expect(r).toMatchObject({ periodo: "03 – 04/2025", archivo: "diario-20100070970-2025-03-meses-03-04", nota: "1 comprobante · Incluye los asientos de destino." });
    expect(r.filtrable).toBeUndefined();
  });

  it.each([
    ["a missing cut-off", [3, 4], [marzo], "Faltan meses o hay cortes repetidos. Actualiza la consulta."],
    ["a repeated cut-off", [3], [marzo, marzo], "Faltan meses o hay cortes repetidos. Actualiza la consulta."],
    ["journal and balance differ", [3], [{ ...marzo, balance: balance("11.00", "11.00") }], "El Diario y el balance difieren en 03/2025"],
    ["voucher of another month", [4], [{ ...abril, comprobantes: marzo.comprobantes }], "Revisa el período o moneda de los comprobantes de 04/2025"],
    ["another currency", [3, 4], [marzo, { ...abril, balance: balance("0.00", "0.00", "USD") }], "Revisa el período o moneda de los comprobantes de 04/2025"],
  ])("stops on %s", (_caso, meses, cortes, mensaje) => {
    expect(() => reporteDiarioMeses({ empresa, ejercicio: 2025, meses, cortes })).toThrow(mensaje);
  });
});

describe("bloquesDiario", () => {
  const compra = comprobante(2, [linea("6011", "675.00", "0.00"), linea("4212", "0.00", "675.00")], { id: "c2" });
  const venta = comprobante(1, [linea("1212", "1.00", "0.00"), linea("7011", "0.00", "1.00")], { id: "c1", subdiario: "k5", etiquetaSubdiario: "05 - Ventas" });
  const caja = comprobante(3, [linea("1011", "0.10", "0.00"), linea("7011", "0.00", "0.10")], { id: "c3", subdiario: "k1", etiquetaSubdiario: null });

  it("groups by journal label in numeric order, each with its totals, and totals the month", () => {
    const b = bloquesDiario([compra, venta, caja], true);
    expect(b.grupos.map((g) => [g.nombre, g.comprobantes.map((c) => c.id).join(), g.debe])).toEqual([
      ["05 - Ventas", "c1", 100n],
      ["11 - Compras", "c2", 67500n],
      ["k1", "c3", 10n],
    ]);
    expect([b.debe, b.haber]).toEqual([67610n, 67610n]);
  });

  it("keeps the month's order in one unnamed block when not grouped", () => {
    const b = bloquesDiario([compra, venta], false);
    expect(b.grupos).toHaveLength(1);
    expect(b.grupos[0].nombre).toBeNull();
    expect(b.grupos[0].comprobantes.map((c) => c.id)).toEqual(["c2", "c1"]);
  });
});

describe("primerosDeGrupos", () => {
  const voucher = (numero: number, subdiario: string) => comprobante(numero, [linea("60", "1.00", "1.00")], { subdiario, etiquetaSubdiario: subdiario });
  const grupos = bloquesDiario([voucher(1, "A"), voucher(2, "A"), voucher(3, "B"), voucher(4, "C"), voucher(5, "C")], true).grupos;

  it.each([
    { cuantos: 0, dibujo: [] },
    { cuantos: 1, dibujo: ["A:c1…"] },
    { cuantos: 2, dibujo: ["A:c1,c2"] },
    { cuantos: 3, dibujo: ["A:c1,c2", "B:c3"] },
    { cuantos: 4, dibujo: ["A:c1,c2", "B:c3", "C:c4…"] },
    { cuantos: 5, dibujo: ["A:c1,c2", "B:c3", "C:c4,c5"] },
    { cuantos: 200, dibujo: ["A:c1,c2", "B:c3", "C:c4,c5"] },
  ])("with $cuantos drawn, a group's total follows only its last voucher", ({ cuantos, dibujo }) => {
    const r = primerosDeGrupos(grupos, cuantos);
    expect(r.map((g) => `${g.grupo.nombre}:${g.comprobantes.map((c) => c.id).join()}${g.completo ? "" : "…"}`)).toEqual(dibujo);
  });
});
