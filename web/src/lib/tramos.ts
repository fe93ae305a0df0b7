// A long list drawn a slice at a time, each slice in a task of its own: a month of thousands of
// vouchers goes on the screen without holding the window for a second or more.
import { useEffect, useState } from "react";

/** Vouchers a slice adds: each is drawn, styled and laid out within a few tens of milliseconds. */
export const TRAMO = 200;

/**
 * How many of `total` items to draw: one slice at first, one more after each slice is on the
 * screen, until all. A new `origen` (other data, another grouping) starts again from one slice.
 */
export function useTramos(total: number, origen: unknown): number {
  const [estado, setEstado] = useState({ origen, cuantos: TRAMO });
  let cuantos = estado.cuantos;
  if (estado.origen !== origen) {
    cuantos = TRAMO;
    setEstado({ origen, cuantos });
  }
  const faltan = cuantos < total;
  useEffect(() => {
    if (!faltan) return;
    // A timer, not a microtask: the slice just drawn is painted and the window answers in between.
    const reloj = setTimeout(() => setEstado((e) => (e.origen === origen ? { origen, cuantos: e.cuantos + TRAMO } : e)), 0);
    return () => clearTimeout(reloj);
  }, [cuantos, faltan, origen]);
  return Math.min(cuantos, total);
}
