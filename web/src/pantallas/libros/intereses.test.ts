import { describe, expect, it } from "vitest";
import { mostrarImporteConSigno } from "../../lib/dinero";
import { clasificar } from "../../lib/estados/clasificacion";
import { leerFuente, type FilaInteres } from "../../lib/estados/datos";
import { aplicarIntereses } from "../../lib/estados/intereses373";
import { d, datosDePrueba, h } from "../../lib/estados/prueba";
import { candidatas, conPlazos, cuentasDelPanel, elegirDeuda, filaNueva, pideRevision } from "./intereses";

const saldos = clasificar(leerFuente(datosDePrueba([
  ["3731", null, [d("100.00")], "Intereses"],
  ["3732", null, [d("10.00"), h("10.00")]],
  ["4511", null, [h("800.00")], "Préstamo"],
  ["4212", null, [d("5.00")]],
])), { anio: 2025, mes: 3 }, false);
const fila: FilaInteres = { cuenta: "3731", deuda: "4511", rubro: "P01", importe: "60.00" };

describe("the deferred-interest panel", () => {
  it("shows the 373 accounts with a balance and those its rows name", () => {
    const c = cuentasDelPanel(saldos, [{ ...fila, cuenta: "3739" }], [fila]);
    expect(c.map((x) => [x.cuenta, x.saldo?.neto ?? null, x.filas.map((f) => f.indice)])).toEqual([["3731", 10000n, [0]], ["3739", null, []]]);
    expect(pideRevision(c[1])).toBe(true);
    // Presented against nothing and sitting in an asset rubro: to review; once deducted, not.
    expect(pideRevision(c[0])).toBe(true);
    aplicarIntereses(saldos, [{ ...fila, importe: "100.00" }]);
    expect(pideRevision(cuentasDelPanel(saldos, [], [])[0])).toBe(false);
  });

  it("offers the liabilities with a credit balance", () => {
    expect(candidatas(saldos, mostrarImporteConSigno)).toEqual([{ valor: "4511|P01", texto: "4511 · Préstamo · P01 Obligaciones financieras · 800.00", cuenta: "4511", rubro: "P01", acreedor: 80000n }]);
  });

  it("adds a row with what is left, and keeps a split only while its debt stays", () => {
    const s = saldos.find((x) => x.cuenta === "3731")!;
    expect(filaNueva(s, [fila])).toEqual({ cuenta: "3731", deuda: "", rubro: "", importe: "40.00" });
    expect(filaNueva(s, [{ ...fila, importe: "100.00" }]).importe).toBe("");
    const partida = conPlazos(fila, true, 80000n);
    expect(partida).toEqual({ ...fila, bruto: "800.00", deudaLarga: "", interesLargo: "" });
    expect(conPlazos(partida, false, 80000n)).toEqual(fila);
    expect(elegirDeuda(partida, { cuenta: "4512", rubro: "P01" })).toEqual({ ...fila, deuda: "4512" });
  });
});
