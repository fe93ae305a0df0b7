import { describe, expect, it } from "vitest";
import { leerFuente } from "./datos";
import { corteComparativo, estadoAlCorte, estadoComparativo, estadosMeses, MESES_INVALIDOS, type Linea } from "./estados";
import { d, datosDePrueba, h, type CuentaPrueba } from "./prueba";

const MARZO = { anio: 2025, mes: 3 };

// A balanced quarter: sales of 1,000.00, purchases with their variation, services and staff
// carried to administration and sales through their destinations, interest and income tax.
const EMPRESA: CuentaPrueba[] = [
  ["1011", null, [d("1120.00")]],
  ["4212", null, [h("1000.00")]],
  ["6011", null, [d("600.00")]],
  ["6111", null, [h("100.00")]],
  ["6211", null, [d("100.00")]],
  ["6311", null, [d("200.00")]],
  ["6711", null, [d("50.00")]],
  ["7011", null, [h("1000.00")]],
  ["7911", null, [h("800.00")]],
  ["8811", null, [d("30.00")]],
  ["9411", null, [d("500.00")]],
  ["9511", null, [d("300.00")]],
];
const estado = (cuentas: CuentaPrueba[], extra: Parameters<typeof datosDePrueba>[1] = {}, corte = MARZO, mensual = false) =>
  estadoAlCorte(leerFuente(datosDePrueba(cuentas, extra)), corte, mensual);
const tabla = (lineas: Linea[]) => lineas.filter((l) => l.total || l.aportes.length).map((l) => [l.titulo, l.valor]);

describe("the income statements", () => {
  const e = estado(EMPRESA);

  it("by nature, with its subtotals", () => {
    expect(tabla(e.naturaleza)).toEqual([
      ["Ventas y servicios", 100000n],
      ["Ventas netas", 100000n],
      ["Compras", -60000n],
      ["Variación de inventarios", 10000n],
      ["Servicios prestados por terceros", -20000n],
      ["Valor agregado", 30000n],
      ["Gastos de personal y directores", -10000n],
      ["Resultado operativo", 20000n],
      ["Gastos financieros", -5000n],
      ["Resultado antes del impuesto a la renta", 15000n],
      ["Impuesto a la renta contabilizado", -3000n],
      ["Resultado neto", 12000n],
    ]);
  });

  it("by function, with the charges still to distribute", () => {
    expect(tabla(e.funcion)).toEqual([
      ["Ventas y servicios", 100000n],
      ["Ventas netas", 100000n],
      ["Utilidad o pérdida bruta", 100000n],
      ["Gastos de administración", -50000n],
      ["Gastos de ventas", -30000n],
      ["Cargos y transferencias sin distribuir", 0n],
      ["Resultado operativo", 20000n],
      ["Gastos financieros", -5000n],
      ["Resultado antes del impuesto a la renta", 15000n],
      ["Impuesto a la renta contabilizado", -3000n],
      ["Resultado neto", 12000n],
    ]);
    expect(e.funcion.find((l) => l.titulo === "Cargos y transferencias sin distribuir")!.aportes.map((a) => a.saldo.cuenta)).toEqual(["6011", "6111", "6211", "6311", "7911"]);
    expect([e.neto, e.porFuncion]).toEqual([12000n, 12000n]);
  });

  it("a balanced company is verified: no observation and no difference", () => {
    expect(e.avisos).toEqual([]);
    expect([e.activo, e.pasivo, e.patrimonio, e.diferencia]).toEqual([112000n, 100000n, 12000n, 0n]);
    const resultado = e.balance.find((l) => l.titulo === "Resultado del ejercicio")!;
    expect(resultado.valor).toBe(12000n);
  });
});

describe("the financial position", () => {
  it("presents deferred interest against its debts and splits a debt by maturity", () => {
    const e = estado(
      [["1041", null, [d("1090.00")]], ["3731", null, [d("100.00")]], ["3732", null, [d("10.00")]], ["4511", null, [h("800.00")]], ["4512", null, [h("400.00")]]],
      { intereses373: { "2025-3": [
        { cuenta: "3731", deuda: "4511", rubro: "P01", importe: "100.00", bruto: "800.00", deudaLarga: "300.00", interesLargo: "30.00" },
        { cuenta: "3732", deuda: "4512", rubro: "P01", importe: "10.00" },
      ] } },
    );
    expect(tabla(e.balance)).toEqual([
      ["Efectivo y equivalentes de efectivo", 109000n],
      ["Total activo corriente", 109000n],
      ["Total activo no corriente", 0n],
      ["Total activo", 109000n],
      ["Obligaciones financieras", 82000n],
      ["Total pasivo corriente", 82000n],
      ["Obligaciones financieras a largo plazo", 27000n],
      ["Total pasivo no corriente", 27000n],
      ["Total pasivo", 109000n],
      ["Total patrimonio", 0n],
      ["Total pasivo y patrimonio", 109000n],
    ]);
    expect(e.balance.filter((l) => l.seccion).map((l) => l.titulo)).toEqual(["Activo corriente", "Activo no corriente", "Pasivo corriente", "Pasivo no corriente", "Patrimonio"]);
    expect(e.avisos).toEqual([]);
    // A monthly statement applies no distribution.
    expect(estado([["3731", null, [d("100.00")]], ["4511", null, [h("100.00")]]], { intereses373: { "2025-3": [{ cuenta: "3731", deuda: "4511", rubro: "P01", importe: "100.00" }] } }, MARZO, true).saldos[0].deducciones).toBeUndefined();
  });
});

