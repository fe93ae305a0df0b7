import { describe, expect, it } from "vitest";
import type { FilaDestino } from "../../lib/modelo/comprobante";
import { planPorCodigo } from "./destinos";
import { diferidosPorModo, sumaConvertidos } from "./resumenAsiento";

describe("under the lines", () => {
  it.each([
    [null, undefined],
    [[], { debe: 0n, haber: 0n }],
    [[{ debe: 37200n, haber: 0n }, { debe: 0n, haber: 37199n }, { debe: 1n, haber: 2n }], { debe: 37201n, haber: 37201n }],
  ])("converted totals %#", (convertidos, suma) => expect(sumaConvertidos(convertidos)).toEqual(suma));

  const fila = (base: string): FilaDestino => ({ origen: 1, base, cuenta: "9411", puntos: 10000, centroCosto: "", debe: "10.00", haber: "" });
  const plan = planPorCodigo([
    { cuenta: "6361", descripcion: "Energía", tipo: "Detalle", configuracion: { modoDestino: "mensual" } },
    { cuenta: "6371", descripcion: "Publicidad", tipo: "Detalle", configuracion: { modoDestino: "manual" } },
    { cuenta: "6311", descripcion: "Transporte", tipo: "Detalle", configuracion: {} },
  ]);
  const diferidos = [fila("6361"), fila("6371"), fila("6311"), fila("9999")];
  it.each([
    ["mensual", ["6361"]],
    ["manual", ["6371"]],
    ["asiento", ["6311", "9999"]],
  ])("deferred rows sent by %s", (modo, bases) => expect(diferidosPorModo(diferidos, plan, modo).map((f) => f.base)).toEqual(bases));
});
