// The page's side of the electronic books' jobs: one report worker for the screen's life, which
// keeps the month; jobs name what to do with it and never carry it again. A printed form is built
// in a worker of its own from a copy of the month, and comes from there straight to the page.
import type { Salida } from "../archivos/salida";
import type { Reporte } from "../reportes/registro";
import { delMesAparte, type TrabajoDelMes } from "./delMes";
import type { ArchivoTrabajoPle, ResultadoPle, TrabajoPle } from "./trabajo";

interface Escritura {
  salida: Salida;
  /** The pieces taken so far, in order; a failed piece turns the rest away. */
  cadena: Promise<void>;
  fallo: unknown;
  resolver(): void;
  rechazar(e: unknown): void;
}

type Mensaje = { id?: number; resultado?: ResultadoPle; error?: string; trozo?: Uint8Array; fin?: true };

/** One worker for the screen's life; each job answers the message that carries its number. */
export class TrabajadorPle {
  private worker: Worker | null = null;
  private siguiente = 1;
  private esperando = new Map<number, { resolver: (r: ResultadoPle) => void; rechazar: (e: Error) => void }>();
  private escritura: Escritura | null = null;
  // Files are written one after another: the worker has one output at a time.
  private cola: Promise<unknown> = Promise.resolve();

  pedir<R extends ResultadoPle>(t: TrabajoPle, transferir: Transferable[] = []): Promise<R> {
    const id = this.siguiente++;
    return new Promise<R>((resolver, rechazar) => {
      this.esperando.set(id, { resolver: resolver as (r: ResultadoPle) => void, rechazar });
      this.abrir().postMessage({ ple: t, id }, { transfer: transferir });
    });
  }

  /** The printed form of `t` for the loaded month. */
  async impreso(t: Omit<Extract<TrabajoDelMes, { accion: "impreso" }>, "accion">): Promise<Reporte> {
    const respuesta = await this.pedir<Uint8Array>({ accion: "corte" });
    return delMesAparte<Reporte>(respuesta, { accion: "impreso", ...t }, true);
  }

  /** The file of `t` written by the worker from its latest revision into `salida`. */
  escribir(t: ArchivoTrabajoPle, salida: Salida): Promise<void> {
    const hecho = this.cola.then(
      () =>
        new Promise<void>((resolver, rechazar) => {
          this.escritura = { salida, cadena: Promise.resolve(), fallo: null, resolver, rechazar };
          this.abrir().postMessage({ ple: t, escribir: true });
        }),
    );
    this.cola = hecho.catch(() => {});
    return hecho;
  }

  cerrar(): void {
    this.worker?.terminate();
    this.worker = null;
    this.fallarTodo("Cancelado.");
  }

  private abrir(): Worker {
    if (this.worker) return this.worker;
    const w = new Worker(new URL("../reportes/reportes.worker.ts", import.meta.url), { type: "module", name: "reportes" });
    w.onmessage = (e: MessageEvent<Mensaje>) => this.recibir(w, e.data);
    w.onerror = (e) => this.fallarTodo(e.message || "No se pudo preparar el archivo.");
    return (this.worker = w);
  }

  private recibir(w: Worker, m: Mensaje) {
    if (m.id !== undefined) {
      const espera = this.esperando.get(m.id);
      if (!espera) return;
      this.esperando.delete(m.id);
      if (m.error !== undefined) espera.rechazar(new Error(m.error));
      else espera.resolver(m.resultado!);
      return;
    }
    const e = this.escritura;
    if (!e) return;
    if (m.trozo instanceof Uint8Array) {
      const trozo = m.trozo;
      // After a failed piece the worker still runs to its end, its pieces thrown away.
      e.cadena = e.cadena
        .then(() => (e.fallo ? undefined : e.salida.escribir(trozo)))
        .catch((fallo) => {
          e.fallo ??= fallo;
          e.rechazar(fallo);
        })
        .then(() => w.postMessage({ listo: true }));
    } else if (m.error !== undefined || m.fin) {
      this.escritura = null;
      void e.cadena.then(() => (m.error !== undefined ? e.rechazar(new Error(m.error)) : e.fallo ? undefined : e.resolver()));
    }
  }

  private fallarTodo(texto: string) {
    for (const e of this.esperando.values()) e.rechazar(new Error(texto));
    this.esperando.clear();
    this.escritura?.rechazar(new Error(texto));
    this.escritura = null;
  }
}
