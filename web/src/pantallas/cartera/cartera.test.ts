import { describe, expect, it } from "vitest";
import type { Aplicacion, Movimiento } from "../../lib/modelo/cartera";
import { antiguedad, coincidencia, cumpleEstado, distribuir, filtrarPartidas, nombreAsiento, reporteCartera, resumen, type FiltroEstado, type Seleccion } from "./cartera";
import { cuadre, dia, partidasAlCorte } from "../../lib/partidas";
import { mov } from "../../lib/modelo/cartera.prueba";

let aplicaciones = 0;
function apl(item: Movimiento, pago: Movimiento, importe: string, fecha: string, anulada: string | null = null): Aplicacion {
  return {
    id: `x${(aplicaciones += 1)}`,
    lote: "l",
    fecha,
    origen: item.asiento,
    partida: item.linea,
    pago: pago.asiento,
    contrapartida: pago.linea,
    importe,
    detalle: { accion: "aplicar", tercero: item.tercero, nombre: item.nombre, cuenta: item.cuenta, clase: item.clase, documento: "F001-1", asiento: item.comprobante, referencia: pago.comprobante },
    autor: { id: "u", nombre: "Admin" },
    creado: `${fecha}T10:00:00Z`,
    anulada,
    motivo: anulada ? "Error" : null,
    anulado_por: anulada ? { nombre: "Jefe" } : null,
  };
}

const sel = (o: Partial<Seleccion> = {}): Seleccion => ({ clase: "cobrar", vista: "detalle", busqueda: "", cuenta: "", estado: "todos", ...o });

describe("balances at the cut", () => {
  const factura = mov({ importe: "300.00" });
  const cobro = mov({ importe: "-300.00", fecha: "2024-03-05", numero: "" });
  const revertida = apl(factura, cobro, "300.00", "2024-03-10", "2024-03-20");
  it.each([
    ["before the application", "2024-03-09", 300_00n, "pendiente", -300_00n, "abono"],
    ["applied, reversal still ahead", "2024-03-15", 0n, "pagado", 0n, "pagado"],
    ["on the reversal's day", "2024-03-20", 300_00n, "pendiente", -300_00n, "abono"],
  ])("%s", (_caso, corte, saldo, estado, saldoCobro, estadoCobro) => {
    const [f, c] = partidasAlCorte({ movimientos: [factura, cobro], aplicaciones: [revertida] }, corte);
    expect([f.saldo, f.estado, c.saldo, c.estado]).toEqual([saldo, estado, saldoCobro, estadoCobro]);
  });

  it("counts a credit as to apply, with a minus, and against the net", () => {
    const ps = partidasAlCorte({ movimientos: [mov({ importe: "500.00" }), mov({ importe: "-200.00" })], aplicaciones: [] }, "2024-03-31");
    expect(resumen(ps)).toEqual({ pendientes: 500_00n, creditos: 200_00n, vencidos: 0n, neto: 300_00n });
    expect(ps[1].estado).toBe("abono");
    expect(ps[1].saldo).toBe(-200_00n);
  });

  it.each([
    ["due today", "2024-03-31", 1, 0],
    ["due yesterday", "2024-03-30", 2, 1],
    ["due 31 days ago", "2024-02-29", 3, 31],
    ["due 91 days ago", "2023-12-31", 5, 91],
    ["no due date", "", 0, null],
  ])("%s", (_caso, vence, tramo, dias) => {
    const [p] = partidasAlCorte({ movimientos: [mov({ vence })], aplicaciones: [] }, "2024-03-31");
    expect([p.tramo, p.dias]).toEqual([tramo, dias]);
  });

  it("lists incidences in order", () => {
    const m = mov({ conflicto: true, tipo_id: "", numero: "", emision: "2024-04-02", importe: "10.00" });
    const pago = mov({ importe: "-50.00" });
    const [p] = partidasAlCorte({ movimientos: [m, pago], aplicaciones: [apl(m, pago, "20.00", "2024-03-02")] }, "2024-03-31");
    expect(p.incidencias).toEqual([
      "El anexo y la identidad de la partida difieren",
      "Identificación incompleta",
      "Sin número de documento",
      "El importe aplicado supera la partida",
      "Emisión posterior al corte",
    ]);
  });

  it("leaves out items and applications after the cut", () => {
    const f = mov();
    const c = mov({ importe: "-100.00", fecha: "2024-03-20" });
    expect(partidasAlCorte({ movimientos: [f, c], aplicaciones: [apl(f, c, "100.00", "2024-03-20")] }, "2024-03-19").map((p) => p.saldo)).toEqual([100_00n]);
  });
});

