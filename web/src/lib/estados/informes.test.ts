import { describe, expect, it } from "vitest";
import { bloquesPdf } from "../reportes/diseno";
import { reporteDetalle } from "../reportes/detalle";
import { contenidoPdf, libroLeido } from "../reportes/prueba";
import { documentoPdf } from "../reportes/pdf";
import type { Reporte } from "../reportes/registro";
import { leerFuente } from "./datos";
import { estadoAlCorte, estadoComparativo, estadosMeses } from "./estados";
import { reporteEstado, reporteMeses, SIN_ASIENTOS, type Informe } from "./informes";
import { d, datosDePrueba, h, type CuentaPrueba } from "./prueba";

const EMPRESA = { ruc: "20100070970", nombre: "Sol SAC" };
const CUENTAS: CuentaPrueba[] = [
  ["1011", null, [d("300.00", 2), d("200.00")], "Caja"],
  ["3731", null, [d("20.00")], "Intereses"],
  ["4511", null, [h("120.00")], "Préstamo"],
  ["7011", null, [h("300.00", 2), h("100.00")], "Ventas"],
];
const INTERES = { "2025-3": [{ cuenta: "3731", deuda: "4511", rubro: "P01", importe: "20.00" }] };
const fuente = leerFuente(datosDePrueba(CUENTAS, { intereses373: INTERES }));
const marzo = estadoAlCorte(fuente, { anio: 2025, mes: 3 });
const uno = (informe: Informe, estado = marzo, comparativo: typeof marzo | null = null) => reporteEstado({ empresa: EMPRESA, informe, estado, comparativo, moneda: "PEN" });
const filas = (r: Reporte) => r.filas.map((f) => f.celdas);

