import { expect, test } from "vitest";
import { planPorCodigo, validarRegla } from "../comprobantes/destinos";
import type { CuentaPlan } from "../comprobantes/api";
import { filasIniciales, puntosDe, reglaDeFilas, textoGuardado, textoReglaActiva } from "./reglas";

test.each([
  ["100", 10000], ["33,33", 3333], ["33.33", 3333], ["0.5", 50], ["12,5", 1250], ["", 0], ["1000", 0], ["33.333", 0], ["-5", 0], ["a", 0], ["50 ", 0],
])("percentage %j is %i points", (texto, puntos) => expect(puntosDe(texto)).toBe(puntos));

const plan = planPorCodigo(([
  ["6011", null], ["901", {}], ["902", {}], ["791", {}], ["9412", { documento: "true" }],
  ["6012", { reparto: [{ cargo: "901", abono: "791", puntos: 10000, centro: "" }] }],
] as const).map(([cuenta, configuracion]) => ({ cuenta, descripcion: `Cuenta ${cuenta}`, tipo: "Detalle", configuracion } as CuentaPlan)));
const fila = (cargo: string, abono: string, porcentaje: string) => ({ cargo, abono, centro: "", porcentaje });

// What the rules tab refuses before saving: the same check as the sheet and the voucher editor.
test.each([
  ["three rows of 33,33 sum 9999 points", [fila("901", "791", "33,33"), fila("902", "791", "33,33"), { ...fila("901", "791", "33,33"), centro: "A" }], "Los porcentajes deben ser positivos y sumar 100 %."],
  ["an empty percentage", [fila("901", "791", "")], "Los porcentajes deben ser positivos y sumar 100 %."],
  ["a chained destination", [fila("6012", "791", "100")], "Destino inexistente, título o encadenado · 6012"],
  ["a destination asking for a document as the text \"true\"", [fila("9412", "791", "100")], "El destino 9412 exige datos adicionales. Elige una cuenta compatible."],
  ["two rows adding up", [fila("901", "791", "50"), fila("902", "791", "50,00")], null],
])("%s", (_, filas, mensaje) => expect(validarRegla("6011", reglaDeFilas(filas), plan)).toBe(mensaje));

test.each([
  ["a legacy pair shows one row at 100 %", "6311", { cargo: "9411", abono: "791" }, [fila("9411", "791", "100")]],
  ["the saved rule, its points as text", "6311", { reparto: [{ cargo: "94", abono: "791", puntos: 3333, centro: "A" }, { cargo: "95", abono: "791", puntos: 6667, centro: "" }] },
    [{ ...fila("94", "791", "33.33"), centro: "A" }, fila("95", "791", "66.67")]],
  ["the stock proposal of 6011", "6011", null, [fila("20111", "6111", "100")]],
  ["an account without rule or proposal", "6311", {}, [fila("", "", "100")]],
])("first rows: %s", (_, origen, conf, filas) => expect(filasIniciales(origen, conf)).toEqual(filas));

test("the rule list and the result lines", () => {
  const cuenta: CuentaPlan = {
    cuenta: "6311", descripcion: "Transporte", tipo: "Detalle",
    configuracion: { modoDestino: "manual", plazoDestino: { entrePeriodos: false, dias: 0 }, reparto: [{ cargo: "94", abono: "791", puntos: 5000, centro: "ADM" }, { cargo: "95", abono: "791", puntos: 5000, centro: "" }] },
  };
  expect(textoReglaActiva(cuenta)).toEqual({ titulo: "6311 · Transporte · Manual", detalle: "Solo en el mes · Espera 0 días\u300050 % · 94 / 791 · ADM\u300050 % · 95 / 791" });
  expect(textoGuardado("6311", 0, "asiento")).toBe("Regla desactivada para 6311.");
  expect(textoGuardado("6311", 2, "mensual")).toBe("6311 · Automático consolidado mensual. Revisa los anteriores en Conciliación mensual.");
});
