// Where a list that drops from a field is drawn, so that it stays inside the window.

export interface LugarLista {
  /** Drawn above the field instead of below it. */
  arriba: boolean;
  /** Its height at the most, in pixels. */
  alto: number;
}

const MARGEN = 8;
const SEPARACION = 4;

/**
 * `campo`: the field's top and bottom in window pixels; `deseado`: the list's full height. Below
 * the field when it fits there or there is at least as much room below as above; the height is
 * cut to the room on that side (never below one row of `minimo` pixels).
 */
export function lugarLista(campo: { top: number; bottom: number }, deseado: number, ventana: number, minimo = 32): LugarLista {
  const abajo = ventana - campo.bottom - SEPARACION - MARGEN;
  const encima = campo.top - SEPARACION - MARGEN;
  const arriba = abajo < deseado && encima > abajo;
  return { arriba, alto: Math.max(minimo, Math.min(deseado, arriba ? encima : abajo)) };
}

/** The classes that place the list on its side of the field (inside a relative box around it). */
export function claseLugar(l: LugarLista): string {
  return l.arriba ? "bottom-full mb-1" : "top-full mt-1";
}
