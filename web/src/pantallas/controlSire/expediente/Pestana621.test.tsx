import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { asiento, local, panel, RVIE } from "../../../lib/sire/prueba";
import type { DatosExpediente } from "../../../lib/sire/expediente/datos";
import type { MarcoPestana } from "./marco";
import { Pestana621 } from "./Pestana621";

// A purchase of 18,076.00 booked in March; SUNAT's report and the declaration typed for its box.
const datos: DatosExpediente = {
  mes: {
    RCE: { panel: panel({ locales: [local({ base: "18076.00", igv: "3253.68", total: "21329.68", asientos: [asiento({ partidas: [["6011", "18076.00", "0.00"], ["40111", "3253.68", "0.00"], ["4212", "0.00", "21329.68"]] })] })] }), final: null },
    RVIE: { panel: panel({ ...RVIE }), final: null },
  },
  control: { mes: 3, estado: "Diferencias", moneda: "PEN", firma: "c" },
  carpeta: { revisiones: [], versiones: [], adjuntos: [], firma: "0" },
  cuentas: [],
};

const marco = (filas: MarcoPestana["filas"]): MarcoPestana => ({
  periodo: { ruc: RVIE.ruc, ejercicio: 2024, mes: 3 }, datos, cerrado: false, ocupado: false, filas, editar: () => {}, operar: async () => {},
});

/** The table's row of a box, its cells as text. */
function fila(html: string, casilla: string): string[] {
  const tr = html.split("<tr").find((t) => t.includes(`>${casilla}</td>`))!;
  return [...tr.matchAll(/<td[^>]*>(.*?)<\/td>/g)].map(([, c]) => c.replace(/<[^>]+>/g, ""));
}

describe("the form 621 table", () => {
  it("shows its amounts grouped with two decimals, negatives with a minus sign and empty ones as —", () => {
    const html = renderToStaticMarkup(<Pestana621 {...marco([{ id: "107", sunat: "18076.00", declarado: "18000.00" }])} />);
    // Columns: box, concept, Zulk, proposal, definitive, two inputs, Δ Zulk, Δ SUNAT.
    expect(fila(html, "107")).toEqual(["107", "Compras internas para ventas gravadas", "18,076.00", "0.00", "—", "", "", "−76.00", "−76.00"]);
  });
});
