import { afterEach, describe, expect, it, vi } from "vitest";
import { DestinoPrograma, GUARDADO_CANCELADO } from "./guardado";

interface Llamada {
  cabeceras: Record<string, string>;
  bytes: number[];
}

// The program as a fake fetch: every call recorded, answered by the next value of the list.
function programa(...respuestas: unknown[]): Llamada[] {
  const llamadas: Llamada[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (_url: string, init: RequestInit) => {
      const cabeceras = Object.fromEntries([...new Headers(init.headers)].filter(([k]) => k.startsWith("x-reporte")));
      llamadas.push({ cabeceras, bytes: [...(init.body as Uint8Array)] });
      return new Response(`${JSON.stringify({ ok: respuestas.shift() })}\n`, { headers: { "Content-Type": "application/x-ndjson" } });
    }),
  );
  return llamadas;
}

afterEach(() => vi.unstubAllGlobals());

const NOMBRE = { "x-reporte": "612e706466" };
const b = (...n: number[]) => new Uint8Array(n);

describe("the program's save in pieces", () => {
  it("a file smaller than a piece goes whole in one call", async () => {
    const llamadas = programa("/tmp/a.pdf");
    const d = new DestinoPrograma("a.pdf", 4);
    await d.escribir(b(1, 2));
    expect(await d.terminar()).toBe("Guardado en /tmp/a.pdf");
    expect(llamadas).toEqual([{ cabeceras: NOMBRE, bytes: [1, 2] }]);
  });

  it("a larger one opens the save with its first piece and ends it with the last", async () => {
    const llamadas = programa("id7", null, "/tmp/a.pdf");
    const d = new DestinoPrograma("a.pdf", 4);
    for (const t of [b(1, 2, 3), b(4, 5), b(6, 7, 8, 9), b(10)]) await d.escribir(t);
    expect(await d.terminar()).toBe("Guardado en /tmp/a.pdf");
    expect(llamadas).toEqual([
      { cabeceras: { ...NOMBRE, "x-reporte-sigue": "1" }, bytes: [1, 2, 3, 4, 5] },
      { cabeceras: { "x-reporte-guardado": "id7", "x-reporte-sigue": "1" }, bytes: [6, 7, 8, 9] },
      { cabeceras: { "x-reporte-guardado": "id7" }, bytes: [10] },
    ]);
  });

  it("sends pieces that double from the first up to the largest", async () => {
    const llamadas = programa("id7", null, null, "/tmp/a.pdf");
    const d = new DestinoPrograma("a.pdf", 4, 1);
    for (let n = 1; n <= 9; n++) await d.escribir(b(n));
    expect(await d.terminar()).toBe("Guardado en /tmp/a.pdf");
    expect(llamadas.map((l) => l.bytes)).toEqual([[1], [2, 3], [4, 5, 6, 7], [8, 9]]);
  });

  it("a dialog cancelled at the first piece stops the writer; nothing is left to abandon", async () => {
    const llamadas = programa(null);
    const d = new DestinoPrograma("a.pdf", 2);
    await d.escribir(b(1, 2));
    await expect(d.escribir(b(3, 4))).rejects.toBe(GUARDADO_CANCELADO);
    await d.abandonar();
    expect(llamadas).toHaveLength(1);
  });

  it("an abandoned save asks the program to drop its temporary file", async () => {
    const llamadas = programa("id7", null);
    const d = new DestinoPrograma("a.pdf", 2);
    await d.escribir(b(1, 2));
    await d.abandonar();
    expect(llamadas.at(-1)).toEqual({ cabeceras: { "x-reporte-guardado": "id7", "x-reporte-abandonar": "1" }, bytes: [] });
  });
});
