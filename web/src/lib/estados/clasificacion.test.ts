import { describe, expect, it } from "vitest";
import { aportesBalance, clasificar, DISTRIBUCION, type Saldo } from "./clasificacion";
import { leerFuente } from "./datos";
import { d, datosDePrueba, h, type CuentaPrueba } from "./prueba";

const MARZO = { anio: 2025, mes: 3 };
const clasificadas = (cuentas: CuentaPrueba[], mensual = false) => clasificar(leerFuente(datosDePrueba(cuentas)), MARZO, mensual);
const una = (cuenta: CuentaPrueba): Saldo => clasificadas([cuenta])[0];
const rubros = (s: Saldo) => ({ balance: s.balance, naturaleza: s.naturaleza, funcion: s.funcion, revision: s.revision });

describe("classifying an account", () => {
  it.each<[string, CuentaPrueba, Partial<ReturnType<typeof rubros>>]>([
    ["4011 with a debit balance is a tax credit", ["4011", null, [d("18.00")]], { balance: "A06", naturaleza: null, funcion: null, revision: [] }],
    ["4011 with a credit balance is a tax payable", ["4011", null, [h("18.00")]], { balance: "P04" }],
    ["6911 is cost of sales by function", ["6911", null, [d("50.00")]], { naturaleza: "N05", funcion: "F01", revision: [] }],
    ["7911 awaits distribution without a nature text", ["7911", null, [h("50.00")]], { naturaleza: null, funcion: DISTRIBUCION, revision: [] }],
    ["6011 by nature awaits distribution by function", ["6011", null, [d("50.00")]], { naturaleza: "N03", funcion: DISTRIBUCION, revision: [] }],
    ["9411 is only by function", ["9411", null, [d("50.00")]], { naturaleza: null, funcion: "F02", revision: [] }],
    ["a 90 has no rubro by function", ["9011", null, [d("50.00")]], { naturaleza: null, funcion: null, revision: ["Sin rubro por función."] }],
    ["DESTINO by nature is no rubro and no text", ["6311", { clase: "V", naturaleza: "destino " }, [d("5.00")]], { naturaleza: null, funcion: null, revision: ["Sin rubro por función."] }],
    ["an unknown rubro keeps the default with its text", ["6311", { clase: "V", funcion: "x99" }, [d("5.00")]],
      { naturaleza: "N06", funcion: DISTRIBUCION, revision: ["Rubro de funcion desconocido (X99). Revisar en Plan contable."] }],
    ["a configured code wins over the default", ["6311", { clase: "V", naturaleza: "AUTO", funcion: "f03" }, [d("5.00")]], { naturaleza: "N06", funcion: "F03" }],
    ["a title account with movements", ["60", { clase: "X" }, [d("5.00")]], { balance: null, naturaleza: null, funcion: null, revision: ["Título con movimientos."] }],
    ["memorandum accounts by class", ["1011", { clase: "O" }, [d("5.00")]], { balance: null, naturaleza: null, revision: [] }],
    ["memorandum accounts by code", ["0111", null, [d("5.00")]], { balance: null, naturaleza: null, revision: [] }],
    ["an absent account", ["1011", undefined, [d("5.00")]], { balance: "A01", revision: ["Cuenta ausente del plan actual."] }],
    ["a management account", ["8111", null, [h("5.00")]], { revision: ["Movimiento de gestión o cierre. Revisar saldos antes del cierre.", "Sin rubro por naturaleza.", "Sin rubro por función."] }],
    ["income tax is no management account", ["8811", null, [d("5.00")]], { naturaleza: "R07", funcion: "R07", revision: [] }],
    ["a 373 account in a liability rubro", ["3731", { clase: "A", balance: "P01" }, [d("5.00")]], { balance: "P01", revision: [] }],
    ["a 373 account in P02 with a debit balance", ["3731", { clase: "A", balance: "P02" }, [d("5.00")]], { balance: "P02", revision: [] }],
    ["an asset class in a liability rubro", ["1011", { clase: "A", balance: "P01" }, [d("5.00")]], { balance: "P01", revision: ["La clase no coincide con el rubro de balance."] }],
    ["a liability class in an asset rubro", ["4212", { clase: "P", balance: "A03" }, [h("5.00")]],
      { balance: "A03", revision: ["La clase no coincide con el rubro de balance.", "Cliente con saldo acreedor. Revisar anticipos."] }],
    ["a balance class without a balance default", ["6011", { clase: "A" }, [d("5.00")]], { balance: null, naturaleza: null, revision: ["Sin rubro de situación financiera."] }],
    ["cash with a credit balance", ["1011", null, [h("5.00")]], { revision: ["Efectivo con saldo acreedor. Revisar sobregiros y reclasificaciones."] }],
    ["inventory with a credit balance", ["2011", null, [h("5.00")]], { balance: "A07", revision: ["Inventario con saldo acreedor."] }],
    ["an inventory provision may be creditor", ["2911", null, [h("5.00")]], { balance: "A07", revision: [] }],
    ["a supplier with a debit balance", ["4212", null, [d("5.00")]], { balance: "P02", revision: ["Proveedor con saldo deudor. Revisar anticipos."] }],
    ["a customer with a credit balance", ["1212", null, [h("5.00")]], { balance: "A03", revision: ["Cliente con saldo acreedor. Revisar anticipos."] }],
    ["a 191 may be creditor", ["1911", null, [h("5.00")]], { balance: "A03", revision: [] }],
    ["depreciation to assign", ["3681", null, [h("5.00")]], { balance: "A29", revision: ["Asignar la corrección al activo correspondiente."] }],
  ])("%s", (_caso, cuenta, esperado) => {
    expect(rubros(una(cuenta))).toMatchObject(esperado);
  });

  it("a 9711 taking financial expense by function turns the 67s into distribution", () => {
    const con = clasificadas([["6711", null, [d("30.00")]], ["9711", null, [d("30.00")]], ["7911", null, [h("30.00")]]]);
    expect(con.map((s) => [s.cuenta, s.naturaleza, s.funcion])).toEqual([
      ["6711", "R06", DISTRIBUCION],
      ["7911", null, DISTRIBUCION],
      ["9711", null, "R06"],
    ]);
    // A 9711 without a balance leaves them where they were.
    const sin = clasificadas([["6711", null, [d("30.00")]], ["9711", null, [d("30.00"), h("30.00", 2)]]]);
    expect(sin[0].funcion).toBe("R06");
  });

  it("a cut-off takes the year up to its month, or only its month when monthly", () => {
    const cuenta: CuentaPrueba = ["1011", null, [d("1.00", 12, 2024), d("2.00", 1), d("4.00", 3), d("8.00", 4)]];
    expect(clasificadas([cuenta])[0]).toMatchObject({ debe: 600n, neto: 600n });
    expect(clasificadas([cuenta], true)[0]).toMatchObject({ debe: 400n, meses: [{ anio: 2025, mes: 3, debe: 400n, haber: 0n }] });
    expect(clasificadas([["1011", null, [d("8.00", 4)]]])).toEqual([]);
  });

  it("reads amounts strictly", () => {
    expect(() => leerFuente(datosDePrueba([["1011", null, [d("1,00")]]]))).toThrow();
  });
});

describe("contributions to the financial position", () => {
  const base = una(["4511", null, [h("800.00")]]);
  it.each<[string, Partial<Saldo>, ReturnType<typeof aportesBalance>]>([
    ["a liability by its credit balance", {}, [{ rubro: "P01", valor: 80000n }]],
    ["an asset by its debit balance", { balance: "A01", neto: 500n }, [{ rubro: "A01", valor: 500n }]],
    ["no rubro, nothing", { balance: null }, []],
    ["maturity parts", { vencimientos: [{ rubro: "P01", valor: 50000n }, { rubro: "P20", valor: 30000n }] }, [{ rubro: "P01", valor: 50000n, vencimiento: true }, { rubro: "P20", valor: 30000n, vencimiento: true }]],
    ["deductions with the opposite sign", { deducciones: [{ deuda: "4511", rubro: "P01", valor: 7000n }] }, [{ rubro: "P01", valor: -7000n, deuda: "4511" }]],
  ])("%s", (_caso, cambio, esperado) => {
    expect(aportesBalance({ ...base, ...cambio })).toEqual(esperado);
  });
});
