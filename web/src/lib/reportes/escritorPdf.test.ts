import { describe, expect, it } from "vitest";
import { describirPdf } from "../archivos/describir.prueba";
import { enMemoria } from "../archivos/salida";
import { escribirPdf, PIEZA_PDF } from "./escritorPdf";
import { documentoPdf } from "./pdf";
import { reporteDePrueba } from "./prueba";
import type { Fila } from "./registro";

describe("escribirPdf", () => {
  it("hands a long report on in pieces of a few pages, not as one whole file", async () => {
    const filas = Array.from({ length: 6000 }, (_, i): Fila => ({ celdas: [`Cuenta ${i} de la empresa`, BigInt(i * 137)] }));
    const piezas: Uint8Array[] = [];
    await escribirPdf(documentoPdf(reporteDePrueba(2, { filas }), {}), { escribir: async (b) => void piezas.push(b) });
    const texto = new TextDecoder("latin1").decode(Buffer.concat(piezas));
    const paginas = texto.match(/\/Type \/Page\n/g)?.length ?? 0;
    expect(texto.startsWith("%PDF-")).toBe(true);
    expect(paginas).toBeGreaterThan(100);
    expect(piezas.length).toBeGreaterThan(1);
    // Each piece but the last is a piece's worth of pages, and not much more.
    for (const p of piezas.slice(0, -1)) {
      expect(p.length).toBeGreaterThanOrEqual(PIEZA_PDF);
      expect(p.length).toBeLessThan(PIEZA_PDF + texto.length / paginas * 4);
    }
  }, 30_000);

  it("sets each page's count in its footing, written once the pages are counted", async () => {
    // Past a thousand pages, so that the footings go on in several pieces.
    const filas = Array.from({ length: 50_000 }, (_, i): Fila => ({ celdas: [`Cuenta ${i}`, BigInt(i)] }));
    const pdf = describirPdf(await enMemoria((s) => escribirPdf(documentoPdf(reporteDePrueba(2, { filas }), {}), s))) as { paginas: number; textos: string[] };
    expect(pdf.paginas).toBeGreaterThan(1000);
    const pies = pdf.textos.map((t) => /Página (\d+) de (\d+)\s*$/.exec(t)?.slice(1).map(Number));
    expect(pies).toEqual(pdf.textos.map((_, i) => [i + 1, pdf.paginas]));
  }, 60_000);
});
