import { describe, expect, it } from "vitest";
import { aSolesEnteros, conDiferencias, estimar621, type Entrada621, type FilaFiscal } from "./formulario621";

const ventas = (filas: FilaFiscal[], otros: Partial<Entrada621> = {}): Entrada621 => ({
  libro: "RVIE", moneda: "PEN", pendientes: 0, fuentes: { zulk: { filas }, propuesta: null, definitivo: null }, ...otros,
});
const casilla = (r: ReturnType<typeof estimar621>, id: string) => r.filas.find((f) => f.id === id)!;

describe("differences in whole soles", () => {
  it.each([
    ["1235.00", "1234.50", "0.00"],
    ["1235.00", "1234.49", "1.00"],
    ["0.00", "-10.50", "11.00"],
  ])("declared %s against Zulk %s → %s", (declarado, zulk, diferencia) => {
    const r = estimar621([ventas([{ base: zulk }])], [{ id: "100", declarado, sunat: "" }]);
    expect(casilla(r, "100").diferencia).toBe(diferencia);
  });
  it("rounds halves away from zero on both sides", () => expect([aSolesEnteros(-1050n), aSolesEnteros(1050n), aSolesEnteros(-1049n)]).toEqual([-1100n, 1100n, -1000n]));
});

describe("estimate", () => {
  it.each([
    ["18.03", true],
    ["18.02", false],
  ])("a sale of 100.00 with IGV %s: special rate alert %s", (igv, alerta) => {
    const r = estimar621([ventas([{ base: "100.00", igv, total: "118.00" }])], []);
    expect(r.alertas.some((a) => a.includes("tasas o bases especiales"))).toBe(alerta);
  });
  it("fills each register's side, customs into its own boxes, and merges the revision", () => {
    const compras: Entrada621 = {
      libro: "RCE", moneda: "PEN", pendientes: 2,
      fuentes: {
        zulk: { filas: [{ tipo: "01", base: "100.00", igv: "18.00" }, { tipo: "50", base: "50.00", igv: "9.00", noGravado: "5.00" }] },
        propuesta: { omitir: "RCE · propuesta con filas observadas. Se omite el subtotal incompleto." },
        definitivo: null,
      },
    };
    const r = estimar621([compras, ventas([{ base: "10.00", igv: "1.80", descuentoBase: "2.00", exonerado: "1.00" }])], [
      { id: "107", sunat: "99.00", declarado: "100.00" }, { id: "154", sunat: "3.00", declarado: "" }, { id: "x", sunat: "1" },
    ]);
    expect([casilla(r, "107").zulk, casilla(r, "114").zulk, casilla(r, "122").zulk, casilla(r, "120").zulk, casilla(r, "107").propuesta]).toEqual(["100.00", "50.00", "5.00", "0.00", ""]);
    expect([casilla(r, "102").zulk, casilla(r, "105").zulk, casilla(r, "100").definitivo]).toEqual(["-2.00", "1.00", ""]);
    expect(casilla(r, "107")).toMatchObject({ diferencia: "0.00", deltaSunat: "1.00" });
    expect(casilla(r, "154")).toMatchObject({ nombre: "Otra casilla del reporte", sunat: "3.00", diferencia: "" });
    expect(r.filas.map((f) => f.id)).toEqual([...r.filas.map((f) => f.id)].sort());
    expect(r.alertas).toEqual([
      "RCE · 2 filas pendientes en el comparativo.",
      "Verifica la imputación de importaciones con los documentos aduaneros.",
      "RCE · propuesta con filas observadas. Se omite el subtotal incompleto.",
      "Revisar exoneradas e inafectas entre 105, 109 y sus subcasillas.",
    ]);
    expect(conDiferencias(casilla(r, "107"))).toBe(true);
  });
  it("a register in another currency is skipped", () => {
    const r = estimar621([ventas([{ base: "10.00" }], { moneda: "USD" })], []);
    expect([casilla(r, "100").zulk, r.alertas]).toEqual(["", ["RVIE · No se comparan importes contables en otra moneda con soles."]]);
  });
});
