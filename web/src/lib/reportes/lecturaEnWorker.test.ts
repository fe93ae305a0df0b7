import { afterEach, describe, expect, it, vi } from "vitest";
import { leerEnWorker } from "./lecturaEnWorker";

/** A worker whose answers the test sends; the program's calls the page makes are logged. */
function escena() {
  const llamadas: string[] = [];
  vi.stubGlobal("fetch", async (ruta: string, o: { body: string }) => (llamadas.push(`${ruta.replace("/invocar/", "")} ${o.body}`), new Response(`${JSON.stringify({ ok: null })}\n`)));
  const w = { terminado: false, recibido: [] as unknown[], onmessage: null as ((e: { data: object }) => void) | null, onerror: null, onmessageerror: null };
  const worker = Object.assign(w, { postMessage: (m: unknown) => w.recibido.push(m), terminate: () => (w.terminado = true) });
  const lectura = leerEnWorker<number>({ pregunta: 1 }, () => worker as unknown as Worker);
  const responder = (data: object) => worker.onmessage?.({ data });
  responder({ retenido: { comando: "cerrar_paquete", argumentos: { paquete: "p1" } } });
  return { lectura, worker, responder, llamadas };
}

afterEach(() => void vi.unstubAllGlobals());

describe("leerEnWorker", () => {
  it("hands the answer's value and ends the worker, which let go what it held", async () => {
    const { lectura, worker, responder, llamadas } = escena();
    responder({ resultado: 42 });
    expect(await lectura.respuesta).toBe(42);
    expect([worker.recibido, worker.terminado, llamadas]).toEqual([[{ pregunta: 1 }], true, []]);
  });

  it("rejects with the worker's text, which let go what it held", async () => {
    const { lectura, worker, responder, llamadas } = escena();
    responder({ error: "Sin acceso a esta empresa" });
    await expect(lectura.respuesta).rejects.toBe("Sin acceso a esta empresa");
    expect([worker.terminado, llamadas]).toEqual([true, []]);
  });

  it("lets go what the worker held when stopped first, and never answers", async () => {
    const { lectura, worker, responder, llamadas } = escena();
    const visto = vi.fn();
    void lectura.respuesta.then(visto, visto);
    lectura.detener();
    responder({ resultado: 42 });
    await vi.waitFor(() => expect(llamadas).toEqual(['cerrar_paquete {"paquete":"p1"}']));
    expect([worker.terminado, visto.mock.calls]).toEqual([true, []]);
  });
});
