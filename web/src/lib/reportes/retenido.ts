// What a worker holds in the program (the package's snapshot) until it lets it go itself: a worker
// stopped first cannot, so the page thread lets it go for it.
import { invocar, type Argumentos } from "../invocar";

/** The call that lets it go, as the worker names it in a {retenido} message. */
export interface Retencion {
  comando: string;
  argumentos: Argumentos;
}

export class Retenido {
  private retencion: Retencion | null = null;

  tomar(r: Retencion) {
    this.retencion = r;
  }

  /** The worker let it go itself. */
  olvidar() {
    this.retencion = null;
  }

  /** Lets it go for a worker that was stopped first. */
  soltar() {
    if (this.retencion) void invocar(this.retencion.comando, this.retencion.argumentos).catch(() => {});
    this.retencion = null;
  }
}