describe("one statement", () => {
  it("the financial position at the month's last day, with its square-up row", () => {
    const r = uno("situacion");
    expect(r).toMatchObject({
      titulo: "Estado de Situación Financiera",
      empresa: "Sol SAC",
      periodo: "Al 31/03/2025",
      moneda: "PEN",
      archivo: "situacion-20100070970-2025-03",
      avisos: [],
      columnas: ["Rubro", "Al 31/03/2025"],
      anchos: [55, 22],
      nota: "Saldos del ejercicio según el plan vigente. Los importes negativos se restan. El patrimonio incluye el resultado acumulado por naturaleza. Revisar vencimientos y reclasificaciones.",
    });
    expect(filas(r)).toEqual([
      ["Activo corriente", ""],
      ["Efectivo y equivalentes de efectivo", 50000n],
      ["Total activo corriente", 50000n],
      ["Activo no corriente", ""],
      ["Total activo no corriente", 0n],
      ["Total activo", 50000n],
      ["Pasivo corriente", ""],
      ["Obligaciones financieras", 10000n],
      ["Total pasivo corriente", 10000n],
      ["Pasivo no corriente", ""],
      ["Total pasivo no corriente", 0n],
      ["Total pasivo", 10000n],
      ["Patrimonio", ""],
      ["Resultado del ejercicio", 40000n],
      ["Total patrimonio", 40000n],
      ["Total pasivo y patrimonio", 50000n],
      ["Diferencia de cuadre", 0n],
    ]);
    const deuda = r.filas.find((f) => f.celdas[0] === "Obligaciones financieras")!;
    expect(deuda.detalle).toEqual([{ informe: "01/2025 – 03/2025", aportes: [
      { cuenta: "3731", descripcion: "Intereses", debe: 2000n, haber: 0n, valor: -2000n, nota: "Deducción de 4511 · Obligaciones financieras · Debe y Haber de la cuenta completa" },
      { cuenta: "4511", descripcion: "Préstamo", debe: 0n, haber: 12000n, valor: 12000n },
    ] }]);
    expect(r.filas.filter((f) => f.seccion).every((f) => f.detalle === undefined)).toBe(true);
  });

  it.each<[Informe, boolean, { anio: number; mes: number }, string, string]>([
    ["naturaleza", false, { anio: 2025, mes: 3 }, "01/2025 – 03/2025", "naturaleza-20100070970-2025-03"],
    ["funcion", true, { anio: 2025, mes: 3 }, "03/2025", "funcion-20100070970-2025-03-mensual"],
    ["naturaleza", false, { anio: 2025, mes: 1 }, "01/2025", "naturaleza-20100070970-2025-01"],
  ])("%s monthly %s at %j reads %s", (informe, mensual, corte, periodo, archivo) => {
    const r = uno(informe, estadoAlCorte(fuente, corte, mensual));
    expect(r).toMatchObject({ periodo, archivo, nota: "Saldos del ejercicio según el plan vigente. Los importes negativos se restan. Solo se incluye el impuesto contabilizado." });
  });

  it("against the previous month: both periods, the variation and its observations prefixed", () => {
    const con = leerFuente(datosDePrueba([...CUENTAS, ["1212", null, [h("1.00", 2)]]], { intereses373: INTERES }));
    const r = uno("situacion", estadoAlCorte(con, { anio: 2025, mes: 3 }), estadoComparativo(con, { anio: 2025, mes: 3 }, "previo"));
    expect(r).toMatchObject({
      periodo: "Al 31/03/2025 vs. Al 28/02/2025",
      archivo: "situacion-20100070970-2025-03-vs-02-2025",
      columnas: ["Rubro", "Al 31/03/2025", "Al 28/02/2025", "Variación"],
      anchos: [48, 20, 20, 20],
    });
    expect(r.nota).toContain("Variación = actual menos comparativo. ");
    expect(filas(r).find((c) => c[0] === "Total activo")).toEqual(["Total activo", 49900n, 29900n, 20000n]);
    expect(filas(r).find((c) => c[0] === "Activo corriente")).toEqual(["Activo corriente", "", "", ""]);
    expect(r.avisos).toContain("Al 28/02/2025 · 1212 · Cliente con saldo acreedor. Revisar anticipos.");
    expect(r.filas.find((f) => f.celdas[0] === "Total activo")!.detalle!.map((x) => x.informe)).toEqual(["01/2025 – 03/2025", "01/2025 – 02/2025"]);
  });

  it("the worksheet, with the loss row", () => {
    const perdida = estadoAlCorte(leerFuente(datosDePrueba([["1011", null, [h("500.00")], "Caja"], ["6311", null, [d("500.00")], "Servicios"]])), { anio: 2025, mes: 3 });
    const r = uno("ocho", perdida);
    expect(r).toMatchObject({
      titulo: "Balance de ocho columnas",
      periodo: "01/2025 – 03/2025",
      archivo: "ocho-20100070970-2025-03",
      columnas: ["Cuenta", "Debe", "Haber", "Deudor", "Acreedor", "Activo", "Pasivo y patr.", "Pérdidas", "Ganancias"],
      anchos: [32, 13, 13, 13, 13, 13, 13, 13, 13],
      nota: "Sumas del Mayor, saldos, inventario por lado del saldo y resultados por naturaleza. Las cuentas de orden y los enlaces compensados solo figuran en sumas y saldos.",
    });
    expect(filas(r)).toEqual([
      ["1011 · Caja", 0n, 50000n, 0n, 50000n, 0n, 50000n, 0n, 0n],
      ["6311 · Servicios", 50000n, 0n, 50000n, 0n, 0n, 0n, 50000n, 0n],
      ["Sumas", 50000n, 50000n, 50000n, 50000n, 0n, 50000n, 50000n, 0n],
      ["Pérdida del ejercicio", 0n, 0n, 0n, 0n, 50000n, 0n, 0n, 50000n],
      ["Totales", 50000n, 50000n, 50000n, 50000n, 50000n, 50000n, 50000n, 50000n],
    ]);
    expect(r.filas.map((f) => !!f.total)).toEqual([false, false, true, false, true]);
  });

  it("a cut-off without accounts says so", () => {
    const r = uno("naturaleza", estadoAlCorte(fuente, { anio: 2025, mes: 1 }));
    expect(r.avisos).toEqual([SIN_ASIENTOS]);
    expect(filas(r).map((c) => c[0])).toEqual(["Ventas netas", "Valor agregado", "Resultado operativo", "Resultado antes del impuesto a la renta", "Resultado neto"]);
  });
});

