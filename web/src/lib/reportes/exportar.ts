// The export task of one export bar: builder → worker → saving, with progress and cancellation.
import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import { textoDeFallo } from "../invocar";
import { formatoDeExportacion, type Formato, type FormatoExportacion } from "./formato";
import type { Solicitud } from "./generar";
import type { Salida } from "../archivos/salida";
import type { TrabajoArchivo } from "./trabajos/archivos";
import { sinTandas } from "./tandas";
import { destinoArchivo, escribirBlob, GUARDADO_CANCELADO, guardarBlob, type Destino } from "./guardado";
import { nombreArchivo, type PedirFilas, type Reporte, type TipoExportacion } from "./registro";
import { Retenido, type Retencion } from "./retenido";

export const CANCELADA = "Exportación cancelada.";
export const SIN_GENERADOR = "No se pudo iniciar el generador de archivos.";

export interface EstadoExportacion {
  avance: string;
  mensaje: string;
  error: string;
  /** Absent while nothing can be cancelled (idle, or saving the file). */
  cancelar?: () => void;
}

/**
 * Reports some of whose rows come in batches from `filas` while the file is written; `cerrar` lets
 * their source go once the file is written or given up.
 */
export interface ReportesEnTandas {
  reportes: Reporte[];
  filas: PedirFilas;
  cerrar(): void;
}

export interface PedidoExportacion {
  builder: () => Reporte[] | ReportesEnTandas | Promise<Reporte[] | ReportesEnTandas>;
  tipo: TipoExportacion;
  formato?: Formato;
  nombre?: string;
  /** A file already built (the PDF shown in the preview): the worker is skipped. */
  listo?: Blob;
}

/** A file the worker both builds and writes, saved as `nombre` while it is written. */
export interface PedidoTrabajo {
  trabajo: TrabajoArchivo;
  tipo: TipoExportacion;
  nombre: string;
}

/** Reports the worker reads and builds itself, their request made with the export's format; saved as `nombre` with its extension. */
export interface PedidoEnWorker {
  enWorker: (formato: FormatoExportacion) => PedidoArchivo;
  tipo: TipoExportacion;
  nombre: string;
}

/** Whatever one export writes. */
export type PedidoTarea = PedidoExportacion | PedidoTrabajo | PedidoEnWorker;

/** One worker run writing into its destination: resolves once all is written, rejects with a text; `detener` ends it at once. */
export interface Ejecucion {
  hecho: Promise<void>;
  detener(): void;
}

export interface Dependencias {
  ejecutar(pedido: PedidoArchivo, alAvanzar: (texto: string) => void, salida: Salida, filas?: PedirFilas): Ejecucion;
  /** Where the file named so goes as it is written. */
  destino(nombre: string): Destino;
  preferencias(): { formato: Formato; usuario: string };
}

const NOMBRE_TIPO: Record<TipoExportacion, string> = { xlsx: "Excel", pdf: "PDF", ambos: "paquete", zip: "paquete" };

const REPOSO: EstadoExportacion = { avance: "", mensaje: "", error: "" };

export class TareaExportacion {
  private estado: EstadoExportacion = REPOSO;
  private oyentes = new Set<() => void>();
  private activa: { cancelada: boolean; ejecucion?: Ejecucion; destino?: Destino; rechazar?: (e: unknown) => void } | null = null;

  constructor(private readonly dep: Dependencias) {}

  leer = (): EstadoExportacion => this.estado;

  suscribir = (oyente: () => void): (() => void) => {
    this.oyentes.add(oyente);
    return () => this.oyentes.delete(oyente);
  };

  get ocupada(): boolean {
    return this.activa !== null;
  }

