import { describe, expect, it } from "vitest";
import { cumpleFiltroSustento, estadoConsultado, estadoSustentos, type Adjunto, type DocumentoMes, type FilaEstado } from "./sustentos";

const doc: DocumentoMes = { id: "d1", libro: "RVIE", documento: "01-F001-1", nombre: "Cliente", total: "118.00" };
const adj = (clase: Adjunto["clase"], a: Partial<Adjunto> = {}): Adjunto => ({ documento: "d1", clase, huella: "h", estado: "Conforme", ...a });
const uno = (adjuntos: Adjunto[], estados = new Map<string, FilaEstado>(), d = doc) => estadoSustentos([d], adjuntos, estados)[0];

describe("supporting document states", () => {
  it("a CDR whose motive ends in código 2033 makes it Rechazado from CDR until a state is chosen", () => {
    const cdr = adj("CDR", { estado: "Revisar", motivo: "El comprobante fue rechazado, código 2033" });
    expect(uno([adj("XML"), cdr])).toMatchObject({ estado: "Rechazado", fuente: "CDR", alertas: "Rechazado según CDR", cdr: cdr.motivo });
    const elegido = new Map([["d1", { id: "d1", estado: "Vigente", fuente: "Revisión manual" }]]);
    expect(uno([adj("XML"), cdr], elegido)).toMatchObject({ estado: "Vigente", fuente: "Revisión manual" });
  });
  it.each([
    ["no attachments", [], "Sin XML · Sin XML ni PDF"],
    ["only a PDF", [adj("PDF")], "Sin XML"],
    ["an XML to review", [adj("XML", { estado: "Revisar" }), adj("PDF")], "Revisar XML"],
    ["a CDR to review without a code", [adj("XML"), adj("CDR", { estado: "Revisar", motivo: "" })], "Revisar CDR"],
    ["a CDR with an observation code 4xxx", [adj("XML"), adj("CDR", { estado: "Revisar", motivo: "Observado, código 4001" })], "Observado, código 4001"],
  ])("%s", (_, adjuntos, alertas) => expect(uno(adjuntos).alertas).toBe(alertas));
  it("a sale with a zero total and an annulled state", () => {
    const f = uno([adj("XML")], new Map([["d1", { id: "d1", estado: "Anulado", fuente: "x" }]]), { ...doc, total: "0.00" });
    expect(f.alertas).toBe("Total cero · verificar baja · Anulado");
    expect([cumpleFiltroSustento(f, "Anulado"), cumpleFiltroSustento(f, "Con alertas"), cumpleFiltroSustento(f, "Sin XML")]).toEqual([true, true, false]);
  });
  it.each([
    ["1", "Vigente", "Aceptado"], ["2", "Anulado", "Anulado"], ["0", "Por verificar", "No informado"], ["7", "Por verificar", "Código 7"],
  ])("validity code %s", (codigo, estado, etiqueta) => {
    expect(estadoConsultado("d1", codigo, new Date("2025-04-01T10:00:00Z"))).toEqual({ id: "d1", estado, fuente: `Consulta Integrada · ${etiqueta} · 2025-04-01T10:00:00.000Z` });
  });
});
