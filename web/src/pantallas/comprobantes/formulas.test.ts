import { describe, expect, it } from "vitest";
import { ejemplosFormula, evaluarFormula, evaluarLineas, quitarLinea, redondearFormula, valoresDeBases, type ResultadoFormula } from "./formulas";

const ok = (importe: string): ResultadoFormula => ({ importe });
const error = (mensaje: string): ResultadoFormula => ({ importe: "", error: mensaje });
const falta = (entrada: string): ResultadoFormula => ({ importe: "", falta: entrada });

describe("evaluating one formula", () => {
  const bases = { B1: "100", B2: "" };
  it.each([
    ["=b1*30%", { B1: "1000" }, ok("300.00")],
    ["B1 * (1 - 10%)", bases, ok("90.00")],
    ["B1 - 2 * REDONDEAR(B1 / 3)", bases, ok("33.34")],
    ["REDONDEAR(B1 / 3)", bases, ok("33.33")],
    ["B1 / 3", bases, ok("33.33")],
    ["200 / 3", bases, ok("66.67")],
    ["REDONDEAR(1234.5;-1)", bases, ok("1230.00")],
    ["REDONDEAR(2.5;0)", bases, ok("3.00")],
    ["ABS(REDONDEAR(-2.5;0))", bases, ok("3.00")],
    ["REDONDEAR.MAS(10.001;2)", bases, ok("10.01")],
    ["ABS(REDONDEAR.MAS(-10.001;2))", bases, ok("10.01")],
    ["REDONDEAR.MENOS(10.009;2)", bases, ok("10.00")],
    ["TRUNCAR(9.99)", bases, ok("9.00")],
    ["TRUNCAR(9.99;1)", bases, ok("9.90")],
    ["ENTERO(-1.5) + 5", bases, ok("3.00")],
    ["RESIDUO(-7;3)", bases, ok("2.00")],
    ["RESIDUO(7;-3)", bases, error("El importe es negativo. Revisa la fórmula y el movimiento.")],
    ["REDOND.MULT(10.03;0,05)", bases, ok("10.05")],
    ["REDOND.MULT(10.02;0.05)", bases, ok("10.00")],
    ["MIN(3;1;2) + MAX(1;5) + SUMA(1;2;3)", bases, ok("12.00")],
    ["PROMEDIO(1;2)", bases, ok("1.50")],
    [",5 + .5", bases, ok("1.00")],
    ["0.005", bases, ok("0.01")],
    ["−5 + 10 × 2 ÷ 4", bases, ok("0.00")],
    ["MÁX(1;2)", bases, ok("2.00")],
    ["MÍN(1;2)", bases, error("Se esperaba un número, una base, una línea, una función o un paréntesis.")],
    ["SI(B1 >= 100;B1 * 5%;0)", { B1: "" }, falta("B1")],
    ["SI(B1 >= 100;B1 * 5%;0)", { B1: "50" }, ok("0.00")],
    ["SI(B1 ≥ 100;B1 * 5%;0)", { B1: "200" }, ok("10.00")],
    ["SI(1 <> 1;1;2) + SI(1 != 2;10;20) + SI(2 <= 2;100;0)", bases, ok("112.00")],
    ["SI(1 > 2; 1/0; 5)", bases, ok("5.00")],
    ["SI(1 < 2; 5; B2 / 0)", bases, ok("5.00")],
    ["1/0", bases, error("No se puede dividir entre cero.")],
    ["1/(2-2)", bases, error("No se puede dividir entre cero.")],
    ["RESIDUO(5;0)", bases, error("No se puede dividir entre cero.")],
    ["B2 / 0", bases, falta("B2")],
    ["B2 + B3", { B2: "", B3: "" }, falta("B2")],
    ["B9", bases, error("La base B9 no existe.")],
    ["B1", { B1: "1,5" }, error("Revisa el valor de B1.")],
    ["B1", { B1: "1234567890123" }, error("Revisa el valor de B1.")],
    ["REDONDEAR(B1;2.5)", { B1: "10" }, error("La cantidad de decimales debe ser entera.")],
    ["REDONDEAR(B1;13)", { B1: "10" }, error("Usa entre −12 y 12 decimales.")],
    ["REDONDEAR(B1;13)", { B1: "" }, falta("B1")],
    ["REDONDEAR(1;2;3)", bases, error("REDONDEAR admite un importe y una cantidad de decimales.")],
    ["ABS(1;2)", bases, error("ABS requiere un solo valor.")],
    ["RESIDUO(1)", bases, error("RESIDUO requiere dos valores separados por punto y coma.")],
    ["SI(1 > 2; ABS(1;2); 5)", bases, error("ABS requiere un solo valor.")],
    ["SI(1 > 2; FOO(1); 5)", bases, error("Función desconocida «FOO». Consulta los ejemplos en fx.")],
    ["REDOND.MULT(10;0)", bases, error("El múltiplo debe ser mayor que cero.")],
    ["SUMA()", bases, error("SUMA requiere al menos un valor.")],
    ["SUMA(1;2", bases, error("Separa los argumentos de SUMA con punto y coma y cierra el paréntesis.")],
    ["SUMA(1,2)", bases, ok("1.20")],
    ["SI", bases, error("Usa SI(B1>100;100;B1).")],
    ["SI(1;2;3)", bases, error("Se esperaba una comparación en SI.")],
    ["SI(1>2 2;3)", bases, error("Separa los valores de SI con punto y coma.")],
    ["SI(1>2;3)", bases, error("Falta el segundo valor de SI.")],
    ["SI(1>2;3;4", bases, error("Falta cerrar SI.")],
    ["(1+2", bases, error("Falta cerrar un paréntesis.")],
    ["1 + 2)", bases, error("Revisa la fórmula cerca de «)».")],
    ["1 2", bases, error("Revisa la fórmula cerca de «2».")],
    ["*2", bases, error("Se esperaba un número, una base, una línea, una función o un paréntesis.")],
    ["", bases, error("Se esperaba un número, una base, una línea, una función o un paréntesis.")],
    ["-0.001", bases, error("El importe es negativo. Revisa la fórmula y el movimiento.")],
    ["999999999999.994", bases, ok("999999999999.99")],
    ["100000000000000", bases, error("El importe supera los 12 dígitos enteros.")],
    ["999999999999.995", bases, error("El importe supera los 12 dígitos enteros.")],
  ] as const)("%s with %o", (formula, b, esperado) => {
    expect(evaluarFormula(formula, b, [])).toEqual(esperado);
  });

  it("refuses more than 256 characters as typed, before trimming", () => {
    const largo = ` ${"1".repeat(255)} `;
    expect(evaluarFormula(largo, {}, [])).toEqual(error("La fórmula supera los 256 caracteres."));
    expect(evaluarFormula("1".repeat(256), {}, []).error).toBe("El importe supera los 12 dígitos enteros.");
  });

  it.each([
    ["L1 + 1", [ok("10.00")], ok("11.00")],
    ["L2", [ok("1.00"), undefined], falta("L2")],
    ["L2", [ok("1.00"), falta("B3")], falta("B3")],
    ["L2", [ok("1.00"), error("x")], error("Revisa el cálculo de L2.")],
    ["L0", [ok("1.00")], error("La línea L0 no existe.")],
    ["L01", [ok("1.00")], error("La línea L01 no existe.")],
    ["L3", [ok("1.00"), ok("1.00")], error("La línea L3 no existe.")],
    ["SI(1 > 2; L9; 4)", [ok("1.00")], ok("4.00")],
  ] as const)("line reference %s", (formula, lineas, esperado) => {
    expect(evaluarFormula(formula, {}, lineas)).toEqual(esperado);
  });
});

