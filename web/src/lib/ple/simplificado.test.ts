import { describe, expect, it } from "vitest";
import type { ComprobanteDiario } from "../modelo/comprobante";
import type { Balance, CuentaBalance } from "../modelo/balance";
import { celdasDe, type Fila } from "../reportes/registro";
import { paginaSimplificado, reporteSimplificado } from "./simplificado";

const empresa = { ruc: "20100070970", nombre: "Sol SAC" };
const c = (cuenta: string, ini: number, debe: number, haber: number): CuentaBalance => {
  const s = (v: number) => (v / 100).toFixed(2);
  const fin = ini + debe - haber;
  return { cuenta, descripcion: cuenta, inicial_deudor: s(Math.max(ini, 0)), inicial_acreedor: s(Math.max(-ini, 0)), debe: s(debe), haber: s(haber), final_deudor: s(Math.max(fin, 0)), final_acreedor: s(Math.max(-fin, 0)) };
};
const balance = (cuentas: CuentaBalance[]): Balance => ({ moneda: "PEN", cuentas, totales: c("", 0, 0, 0) });
const venta = (mes: number, numero = 1, cuenta = "7011"): ComprobanteDiario => ({
  id: `v${mes}-${numero}`, fecha: `2025-${String(mes).padStart(2, "0")}-05`, subdiario: "k5", numero, glosa: "Venta", moneda: "PEN",
  lineas: [{ cuenta: "1212", debe: "118.00", haber: "0.00" }, { cuenta, debe: "0.00", haber: "118.00" }],
});
const marzo = { mes: 3, balance: balance([c("1011", 500, 0, 0), c("1041", 200, 0, 0), c("1212", 0, 11800, 0), c("7011", 0, 0, 11800)]), comprobantes: [venta(3)] };

describe("reporteSimplificado", () => {
  it.each([
    ["naturaleza", 11800n],
    ["debe-haber", -11800n],
  ] as const)("a sale credited to 7011 shows %s sign", (criterio52, esperado) => {
    const r = reporteSimplificado({ empresa, ejercicio: 2025, cortes: [marzo], criterio52 });
    const fila = r.filas.find((f) => f.celdas[0] === "v3-1")!;
    expect(r.columnas).toEqual(["CUO", "Fecha", "Descripción", "1011", "1041", "1212", "7011"]);
    // The voucher's row keeps only the columns it moves.
    expect(fila.dispersas?.columnas).toEqual([5, 6]);
    expect(celdasDe(fila)).toEqual(["v3-1", "2025-03-05", "Venta", "", "", 11800n, esperado]);
    expect(r.archivo).toBe(`diario-5-2-20100070970-2025-03-detallado-${criterio52}`);
  });

  it("level 2 merges 1011 and 1041 into column 10 and groups columns by class", () => {
    const r = reporteSimplificado({ empresa, ejercicio: 2025, cortes: [marzo], nivel52: 2 });
    expect(r.columnas).toEqual(["CUO", "Fecha", "Descripción", "10", "12", "70"]);
    expect(r.filas[0].celdas).toEqual(["", "03/2025", "Saldos iniciales", 700n, 0n, 0n]);
    expect(r.grupos).toEqual([{ titulo: "Operación", columnas: 3 }, { titulo: "Activo", columnas: 2 }, { titulo: "Ingresos", columnas: 1 }]);
    expect(r).toMatchObject({ columnasFijas: 3, criterio52: "naturaleza", alcance: "Resumido · 2 dígitos · Por naturaleza contable" });
  });

  it.each([
    ["level 13", { nivel52: 13 }, "Elige un nivel de 2 a 12 dígitos."],
    ["no month", { cortes: [] }, "Revisa los meses del Diario simplificado."],
    ["a letter in an account", { cortes: [{ ...marzo, comprobantes: [venta(3, 4, "1A")] }] }, "Revisa el código de cuenta del asiento 4."],
    ["journal and balance differ", { cortes: [{ ...marzo, comprobantes: [] }] }, "El Diario y el balance difieren en la cuenta 1212 de 03/2025. Actualiza la consulta."],
    ["voucher of another month", { cortes: [{ ...marzo, comprobantes: [venta(4)] }] }, "Revisa la fecha y la moneda del asiento 1 de 03/2025."],
  ])("refuses %s", (_caso, cambios, mensaje) => {
    expect(() => reporteSimplificado({ empresa, ejercicio: 2025, cortes: [marzo], ...cambios })).toThrow(mensaje);
  });

  it.each([
    ["April follows March: openings are compared", 4, "El saldo inicial de 1011 en 04/2025 difiere del cierre anterior."],
    ["May after March: a gap resets the check", 5, null],
  ])("%s", (_caso, mes, mensaje) => {
    const otro = { mes, balance: balance([c("1011", 999, 0, 0), c("1041", 200, 0, 0), c("1212", 11800, 0, 0), c("7011", -11800, 0, 0)]), comprobantes: [] };
    const construir = () => reporteSimplificado({ empresa, ejercicio: 2025, cortes: [marzo, otro] });
    if (mensaje) expect(construir).toThrow(mensaje);
    else expect(construir().filas.at(-1)?.celdas[2]).toBe("Total general de movimientos");
  });
  it("a month with no movement still lists the carried accounts with opening and closing", () => {
    const r = reporteSimplificado({ empresa, ejercicio: 2025, cortes: [{ mes: 6, balance: balance([c("1011", 500, 0, 0), c("4011", -300, 0, 0), c("6011", 0, 0, 0)]), comprobantes: [] }] });
    expect(r.columnas).toEqual(["CUO", "Fecha", "Descripción", "1011", "4011"]);
    expect(r.filas.map((f) => f.celdas)).toEqual([
      ["", "06/2025", "Saldos iniciales", 500n, 300n],
      ["", "06/2025", "Totales del mes", 0n, 0n],
      ["", "06/2025", "Saldos finales", 500n, 300n],
    ]);
  });
});

describe("grid pages", () => {
  // 85 rows: a section row, 82 vouchers and two total rows.
  const filas: Fila[] = [{ celdas: ["", "03/2025", "Saldos iniciales"], seccion: true }, ...Array.from({ length: 82 }, (_, i) => ({ celdas: [`v${i + 1}`] })), { celdas: ["t"], total: true }, { celdas: ["f"], total: true, totalGeneral: true }];

  it.each([
    [1, false, "1–40 de 85 filas", 1, "", "v39"],
    [3, false, "81–85 de 85 filas", 3, "v80", "f"],
    [9, false, "81–85 de 85 filas", 3, "v80", "f"],
    [0, false, "1–40 de 85 filas", 1, "", "v39"],
    [1, true, "1–3 de 3 filas", 1, "", "f"],
  ])("page %i, only balances %s: %s", (pagina, solo, rango, actual, primera, ultima) => {
    const v = paginaSimplificado(filas, pagina, solo);
    expect([v.rango, v.pagina, v.filas[0].celdas[0], v.filas.at(-1)?.celdas[0]]).toEqual([rango, actual, primera, ultima]);
  });

  it("shows a compact row whole", () => {
    const compacta: Fila = { celdas: ["v1", "2025-03-05", "Venta"], dispersas: { total: 6, columnas: [4], valores: [-5n] } };
    expect(paginaSimplificado([compacta], 1, false).filas[0]).toEqual({ celdas: ["v1", "2025-03-05", "Venta", "", -5n, ""], dispersas: undefined });
  });

  it("an empty grid is one page", () => {
    expect(paginaSimplificado([], 1, false)).toMatchObject({ paginas: 1, pagina: 1, rango: "0 de 0 filas" });
  });

});
