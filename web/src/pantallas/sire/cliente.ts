// The page's side of the SIRE screen's worker: one worker for the screen's life, each answer
// carrying its request's number.
import type { Salida } from "../../lib/archivos/salida";
import type { Periodo } from "../../lib/dinero";
import { tomarToken } from "../../lib/invocar";
import type { Libro } from "../../lib/sire/panel";
import { PiezasDeWorker } from "../../lib/reportes/exportar";
import type { PeriodoSire } from "./api";
import type { ClaseSire } from "../../lib/sire/trabajo";
import type { ControlMes, GrupoAlerta } from "../espacio/alertas";
import type { MensajeSire } from "./panel.worker";
import { vistaDelHilo, type PedidoVista, type VistaSire } from "./vista";

export const SIN_TRABAJADOR = "No se pudo iniciar la lectura del comparativo.";

type Respuesta = {
  id: number; vista?: VistaSire; cambiada?: VistaSire; sinConfirmar?: true; trozo?: Uint8Array; fin?: true; grupos?: GrupoAlerta[]; error?: string;
};

/** Why a file was not written: the panel changed since it was shown, or the preliminary is unconfirmed. */
export type Rechazo = { cambiada: VistaSire } | { sinConfirmar: true };

const vistaDe = (r: Respuesta) => r.vista && vistaDelHilo(r.vista);

export class ClienteSire {
  private worker: Worker | null = null;
  private siguiente = 1;
  private esperas = new Map<number, { responder(r: Respuesta): void; fallar(texto: string): void }>();

  leer(periodo: PeriodoSire, libro: Libro, pedido: PedidoVista): Promise<VistaSire> {
    return this.preguntar((id) => ({ id, leer: { periodo, libro, token: tomarToken(), pedido } }), vistaDe);
  }

  vista(pedido: PedidoVista): Promise<VistaSire> {
    return this.preguntar((id) => ({ id, vista: pedido }), vistaDe);
  }

  /** The SIRE half of the bell's review: both panels are read and compared in the worker. */
  revisar(periodo: Periodo, control: ControlMes): Promise<GrupoAlerta[]> {
    return this.preguntar((id) => ({ id, revisar: { periodo, control, token: tomarToken() } }), (r) => r.grupos);
  }

  /** The register's file written into `salida`; rejects with a Rechazo or a text. */
  escribir(clase: ClaseSire, confirmado: boolean, pedido: PedidoVista, salida: Salida): Promise<void> {
    return new Promise((resolver, rechazar) => {
      const id = this.enviar((id) => ({ id, exportar: { clase, confirmado, pedido } }), {
        responder: (r) => {
          if (r.trozo) return piezas.tomar(r.trozo);
          this.esperas.delete(id);
          if (r.fin) piezas.escritas().then(() => resolver(), rechazar);
          else if (r.cambiada) rechazar({ cambiada: vistaDelHilo(r.cambiada) } satisfies Rechazo);
          else if (r.sinConfirmar) rechazar({ sinConfirmar: true } satisfies Rechazo);
          else rechazar(r.error ?? SIN_TRABAJADOR);
        },
        fallar: rechazar,
      });
      const piezas = new PiezasDeWorker(salida, () => this.worker?.postMessage({ listo: true }), (e) => {
        this.esperas.delete(id);
        rechazar(e);
      });
    });
  }

  cerrar(): void {
    this.worker?.terminate();
    this.worker = null;
    this.fallarTodo(SIN_TRABAJADOR);
  }

  private preguntar<T>(mensaje: (id: number) => MensajeSire, valor: (r: Respuesta) => T | undefined): Promise<T> {
    return new Promise((resolver, rechazar) => {
      const id = this.enviar(mensaje, {
        responder: (r) => {
          this.esperas.delete(id);
          const v = valor(r);
          if (v !== undefined) resolver(v);
          else rechazar(r.error ?? SIN_TRABAJADOR);
        },
        fallar: rechazar,
      });
    });
  }

  private enviar(mensaje: (id: number) => MensajeSire, espera: { responder(r: Respuesta): void; fallar(texto: string): void }): number {
    const id = this.siguiente++;
    this.esperas.set(id, espera);
    try {
      this.iniciar().postMessage(mensaje(id));
    } catch {
      this.esperas.delete(id);
      espera.fallar(SIN_TRABAJADOR);
    }
    return id;
  }

  private iniciar(): Worker {
    if (this.worker) return this.worker;
    const w = new Worker(new URL("./panel.worker.ts", import.meta.url), { type: "module", name: "sire" });
    w.onmessage = (e: MessageEvent<Respuesta>) => this.esperas.get(e.data.id)?.responder(e.data);
    w.onerror = (e) => this.fallarTodo(e.message || SIN_TRABAJADOR);
    w.onmessageerror = () => this.fallarTodo(SIN_TRABAJADOR);
    return (this.worker = w);
  }

  private fallarTodo(texto: string) {
    for (const e of this.esperas.values()) e.fallar(texto);
    this.esperas.clear();
  }
}

/** The SIRE half of the bell's review in a worker of its own, let go with both panels when it ends. */
export async function revisarSireEnHilo(periodo: Periodo, control: ControlMes): Promise<GrupoAlerta[]> {
  const cliente = new ClienteSire();
  try {
    return await cliente.revisar(periodo, control);
  } finally {
    cliente.cerrar();
  }
}
