import { describe, expect, it } from "vitest";
import { revisarNota, type NotaRevisada } from "./notas";

const nota = (extra: Partial<NotaRevisada> = {}): NotaRevisada => ({
  tipo: "07",
  serie: "FC01",
  numero: "5",
  emision: "2024-03-10",
  moneda: "PEN",
  tercero: "20123456789",
  referencia: { tipo: "01", serie: "F001", numero: "12", fecha: "2024-02-20" },
  original: { fecha: "2024-02-20", moneda: "PEN", tercero: "20123456789", conAsiento: true },
  ...extra,
});
const ref = (r: Partial<NotaRevisada["referencia"]>) => ({ referencia: { ...nota().referencia, ...r } });

describe("note checks", () => {
  it.each([
    { caso: "a note in order", n: {}, alertas: [] },
    { caso: "a reference without number", n: ref({ numero: "" }), alertas: ["Referencia incompleta o posterior a la nota"] },
    { caso: "a reference after the note", n: ref({ fecha: "2024-03-11" }), alertas: ["Referencia incompleta o posterior a la nota", "Fecha distinta del original"] },
    { caso: "a note that names itself, padded", n: ref({ tipo: "07", serie: "fc01", numero: "0005" }), alertas: ["La nota se refiere a sí misma"] },
    { caso: "another date than the original's", n: { original: { ...nota().original, fecha: "2024-02-21" } }, alertas: ["Fecha distinta del original"] },
    { caso: "another currency", n: { moneda: "USD" }, alertas: ["Moneda distinta del original"] },
    { caso: "another party", n: { original: { ...nota().original, tercero: "20999999999" } }, alertas: ["Tercero distinto del original"] },
    { caso: "an original without identification", n: { original: { ...nota().original, tercero: "" } }, alertas: [] },
    { caso: "an original not posted", n: { original: { ...nota().original, conAsiento: false } }, alertas: ["Original sin asiento"] },
    { caso: "an original Zulk does not hold", n: { original: null }, alertas: ["Original no localizado en Zulk"] },
    { caso: "an XML that names the original", n: { xml: { referencias: [{ tipo: "01", id: "F001-00012" }] } }, alertas: [] },
    { caso: "an XML that names no document", n: { xml: { referencias: [] } }, alertas: ["Verifica las referencias del XML"] },
    { caso: "an XML that names two", n: { xml: { referencias: [{ id: "F001-12" }, { id: "F001-13" }] } }, alertas: ["Verifica las referencias del XML"] },
    { caso: "an XML that names another number", n: { xml: { referencias: [{ id: "F001-13" }] } }, alertas: ["El XML indica otro documento modificado"] },
    { caso: "an XML that names another type", n: { xml: { referencias: [{ tipo: "03", id: "F001-12" }] } }, alertas: ["El XML indica otro documento modificado"] },
  ])("$caso", ({ n, alertas }) => {
    expect(revisarNota(nota(n as Partial<NotaRevisada>))).toEqual(alertas);
  });
});
