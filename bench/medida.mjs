// How the page benchmarks measure: the median and worst time of repeated runs, and memory sampled
// while the work runs. Plain JavaScript, so that Chromium imports it as well as Node.

/** Runs `f` `veces` times; its last result with the median and the worst time in milliseconds. */
export function medir(f, veces = 5) {
  const tiempos = [];
  let r;
  for (let i = 0; i < veces; i++) {
    const t = performance.now();
    r = f();
    tiempos.push(performance.now() - t);
  }
  tiempos.sort((a, b) => a - b);
  return { r, mediana: tiempos[Math.floor(tiempos.length / 2)], peor: tiempos[tiempos.length - 1] };
}

export const ms = (v) => `${v.toFixed(2)} ms`;

/**
 * `actual()` sampled every millisecond whenever the work yields, until `detener()`; the longest gap
 * between samples is the longest the thread was held. `recoger` collects garbage before a new count.
 */
export function muestrear(nombre, actual, recoger) {
  let pico = 0;
  let pausa = 0;
  let ultimo = performance.now();
  const muestra = () => {
    const t = performance.now();
    pausa = Math.max(pausa, t - ultimo);
    ultimo = t;
    pico = Math.max(pico, actual());
  };
  const reloj = setInterval(muestra, 1);
  return {
    nombre,
    actual,
    pico: () => (muestra(), pico),
    pausa: () => pausa,
    reiniciar: () => (recoger(), (pico = 0), (pausa = 0), (ultimo = performance.now())),
    detener: () => clearInterval(reloj),
  };
}