describe("evaluating a template", () => {
  it.each([
    ["in dependency order", [{ formula: "L2 * 2" }, { formula: "B1 / 3" }, { importe: "5" }], { B1: "100" }, [ok("66.66"), ok("33.33"), ok("5.00")]],
    ["fixed amounts", [{ importe: "12.5" }, { importe: "" }, { importe: "1234567890123" }, { importe: "1,5" }], {},
      [ok("12.50"), ok(""), error("Ingresa hasta 12 enteros y 2 decimales."), error("Ingresa hasta 12 enteros y 2 decimales.")]],
    ["a reference to an empty line is missing that line", [{ importe: "" }, { formula: "L1 + 1" }], {}, [ok(""), falta("L1")]],
    ["a reference beyond the last line is no dependency", [{ formula: "l5" }, { importe: "1" }], {}, [error("La línea L5 no existe."), ok("1.00")]],
    ["two lines referencing each other", [{ formula: "L2" }, { formula: "L1 + 1" }], {},
      [error("Referencia circular al calcular L1. Revisa su dependencia de L2."), error("Referencia circular al calcular L2. Revisa su dependencia de L1.")]],
    ["a line referencing itself", [{ formula: "L1 + 1" }, { formula: "L1" }], {},
      [error("Referencia circular. L1 se refiere a sí misma."), error("Referencia circular al calcular L2. Revisa su dependencia de L1.")]],
    ["the first unresolved reference is named", [{ importe: "1" }, { formula: "L1 + L3" }, { formula: "L2" }], {},
      [ok("1.00"), error("Referencia circular al calcular L2. Revisa su dependencia de L3."), error("Referencia circular al calcular L3. Revisa su dependencia de L2.")]],
  ] as const)("%s", (_, lineas, bases, esperado) => {
    expect(evaluarLineas(lineas, bases)).toEqual(esperado);
  });

  it("takes a base's given value, else its default", () => {
    expect(valoresDeBases([{ codigo: "B1", defecto: "5" }, { codigo: "B2", defecto: "7" }, { codigo: "B3" }], { B2: "8" }))
      .toEqual({ B1: "5", B2: "8", B3: "" });
  });
});

