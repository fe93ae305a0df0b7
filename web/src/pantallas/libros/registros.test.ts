import { describe, expect, it } from "vitest";
import { MESES_INVALIDOS, reporteRegistro, type DocumentoRegistro, type MesRegistros, type RegistroMes } from "./registros";

const empresa = { ruc: "20100070970", nombre: "Sol SAC" };
const doc = (extra: Partial<DocumentoRegistro>): DocumentoRegistro => ({
  tipoDocumento: "01", serieDocumento: "F001", referencia: "1", fechaDocumento: "2025-03-10", rucTercero: "20123456789", razonSocial: "Proveedor SAC",
  moneda: "PEN", origen: "Manual", base: "100.00", igv: "18.00", total: "118.00", asientos: [{ subdiario: "11", numero: 1 }], ...extra,
});
const mes = (m: number, documentos: DocumentoRegistro[], extra: Partial<RegistroMes> = {}): MesRegistros => {
  const r: RegistroMes = { mes: m, moneda: "PEN", abierto: true, pendientes: 0, documentos, ...extra };
  return { compras: r, ventas: { ...r, documentos: [] } };
};
const compras = (registros: MesRegistros[], soloContabilizados = false, meses = registros.map((r) => r.compras.mes)) =>
  reporteRegistro({ empresa, ejercicio: 2025, tipo: "compras", meses, registros, soloContabilizados });
const totales = (r: ReturnType<typeof compras>) => r.filas.filter((f) => f.total).map((f) => f.celdas.filter((c) => c !== ""));

describe("reporteRegistro", () => {
  it("ends a month with one total row per currency: a USD manual and a PEN SIRE purchase", () => {
    const r = compras([mes(3, [doc({ moneda: "USD", referencia: "7", base: "10.00", igv: "1.80", total: "12.00" }), doc({ origen: "SIRE", moneda: "USD", referencia: "8" })])]);
    // SIRE documents are in the accounting currency whatever they say.
    expect(totales(r)).toEqual([
      ["Total 03/2025", "1 docs.", "PEN", 10000n, 1800n, 0n, 11800n],
      ["Total 03/2025", "1 docs.", "USD", 1000n, 180n, 20n, 1200n],
      ["Total general", "1 docs.", "PEN", 10000n, 1800n, 0n, 11800n],
      ["Total general", "1 docs.", "USD", 1000n, 180n, 20n, 1200n],
    ]);
    expect(r.filas[0].celdas).toEqual(["03/2025", "2025-03-10", "01 · F001-7", "20123456789", "Proveedor SAC", "11-1", "Manual", "USD", 1000n, 180n, 20n, 1200n]);
    expect(r).toMatchObject({ titulo: "Registro de compras", periodo: "2025 · Meses 03", moneda: "por fila", archivo: "compras-20100070970-2025-03-todos", alcance: "Incluye documentos sin asiento", avisos: [] });
  });

  it("lists a document with two vouchers once and says so, with the other observations", () => {
    const registros = [
      mes(1, [], { abierto: false }),
      mes(3, [
        doc({ asientos: [{ subdiario: "11", numero: 1 }, { subdiario: "11", numero: 2 }] }),
        doc({ referencia: "2", asientos: [] }),
        doc({ referencia: "3", origen: "Asiento", base: null, igv: "18.00", total: "118.00", descuentoIgv: "-1.00" }),
        doc({ referencia: "4", origen: "Asiento", base: null, igv: null, total: null }),
        doc({ tipoDocumento: "50", serieDocumento: "118", anioDam: "2025", referencia: "9", rucTercero: "", identidad: "X1" }),
      ], { pendientes: 2 }),
    ];
    const todos = compras(registros);
    expect(todos.avisos).toEqual([
      "01/2025 · Período sin abrir.",
      "03/2025 · Hay 2 asientos de migración pendientes de revisión.",
      "03/2025 · 1 sin asiento incluidos.",
      "03/2025 · 1 con varios asientos. Cada documento figura una sola vez.",
      "03/2025 · 1 sin importe atribuible. Sus importes se dejan en blanco y no se suman.",
      "03/2025 · 1 con importes del diario. Revisa el IGV y el importe sin desglose fiscal.",
    ]);
    const celdas = todos.filas.map((f) => f.celdas);
    expect(celdas.filter((c) => c[2] === "01 · F001-1")).toEqual([["03/2025", "2025-03-10", "01 · F001-1", "20123456789", "Proveedor SAC", "11-1, 11-2", "Manual", "PEN", 10000n, 1800n, 0n, 11800n]]);
    // From the journal: no base, IGV with its discount, the rest under "Otros".
    expect(celdas.find((c) => c[2] === "01 · F001-3")?.slice(6)).toEqual(["Asiento", "PEN", "", 1700n, 10100n, 11800n]);
    expect(celdas.find((c) => c[2] === "01 · F001-4")?.slice(6)).toEqual(["Revisar", "PEN", "", "", "", ""]);
    expect(celdas.find((c) => c[2] === "01 · F001-2")?.[5]).toBe("Pendiente");
    expect(celdas.find((c) => String(c[2]).startsWith("50"))?.slice(2, 4)).toEqual(["50 · 118-2025-9", "X1"]);
    // The unopened month still totals zero in its currency.
    expect(totales(todos)[0]).toEqual(["Total 01/2025", "0 docs.", "PEN", 0n, 0n, 0n, 0n]);
    expect(totales(todos)[1]).toEqual(["Total 03/2025", "5 docs.", "PEN", 30000n, 7100n, 10100n, 47200n]);

    const contabilizados = compras(registros, true);
    expect(contabilizados.avisos).toContain("03/2025 · 1 sin asiento excluidos.");
    expect(contabilizados.filas.some((f) => f.celdas[2] === "01 · F001-2")).toBe(false);
    expect(contabilizados).toMatchObject({ archivo: "compras-20100070970-2025-01-03-contabilizados", alcance: "Solo contabilizados", periodo: "2025 · Meses 01, 03" });
  });

  it.each([
    ["no month", []],
    ["a repeated month", [3, 3]],
    ["month 13", [13]],
    ["a month the answer lacks", [3, 4]],
  ])("refuses %s", (_, meses) => {
    expect(() => compras([mes(3, [])], false, meses)).toThrow(MESES_INVALIDOS);
  });

  it("names the sales register and its customer column", () => {
    const r = reporteRegistro({ empresa, ejercicio: 2025, tipo: "ventas", meses: [3], registros: [mes(3, [])], soloContabilizados: false });
    expect(r.titulo).toBe("Registro de ventas e ingresos");
    expect(r.columnas[4]).toBe("Cliente");
  });
});