describe("the worksheet", () => {
  it.each<[string, CuentaPrueba[], bigint[], string]>([
    ["a profit balances under liabilities and losses", EMPRESA, [0n, 0n, 0n, 0n, 0n, 12000n, 12000n, 0n], "12000"],
    ["a loss of 500.00 under assets and gains", [["1011", null, [h("500.00")]], ["6311", null, [d("500.00")]]], [0n, 0n, 0n, 0n, 50000n, 0n, 0n, 50000n], "-50000"],
  ])("%s", (_caso, cuentas, ajuste, resultado) => {
    const o = estado(cuentas).ocho;
    expect(o.ajuste).toEqual(ajuste);
    expect(o.resultado).toBe(BigInt(resultado));
    expect(o.totales[4]).toBe(o.totales[5]);
    expect(o.totales[6]).toBe(o.totales[7]);
  });

  it("splits balances and places them by rubro", () => {
    const o = estado(EMPRESA).ocho;
    const fila = (c: string) => o.filas.find((f) => f.saldo.cuenta === c)!.importes;
    expect(fila("1011")).toEqual([112000n, 0n, 112000n, 0n, 112000n, 0n, 0n, 0n]);
    expect(fila("6111")).toEqual([0n, 10000n, 0n, 10000n, 0n, 0n, 0n, 10000n]);
    // Destinations and their link only appear in sums and balances.
    expect(fila("9411")).toEqual([50000n, 0n, 50000n, 0n, 0n, 0n, 0n, 0n]);
    expect(o.sumas.slice(0, 2)).toEqual([290000n, 290000n]);
  });
});

describe("observations", () => {
  it("come in their order", () => {
    const e = estado(
      [
        ["1011", null, [h("10.00")]],
        ["3731", null, [d("100.00")]],
        ["4511", null, [h("100.00")]],
        ["6011", null, [d("40.00")]],
        ["9411", null, [d("25.00")]],
        ["7911", null, [h("5.00")]],
      ],
      {
        moneda: null,
        conciliaciones: [
          { anio: 2025, mes: 3, pendientes: 2, ultimoAmarre: "2025-03-31" },
          { anio: 2025, mes: 2, pendientes: 1, ultimoAmarre: "2025-04-02" },
          { anio: 2025, mes: 1, pendientes: 0, ultimoAmarre: "2025-05-02" },
          { anio: 2025, mes: 4, pendientes: 5, ultimoAmarre: "2025-06-01" },
          { anio: 2024, mes: 3, pendientes: 5, ultimoAmarre: "2025-06-01" },
        ],
        intereses373: { "2025-3": [{ cuenta: "3731", deuda: "4511", rubro: "P01", importe: "90.00" }] },
      },
    );
    expect(e.avisos).toEqual([
      "3731 · Distribución sin aplicar. Distribuye exactamente el saldo deudor de la cuenta.",
      "Hay destinos vinculados después del corte para 01/2025, 02/2025. Se muestran los movimientos según su fecha contable.",
      "Revisa la conciliación mensual de destinos de 02/2025, 03/2025.",
      "Moneda contable sin definir.",
      "1011 · Efectivo con saldo acreedor. Revisar sobregiros y reclasificaciones.",
      "El Debe y el Haber no coinciden.",
      "Diferencia entre activo y pasivo más patrimonio de 30.00.",
      "Diferencia entre resultados por naturaleza y función de 20.00.",
      "Importe sin distribuir por función de −35.00. Revisar compras, variaciones y destinos.",
      "Los destinos y las cuentas de enlace no se compensan. Diferencia de 20.00.",
      "Compras sin movimientos de variación de inventarios. Revisar la incorporación a existencias.",
    ]);
  });

  it("a monthly statement looks only at its month's reconciliation", () => {
    const conciliaciones = [{ anio: 2025, mes: 2, pendientes: 1, ultimoAmarre: "2025-04-02" }];
    expect(estado([["1011", null, [d("1.00"), h("1.00")]]], { conciliaciones }, MARZO, true).avisos).toEqual([]);
  });
});

describe("comparison cut-offs", () => {
  it.each([
    [{ anio: 2025, mes: 1 }, "previo", { anio: 2024, mes: 12 }],
    [{ anio: 2025, mes: 3 }, "previo", { anio: 2025, mes: 2 }],
    [{ anio: 2025, mes: 3 }, "anual", { anio: 2024, mes: 3 }],
    [{ anio: 2025, mes: 3 }, "cierre", { anio: 2024, mes: 12 }],
  ] as const)("%j %s is %j", (corte, modo, esperado) => {
    expect(corteComparativo(corte, modo)).toEqual(esperado);
  });

  it("'previo' of January reads December of the previous year from the same data", () => {
    const fuente = leerFuente(datosDePrueba([["1011", null, [d("7.00", 12, 2024), d("1.00", 1)]], ["7011", null, [h("7.00", 12, 2024), h("1.00", 1)]]]));
    const previo = estadoComparativo(fuente, { anio: 2025, mes: 1 }, "previo")!;
    expect(previo.corte).toEqual({ anio: 2024, mes: 12 });
    expect(previo.activo).toBe(700n);
    // A comparison without accounts is dropped.
    expect(estadoComparativo(fuente, { anio: 2025, mes: 1 }, "anual")).toBeNull();
  });

  it("months 2, 5 and 7 cut at July, one statement each", () => {
    const fuente = leerFuente(datosDePrueba(EMPRESA));
    expect(estadosMeses(fuente, 2025, [7, 2, 5, 2]).map((e) => e.corte.mes)).toEqual([2, 5, 7]);
    expect(() => estadosMeses(fuente, 2025, [0, 3])).toThrow(MESES_INVALIDOS);
    expect(() => estadosMeses(fuente, 2025, [])).toThrow(MESES_INVALIDOS);
  });
});
