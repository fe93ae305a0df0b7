// One page of a long list as the screens show it, 1-based.

export interface Pagina<T> {
  pagina: number;
  paginas: number;
  desde: number;
  hasta: number;
  filas: T[];
}

/** How many pages a list of `total` rows takes; an empty list still shows one. */
export const numeroDePaginas = (total: number, porPagina: number) => Math.max(1, Math.ceil(total / porPagina));

/** Page n (1-based), limited to the last page. */
export function paginar<T>(filas: readonly T[], n: number, porPagina: number): Pagina<T> {
  const paginas = numeroDePaginas(filas.length, porPagina);
  const pagina = Math.min(Math.max(1, Math.trunc(n) || 1), paginas);
  const inicio = (pagina - 1) * porPagina;
  const trozo = filas.slice(inicio, inicio + porPagina);
  return { pagina, paginas, desde: trozo.length ? inicio + 1 : 0, hasta: inicio + trozo.length, filas: trozo };
}
