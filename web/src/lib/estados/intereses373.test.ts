import { describe, expect, it } from "vitest";
import { aportesBalance, clasificar } from "./clasificacion";
import { leerFuente, type FilaInteres } from "./datos";
import * as I from "./intereses373";
import { d, datosDePrueba, h, type CuentaPrueba } from "./prueba";

// Loans of 1,000.00 and 200.00 with their interest in 3731 and 3732; 4511 owes 800.00, 4512
// 400.00; a supplier owes 50.00.
const LIBRO: CuentaPrueba[] = [
  ["1011", null, [d("50.00")]],
  ["1041", null, [d("1090.00")]],
  ["3731", null, [d("100.00")]],
  ["3732", null, [d("10.00")]],
  ["4212", null, [h("50.00")]],
  ["4511", null, [h("800.00")]],
  ["4512", null, [h("400.00")]],
];
const saldos = (extra: CuentaPrueba[] = []) => clasificar(leerFuente(datosDePrueba([...LIBRO, ...extra])), { anio: 2025, mes: 3 }, false);
const fila = (cuenta: string, deuda: string, importe: string, rubro = "P01", plazos?: [string, string, string]): FilaInteres => ({
  cuenta, deuda, rubro, importe, ...(plazos ? { bruto: plazos[0], deudaLarga: plazos[1], interesLargo: plazos[2] } : {}),
});

describe("validating a distribution", () => {
  it.each<[string, FilaInteres[], Record<string, string>]>([
    ["60 and 40 over two debts", [fila("3731", "4511", "60.00"), fila("3731", "4512", "40.00")], {}],
    ["1,200 shared as 1,000 and 150 does not add up", [fila("3731", "4511", "80.00"), fila("3731", "4512", "15.00")], { 3731: I.DISTRIBUYE_EXACTO }],
    ["one debt in two rows", [fila("3731", "4511", "60.00"), fila("3731", "4511", "40.00")], { 3731: I.AGRUPA }],
    ["a split set when the debt was 5,000.00", [fila("3731", "4511", "100.00", "P01", ["5000.00", "300.00", "30.00"])], { 3731: I.DEUDA_CAMBIO }],
    ["a split debt fed by two interest accounts", [fila("3731", "4511", "100.00", "P01", ["800.00", "300.00", "30.00"]), fila("3732", "4511", "10.00")],
      { 3731: "Para separar los vencimientos de 4511 vincúlala a una sola cuenta de intereses.", 3732: "Para separar los vencimientos de 4511 vincúlala a una sola cuenta de intereses." }],
    ["more than the debt's credit balance", [fila("3731", "4212", "100.00", "P02")], { 3731: "El total asignado supera el saldo acreedor de 4212." }],
    ["a debt under another rubro", [fila("3731", "4511", "100.00", "P02")], { 3731: I.ELIGE_DEUDA }],
    ["an asset as the debt", [fila("3731", "1041", "100.00", "A01")], { 3731: I.ELIGE_DEUDA }],
    ["an interest account without a debit balance", [fila("3739", "4511", "100.00")], { 3739: I.SIN_SALDO_DEUDOR }],
    ["an amount with a comma", [fila("3731", "4511", "1,5")], { 3731: I.IMPORTE_POSITIVO }],
    ["a zero amount", [fila("3731", "4511", "0.00")], { 3731: I.IMPORTE_POSITIVO }],
    ["a split without the long-term amounts", [{ ...fila("3731", "4511", "100.00"), bruto: "800.00" }], { 3731: I.COMPLETA_PLAZOS }],
    ["long-term interest above the long-term debt", [fila("3731", "4511", "100.00", "P01", ["800.00", "20.00", "30.00"])], { 3731: I.REVISA_PLAZOS }],
    ["short-term interest above the short-term debt", [fila("3731", "4511", "100.00", "P01", ["800.00", "750.00", "0.00"])], { 3731: I.REVISA_PLAZOS }],
    ["a later error of the account replaces the first", [fila("3731", "4511", "1,5"), fila("3731", "4511", "60.00", "P02")], { 3731: I.ELIGE_DEUDA }],
  ])("%s", (_caso, filas, errores) => {
    expect(Object.fromEntries(I.validarDistribucion(saldos(), filas).errores)).toEqual(errores);
  });

  it("splits a debt into its short and long term parts", () => {
    const v = I.validarDistribucion(saldos(), [fila("3731", "4511", "100.00", "P01", ["800.00", "300.00", "30.00"])]);
    expect(v.errores.size).toBe(0);
    expect(v.tramos.get("3731")).toEqual([{ deuda: "4511", rubro: "P01", valor: 7000n }, { deuda: "4511", rubro: "P20", valor: 3000n }]);
    expect(v.vencimientos.get("4511")).toEqual([{ rubro: "P01", valor: 50000n }, { rubro: "P20", valor: 30000n }]);
    expect(I.netoPorPlazo(fila("3731", "4511", "100.00", "P01", ["800.00", "300.00", "30.00"]))).toEqual({ corto: 43000n, largo: 27000n });
  });

  it("a split whose long part is all of it leaves out the empty short parts", () => {
    const v = I.validarDistribucion(saldos(), [fila("3731", "4511", "100.00", "P20", ["800.00", "800.00", "100.00"])]);
    // 4511 is a P01 debt, so a P20 row is another rubro.
    expect(v.errores.get("3731")).toBe(I.ELIGE_DEUDA);
    const largo = I.validarDistribucion(saldos(), [fila("3731", "4511", "100.00", "P01", ["800.00", "800.00", "100.00"])]);
    expect(largo.tramos.get("3731")).toEqual([{ deuda: "4511", rubro: "P20", valor: 10000n }]);
    expect(largo.vencimientos.get("4511")).toEqual([{ rubro: "P20", valor: 80000n }]);
  });

  it("an account with an error loses its deductions and the maturities of its split rows", () => {
    const v = I.validarDistribucion(saldos(), [fila("3731", "4511", "90.00", "P01", ["800.00", "300.00", "30.00"])]);
    expect(v.errores.get("3731")).toBe(I.DISTRIBUYE_EXACTO);
    expect(v.tramos.has("3731")).toBe(false);
    expect(v.vencimientos.has("4511")).toBe(false);
  });
});