describe("ageing and reconciliation", () => {
  it("groups an item without identification alone and sorts by name", () => {
    const ps = partidasAlCorte(
      {
        movimientos: [
          mov({ tercero: "", nombre: "", vence: "2024-03-31" }),
          mov({ tercero: "", nombre: "", vence: "2024-03-01" }),
          mov({ nombre: "Beta", tercero: "2", vence: "2024-03-15" }),
          mov({ nombre: "Beta", tercero: "2", importe: "-30.00" }),
          mov({ nombre: "Alfa", tercero: "1", importe: "0.00" }),
        ],
        aplicaciones: [],
      },
      "2024-03-31",
    );
    const g = antiguedad(ps);
    expect(g.map((x) => [x.nombre, x.tramos.map(Number), Number(x.abonos), Number(x.neto)])).toEqual([
      ["", [0, 10000, 0, 0, 0, 0], 0, 10000],
      ["", [0, 0, 10000, 0, 0, 0], 0, 10000],
      ["Beta", [0, 0, 10000, 0, 0, 0], 3000, 7000],
    ]);
  });

  it("sums debits and credits per account against the auxiliary balance", () => {
    const f = mov({ cuenta: "1213", importe: "100.00" });
    const c = mov({ cuenta: "1212", importe: "-40.00" });
    const g = mov({ cuenta: "1212", importe: "60.00" });
    const ps = partidasAlCorte({ movimientos: [f, c, g], aplicaciones: [apl(g, c, "40.00", "2024-03-02")] }, "2024-03-31");
    expect(cuadre(ps)).toEqual([
      { cuenta: "1212", debe: 60_00n, haber: 40_00n, mayor: 20_00n, saldo: 20_00n, diferencia: 0n },
      { cuenta: "1213", debe: 100_00n, haber: 0n, mayor: 100_00n, saldo: 100_00n, diferencia: 0n },
    ]);
    const pagar = partidasAlCorte({ movimientos: [mov({ clase: "pagar", cuenta: "4212", importe: "70.00" })], aplicaciones: [] }, "2024-03-31");
    expect(cuadre(pagar)[0]).toMatchObject({ debe: 0n, haber: 70_00n });
  });
});

describe("state filters", () => {
  const corte = "2024-03-31";
  const base = { movimientos: [] as Movimiento[], aplicaciones: [] as Aplicacion[] };
  const casos: [FiltroEstado, Partial<Movimiento>, boolean][] = [
    ["todos", { importe: "0.00" }, true],
    ["abiertos", { importe: "0.00" }, false],
    ["abiertos", { importe: "-1.00" }, true],
    ["deuda", { importe: "-1.00" }, false],
    ["vencido", { vence: "2024-03-30" }, true],
    ["vencido", { vence: "2024-03-31" }, false],
    ["proximo", { vence: "2024-04-07" }, true],
    ["proximo", { vence: "2024-04-08" }, false],
    ["sinFecha", { vence: "" }, true],
    ["letras", { cuenta: "1231" }, true],
    ["letras", { cuenta: "1212" }, false],
    ["anticipos", { cuenta: "1221", importe: "-5.00" }, true],
    ["notas", { tipo: "07" }, true],
    ["notas", { importe: "-5.00", tipo: "", referencia_nota: ["01/03/2024", "01", "F001", "7"] }, true],
    ["notas", { importe: "-5.00", tipo: "" }, false],
    ["revisar", { numero: "" }, true],
    ["revisar", {}, false],
    ["pendiente", {}, true],
    ["abono", { importe: "-1.00" }, true],
    ["pagado", { importe: "0.00" }, true],
    ["parcial", {}, false],
  ];
  it.each(casos)("%s with %o is %s", (filtro, o, esperado) => {
    const [p] = partidasAlCorte({ ...base, movimientos: [mov(o)] }, corte);
    expect(cumpleEstado(p, filtro)).toBe(esperado);
  });

  it("searches, narrows by account and sorts by due date, undated last", () => {
    const ps = partidasAlCorte(
      { ...base, movimientos: [mov({ vence: "", nombre: "Zeta" }), mov({ vence: "2024-03-20", nombre: "Zeta" }), mov({ vence: "2024-03-10", nombre: "Otro" }), mov({ cuenta: "1213", nombre: "Zeta" })] },
      corte,
    );
    expect(filtrarPartidas(ps, sel({ busqueda: " ZETA ", cuenta: "1212" })).map((p) => p.vence)).toEqual(["2024-03-20", ""]);
    expect(filtrarPartidas(ps, sel({ vista: "cuadre", busqueda: "nadie" }))).toHaveLength(4);
  });
});

