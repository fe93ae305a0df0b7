import { describe, expect, it } from "vitest";
import { describirPdf } from "../archivos/describir.prueba";
import { entradasZip } from "../archivos/lectorZip";
import { enMemoria, SalidaMemoria } from "../archivos/salida";
import JSZip from "jszip";
import { generadores } from "./generadores";
import { generar, revisarSolicitud, type Generadores, type Solicitud } from "./generar";
import type { PedirFilas, Reporte } from "./registro";
import { reporteDePrueba } from "./prueba";

const r = (titulo: string, cambios = {}) => reporteDePrueba(2, { titulo, archivo: titulo, ...cambios });

describe("revisarSolicitud", () => {
  it.each([
    ["no report", [], "xlsx", "Selecciona al menos un informe."],
    ["two companies", [r("a"), r("b", { ruc: "20999999999" })], "xlsx", "Selecciona informes de una misma empresa y moneda."],
    ["two currencies", [r("a"), r("b", { moneda: "USD" })], "ambos", "Selecciona informes de una misma empresa y moneda."],
    ["pdf of two", [r("a"), r("b")], "pdf", "Selecciona un solo informe para generar un PDF."],
    ["pdf of one", [r("a")], "pdf", null],
    ["workbook of two", [r("a"), r("b")], "xlsx", null],
  ] as const)("%s", (_caso, reportes, tipo, esperado) => {
    expect(revisarSolicitud({ reportes: [...reportes], tipo })).toBe(esperado);
  });
});

function falsos() {
  const hechos: string[] = [];
  const g: Generadores = {
    libro: async (rs, _f, salida) => (hechos.push(`libro ${rs.length}`), salida.escribir(new Uint8Array([1]))),
    pdf: async (rep, _f, salida) => (hechos.push(`pdf ${rep.titulo}`), salida.escribir(new Uint8Array([2]))),
  };
  return { g, hechos };
}

// The entries of the ZIP a request wrote, in order; a file that is no ZIP as its bytes.
async function generarZip(s: Solicitud, g: Generadores): Promise<string[] | number[]> {
  const salida = new SalidaMemoria();
  await generar(s, g, () => {}, salida);
  const bytes = salida.bytes();
  if (bytes[0] !== 0x50 || bytes[1] !== 0x4b) return [...bytes];
  // Every entry is a compressed file already, stored as it is.
  expect(entradasZip(bytes).map((e) => e.metodo)).toEqual(entradasZip(bytes).map(() => 0));
  return Object.keys((await JSZip.loadAsync(bytes)).files);
}

describe("generar", () => {
  const tres = [r("Diario"), r("Mayor"), r("Balance")];

  it.each([
    ["ambos", ["libro 3", "pdf Diario", "pdf Mayor", "pdf Balance"], ["Reportes.xlsx", "Diario.pdf", "Mayor.pdf", "Balance.pdf"]],
    ["zip", ["pdf Diario", "pdf Mayor", "pdf Balance"], ["Diario.pdf", "Mayor.pdf", "Balance.pdf"]],
    // The workbook alone, written as it is: no ZIP around it.
    ["xlsx", ["libro 3"], [1]],
  ] as const)("%s builds the files in order", async (tipo, pasos, entradas) => {
    const { g, hechos } = falsos();
    expect(await generarZip({ reportes: tres, tipo, formato: {} }, g)).toEqual(entradas);
    expect(hechos).toEqual(pasos);
  });

  it("reports progress for the package", async () => {
    const { g } = falsos();
    const avances: string[] = [];
    await generar({ reportes: tres.slice(0, 2), tipo: "ambos", formato: {} }, g, (a) => avances.push(a), new SalidaMemoria());
    expect(avances).toEqual(["Preparando el libro de Excel…", "PDF 1 de 2 · Diario", "PDF 2 de 2 · Mayor", "Creando paquete…"]);
  });

  it("refuses before building anything", async () => {
    const { g, hechos } = falsos();
    await expect(generar({ reportes: [r("a"), r("b", { ruc: "1" })], tipo: "xlsx", formato: {} }, g, () => {}, new SalidaMemoria())).rejects.toThrow("Selecciona informes de una misma empresa y moneda.");
    expect(hechos).toEqual([]);
  });

  it("keeps two PDFs of the same name apart inside the ZIP", async () => {
    const { g } = falsos();
    expect(await generarZip({ reportes: [r("Mayor"), r("Mayor")], tipo: "zip", formato: {} }, g)).toEqual(["Mayor.pdf", "Mayor-2.pdf"]);
  });

  it("gives every file of one export one issue time", async () => {
    const vistos = new Set<string | undefined>();
    const { g } = falsos();
    const espia: Generadores = { ...g, pdf: async (rep, f, salida, pedir) => (vistos.add(f.emision), g.pdf(rep, f, salida, pedir)), libro: async (rs, f, salida, pedir) => (vistos.add(f.emision), g.libro(rs, f, salida, pedir)) };
    await generar({ reportes: tres, tipo: "ambos", formato: {} }, espia, () => {}, new SalidaMemoria());
    expect(vistos.size).toBe(1);
    expect([...vistos][0]).toMatch(/^\d{4}-/);
  });

  it("writes the PDF of a journal in batches that bring no measures as that of the whole journal, after a reading of its own", async () => {
    const fila = (glosa: string, debe: bigint) => ({ celdas: ["2024-03-05", "05 - Ventas · 00001", glosa, debe] });
    const tandas = [[fila("Venta", 125040n)], [fila("Venta de mercaderías al contado según guía 0001-000123", 98765432n)], []];
    const diario = reporteDePrueba(4, { columnas: ["Fecha", "Comprobante", "Glosa", "Debe"], anchos: [14, 22, 28, 16], partidas: [], filas: tandas.flat() });
    const pedidas: number[] = [];
    const pedir = async (_clave: string, i: number) => (pedidas.push(i), tandas[i]);
    const pdf = async (rep: Reporte, p?: PedirFilas) => describirPdf(await enMemoria((s) => generar({ reportes: [rep], tipo: "pdf", formato: { emision: "2025-03-31T15:04:05Z" } }, generadores, () => {}, s, p)));
    const entero = await pdf(diario);
    expect(await pdf({ ...diario, filas: [], tandas: { clave: "diario", cuantas: 3, maximos: [] } }, pedir)).toEqual(entero);
    expect(pedidas).toEqual([0, 1, 2, 0, 1, 2]);
  });

  it("hands the workbook and each PDF the report in batches with the batches' source", async () => {
    const pedidas: string[] = [];
    const enTandas = r("Diario", { filas: [], tandas: { clave: "diario", cuantas: 2, maximos: [] } });
    const pedir = async (clave: string, i: number) => (pedidas.push(`${clave} ${i}`), r("x").filas.slice(i));
    const g: Generadores = {
      libro: async (_rs, _f, _salida, p) => void (await p("diario", 1)),
      pdf: async (rep, _f, _salida, p) => void (await p!(rep.tandas!.clave, 0)),
    };
    await generar({ reportes: [enTandas], tipo: "ambos", formato: {} }, g, () => {}, new SalidaMemoria(), pedir);
    expect(pedidas).toEqual(["diario 1", "diario 0"]);
  });
});
