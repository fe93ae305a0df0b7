// The jobs that read the month's cut-off itself. Each parses the kept answer of `corte_ple` anew,
// so that the worker that runs it, made for that one job, takes the parse's, the proposal's and
// the checks' garbage with it when it ends; the screen's worker keeps the answer only as bytes.
import type { Empresa } from "../estados/informes";
import { leerRespuesta } from "../invocar";
import type { Reporte } from "../reportes/registro";
import type { Ajustes, ComprobanteCompacto, CortePle } from "./corte";
import type { Parametros } from "./formatos";
import { reporteImpreso, type Opciones52 } from "./impresos";
import { archivosExportacion, pendientesExportacion, proponer, type Locales } from "./propuesta";

/** A voucher the screen classifies: a month's own, or an earlier month's of the year. */
export interface AsientoPle extends Omit<ComprobanteCompacto, "lineas"> {
  /** A month's voucher consolidated at its source: always consolidated. */
  fijo: boolean;
}

/** What the screen needs of the loaded cut-off. */
export interface CorteVisto {
  /** The books' own currency, empty when they have none. */
  moneda: string;
  comprobantes: AsientoPle[];
  anteriores: AsientoPle[];
}

export type TrabajoDelMes =
  | { accion: "ver" }
  /** Whether another answer of `corte_ple` is the same data. */
  | { accion: "comparar"; otra: Uint8Array }
  | { accion: "revisar"; parametros: Parametros; seleccion: readonly string[]; ajustes: Ajustes; locales: Locales }
  | { accion: "impreso"; codigo: string; parametros: Parametros; ajustes: Ajustes; empresa: Empresa; opciones: Opciones52 };

/** What the screen's worker keeps of a revision: the proposal's rows and its messages. */
export interface RevisionDelMes {
  filas: Record<string, string[][]>;
  pendientes: string[];
  observaciones: string[];
}

export type ResultadoDelMes = CorteVisto | boolean | RevisionDelMes | Reporte;

/**
 * Runs `t` on the answer `respuesta` somewhere: in a worker of its own, or here in the tests; with
 * `ceder`, the bytes are handed over rather than copied.
 */
export type DelMes = <R extends ResultadoDelMes>(respuesta: Uint8Array, t: TrabajoDelMes, ceder?: boolean) => Promise<R>;

const corteDe = (respuesta: Uint8Array) => leerRespuesta<CortePle>(respuesta);

/** The two loaded answers of `corte_ple` are the same data when their JSON texts are equal. */
export const mismoCorte = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

const asiento = (c: Partial<Omit<AsientoPle, "id" | "fecha">> & Pick<AsientoPle, "id" | "fecha">, fijo: boolean): AsientoPle => ({
  id: c.id,
  fecha: c.fecha,
  numero: c.numero ?? null,
  subdiario: c.subdiario ?? null,
  etiquetaSubdiario: c.etiquetaSubdiario ?? null,
  glosa: c.glosa ?? null,
  fijo,
});

/** What the screen shows of a cut-off. */
export function vistoDe(corte: CortePle): CorteVisto {
  return {
    moneda: corte.fuente?.moneda || corte.balance?.moneda || "",
    comprobantes: corte.comprobantes.map((c) => asiento(c, !!c.consolidadoDestino)),
    anteriores: corte.anteriores.map((c) => asiento(c, false)),
  };
}

export function trabajarDelMes(respuesta: Uint8Array, t: TrabajoDelMes): ResultadoDelMes {
  const corte = corteDe(respuesta);
  switch (t.accion) {
    case "ver":
      return vistoDe(corte);
    case "comparar":
      return mismoCorte(corteDe(t.otra), corte);
    case "revisar": {
      const propuesta = proponer(corte, t.parametros, t.seleccion, t.ajustes);
      const archivos = archivosExportacion(propuesta, t.locales, t.seleccion);
      return { filas: propuesta.filas, pendientes: pendientesExportacion(propuesta, archivos, t.parametros), observaciones: propuesta.observaciones };
    }
    case "impreso":
      return reporteImpreso(t.codigo, corte, t.parametros, t.ajustes, t.empresa, t.opciones);
  }
}

/** The job run on this thread: the tests' way, and a thread's own garbage. */
export const delMesAqui: DelMes = async <R extends ResultadoDelMes>(respuesta: Uint8Array, t: TrabajoDelMes) => trabajarDelMes(respuesta, t) as R;

/** The job in a worker of its own, made for it, which ends with its answer. */
export const delMesAparte: DelMes = <R extends ResultadoDelMes>(respuesta: Uint8Array, trabajo: TrabajoDelMes, ceder = false) =>
  new Promise<R>((resolver, rechazar) => {
    const w = new Worker(new URL("./delMes.worker.ts", import.meta.url), { type: "module", name: "ple-mes" });
    const fin = () => w.terminate();
    w.onmessage = (e: MessageEvent<{ resultado?: R; error?: string }>) => {
      fin();
      if (e.data.error !== undefined) rechazar(new Error(e.data.error));
      else resolver(e.data.resultado!);
    };
    const fallar = (texto: string) => {
      fin();
      rechazar(new Error(texto || "No se pudo leer el corte del período."));
    };
    w.onerror = (e) => fallar(e.message);
    w.onmessageerror = () => fallar("");
    w.postMessage({ respuesta, trabajo }, ceder ? [respuesta.buffer] : []);
  });
