import { describe, expect, it } from "vitest";
import type { CuentaPlan } from "../comprobantes/api";
import type { Pendiente } from "./api";
import {
  aplicarSugerencia, camposExigidos, cuentasOfrecidas, faltanDatos, filaErronea, filasIniciales, filtrarPendientes, lineasEnviadas, puedeGuardar,
  revisarFilas, sugerenciaCentavo, type Fila,
} from "./pendientes";

const cuenta = (codigo: string, configuracion: CuentaPlan["configuracion"] = {}): CuentaPlan => ({ cuenta: codigo, descripcion: `Cuenta ${codigo}`, tipo: "Detalle", configuracion });
const PLAN = cuentasOfrecidas([
  cuenta("10"), cuenta("101", { clase: "X" }), cuenta("1011", { registro: "A" }), cuenta("1041"), cuenta("1212", { anexo: "C", documento: "true" }),
  cuenta("4011"), cuenta("4212", { documento: true, vencimiento: true }), cuenta("6311", { centroCosto: true }), cuenta("6011"),
  cuenta("9411"), cuenta("7911"), cuenta("7011"), cuenta("4699", { anexoRef: "P", medioPago: "true" }),
]);
const fila = (cuenta: string, debe = "", haber = "", resto: Partial<Fila> = {}): Fila => ({ cuenta, anexo: "", referencia: "", centroCosto: "", debe, haber, ...resto });

describe("the rows of a correction", () => {
  it("offers neither titles nor accounts closed to manual entries", () => {
    expect([...PLAN.keys()]).not.toContain("101");
    expect([...PLAN.keys()]).not.toContain("1011");
    expect(PLAN.has("1041")).toBe(true);
  });

  it.each([
    ["one side positive", fila("1041", "10.50"), false],
    ["account with blanks around it", fila(" 1041 ", "", "3"), false],
    ["account not offered", fila("101", "10"), true],
    ["account missing from the chart", fila("1049", "10"), true],
    ["both sides empty", fila("1041"), true],
    ["both sides zero", fila("1041", "0", "0.00"), true],
    ["both sides positive", fila("1041", "1", "1"), true],
    ["three decimals", fila("1041", "1.005"), true],
    ["a point without decimals", fila("1041", "1."), true],
    ["thirteen digits", fila("1041", "1234567890123"), true],
    ["twelve digits", fila("1041", "123456789012.99"), false],
    ["a negative amount", fila("1041", "-5"), true],
  ])("%s", (_, f, erronea) => expect(filaErronea(f, PLAN)).toBe(erronea));

  it("reports the first wrong row by its position", () => {
    expect(revisarFilas([fila("1041", "5"), fila("1041"), fila("101", "5")], PLAN).erronea).toBe(2);
    expect(revisarFilas([fila("1041", "5"), fila("7011", "", "5")], PLAN).erronea).toBe(0);
  });

  it("opens a one-line source entry with two rows and empties zero sides", () => {
    const filas = filasIniciales([{ cuenta: "1212", debe: "118.01", haber: "0.00", referencia: "F001-1", tipoDocumento: "01" }]);
    expect(filas).toEqual([
      { cuenta: "1212", anexo: "", referencia: "F001-1", centroCosto: "", debe: "118.01", haber: "", tipoDocumento: "01" },
      { cuenta: "", anexo: "", referencia: "", centroCosto: "", debe: "", haber: "" },
    ]);
  });
});

describe("the data an account requires", () => {
  it.each([
    ["documento", "1212", ["tipoDocumento", "fechaDocumento"]],
    ["documento and vencimiento", "4212", ["tipoDocumento", "fechaDocumento", "vencimiento"]],
    ["anexoRef and medioPago", "4699", ["anexoRef", "medioPago"]],
    ["nothing", "1041", []],
  ])("%s", (_, codigo, campos) => expect(camposExigidos(PLAN.get(codigo)!.configuracion)).toEqual(campos));

  const completa = fila("1212", "10", "", { anexo: "C001", referencia: "F001-1", tipoDocumento: "01", fechaDocumento: "2024-01-05" });
  it.each([
    ["complete", completa, false],
    ["without anexo", { ...completa, anexo: " " }, true],
    ["without referencia", { ...completa, referencia: "" }, true],
    ["without document date", { ...completa, fechaDocumento: undefined }, true],
    ["expense without centre", fila("6311", "10"), true],
    ["expense with centre", fila("6311", "10", "", { centroCosto: "ADM" }), false],
  ])("%s", (_, f, falta) => expect(faltanDatos(f, PLAN)).toBe(falta));

  it("sends each row's required fields and the common ones trimmed, empty sides as 0", () => {
    const filas = [fila(" 4212 ", "", "118", { referencia: " F001-9 ", tipoDocumento: " 01", fechaDocumento: "2024-01-05", vencimiento: "2024-02-05", medioPago: "003" }), fila("1041", "118")];
    expect(lineasEnviadas(filas, PLAN)).toEqual([
      { tipoDocumento: "01", fechaDocumento: "2024-01-05", vencimiento: "2024-02-05", cuenta: "4212", anexo: "", centroCosto: "", referencia: "F001-9", debe: "0", haber: "118" },
      { cuenta: "1041", anexo: "", centroCosto: "", referencia: "", debe: "118", haber: "0" },
    ]);
  });
});

