import { describe, expect, it } from "vitest";
import { ORIGEN_CAMBIO, PENDIENTES_EXPORTAR, SIN_INCLUIDOS, archivoReemplazo, compararRegistro, estadoDecision, firmaFila, totalesComparativo } from "./comparar";
import { normalizarFila } from "./filas";
import type { CambioSire, PanelSire, Redondeo } from "./panel";
import { asiento, local, panel, propuesto } from "./prueba";

const LLAVE = "20512345678:01:F001:123";
const unica = (p: PanelSire) => {
  const filas = compararRegistro(p);
  expect(filas).toHaveLength(1);
  return filas[0];
};
const redondeo: Redondeo = { original: "100.00", ajustada: "100.01", diferencia: "0.01", igv: "18.00", total: "118.01", cuenta: "6011", autor: "ana", fecha: "2024-03-06" };
const conRedondeo = (extra: Partial<PanelSire> = {}) => panel({
  locales: [local({ total: "118.01", asientos: [asiento({ redondeo, partidas: [["6011", "100.01", "0"], ["40111", "18.00", "0"], ["4212", "0", "118.01"]] })] })],
  propuesta: { documentos: [propuesto({ total: "118.01" })], observaciones: [] },
  ...extra,
});
/** A decision taken on the row as it stands now. */
const decidir = (p: PanelSire, cambio: Partial<CambioSire>, llave = LLAVE): PanelSire => {
  const f = compararRegistro(p).find((x) => x.llave === llave)!;
  return { ...p, cambios: { [llave]: { accion: "incluir", motivo: "Revisado", firma: firmaFila(f), datos: f.zulk ?? f.sunat, ...cambio } } };
};

