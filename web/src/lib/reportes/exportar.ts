// The export task of one export bar: builder → worker → saving, with progress and cancellation.
import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import { enVentanaDeEscritorio, enviarArchivo, textoDeFallo } from "../invocar";
import type { Formato, FormatoExportacion } from "./formato";
import type { Solicitud } from "./generar";
import { nombreArchivo, type Reporte, type TipoExportacion } from "./registro";

export const CANCELADA = "Exportación cancelada.";
export const SIN_GENERADOR = "No se pudo iniciar el generador de archivos.";

export interface EstadoExportacion {
  avance: string;
  mensaje: string;
  error: string;
  /** Absent while nothing can be cancelled (idle, or saving the file). */
  cancelar?: () => void;
}

export interface PedidoExportacion {
  builder: () => Reporte[] | Promise<Reporte[]>;
  tipo: TipoExportacion;
  formato?: Formato;
  nombre?: string;
  /** A file already built (the PDF shown in the preview): the worker is skipped. */
  listo?: Blob;
}

/** One worker run: resolves with the file, rejects with a text; `detener` ends it at once. */
export interface Ejecucion {
  archivo: Promise<Blob>;
  detener(): void;
}

export interface Dependencias {
  ejecutar(solicitud: Solicitud, alAvanzar: (texto: string) => void): Ejecucion;
  guardar(archivo: Blob, nombre: string, cancelado: () => boolean): Promise<string>;
  preferencias(): { formato: Formato; usuario: string };
}

const NOMBRE_TIPO: Record<TipoExportacion, string> = { xlsx: "Excel", pdf: "PDF", ambos: "paquete", zip: "paquete" };

const REPOSO: EstadoExportacion = { avance: "", mensaje: "", error: "" };

export class TareaExportacion {
  private estado: EstadoExportacion = REPOSO;
  private oyentes = new Set<() => void>();
  private activa: { cancelada: boolean; ejecucion?: Ejecucion; rechazar?: (e: unknown) => void } | null = null;

  constructor(private readonly dep: Dependencias) {}

  leer = (): EstadoExportacion => this.estado;

  suscribir = (oyente: () => void): (() => void) => {
    this.oyentes.add(oyente);
    return () => this.oyentes.delete(oyente);
  };

  get ocupada(): boolean {
    return this.activa !== null;
  }

  async exportar(p: PedidoExportacion): Promise<void> {
    if (this.activa) return;
    const activa: NonNullable<TareaExportacion["activa"]> = { cancelada: false };
    this.activa = activa;
    const cancelar = () => this.cancelar();
    this.fijar({ avance: `Generando ${NOMBRE_TIPO[p.tipo]}…`, mensaje: "", error: "", cancelar });
    let mensaje = "";
    let error = "";
    try {
      // The cancel promise lets a builder or worker wait be abandoned at once.
      const cancelado = new Promise<never>((_, rechazar) => (activa.rechazar = rechazar));
      const reportes = await Promise.race([Promise.resolve().then(p.builder), cancelado]);
      let archivo: Blob;
      if (p.listo) archivo = p.listo;
      else {
        const { formato, usuario } = this.dep.preferencias();
        const solicitud: Solicitud = { reportes, tipo: p.tipo, formato: { ...formato, ...p.formato, usuario, emision: new Date().toISOString() } satisfies FormatoExportacion };
        activa.ejecucion = this.dep.ejecutar(solicitud, (avance) => !activa.cancelada && this.fijar({ ...this.estado, avance }));
        archivo = await Promise.race([activa.ejecucion.archivo, cancelado]);
      }
      const nombre = nombreArchivo(p.tipo, reportes, p.nombre);
      if (activa.cancelada) throw CANCELADA;
      this.fijar({ avance: "Guardando archivo…", mensaje: "", error: "" });
      mensaje = await this.dep.guardar(archivo, nombre, () => activa.cancelada);
    } catch (e) {
      if (!activa.cancelada) error = `No se pudo exportar. ${textoDeFallo(e)}`;
      mensaje = "";
    } finally {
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
  }

  private fijar(estado: EstadoExportacion) {
    this.estado = estado;
    for (const o of this.oyentes) o();
  }
}

/** Starts `reportes.worker` as a module worker for one request. */
export function ejecutarEnWorker(solicitud: Solicitud, alAvanzar: (texto: string) => void): Ejecucion {
  let worker: Worker | null = null;
  let rechazo: (e: unknown) => void = () => {};
  const detener = () => {
    worker?.terminate();
    worker = null;
  };
  const archivo = new Promise<Blob>((resolver, rechazar) => {
    rechazo = rechazar;
    try {
      worker = new Worker(new URL("./reportes.worker.ts", import.meta.url), { type: "module", name: "reportes" });
    } catch {
      rechazar(SIN_GENERADOR);
      return;
    }
    worker.onerror = (e) => {
      detener();
      rechazar(e.message || SIN_GENERADOR);
    };
    worker.onmessageerror = () => {
      detener();
      rechazar(SIN_GENERADOR);
    };
    worker.onmessage = (e: MessageEvent<{ avance?: string; error?: string; archivo?: Blob }>) => {
      const m = e.data;
      if (typeof m.avance === "string") alAvanzar(m.avance);
      else if (typeof m.error === "string") {
        detener();
        rechazar(m.error);
      } else if (m.archivo instanceof Blob) {
        detener();
        resolver(m.archivo);
      }
    };
    try {
      worker.postMessage(solicitud);
    } catch (e) {
      detener();
      rechazar(textoDeFallo(e));
    }
  });
  return {
    archivo,
    detener: () => {
      detener();
      rechazo(CANCELADA);
    },
  };
}

/** The saving step: a browser download outside the desktop shell, else `guardar_reporte`. */
export async function guardarArchivo(archivo: Blob, nombre: string, cancelado: () => boolean): Promise<string> {
  if (cancelado()) return "";
  if (!enVentanaDeEscritorio()) {
    const enlace = URL.createObjectURL(archivo);
    const a = document.createElement("a");
    a.href = enlace;
    a.download = nombre;
    a.click();
    setTimeout(() => URL.revokeObjectURL(enlace), 30_000);
    return `Descarga iniciada · ${nombre}`;
  }
  const bytes = new Uint8Array(await archivo.arrayBuffer());
  if (cancelado()) return "";
  const ruta = await enviarArchivo<string | null>("guardar_reporte", nombre, bytes);
  return ruta === null ? "Guardado cancelado." : `Guardado en ${ruta}`;
}

/** One export task for a screen; leaving the screen cancels it. */
export function useExportacion(preferencias: () => { formato: Formato; usuario: string }) {
  const leer = useRef(preferencias);
  leer.current = preferencias;
  const [tarea] = useState(() => new TareaExportacion({ ejecutar: ejecutarEnWorker, guardar: guardarArchivo, preferencias: () => leer.current() }));
  const estado = useSyncExternalStore(tarea.suscribir, tarea.leer);
  useEffect(() => () => tarea.cancelar(), [tarea]);
  return { estado, exportar: (p: PedidoExportacion) => tarea.exportar(p), ocupada: estado.avance !== "" };
}
