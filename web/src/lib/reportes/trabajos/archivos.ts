// The files the report worker writes besides the reports: each job names its kind, and the module
// that writes it is loaded only when a job of that kind comes.
import type { Salida } from "../../archivos/salida";
import type { ContenidoLotes } from "../../documentos/libroLotes";
import type { ControlMes, PeriodoSire } from "../../sire/control";
import type { DatosExpediente } from "../../sire/expediente/datos";
import { escribirArchivo, type Trabajo } from "./trabajo";

export type TrabajoArchivo =
  | { control: { control: ControlMes; ruc: string; empresa: string; aaaamm: string } }
  | { expediente: { datos: DatosExpediente; periodo: PeriodoSire } }
  | { lotes: ContenidoLotes };

async function escribirTrabajo(t: TrabajoArchivo, salida: Salida): Promise<void> {
  if ("control" in t) {
    const c = t.control;
    return (await import("../../sire/excelControl")).excelControl(c.control, c.ruc, c.empresa, c.aaaamm, salida);
  }
  if ("lotes" in t) return (await import("../../documentos/libroLotes")).escribirLibroLotes(t.lotes, salida);
  return (await import("../../sire/excelExpediente")).excelExpediente(t.expediente.datos, t.expediente.periodo, salida);
}

export const trabajoArchivo: Trabajo<{ archivo: TrabajoArchivo }> = {
  clave: "archivo",
  ejecutar: ({ archivo }, hilo) => escribirArchivo(hilo, (salida) => escribirTrabajo(archivo, salida)),
};