  async exportar(p: PedidoTarea): Promise<void> {
    if (this.activa) return;
    const activa: NonNullable<TareaExportacion["activa"]> = { cancelada: false };
    this.activa = activa;
    const cancelar = () => this.cancelar();
    this.fijar({ avance: `Generando ${NOMBRE_TIPO[p.tipo]}…`, mensaje: "", error: "", cancelar });
    let mensaje = "";
    let error = "";
    // The builder's batches' source goes once the file is done with, even when it is given up first.
    let armado: Promise<Reporte[] | ReportesEnTandas> | null = null;
    try {
      // The cancel promise lets a builder or worker wait be abandoned at once.
      const cancelado = new Promise<never>((_, rechazar) => (activa.rechazar = rechazar));
      // The file goes to its destination as it is written: the save opens with the first piece.
      const correr = (pedido: PedidoArchivo, destino: Destino, filas?: PedirFilas) => {
        activa.ejecucion = this.dep.ejecutar(pedido, (avance) => !activa.cancelada && this.fijar({ ...this.estado, avance }), destino, filas);
        return Promise.race([activa.ejecucion.hecho, cancelado]);
      };
      const formatoDe = (extra?: Partial<Formato>): FormatoExportacion => {
        const { formato, usuario } = this.dep.preferencias();
        return formatoDeExportacion(formato, usuario, extra);
      };
      let destino: Destino;
      if ("trabajo" in p) await correr({ archivo: p.trabajo }, (destino = activa.destino = this.dep.destino(p.nombre)));
      else if ("enWorker" in p) await correr(p.enWorker(formatoDe()), (destino = activa.destino = this.dep.destino(nombreArchivo(p.tipo, [], p.nombre))));
      else {
        armado = Promise.resolve().then(p.builder);
        const hecho = await Promise.race([armado, cancelado]);
        const { reportes, filas } = Array.isArray(hecho) ? { reportes: hecho, filas: undefined } : hecho;
        destino = activa.destino = this.dep.destino(nombreArchivo(p.tipo, reportes, p.nombre));
        if (p.listo) await Promise.race([escribirBlob(p.listo, destino), cancelado]);
        else await correr({ reportes, tipo: p.tipo, formato: formatoDe(p.formato) }, destino, filas);
      }
      if (activa.cancelada) throw CANCELADA;
      this.fijar({ avance: "Guardando archivo…", mensaje: "", error: "" });
      mensaje = await destino.terminar();
    } catch (e) {
      if (e === GUARDADO_CANCELADO) mensaje = GUARDADO_CANCELADO;
      else {
        if (!activa.cancelada) error = `No se pudo exportar. ${textoDeFallo(e)}`;
        mensaje = "";
      }
      void activa.destino?.abandonar();
    } finally {
      armado?.then((a) => !Array.isArray(a) && a.cerrar(), () => {});
      this.activa = null;
      this.fijar({ avance: "", mensaje, error });
    }
  }

  cancelar(): void {
    const activa = this.activa;
    if (!activa || !this.estado.cancelar) return;
    activa.cancelada = true;
    activa.ejecucion?.detener();
    activa.rechazar?.(CANCELADA);
    void activa.destino?.abandonar();
  }

  private fijar(estado: EstadoExportacion) {
    this.estado = estado;
    for (const o of this.oyentes) o();
  }
}

/**
 * A job of a screen's own worker (the package's, which reads its months itself): the worker made
 * by `trabajador`, and the message it takes.
 */
export interface PedidoDeTrabajador {
  trabajador: () => Worker;
  mensaje: object;
  /**
   * The message of a second worker of the same kind that writes part of the file beside the
   * first: each message gets `puerto`, an end of one MessageChannel between the two. Its failure
   * ends both; its end, itself alone.
   */
  ayudante?: object;
}

/** What one worker run writes: reports, another file of the report worker's, or a screen's worker's file. */
export type PedidoArchivo = Solicitud | { archivo: TrabajoArchivo } | PedidoDeTrabajador;

// A worker started ahead, idle, for the next request: starting one and loading the PDF writer
// and its fonts is a good part of a PDF's time.
let reserva: Worker | null = null;

export const nuevoWorker = () => new Worker(new URL("./reportes.worker.ts", import.meta.url), { type: "module", name: "reportes" });

/** Starts the next request's worker ahead, once; where there are no workers, nothing. */
export function prepararWorker(): void {
  if (reserva || typeof Worker === "undefined") return;
  try {
    reserva = nuevoWorker();
    reserva.postMessage({ preparar: true });
  } catch {
    reserva = null;
  }
}

/** The page's side of a file a worker writes: its pieces into `salida` one after another, each taken piece answered so the worker goes on. */
export class PiezasDeWorker {
  private cadena = Promise.resolve();

  constructor(
    private readonly salida: Salida,
    private readonly tomada: () => void,
    private readonly fallar: (e: unknown) => void,
  ) {}

  tomar(trozo: Uint8Array): void {
    this.cadena = this.cadena.then(async () => {
      await this.salida.escribir(trozo);
      this.tomada();
    });
    this.cadena.catch(this.fallar);
  }

  /** Resolves once every piece taken so far is written. */
  escritas(): Promise<void> {
    return this.cadena;
  }
}

/**
 * Starts `reportes.worker` as a module worker for one request (the one started ahead, if any), or
 * the screen's own worker it names; its file's pieces go to `salida` in order.
 */
