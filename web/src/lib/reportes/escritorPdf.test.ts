import { describe, expect, it } from "vitest";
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
});