describe("the one-cent suggestion", () => {
  const ref = { referencia: "F001-7" };
  // A purchase whose payable carries one cent more than expense plus tax.
  const compra = (cambios: Partial<Record<number, Fila>> = {}): Fila[] =>
    [fila("6311", "100.00", "", { ...ref, centroCosto: "ADM" }), fila("4011", "18.00", "", ref), fila("4212", "", "118.01", ref), fila("9411", "100.00", "", ref), fila("7911", "", "100.00", ref)].map(
      (f, i) => cambios[i] ?? f,
    );

  it("proposes the expense, the 9 and the 79 at the adjusted amount, and applying it balances the entry", () => {
    const filas = compra();
    const s = sugerenciaCentavo(filas, revisarFilas(filas, PLAN));
    expect(s?.texto).toBe("Si el documento respalda el ajuste de S/ 0.01 en el gasto, puedes dejar 6311, 9411, 7911 en S/ 100.01 cada una. El IGV y el total por pagar se conservan.");
    const aplicadas = aplicarSugerencia(filas, s!);
    expect(aplicadas.map((f) => [f.debe, f.haber])).toEqual([["100.01", ""], ["18.00", ""], ["", "118.01"], ["100.01", ""], ["", "100.01"]]);
    expect(revisarFilas(aplicadas, PLAN).descuadre).toBe(0n);
  });

  it("works the other way round: a payable one cent short", () => {
    const filas = compra({ 2: fila("4212", "", "117.99", ref) });
    expect(sugerenciaCentavo(filas, revisarFilas(filas, PLAN))?.importe).toBe("99.99");
  });

  it.each([
    ["two cents off", { 2: fila("4212", "", "118.02", ref) }],
    ["an expense of class 60", { 0: fila("6011", "100.00", "", ref) }],
    ["a blank reference on the expense", { 0: fila("6311", "100.00", "", { centroCosto: "ADM" }) }],
    ["another reference on one row", { 1: fila("4011", "18.00", "", { referencia: "F001-8" }) }],
    ["the 9 with another amount", { 3: fila("9411", "90.00", "", ref) }],
    ["the 79 on the expense's side", { 4: fila("7911", "100.00", "", ref) }],
    ["a wrong row", { 1: fila("4011", "18.00", "1", ref) }],
  ])("nothing with %s", (_, cambios) => {
    const filas = compra(cambios as Partial<Record<number, Fila>>);
    expect(sugerenciaCentavo(filas, revisarFilas(filas, PLAN))).toBeNull();
  });

  it("nothing with six rows", () => {
    const filas = [...compra(), fila("1041", "", "0.01")];
    expect(sugerenciaCentavo(filas, revisarFilas(filas, PLAN))).toBeNull();
  });
});

describe("puedeGuardar", () => {
  const filas = [fila("1041", "50"), fila("7011", "", "50")];
  const base = { plan: true, glosa: "Venta", motivo: "Cuadre", filas, revision: revisarFilas(filas, PLAN), errores: [] as string[], amarre: null as { tipo: string } | null, confirmado: false };
  const descuadradas = [fila("1041", "50"), fila("7011", "", "49.99")];
  it.each([
    ["everything in order", {}, true],
    ["chart not loaded", { plan: false }, false],
    ["blank gloss", { glosa: "  " }, false],
    ["reason of 4 characters after trimming", { motivo: " abcd " }, false],
    ["out of balance", { filas: descuadradas, revision: revisarFilas(descuadradas, PLAN) }, false],
    ["a destination message", { errores: ["Sin destino"] }, false],
    ["a partial link not confirmed", { amarre: { tipo: "parcial" } }, false],
    ["a partial link confirmed", { amarre: { tipo: "parcial" }, confirmado: true }, true],
    ["a complete link", { amarre: { tipo: "completo" } }, true],
  ])("%s", (_, cambio, esperado) => expect(puedeGuardar({ ...base, ...cambio })).toBe(esperado));
});

describe("filtrarPendientes", () => {
  const item = (id: string, ruc: string, ejercicio: number, mes: number, corregido?: string): Pendiente => ({
    id, ruc, empresa: `Empresa ${ruc}`, ejercicio, mes, cerrado: false,
    original: { fecha: "", subdiario: "05", glosa: "Venta de mercadería", referenciaMigracion: `MC ${id}`, lineas: [] },
    correccion: corregido ? { autor: corregido, fecha: "", motivo: "", numero: 1, asiento: { lineas: [] } } : undefined,
  });
  const items = [item("a", "20100070970", 2024, 1), item("b", "20100070970", 2024, 2, "Ana Torres"), item("c", "20512345678", 2024, 1)];
  const ids = (r: ReturnType<typeof filtrarPendientes>) => [r.pendientes.map((p) => p.id), r.historial.map((p) => p.id)];
  it.each([
    ["no filter", null, "", [["a", "c"], ["b"]]],
    ["a company", { ruc: "20100070970" }, "", [["a"], ["b"]]],
    ["a company and month", { ruc: "20100070970", ejercicio: 2024, mes: 1 }, "", [["a"], []]],
    ["the period label", null, "2024-02", [[], ["b"]]],
    ["only a correction's author", null, "ana", [[], ["b"]]],
    ["the migration reference", null, "mc c", [["c"], []]],
  ])("%s", (_, filtro, busqueda, esperado) => expect(ids(filtrarPendientes(items, filtro, busqueda as string))).toEqual(esperado));
});
