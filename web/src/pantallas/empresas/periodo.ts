// The year list of the period dialog and the rules a company choice follows.
import type { Periodo } from "../../lib/dinero";

export const OTRO_ANIO = "otro";

export interface OpcionesAnio {
  anios: number[];
  inicial: number;
}

/** Newest first; the company's first year is appended when it falls below the window. */
export function aniosDelDialogo(primerAnio: number, anioInicial: number, anioActual: number): OpcionesAnio {
  const inferior = Math.max(primerAnio, Math.min(anioActual, anioInicial) - 5);
  const superior = Math.min(9999, Math.max(inferior, anioActual + 1, anioInicial));
  const anios: number[] = [];
  for (let a = superior; a >= inferior; a--) anios.push(a);
  if (primerAnio < inferior) anios.push(primerAnio);
  return { anios, inicial: Math.max(anioInicial, primerAnio) };
}

/** A typed "Otro año…" value: a whole number from the first year to 9999, else null. */
export function leerAnio(texto: string, primerAnio: number): number | null {
  if (!/^\d{1,4}$/.test(texto.trim())) return null;
  const anio = Number(texto.trim());
  return anio >= primerAnio && anio <= 9999 ? anio : null;
}

/** Whether choosing a company reopens the open month for it (else only `recordar_empresa`). */
export function reabreMismoMes(periodo: Periodo | null, primerAnio: number, soloLectura: boolean): periodo is Periodo {
  return !soloLectura && periodo !== null && Number(periodo.year) >= primerAnio;
}

/** The open period after an edit moved the first year: dropped when now too early, else renamed. */
export function periodoTrasEditar(periodo: Periodo | null, ruc: string, nombre: string, primerAnio: number): Periodo | null {
  if (!periodo || periodo.ruc !== ruc) return periodo;
  if (Number(periodo.year) < primerAnio) return null;
  return { ...periodo, nombre };
}