describe("months comparison", () => {
  const todos = estadosMeses(fuente, 2025, Array.from({ length: 12 }, (_, i) => i + 1));
  const meses = (informe: Informe, estados = todos, mensual = false) => reporteMeses({ empresa: EMPRESA, informe, estados, mensual, moneda: "PEN" });

  it("one column a month, blank for months without accounts; twelve months print on portrait A4 in blocks of four", () => {
    const r = meses("situacion");
    expect(r.columnas).toEqual(["Rubro", ...Array.from({ length: 12 }, (_, i) => `${String(i + 1).padStart(2, "0")}/2025`)]);
    expect(r).toMatchObject({ periodo: "2025 · Saldos al cierre de cada mes", archivo: "situacion-20100070970-2025-12-meses-1-2-3-4-5-6-7-8-9-10-11-12-acumulado", columnasFijas: 1, nota: "Cada columna refleja los saldos al cierre del mes indicado." });
    expect(r.anchos).toEqual([47, ...Array(12).fill(18)]);
    expect(filas(r).at(-1)).toEqual(["Diferencia de cuadre", "", 0n, 0n, 0n, 0n, 0n, 0n, 0n, 0n, 0n, 0n, 0n]);
    expect(r.avisos[0]).toBe("01/2025 · Sin asientos para este corte.");
    const bloques = bloquesPdf(r, 595 - 60);
    expect(bloques.map((b) => b.titulo)).toEqual([
      "Meses · 01/2025  ·  02/2025  ·  03/2025  ·  04/2025",
      "Meses · 05/2025  ·  06/2025  ·  07/2025  ·  08/2025",
      "Meses · 09/2025  ·  10/2025  ·  11/2025  ·  12/2025",
    ]);
    expect(bloques.every((b) => b.indices[0] === 0)).toBe(true);
  });

  it("monthly income statements say so in the period, the name and the note", () => {
    const r = meses("naturaleza", estadosMeses(fuente, 2025, [2, 3], true), true);
    expect(r).toMatchObject({ periodo: "2025 · Movimientos de cada mes", archivo: "naturaleza-20100070970-2025-03-meses-2-3-mensual", nota: "Cada columna incluye solo los movimientos de ese mes." });
    expect(filas(r).find((c) => c[0] === "Ventas y servicios")).toEqual(["Ventas y servicios", 30000n, 10000n]);
    expect(meses("funcion", estadosMeses(fuente, 2025, [2, 3])).nota).toBe("Cada columna acumula los resultados desde enero hasta el mes indicado.");
  });

  it("the worksheet: a row per account and month, then each month's sums, result and totals", () => {
    const r = meses("ocho", estadosMeses(fuente, 2025, [1, 2]));
    expect(r).toMatchObject({ columnas: ["Cuenta", "Corte", "Debe", "Haber", "Deudor", "Acreedor", "Activo", "Pasivo y patr.", "Pérdidas", "Ganancias"], anchos: [35, 13, 15, 15, 15, 15, 15, 15, 15, 15], nota: "Importes acumulados desde enero. Cada mes tiene su propio ajuste y total." });
    expect(filas(r).map((c) => c.slice(0, 3))).toEqual([
      ["1011 · Caja", "01/2025", ""],
      ["1011 · Caja", "02/2025", 30000n],
      ["7011 · Ventas", "01/2025", ""],
      ["7011 · Ventas", "02/2025", 0n],
      ["Sin asientos", "01/2025", ""],
      ["Sumas", "02/2025", 30000n],
      ["Utilidad del ejercicio", "02/2025", 0n],
      ["Totales", "02/2025", 30000n],
    ]);
    expect(r.filas[4].seccion).toBe(true);
  });
});

describe("the account detail", () => {
  it("one row per contribution of every row but the totals", () => {
    const r = reporteDetalle(uno("situacion"));
    expect(r).toMatchObject({ titulo: "Detalle · Estado de Situación Financiera", filtrable: true, columnas: ["Período", "Rubro", "Cuenta", "Descripción", "Debe", "Haber", "Aporte"], anchos: [18, 34, 14, 35, 18, 18, 18] });
    expect(filas(r)).toEqual([
      ["01/2025 – 03/2025", "Efectivo y equivalentes de efectivo", "1011", "Caja", 50000n, 0n, 50000n],
      ["01/2025 – 03/2025", "Obligaciones financieras", "3731", "Intereses", 2000n, 0n, -2000n],
      ["01/2025 – 03/2025", "Obligaciones financieras", "4511", "Préstamo", 0n, 12000n, 12000n],
      ["01/2025 – 03/2025", "Resultado del ejercicio", "7011", "Ventas", 0n, 40000n, 40000n],
    ]);
  });

  it("becomes the workbook's second sheet, and the PDF's last pages with detallePDF", async () => {
    const r = uno("situacion");
    const libro = await libroLeido([r], { emision: "2025-03-31T15:04:05Z" });
    expect(libro.worksheets.map((w) => w.name)).toEqual(["Reporte", "Detalle"]);
    expect(libro.worksheets[1].getCell("A1").value).toBe("Detalle · Estado de Situación Financiera");
    const sin = JSON.stringify(contenidoPdf(documentoPdf(r, {})));
    const con = JSON.stringify(contenidoPdf(documentoPdf(r, { detallePDF: true })));
    expect(sin).not.toContain("Detalle por cuenta");
    expect(con).toContain("Detalle por cuenta");
    expect(con).toContain("Préstamo");
  });
});