describe("compararRegistro", () => {
  const conPropuesta = (extra: Partial<PanelSire> = {}) => panel({ locales: [local()], propuesta: { documentos: [propuesto()], observaciones: [] }, ...extra });
  it.each<[string, PanelSire, string, string[], string[]]>([
    ["Conforme", conPropuesta(), "Conforme", [], []],
    ["Redondeo revisado", decidir(conRedondeo(), { conservarBaseFiscal: true }), "Redondeo revisado", ["Redondeo en asiento · Base 100.00 → 100.01"], []],
    ["Falta contabilizar", conPropuesta({ locales: [local({ asientos: [] })] }), "Falta contabilizar", ["Documento sin asiento"], ["Decide si incluir u omitir"]],
    ["Solo en Zulk", conPropuesta({ propuesta: { documentos: [], observaciones: [] } }), "Solo en Zulk", ["Ausente en la propuesta"], ["Decide si incluir u omitir"]],
    ["Diferencias", conPropuesta({ propuesta: { documentos: [propuesto({ total: "118.50", otros: "0.50" })], observaciones: [] } }), "Diferencias",
      ["Otros tributos y cargos", "Total"], ["Decide si incluir u omitir"]],
    ["Otro período", conPropuesta({ locales: [local({ asientos: [asiento({ fecha: "2024-02-28" })] })] }), "Otro período", ["Registrado en 2024-02"], ["Decide si incluir u omitir"]],
    ["Revisar: repeated in the proposal", conPropuesta({ propuesta: { documentos: [propuesto(), propuesto()], observaciones: [] } }), "Revisar",
      ["Repetido en la propuesta (2)"], ["Decide si incluir u omitir"]],
    ["Sin propuesta", conPropuesta({ propuesta: null }), "Sin propuesta", [], ["Decide si incluir u omitir"]],
  ])("%s", (_caso, p, estado, diferencias, pendientes) => {
    const f = unica(p);
    expect([f.estado, f.diferencias, f.pendientes]).toEqual([estado, diferencias, pendientes]);
  });

  it("an observation is a row of its own to review", () => {
    const [f] = compararRegistro(panel({ propuesta: { documentos: [], observaciones: ["Fila 3 · F001-9 · fecha inválida"] } }));
    expect([f.llave, f.estado, f.diferencias, f.pendientes]).toEqual(["obs-0", "Revisar", ["Fila 3 · F001-9 · fecha inválida"], ["Decide si incluir u omitir", "Sin datos para el reemplazo"]]);
    const omitida = compararRegistro(decidir(panel({ propuesta: { documentos: [], observaciones: ["x"] } }), { accion: "omitir", datos: null }, "obs-0"))[0];
    expect([omitida.omitida, omitida.pendientes, estadoDecision(omitida)]).toEqual([true, [], "Omitido"]);
  });

  it("an added row is kept as the user wrote it", () => {
    const datos = normalizarFila(panel(), propuesto({ serieDocumento: "F777" }));
    const f = unica(panel({ cambios: { "nuevo-1": { accion: "incluir", motivo: "Falta en SUNAT", firma: JSON.stringify(["PEN", "nuevo"]), datos } } }));
    expect([f.estado, f.pendientes, f.borrador?.serie, estadoDecision(f)]).toEqual(["Añadido", [], "F777", "Incluido"]);
  });

  it("a decision whose document left both sources asks to be discarded", () => {
    const f = unica(panel({ cambios: { [LLAVE]: { accion: "omitir", motivo: "Anulado", firma: "x", datos: null } } }));
    expect([f.estado, f.diferencias]).toEqual(["Revisar", ["El documento ya no figura en el origen. Revisa o descarta la decisión"]]);
  });

  it("a stale decision no longer applies: its old data stays as the draft and the row counts again", () => {
    const antes = conPropuesta({ propuesta: { documentos: [propuesto({ total: "118.50", otros: "0.50" })], observaciones: [] } });
    const omitido = decidir(antes, { accion: "omitir", motivo: "Duplicado de SUNAT" });
    expect(estadoDecision(unica(omitido))).toBe("Omitido");
    const cambiado = { ...omitido, locales: [local({ razonSocial: "Proveedor Nuevo SAC" })] };
    const f = unica(cambiado);
    expect([f.desactualizada, f.omitida, f.pendientes[0], f.borrador?.nombre, estadoDecision(f)]).toEqual([true, false, ORIGEN_CAMBIO, "Proveedor SAC", "Pendiente"]);
  });

  it("a voucher's total and IGV are checked against the document, in the accounting currency", () => {
    const p = conPropuesta({ locales: [local({ asientos: [asiento({ partidas: [["6011", "100.00", "0"], ["40111", "17.00", "0"], ["4212", "0", "117.00"]] })] })] });
    expect(unica(p).diferencias).toEqual(["Total del asiento 117.00 distinto del sustento", "IGV en 40111 y subcuentas 17.00 distinto del sustento"]);
    const dolares = panel({
      locales: [local({ origen: "Manual", moneda: "USD", base: "100.00", igv: "18.00", total: "118.00",
        asientos: [asiento({ tipoCambio: "3.750", partidas: [["6011", "375.00", "0"], ["40111", "67.50", "0"], ["4212", "0", "442.50"]] })] })],
      propuesta: null,
    });
    const f = unica(dolares);
    expect([f.zulk?.total, f.zulk?.tc, f.diferencias]).toEqual(["442.50", "3.750", []]);
    expect(unica({ ...dolares, locales: [{ ...dolares.locales[0], asientos: [asiento({ partidas: [] })] }] }).diferencias).toContain("Sin tipo de cambio en el asiento");
    expect(unica(conPropuesta({ locales: [local({ asientos: [asiento({ multiple: true })] })] }))).toMatchObject({
      estado: "Revisar", diferencias: ["Asiento con varios documentos. Repartir los importes"],
    });
  });

  it("a rounding needs a reviewed fiscal-base decision, and an unusable one never passes", () => {
    const sin = unica(conRedondeo());
    expect([sin.estado, sin.redondeo, sin.pendientes]).toEqual(["Revisar", redondeo, ["Decide si incluir u omitir", "El desglose no cuadra con el total"]]);
    const sinMotivo = unica(decidir(conRedondeo(), { conservarBaseFiscal: true, motivo: " " }));
    expect(sinMotivo.pendientes).toEqual(["El desglose no cuadra con el total", "Vuelve a revisar la base fiscal original"]);
    const editada = conRedondeo();
    const d = decidir(editada, { conservarBaseFiscal: true });
    d.cambios[LLAVE].datos = { ...d.cambios[LLAVE].datos!, nombre: "Otro SAC" };
    expect(unica(d).estado).toBe("Revisar");
    const segunda = conRedondeo({ locales: [local({ total: "118.01", asientos: [asiento({ revision: 2, redondeo })] })] });
    expect(unica(segunda).redondeo).toBeNull();
  });

  it("two included rows with one draft key are both duplicates, and the replacement is refused", () => {
    const p = panel({
      locales: [local(), local({ id: "d2", serieDocumento: "F002" })],
      propuesta: { documentos: [propuesto(), propuesto({ serieDocumento: "F002" })], observaciones: [] },
    });
    expect(archivoReemplazo(p).split("\r\n")).toHaveLength(3);
    const f2 = compararRegistro(p).find((f) => f.llave.includes("F002"))!;
    const dup = { ...p, cambios: { [f2.llave]: { accion: "incluir" as const, motivo: "Corrige serie", firma: firmaFila(f2), datos: { ...f2.zulk!, serie: "F001" } } } };
    const filas = compararRegistro(dup);
    expect(filas.map((f) => [f.estado, f.pendientes])).toEqual([["Revisar", ["Duplicado en el preliminar"]], ["Revisar", ["Duplicado en el preliminar"]]]);
    expect(() => archivoReemplazo(dup)).toThrow(PENDIENTES_EXPORTAR);
    const omitida = { ...dup, cambios: { [f2.llave]: { ...dup.cambios[f2.llave], accion: "omitir" as const } } };
    expect(archivoReemplazo(omitida).split("\r\n")).toHaveLength(2);
  });

  it("puts rows with pending texts first, then orders by document", () => {
    const p = panel({
      locales: [local({ serieDocumento: "F009" }), local({ id: "d2", serieDocumento: "F002" }), local({ id: "d3", serieDocumento: "F005", asientos: [] })],
      propuesta: { documentos: ["F009", "F002", "F005"].map((s) => propuesto({ serieDocumento: s })), observaciones: [] },
    });
    expect(compararRegistro(p).map((f) => f.sunat?.serie)).toEqual(["F005", "F002", "F009"]);
  });
});