describe("matching a credit with its document", () => {
  const corte = "2024-03-31";
  it.each([
    ["same document, zeros aside", [mov({ serie: "F001", numero: "00012" }), mov({ importe: "-50.00", serie: "f001", numero: "12" })], 1],
    ["a note's reference", [mov({ serie: "F001", numero: "7" }), mov({ importe: "-50.00", tipo: "07", serie: "FC01", numero: "1", referencia_nota: ["", "01", "F001", "0007"] })], 1],
    ["a note's reference of another type", [mov({ serie: "F001", numero: "7" }), mov({ importe: "-50.00", tipo: "07", numero: "1", referencia_nota: ["", "03", "F001", "7"] })], null],
    ["two invoices qualify", [mov({ serie: "F001", numero: "7" }), mov({ serie: "F001", numero: "7" }), mov({ importe: "-50.00", serie: "F001", numero: "7" })], null],
    ["another account", [mov({ serie: "F001", numero: "7", cuenta: "1213" }), mov({ importe: "-50.00", serie: "F001", numero: "7" })], null],
  ])("%s", (_caso, movimientos, indice) => {
    const ps = partidasAlCorte({ movimientos, aplicaciones: [] }, corte);
    const credito = ps[ps.length - 1];
    expect(coincidencia(credito, ps)?.id ?? null).toBe(indice === null ? null : ps[0].id);
    if (indice !== null) expect(coincidencia(ps[0], ps)?.id).toBe(credito.id);
  });
});

it.each([
  ["11-1", "2024-03-14", "11 · 1 del 14/03/2024"],
  ["MC01-205", "2024-03-02", "MC01 · 205 del 02/03/2024"],
])("names voucher %s of %s as %s", (comprobante, fecha, esperado) => {
  expect(nombreAsiento({ comprobante, fecha })).toBe(esperado);
});

describe("distribution by due date", () => {
  it("fills 70.00 then 30.00 of a 100.00 credit", () => {
    const ps = partidasAlCorte({ movimientos: [mov({ importe: "50.00", vence: "2024-03-20" }), mov({ importe: "70.00", vence: "2024-03-10" })], aplicaciones: [] }, "2024-03-31");
    expect(distribuir(ps, 100_00n)).toEqual({ [ps[1].id]: "70.00", [ps[0].id]: "30.00" });
    expect(distribuir(ps, 0n)).toEqual({});
  });
});

describe("report records", () => {
  const f = mov({ importe: "100.00", vence: "2024-03-01", numero: "" });
  const c = mov({ importe: "-40.00" });
  const datos = { movimientos: [f, c], aplicaciones: [apl(f, c, "40.00", "2024-03-05"), apl(f, c, "10.00", "2024-03-06", "2024-03-07")] };
  const ctx = { empresa: { nombre: "Alfa SAC", ruc: "20100000001" }, ejercicio: 2024, mes: 3, moneda: "PEN", corte: "2024-03-31" };
  const ps = partidasAlCorte(datos, ctx.corte);
  it.each([
    ["detalle", 12, ["", "", "", "", "Totales", "", "", "", 60_00n, "", 60_00n, ""], "Los abonos pendientes"],
    ["edad", 10, ["", "Totales", 0n, 0n, 60_00n, 0n, 0n, 0n, 0n, 60_00n], undefined],
    ["historial", 11, undefined, "La compensación entre cuentas"],
    ["cuadre", 6, undefined, "Saldo deudor"],
  ] as const)("%s", (vista, columnas, total, nota) => {
    const r = reporteCartera(ctx, sel({ vista }), ps, datos.aplicaciones);
    expect(r.columnas).toHaveLength(columnas);
    expect(r.anchos).toHaveLength(columnas);
    expect(r.titulo).toContain(" · Cuentas por cobrar");
    expect(r.archivo).toBe(`cartera-cobrar-${vista}-2024-03-31-20100000001-2024-03`);
    expect(r.periodo).toBe("Al 31/03/2024");
    expect(r.filtrable).toBe(true);
    if (total) expect(r.filas[r.filas.length - 1]).toEqual({ celdas: total, total: true });
    if (nota) expect(r.nota).toContain(nota);
    else expect(r.nota).toBeUndefined();
    expect(r.avisos).toEqual(vista === "historial" ? [] : ["Hay partidas con datos pendientes de revisión."]);
  });

  it("writes the reversal cells only for a reversed application", () => {
    const r = reporteCartera(ctx, sel({ vista: "historial" }), ps, datos.aplicaciones);
    expect(r.filas.map((x) => x.celdas.slice(8))).toEqual([
      ["07/03/2024", "Error", "Jefe"],
      ["", "", ""],
    ]);
  });
});

it("reads only calendar dates", () => {
  expect(dia("2024-02-30")).toBeNull();
  expect(dia("2024-03-01")! - dia("2024-02-29")!).toBe(1);
});
