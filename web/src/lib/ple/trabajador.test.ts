// The page's side of the screen's worker: answers by job number, and a file's pieces taken in
// order, each answered so that the worker goes on, even after the destination failed.
import { afterEach, describe, expect, it, vi } from "vitest";

import type { Salida } from "../archivos/salida";
import { TrabajadorPle } from "./trabajador";

type Mensaje = Record<string, unknown>;

/** A worker that answers each file job with `respuestas` and each value job with its own number. */
function falsoWorker(respuestas: Mensaje[]) {
  const recibidos: Mensaje[] = [];
  class Falso {
    onmessage: ((e: { data: Mensaje }) => void) | null = null;
    onerror = null;
    postMessage(m: Mensaje) {
      recibidos.push(m);
      const enviar = (data: Mensaje) => queueMicrotask(() => this.onmessage?.({ data }));
      if ("escribir" in m) for (const r of respuestas) enviar(r);
      else if ("id" in m) enviar({ id: m.id, resultado: m.id });
    }
    terminate() {}
  }
  vi.stubGlobal("Worker", Falso);
  return recibidos;
}

const trozo = (n: number) => ({ trozo: new Uint8Array([n]) });
const listos = (recibidos: Mensaje[]) => recibidos.filter((m) => "listo" in m).length;

function destino(fallaEn = -1): Salida & { escritos: number[] } {
  const escritos: number[] = [];
  return {
    escritos,
    async escribir(b) {
      if (b[0] === fallaEn) throw new Error("Disco lleno.");
      escritos.push(b[0]);
    },
  };
}

afterEach(() => vi.unstubAllGlobals());

describe("the screen's worker", () => {
  const excel = { accion: "excel", parametros: { ruc: "1", year: 2024, month: 3, moneda: "PEN", operacion: "1" }, empresa: "E" } as const;

  it("writes the pieces in order, answering each, and answers value jobs by number meanwhile", async () => {
    const recibidos = falsoWorker([trozo(1), trozo(2), trozo(3), { fin: true }]);
    const t = new TrabajadorPle();
    const d = destino();
    const [, valor] = await Promise.all([t.escribir(excel, d), t.pedir({ accion: "quitar" })]);
    expect([d.escritos, listos(recibidos), valor]).toEqual([[1, 2, 3], 3, 1]);
  });

  it.each<[string, Mensaje[], number, string]>([
    ["the destination's failure, every piece still answered", [trozo(1), trozo(2), trozo(3), { fin: true }], 2, "Disco lleno."],
    ["the worker's failure as its text", [trozo(1), { error: "PLE 050100 · Campo adicional" }], -1, "PLE 050100 · Campo adicional"],
  ])("rejects with %s, and the next file is written", async (_, respuestas, fallaEn, texto) => {
    const recibidos = falsoWorker(respuestas);
    const t = new TrabajadorPle();
    await expect(t.escribir(excel, destino(fallaEn))).rejects.toThrow(texto);
    expect(listos(recibidos)).toBe(respuestas.filter((r) => "trozo" in r).length);
    const d = destino();
    await t.escribir(excel, d).catch(() => {});
    expect(d.escritos[0]).toBe(1);
  });
});
