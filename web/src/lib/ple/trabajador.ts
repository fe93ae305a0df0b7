// The page's side of the electronic books' jobs: one report worker for the screen's life.
import type { ResultadoPle, TrabajoPle } from "./trabajo";

/** One worker for the screen's life; each job answers the message that carries its number. */
export class TrabajadorPle {
  private worker: Worker | null = null;
  private siguiente = 1;
  private esperando = new Map<number, { resolver: (r: ResultadoPle) => void; rechazar: (e: Error) => void }>();

  pedir<R extends ResultadoPle>(t: TrabajoPle): Promise<R> {
    if (!this.worker) {
      this.worker = new Worker(new URL("../reportes/reportes.worker.ts", import.meta.url), { type: "module", name: "reportes" });
      this.worker.onmessage = (e: MessageEvent<{ id: number; resultado?: ResultadoPle; error?: string }>) => {
        const espera = this.esperando.get(e.data.id);
        if (!espera) return;
        this.esperando.delete(e.data.id);
        if (e.data.error !== undefined) espera.rechazar(new Error(e.data.error));
        else espera.resolver(e.data.resultado!);
      };
      this.worker.onerror = (e) => this.fallarTodo(e.message || "No se pudo preparar el archivo.");
    }
    const id = this.siguiente++;
    return new Promise<R>((resolver, rechazar) => {
      this.esperando.set(id, { resolver: resolver as (r: ResultadoPle) => void, rechazar });
      this.worker!.postMessage({ ple: t, id });
    });
  }

  cerrar(): void {
    this.worker?.terminate();
    this.worker = null;
    this.fallarTodo("Cancelado.");
  }

  private fallarTodo(texto: string) {
    for (const e of this.esperando.values()) e.rechazar(new Error(texto));
    this.esperando.clear();
  }
}
