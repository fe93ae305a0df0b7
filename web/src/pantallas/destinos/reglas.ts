// The rules tab: the rows being edited, the points a typed percentage stands for, and the texts
// of the rule list.
import { mostrarPorcentaje } from "../../lib/dinero";
import { ETIQUETAS_MODO, REGLAS_SUGERIDAS, modoDestino, reglaDestino, type ModoDestino, type ParRegla } from "../comprobantes/destinos";
import type { Configuracion, CuentaPlan } from "../comprobantes/api";

export const MAXIMO_REPARTOS = 50;

export interface FilaEditada {
  cargo: string;
  abono: string;
  centro: string;
  porcentaje: string;
}

export interface Plazo {
  entrePeriodos: boolean;
  dias: number;
}

const PORCENTAJE = /^(\d{1,3})(?:[.,](\d{1,2}))?$/;

/** Whole basis points of a typed percentage; 0 for any text that is not one. */
export function puntosDe(texto: string): number {
  const m = PORCENTAJE.exec(texto);
  if (!m) return 0;
  return Number(m[1]) * 100 + Number((m[2] ?? "").padEnd(2, "0"));
}

/** Points as the field shows them: 3333 → "33.33", 10000 → "100". */
export function textoPorcentaje(puntos: number): string {
  return mostrarPorcentaje(puntos).replace(" %", "").replace(/,/g, "");
}

export function etiquetaModo(modo: string): string {
  return modo === "inactiva" ? "Regla retirada" : (ETIQUETAS_MODO[modo as ModoDestino] ?? modo);
}

export function plazoDe(c: Configuracion | null | undefined): Plazo {
  const p = c?.plazoDestino as { entrePeriodos?: unknown; dias?: unknown } | undefined;
  return { entrePeriodos: p?.entrePeriodos !== false, dias: typeof p?.dias === "number" ? Math.trunc(p.dias) : 0 };
}

/** The stock proposal of an origin, when it has one. */
export function propuestaExistencias(origen: string): ParRegla[] | null {
  return REGLAS_SUGERIDAS[origen] ?? null;
}

export const MODELO_ADMINISTRACION_VENTAS: ParRegla[] = [
  { cargo: "94", abono: "791", puntos: 5000, centro: "" },
  { cargo: "95", abono: "791", puntos: 5000, centro: "" },
];

export const aFilas = (regla: readonly ParRegla[]): FilaEditada[] =>
  regla.map((p) => ({ cargo: p.cargo, abono: p.abono, centro: p.centro ?? "", porcentaje: textoPorcentaje(p.puntos) }));

/** The editor's first rows: the saved rule, else the stock proposal, else one empty row at 100 %. */
export function filasIniciales(origen: string, c: Configuracion | null | undefined): FilaEditada[] {
  const regla = reglaDestino(c);
  if (regla.length > 0) return aFilas(regla);
  const propuesta = propuestaExistencias(origen);
  if (propuesta) return aFilas(propuesta);
  return [{ cargo: "", abono: "", centro: "", porcentaje: "100" }];
}

export const reglaDeFilas = (filas: readonly FilaEditada[]): ParRegla[] =>
  filas.map((f) => ({ cargo: f.cargo, abono: f.abono, centro: f.centro.trim(), puntos: puntosDe(f.porcentaje) }));

export function diasValidos(texto: string): boolean {
  return /^\d{1,3}$/.test(texto) && Number(texto) <= 365;
}

/** Accounts that may be an origin: neither titles nor automatic ones. */
export const esOrigenPosible = (c: CuentaPlan) => c.configuracion?.clase !== "X" && c.configuracion?.registro !== "A";

/** Accounts that may be a destination of `origen`: not titles, not the origin, without a rule of their own. */
export const esDestinoPosible = (c: CuentaPlan, origen: string) =>
  c.configuracion?.clase !== "X" && c.cuenta !== origen && reglaDestino(c.configuracion).length === 0;

/** One entry of "Reglas activas". */
export function textoReglaActiva(c: CuentaPlan): { titulo: string; detalle: string } {
  const plazo = plazoDe(c.configuracion);
  const filas = reglaDestino(c.configuracion)
    .map((p) => `${mostrarPorcentaje(p.puntos)} · ${p.cargo} / ${p.abono}${p.centro ? ` · ${p.centro}` : ""}`)
    .join("\u3000");
  return {
    titulo: `${c.cuenta} · ${c.descripcion} · ${etiquetaModo(modoDestino(c.configuracion))}`,
    detalle: `${plazo.entrePeriodos ? "Entre períodos" : "Solo en el mes"} · Espera ${plazo.dias} días${filas ? `\u3000${filas}` : ""}`,
  };
}

export const reglasActivas = (cuentas: readonly CuentaPlan[]) =>
  cuentas.filter((c) => c.configuracion?.clase !== "X" && reglaDestino(c.configuracion).length > 0);

/** What the rule as the screen read it was: `anterior` of guardar_destinos. */
export function anteriorDe(c: Configuracion | null | undefined): Record<string, unknown> {
  const anterior: Record<string, unknown> = { modo: modoDestino(c), filas: reglaDestino(c) };
  if (c && c.plazoDestino !== undefined) anterior.plazo = c.plazoDestino;
  return anterior;
}

export function textoGuardado(origen: string, filas: number, modo: ModoDestino): string {
  return filas === 0 ? `Regla desactivada para ${origen}.` : `${origen} · ${ETIQUETAS_MODO[modo]}. Revisa los anteriores en Conciliación mensual.`;
}
