// The month's dossier as the page holds it: both register panels, the month control, the folder
// of reviews and files, the latest definitive contents and the usable accounts; and the rows of a
// review class, from which every edit starts and which a save sends whole.
import type { CuentaPlan } from "../../modelo/cuentaPlan";
import type { Libro, PanelSire } from "../panel";
import type { ControlMes } from "../control";
import type { ContenidoDefinitivo } from "./versiones";
import type { Adjunto } from "./sustentos";

export type ClaseRevision = "621" | "Ajustes" | "Exterior" | "Estados" | "Cuentas";
export type FilaRevision = Record<string, string>;

export interface Revision {
  id: string;
  clase: ClaseRevision;
  autor: string;
  fecha: string;
  motivo: string;
  filas?: FilaRevision[];
}

export interface VersionArchivo {
  id: string;
  libro: Libro;
  autor: string;
  fecha: string;
  clase: "registro" | "constancia";
  origen: string;
}

export interface Carpeta {
  revisiones: Revision[];
  versiones: VersionArchivo[];
  adjuntos: Adjunto[];
  firma: string;
}

export interface FinalRegistro extends ContenidoDefinitivo {
  rangos?: string[][];
}

export interface DatosExpediente {
  mes: Record<Libro, { panel: PanelSire; final: FinalRegistro | null }>;
  control: ControlMes;
  carpeta: Carpeta;
  cuentas: CuentaPlan[];
}

/** The stored rows of a class: the newest revision's. */
export function filasClase(c: Carpeta, clase: ClaseRevision): FilaRevision[] {
  return c.revisiones.find((r) => r.clase === clase)?.filas ?? [];
}

const SIN_FILAS: readonly FilaRevision[] = [];

/**
 * The rows of a class as they stand: the unsaved edits, else the stored rows. Every edit starts
 * from these, since a revision replaces all the rows of its class.
 */
export function filasVigentes(d: DatosExpediente, clase: ClaseRevision | null, edicion: readonly FilaRevision[] | null): readonly FilaRevision[] {
  return edicion ?? (clase ? filasClase(d.carpeta, clase) : SIN_FILAS);
}

/** The rows with one put in place of the row with its id, or appended. */
export function ponerFila(filas: readonly FilaRevision[], fila: FilaRevision): FilaRevision[] {
  return filas.some((f) => f.id === fila.id) ? filas.map((f) => (f.id === fila.id ? fila : f)) : [...filas, fila];
}

const IMPORTE_621 = /^-?\d{1,15}(\.\d{1,2})?$/;

/** The checks of a class's rows before anything is sent. */
export function revisarEdicion(clase: ClaseRevision, filas: readonly FilaRevision[], cuentas: ReadonlySet<string>): string | null {
  if (clase === "621" && filas.some((f) => ["sunat", "declarado"].some((c) => f[c] && !IMPORTE_621.test(f[c])))) return "Revisa los importes del 621.";
  if (clase === "Cuentas" && filas.some((f) => f.debe === f.haber || !cuentas.has(f.debe) || !cuentas.has(f.haber))) return "Elige dos cuentas distintas y activas por régimen.";
  return null;
}
