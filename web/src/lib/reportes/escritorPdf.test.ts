import { describe, expect, it } from "vitest";
import { escribirPdf } from "./escritorPdf";
import { documentoPdf } from "./pdf";
import { reporteDePrueba } from "./prueba";
import type { Fila } from "./registro";

describe("escribirPdf", () => {
  it("hands a long report on a page at a time, not as one whole file", async () => {
    const filas = Array.from({ length: 600 }, (_, i): Fila => ({ celdas: [`Cuenta ${i}`, BigInt(i * 137)] }));
    const piezas: Uint8Array[] = [];
    await escribirPdf(documentoPdf(reporteDePrueba(2, { filas }), {}), { escribir: async (b) => void piezas.push(b) });
    const texto = new TextDecoder("latin1").decode(Buffer.concat(piezas));
    const paginas = texto.match(/\/Type \/Page\n/g)?.length ?? 0;
    expect(texto.startsWith("%PDF-")).toBe(true);
    expect(paginas).toBeGreaterThan(10);
    expect(piezas.length).toBeGreaterThanOrEqual(paginas);
    // The fonts go last, with the pages' index; each page before them went on its own.
    expect(Math.max(...piezas.slice(0, -1).map((p) => p.length))).toBeLessThan(texto.length / paginas);
  }, 30_000);
});