describe("observations of a distribution", () => {
  it("in order: errors, then accounts, then rubros left debtor", () => {
    const lista = saldos([["3739", null, [h("5.00")]], ["3741", { clase: "A", balance: "P07" }, [d("1.00")]], ["3735", { clase: "A", balance: "P07" }, [d("20.00")]]]);
    const textos = I.aplicarIntereses(lista, [fila("3731", "4511", "60.00")]);
    expect(textos).toEqual([
      `3731 · Distribución sin aplicar. ${I.DISTRIBUYE_EXACTO}`,
      "3732 · Intereses diferidos pendientes de clasificación. Se conserva el rubro provisional. Revisa la deuda y sus vencimientos en Situación financiera.",
      "3739 · Intereses diferidos con saldo acreedor. Revisa el Mayor.",
      "P07 · Otras cuentas por pagar queda con saldo deudor. Verifica si la deuda ya excluía los intereses.",
    ]);
  });

  it("annotates the accounts the statement presents", () => {
    const lista = saldos();
    expect(I.aplicarIntereses(lista, [fila("3731", "4511", "100.00", "P01", ["800.00", "300.00", "30.00"]), fila("3732", "4512", "10.00")])).toEqual([]);
    const de = (c: string) => lista.find((s) => s.cuenta === c)!;
    expect(aportesBalance(de("3731"))).toEqual([{ rubro: "P01", valor: -7000n, deuda: "4511" }, { rubro: "P20", valor: -3000n, deuda: "4511" }]);
    expect(aportesBalance(de("4511"))).toEqual([{ rubro: "P01", valor: 50000n, vencimiento: true }, { rubro: "P20", valor: 30000n, vencimiento: true }]);
    expect(aportesBalance(de("3732"))).toEqual([{ rubro: "P01", valor: -1000n, deuda: "4512" }]);
  });

  it("without rows an interest account goes back to its sheet's rubro", () => {
    const lista = saldos([["3733", { clase: "A", balance: "P01" }, [d("5.00")]]]);
    I.aplicarIntereses(lista, []);
    expect(aportesBalance(lista.find((s) => s.cuenta === "3733")!)).toEqual([{ rubro: "P01", valor: -500n }]);
  });
});
