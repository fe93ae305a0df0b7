import { describe, expect, it } from "vitest";
import { bloquesPdf, lineaEstado, nombresHojas } from "./diseno";
import { documentoPdf } from "./pdf";
import { reporteDePrueba } from "./prueba";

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
    expect(encabezado + pie + JSON.stringify(d.content) + JSON.stringify(d.info)).not.toMatch(/Zulk Desktop|ZULK/);
  });

  it("prints an empty report as one row", () => {
    const d = documentoPdf(reporteDePrueba(3, { filas: [] }), {});
    expect(JSON.stringify(d.content)).toContain("Sin movimientos en el período.");
  });

  it("shows amounts with the minus sign and es-PE grouping", () => {
    const d = JSON.stringify(documentoPdf(reporteDePrueba(2, { filas: [{ celdas: ["1011", -123456789n] }, { celdas: ["1012", 10n ** 15n] }] }), {}).content);
    expect(d).toContain("−1,234,567.89");
    expect(d).toContain("10,000,000,000,000.00");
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
