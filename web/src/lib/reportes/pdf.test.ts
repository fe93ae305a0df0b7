import { describe, expect, it } from "vitest";
import { bloquesPdf, lineaEstado, nombresHojas } from "./diseno";
import type { ContentTable, TableCell } from "pdfmake/interfaces";
import { anchoPdf, anchosPorTexto, documentoPdf } from "./pdf";
import { contenidoPdf, reporteDePrueba } from "./prueba";

describe("PDF page", () => {
  it.each([
    [5, {}, { width: 842, height: 595 }],
    [4, {}, { width: 595, height: 842 }],
    [4, { papel: "LETTER", orientacion: "landscape" }, { width: 792, height: 612 }],
    [9, { papel: "A3", orientacion: "portrait" }, { width: 842, height: 1191 }],
  ] as const)("%i columns with %j", (n, f, tamano) => {
    expect(documentoPdf(reporteDePrueba(n), f).pageSize).toEqual(tamano);
  });

  it("writes no brand without marca", () => {
    const d = documentoPdf(reporteDePrueba(3), { marca: false, mostrarUsuario: false });
    const encabezado = JSON.stringify((d.header as (p: number, n: number) => unknown)(1, 2));
    const pie = JSON.stringify((d.footer as (p: number, n: number) => unknown)(1, 2));
    expect(encabezado + pie + JSON.stringify(contenidoPdf(d)) + JSON.stringify(d.info)).not.toMatch(/Zulk Desktop|ZULK/);
  });

  it("prints an empty report as one row", () => {
    const d = documentoPdf(reporteDePrueba(3, { filas: [] }), {});
    expect(JSON.stringify(contenidoPdf(d))).toContain("Sin movimientos en el período.");
  });

  it("shows amounts with the minus sign and es-PE grouping", () => {
    const d = JSON.stringify(contenidoPdf(documentoPdf(reporteDePrueba(2, { filas: [{ celdas: ["1011", -123456789n] }, { celdas: ["1012", 10n ** 15n] }] }), {})));
    expect(d).toContain("−1,234,567.89");
    expect(d).toContain("10,000,000,000,000.00");
  });
});

/** The first table of the PDF's content. */
function tablaDe(r: Parameters<typeof documentoPdf>[0]): ContentTable["table"] {
  const d = documentoPdf(r, {});
  return (contenidoPdf(d) as ContentTable[]).find((c) => "table" in c)!.table;
}

describe("anchoPdf", () => {
  it.each([
    ["nothing", "", 0],
    ["narrow, capital and wide letters", "iÁMa", 0.29 + 0.68 + 0.92 + 0.565],
    ["a character past the Latin ones", "一·", 0.565 + 0.29],
    ["a character outside the basic plane once, not as its two halves", "M😀", 0.92 + 0.565],
    ["a lone half of a pair as one character", "\uD83Dx", 0.565 + 0.565],
  ])("measures %s", (_caso, texto, esperado) => {
    // Twice: the second reading comes from what the first one kept.
    expect([anchoPdf(texto), anchoPdf(texto)]).toEqual([esperado, esperado].map((e) => expect.closeTo(e, 12)));
  });
});

describe("PDF body", () => {
  it.each([
    ["its title", "Referencia", 10, [], anchoPdf("Referencia") + 0.5],
    ["a third of its preferred width", "Debe", 16, [], 0.32 * 16],
    ["its longest text", "Fecha", 14, ["05/03/2024", "1/3"], anchoPdf("05/03/2024") * 1.05 + 0.3],
    ["at most a little more than its preferred width", "Glosa", 28, ["Compra de mercadería ".repeat(6)], 1.12 * 28],
  ])("a journal column is at least %s", (_caso, titulo, preferido, textos, esperado) => {
    expect(anchosPorTexto([titulo], [preferido], textos.map((t) => [t]))[0]).toBeCloseTo(esperado, 6);
  });

  it("fits the journal's columns to their texts and writes its dates day first", () => {
    const diario = reporteDePrueba(4, {
      columnas: ["Fecha", "Comprobante", "Glosa", "Debe"],
      anchos: [14, 22, 28, 16],
      partidas: [],
      filas: [{ celdas: ["2024-03-05", "05 - Ventas · 00001", "2024-03-05 según contrato", 125040n] }],
    });
    const tabla = tablaDe(diario);
    const [fecha, , glosa] = tabla.body[1] as { text: string }[];
    expect([fecha.text, glosa.text]).toEqual(["05/03/2024", "2024-03-05 según contrato"]);
    // The width is shared by the texts as printed, not by the preferred widths.
    const ajustados = anchosPorTexto(diario.columnas, diario.anchos, [["05/03/2024", "05 - Ventas · 00001", "2024-03-05 según contrato", "1,250.40"]]);
    const anchos = tabla.widths as number[];
    anchos.forEach((a, k) => expect(a / anchos[0]).toBeCloseTo(ajustados[k] / ajustados[0], 6));
    expect(anchos[0] / anchos[2]).not.toBeCloseTo(14 / 28, 2);
  });

  it.each([
    ["two lines", 2, "middle"],
    ["six lines", 6, "middle"],
    ["seven lines", 7, undefined],
  ])("a row whose tallest cell holds %s is centred: %s", (_caso, lineas, alineacion) => {
    const r = reporteDePrueba(3, { filas: [{ celdas: ["1011", Array.from({ length: lineas }, () => "texto").join("\n"), 100n] }] });
    const celdas = tablaDe(r).body[1] as TableCell[];
    expect(celdas.map((c) => (c as { verticalAlignment?: string }).verticalAlignment)).toEqual([alineacion, alineacion, alineacion]);
  });
});

describe("bloquesPdf", () => {
  it("cuts 20 columns without fixed ones into field blocks with a row number column", () => {
    const r = reporteDePrueba(20, { columnasFijas: 0 });
    const b = bloquesPdf(r, 782);
    const tamano = Math.max(3, Math.floor(782 / 85));
    expect(b[0]).toEqual({ indices: [-1, ...Array.from({ length: tamano }, (_, i) => i)], titulo: `Campos 1 a ${tamano} de 20` });
    expect(b.flatMap((x) => x.indices.filter((i) => i >= 0))).toEqual(Array.from({ length: 20 }, (_, i) => i));
  });

  it("cuts a 12-month comparison on portrait A4 into blocks of 4 months", () => {
    const meses = ["Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Set", "Oct", "Nov", "Dic"];
    const r = reporteDePrueba(13, { columnas: ["Rubro", ...meses], columnasFijas: 1 });
    const b = bloquesPdf(r, 535);
    expect(b).toHaveLength(3);
    expect(b[0]).toEqual({ indices: [0, 1, 2, 3, 4], titulo: "Meses · Ene  ·  Feb  ·  Mar  ·  Abr" });
  });

  it("keeps 12 columns in one block", () => {
    expect(bloquesPdf(reporteDePrueba(12), 782)).toHaveLength(1);
  });
});

it.each([
  [[], "Reporte interno"],
  [["a"], "PROVISIONAL · 1 observación"],
  [["a", "b"], "PROVISIONAL · 2 observaciones"],
])("status line of %j", (avisos, esperado) => {
  expect(lineaEstado({ avisos })).toBe(esperado);
});

it("a single report's sheets are Reporte and Detalle", () => {
  expect(nombresHojas([reporteDePrueba(2)])).toEqual([{ principal: "Reporte", detalle: "Detalle" }]);
});