describe("totalesComparativo", () => {
  it("sums the proposal's rows, the booked rows and the ready preliminary", () => {
    const p = panel({
      locales: [local(), local({ id: "d2", serieDocumento: "F002", base: "50.00", igv: "9.00", total: "59.00", asientos: [] })],
      propuesta: { documentos: [propuesto(), propuesto({ serieDocumento: "F003" }), propuesto({ serieDocumento: "F003" })], observaciones: [] },
    });
    const t = totalesComparativo(compararRegistro(p));
    expect(t.propuesta).toEqual({ cantidad: 3, base: 30000n, igv: 5400n, total: 35400n });
    expect(t.contabilizado).toEqual({ cantidad: 1, base: 10000n, igv: 1800n, total: 11800n });
    expect(t.preliminar).toEqual({ cantidad: 1, base: 10000n, igv: 1800n, total: 11800n });
    expect(t.diferencia).toEqual({ cantidad: 2, base: 20000n, igv: 3600n, total: 23600n });
  });
});

describe("archivoReemplazo", () => {
  it("refuses an empty preliminary and writes the reviewed rounding's row", () => {
    expect(() => archivoReemplazo(panel())).toThrow(SIN_INCLUIDOS);
    const texto = archivoReemplazo(decidir(conRedondeo(), { conservarBaseFiscal: true }));
    expect(texto.endsWith("|\r\n")).toBe(true);
    expect(texto.split("|")[24]).toBe("118.01");
  });
});
