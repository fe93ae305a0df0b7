import { describe, expect, it } from "vitest";
import type { Comprobante, LineaComprobante } from "./api";
import { detalleComprobante } from "./detalle";
import { bloquesDiario } from "./diario";

const linea = (cuenta: string, debe: string, haber: string, extra: Partial<LineaComprobante> = {}): LineaComprobante => ({ cuenta, debe, haber, ...extra });
const destino = { destinoAutomatico: true, base: "6011", origen: 1, puntos: 10000 };
const compraDolares: Comprobante = {
  id: "c2", fecha: "2025-03-08", subdiario: "k11", etiquetaSubdiario: "11 - Compras", numero: 2, glosa: "Compra", moneda: "PEN",
  monedaOperacion: "USD", tipoCambio: "3.375", modalidadCambio: "Venta", fuenteCambio: "SUNAT",
  documentoComun: { tipoDocumento: "01", serieDocumento: "F001", referencia: "77", rucTercero: "20555555551", razonSocial: "Proveedor SAC" },
  lineas: [
    linea("6011", "337.50", "0.00", { descripcion: "Mercaderías", debeOriginal: "100.00", modoDocumento: "comun", rucTercero: "20555555551", concepto: "Lote 4" }),
    linea("4212", "0.00", "337.50", { descripcion: "Facturas", haberOriginal: "100.00", anexo: "P01", referencia: "F001-77", vencimiento: "2025-04-08" }),
    linea("9011", "337.50", "0.00", { descripcion: "Destino", ...destino }),
    linea("7911", "0.00", "337.50", { descripcion: "Cargas", ...destino }),
  ],
};

describe("detalleComprobante", () => {
  it("a voucher in dollars shows the amounts as sent beside the accounting ones; destination lines only in the latter", () => {
    const d = detalleComprobante(compraDolares, "PEN");
    expect(d.columnas).toEqual(["Cuenta", "Descripción", "Anexo", "Referencia", "Debe USD", "Haber USD", "Debe PEN", "Haber PEN"]);
    expect(d.filas.map((f) => f.celdas)).toEqual([
      ["6011", "Mercaderías", "—", "Documento común", 10000n, 0n, 33750n, 0n],
      ["4212", "Facturas", "P01", "F001-77", 0n, 10000n, 0n, 33750n],
      ["9011", "Destino · Destino de 6011 · Línea 1 · Regla 100 %", "—", "—", "", "", 33750n, 0n],
      ["7911", "Cargas · Destino de 6011 · Línea 1 · Regla 100 %", "—", "—", "", "", 0n, 33750n],
    ]);
    expect(d.filas.map((f) => f.destino)).toEqual([false, false, true, true]);
    expect(d.pie).toEqual([
      { titulo: "Original sin destinos · PEN", importes: [33750n, 33750n] },
      { titulo: "Total", importes: [10000n, 10000n, 67500n, 67500n] },
    ]);
    expect(d.notas).toEqual(["Operación en USD · Tipo de cambio Venta · S/ 3.375 por US$ 1 · SUNAT", "Documento de sustento común · 01 · F001-77 · RUC 20555555551 · Proveedor SAC"]);
  });

  it("lists a line's own document fields, leaving out those the common document already gives", () => {
    const d = detalleComprobante(compraDolares, "PEN");
    expect(d.filas[0].extras).toEqual(["Concepto · Lote 4"]);
    expect(d.filas[1].extras).toEqual(["Fecha de vencimiento · 2025-04-08"]);
  });

  it.each([
    ["a voucher in the accounting currency", { monedaOperacion: "PEN", tipoCambio: "3.700", fuenteCambio: "Manual" }, ["Tipo de cambio de referencia · S/ 3.700 por US$ 1 · Manual"], 6],
    ["a rate from SIRE", { cambioSire: { moneda: "USD", tasa: "3.75" }, tipoCambio: null, monedaOperacion: "PEN" }, ["Documento USD · TC aplicado por SIRE 3.750 · Importes recibidos en PEN"], 6],
  ])("%s", (_caso, extra, notas, columnas) => {
    const d = detalleComprobante({ ...compraDolares, documentoComun: null, ...extra }, "PEN");
    expect(d.notas).toEqual(notas);
    expect(d.columnas).toHaveLength(columnas);
  });

  it("marks manual-split lines and names the voucher in its total when asked", () => {
    const c: Comprobante = { ...compraDolares, monedaOperacion: null, tipoCambio: null, documentoComun: null, amarre: { lineas: [2] }, lineas: [linea("62", "5.00", "0.00"), linea("79", "0.00", "5.00", { descripcion: "Cargas" })] };
    const d = detalleComprobante(c, "PEN", "11 - Compras · 00002");
    expect(d.filas[1].celdas[1]).toBe("Cargas · Amarre manual");
    expect(d.pie.map((p) => p.titulo)).toEqual(["Original sin destinos · PEN", "11 - Compras · 00002 · TOTAL"]);
    expect(d.pie[0].importes).toEqual([500n, 0n]);
  });
});

describe("bloquesDiario", () => {
  const venta: Comprobante = { ...compraDolares, id: "c1", subdiario: "k5", etiquetaSubdiario: "05 - Ventas", lineas: [linea("1212", "1.00", "0.00"), linea("7011", "0.00", "1.00")] };
  const caja: Comprobante = { ...venta, id: "c3", subdiario: "k1", etiquetaSubdiario: null, lineas: [linea("1011", "0.10", "0.00"), linea("7011", "0.00", "0.10")] };

  it("groups by journal label in numeric order, each with its totals, and totals the month", () => {
    const b = bloquesDiario([compraDolares, venta, caja], true);
    expect(b.grupos.map((g) => [g.nombre, g.comprobantes.map((c) => c.id).join(), g.debe])).toEqual([
      ["05 - Ventas", "c1", 100n],
      ["11 - Compras", "c2", 67500n],
      ["k1", "c3", 10n],
    ]);
    expect([b.debe, b.haber]).toEqual([67610n, 67610n]);
  });

  it("keeps the month's order in one unnamed block when not grouped", () => {
    const b = bloquesDiario([compraDolares, venta], false);
    expect(b.grupos).toHaveLength(1);
    expect(b.grupos[0].nombre).toBeNull();
    expect(b.grupos[0].comprobantes.map((c) => c.id)).toEqual(["c2", "c1"]);
  });
});