describe("removing a line", () => {
  it("renumbers the later references keeping the letter case", () => {
    const r = quitarLinea([{ formula: "1" }, { formula: "L1" }, { formula: "l4 + L1" }, { formula: "2" }, { formula: "L9" }], 2);
    expect(r).toEqual({ lineas: [{ formula: "1" }, { formula: "l3 + L1" }, { formula: "2" }, { formula: "L9" }] });
  });

  it("is refused while another line references it", () => {
    expect(quitarLinea([{ formula: "1" }, { formula: "2" }, { formula: "l2*2" }], 2)).toEqual({ error: "Quita la referencia a L2 en L3 antes de eliminarla." });
  });
});

describe("editor helpers", () => {
  it.each([
    ["=B1 / 3 ", "REDONDEAR(B1 / 3;2)"],
    ["  ", null],
    ["1".repeat(244), null],
    ["1".repeat(243), `REDONDEAR(${"1".repeat(243)};2)`],
  ])("wraps %s", (formula, esperado) => {
    expect(redondearFormula(formula)).toBe(esperado);
  });

  it("examples use the first bases, else sample numbers, and every example evaluates", () => {
    const conBases = ejemplosFormula(["B1", "B2"], [1, 3]);
    expect(conBases[0]).toEqual({ grupo: "Redondeo", etiqueta: "Sumar dos líneas", formula: "L1 + L3" });
    expect(conBases.find((e) => e.etiqueta === "Diferencia absoluta")?.formula).toBe("ABS(B1 - B2)");
    const sinBases = ejemplosFormula([], [1]);
    expect(sinBases).toHaveLength(17);
    for (const e of sinBases) expect(evaluarFormula(e.formula, {}, []).error).toBeUndefined();
  });
});
