import { describe, expect, it } from "vitest";
import { leerFuente, type OrigenFinanciero } from "./datos";
import { estadoAlCorte } from "./estados";
import { conciliarMastercont, filtrarPartidas, reporteConciliacion, seccionesConFormato, textoFueraDeFormato } from "./mastercont";
import { d, datosDePrueba, h } from "./prueba";

// The system: a cash sale of 1,000 plus 18 % tax in March 2025.
const fuente = leerFuente(datosDePrueba([["1041", {}, [d("1180.00")]], ["4011", {}, [h("180.00")]], ["7011", {}, [h("1000.00")]]]));
const corte = { anio: 2025, mes: 3 };
const estado = estadoAlCorte(fuente, corte, false);

const BALANCE = [
  { titulo: "Efectivo", prefijos: ["10"], grupo: "ac" },
  { titulo: "Tributos por pagar", prefijos: ["40"], grupo: "pc" },
  { titulo: "Capital", prefijos: ["50"], grupo: "pat" },
];
// The copy: the same sale, a receivable of 50 only in its journal, and 30 on 1899, outside every
// prefix but marked for the balance sheet in the source; February's observed entry left out.
function referencia(p: Partial<OrigenFinanciero> = {}): OrigenFinanciero {
  return {
    ejercicio: 2025,
    meses: { "2": { "1211": [5000, 0], "7011": [0, 5000] }, "3": { "1041": [118000, 0], "4011": [0, 18000], "7011": [0, 100000], "1899": [3000, 0], "4699": [0, 3000] } },
    pendientes: { "2": 1, "4": 7 },
    avisos: ["2025 · Formato de función incompleto."],
    nombres: { "1211": "Facturas por cobrar", "1899": "Otras cuentas" },
    formatos: { balance: BALANCE },
    hojas: { "1899": ["1"] },
    ...p,
  };
}

describe("conciliarMastercont", () => {
  it.each([
    ["another year", referencia({ ejercicio: 2024 }), false, "PEN"],
    ["a monthly statement", referencia(), true, "PEN"],
    ["a company in dollars", referencia(), false, "USD"],
    ["no reference", null, false, "PEN"],
  ])("no comparison with %s", (_, o, mensual, moneda) => {
    expect(conciliarMastercont(o, mensual ? estadoAlCorte(fuente, corte, true) : estado, moneda)).toBeNull();
  });

  const c = conciliarMastercont(referencia(), estado, "PEN")!;

  it("lists a journal-only account as only in the copy, side by side", () => {
    const diario = c.partidas.filter((p) => p.seccion === "diario").map((p) => [p.cuenta, p.rubro, p.zulk, p.origen, p.motivo]);
    expect(diario).toEqual([
      ["1211", "Debe", 0n, 5000n, "Solo en la copia"],
      ["1899", "Debe", 0n, 3000n, "Solo en la copia"],
      ["4699", "Haber", 0n, 3000n, "Solo en la copia"],
      ["7011", "Haber", 100000n, 105000n, "Movimiento distinto"],
    ]);
    expect(c.partidas.find((p) => p.cuenta === "1211")?.titulo).toBe("Facturas por cobrar");
  });

  it("marks an account outside the format with its debtor balance", () => {
    const fuera = c.partidas.find((p) => p.seccion === "balance" && p.cuenta === "1899")!;
    expect(fuera).toMatchObject({ zulk: 0n, origen: 0n, rubro: "—", rubroOrigen: "—", motivo: "Solo en la copia · Fuera del formato de origen (saldo 30.00 deudor)" });
    // 1211 (net 50) is outside too, but neither marked nor fed by the system: not listed.
    expect(c.partidas.some((p) => p.seccion === "balance" && p.cuenta === "1211")).toBe(false);
    expect(c.partidas.find((p) => p.seccion === "balance" && p.cuenta === "1041")).toMatchObject({ zulk: 118000n, origen: 118000n, rubroOrigen: "Efectivo", motivo: "" });
  });

  it("with a balance format only: seven group and total rows plus the two result rows, no result-format alert", () => {
    expect(c.resumen.map((r) => [r.titulo, r.zulk, r.origen])).toEqual([
      ["Activo corriente", 118000n, 118000n],
      ["Activo no corriente", 0n, 0n],
      ["Total activo", 118000n, 118000n],
      ["Pasivo corriente", 18000n, 18000n],
      ["Pasivo no corriente", 0n, 0n],
      ["Total pasivo", 18000n, 18000n],
      ["Patrimonio antes del resultado", 0n, 0n],
      ["Resultado en el balance", 100000n, 100000n],
      ["Total patrimonio", 100000n, 100000n],
    ]);
    expect(c.alertas).toEqual([]);
    expect(c.avisos).toEqual([
      "2025 · Formato de función incompleto.",
      "La referencia excluye 1 asientos observados en origen. Una regularización posterior puede cambiar los saldos de Zulk.",
    ]);
  });

  it("a result format whose total differs from the implied result raises its alert", () => {
    const naturaleza = [{ titulo: "Ventas", prefijos: ["70"], grupo: "" }];
    const r = conciliarMastercont(referencia({ formatos: { balance: BALANCE, naturaleza } }), estado, "PEN")!;
    // The source sells 1,050 by nature; its balance implies 1,000.
    expect(r.resumen.at(-1)).toEqual({ titulo: "Resultados por naturaleza", zulk: 100000n, origen: 105000n, diferencia: -5000n });
    expect(r.alertas).toEqual(["MasterCont · El resultado implícito del balance difiere del resultado por naturaleza en −50.00."]);
    expect(seccionesConFormato(r).map(([s, , n]) => [s, n])).toEqual([["balance", 1], ["naturaleza", 1], ["diario", 4]]);
  });

  it("filters, sums what lies outside the format and exports every row", () => {
    expect(filtrarPartidas(c, "balance", "", true).map((p) => p.cuenta)).toEqual(["1899"]);
    expect(filtrarPartidas(c, "balance", "", false).map((p) => p.cuenta)).toEqual(["1041", "1899", "4011"]);
    expect(filtrarPartidas(c, "diario", "FACTURAS", true).map((p) => p.cuenta)).toEqual(["1211"]);
    expect(textoFueraDeFormato(filtrarPartidas(c, "balance", "", true), "PEN")).toBe("1 cuentas con saldo fuera del formato de origen. Su aporte en Zulk suma PEN 0.00.");
    const rep = reporteConciliacion(c, { ruc: "20100070970", nombre: "Comercial" }, "PEN");
    expect([rep.archivo, rep.periodo]).toEqual(["conciliacion-mastercont-20100070970-2025-03", "01/2025 – 03/2025"]);
    expect(rep.filas.filter((f) => f.seccion).map((f) => f.celdas[0])).toEqual(["Situación financiera", "Movimientos del diario"]);
    expect(rep.filas).toHaveLength(9 + 1 + 3 + 1 + 4);
  });
});