export function ejecutarEnWorker(solicitud: PedidoArchivo, alAvanzar: (texto: string) => void, salida: Salida, filas: PedirFilas = sinTandas): Ejecucion {
  let worker: Worker | null = null;
  let ayudante: Worker | null = null;
  let rechazo: (e: unknown) => void = () => {};
  const retenido = new Retenido();
  const detener = () => {
    worker?.terminate();
    ayudante?.terminate();
    worker = ayudante = null;
  };
  const hecho = new Promise<void>((resolver, rechazar) => {
    rechazo = rechazar;
    const fallar = (e: unknown) => {
      detener();
      retenido.soltar();
      rechazar(e);
    };
    let canal: MessageChannel | null = null;
    try {
      if ("trabajador" in solicitud) {
        worker = solicitud.trabajador();
        if (solicitud.ayudante) {
          canal = new MessageChannel();
          ayudante = solicitud.trabajador();
        }
      } else {
        worker = reserva ?? nuevoWorker();
        reserva = null;
      }
    } catch {
      detener();
      rechazar(SIN_GENERADOR);
      return;
    }
    const piezas = new PiezasDeWorker(salida, () => worker?.postMessage({ listo: true }), fallar);
    worker.onerror = (e) => fallar(e.message || SIN_GENERADOR);
    worker.onmessageerror = () => fallar(SIN_GENERADOR);
    // A batch of rows the worker asks for, or the failure that ends its file.
    const pasarFilas = ({ clave, indice }: { clave: string; indice: number }) =>
      filas(clave, indice).then(
        (f) => worker?.postMessage({ filas: f }),
        (fallo) => worker?.postMessage({ filas: null, error: textoDeFallo(fallo) }),
      );
    worker.onmessage = (e: MessageEvent<{ avance?: string; error?: string; trozo?: Uint8Array; fin?: true; tanda?: { clave: string; indice: number }; retenido?: Retencion | null }>) => {
      const m = e.data;
      if (typeof m.avance === "string") alAvanzar(m.avance);
      else if (m.retenido) retenido.tomar(m.retenido);
      // The worker let it go itself.
      else if (m.retenido === null) retenido.olvidar();
      else if (m.tanda) void pasarFilas(m.tanda);
      else if (m.trozo instanceof Uint8Array) piezas.tomar(m.trozo);
      else if (typeof m.error === "string") fallar(m.error);
      else if (m.fin) {
        piezas.escritas().then(() => {
          retenido.olvidar();
          detener();
          resolver();
          // The next file from this screen starts as quickly.
          prepararWorker();
        }, fallar);
      }
    };
    if (ayudante) {
      ayudante.onerror = (e) => fallar(e.message || SIN_GENERADOR);
      ayudante.onmessageerror = () => fallar(SIN_GENERADOR);
      // Its part handed over, its heap goes at once.
      ayudante.onmessage = (e: MessageEvent<{ error?: string; fin?: true }>) => {
        if (typeof e.data.error === "string") fallar(e.data.error);
        else if (e.data.fin) {
          ayudante?.terminate();
          ayudante = null;
        }
      };
    }
    try {
      if (!("trabajador" in solicitud)) worker.postMessage(solicitud);
      else if (!canal) worker.postMessage(solicitud.mensaje);
      else {
        worker.postMessage({ ...solicitud.mensaje, puerto: canal.port1 }, [canal.port1]);
        ayudante!.postMessage({ ...solicitud.ayudante, puerto: canal.port2 }, [canal.port2]);
      }
    } catch (e) {
      fallar(textoDeFallo(e));
    }
  });
  return {
    hecho,
    detener: () => {
      detener();
      retenido.soltar();
      rechazo(CANCELADA);
    },
  };
}

/** The saving step of a file already whole: the program's save in pieces, or a browser download. */
export function guardarArchivo(archivo: Blob, nombre: string, cancelado: () => boolean): Promise<string> {
  if (cancelado()) return Promise.resolve("");
  return guardarBlob(archivo, destinoArchivo(nombre), cancelado);
}

/**
 * A file the worker writes, saved as `nombre` while it is written; `antesDeGuardar` may refuse
 * it once written, before it takes its place. The saving step's result text.
 */
export function guardarTrabajo(trabajo: TrabajoArchivo, nombre: string, o: { antesDeGuardar?: () => Promise<unknown> } = {}): Promise<string> {
  return guardarEscrito(nombre, (destino) => ejecutarEnWorker({ archivo: trabajo }, () => {}, destino).hecho, o);
}

/** A file written by `escribir` straight into the save of `nombre`, as `guardarTrabajo` does. */
export async function guardarEscrito(nombre: string, escribir: (salida: Salida) => Promise<void>, o: { antesDeGuardar?: () => Promise<unknown> } = {}): Promise<string> {
  const destino = destinoArchivo(nombre);
  try {
    await escribir(destino);
    await o.antesDeGuardar?.();
    return await destino.terminar();
  } catch (e) {
    await destino.abandonar();
    if (e === GUARDADO_CANCELADO) return GUARDADO_CANCELADO;
    throw e;
  }
}

/** One export task for a screen; leaving the screen cancels it. */
export function useExportacion(preferencias: () => { formato: Formato; usuario: string }) {
  const leer = useRef(preferencias);
  leer.current = preferencias;
  const [tarea] = useState(() => new TareaExportacion({ ejecutar: ejecutarEnWorker, destino: destinoArchivo, preferencias: () => leer.current() }));
  const estado = useSyncExternalStore(tarea.suscribir, tarea.leer);
  useEffect(() => {
    prepararWorker();
    return () => tarea.cancelar();
  }, [tarea]);
  return { estado, exportar: (p: PedidoTarea) => tarea.exportar(p), ocupada: estado.avance !== "" };
}
