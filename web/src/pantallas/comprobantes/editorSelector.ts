// Filtering of the searchable picker: case-, accent- and punctuation-blind "contains".

export interface ItemSelector {
  valor: string;
  etiqueta: string;
}

export function normalizarBusqueda(texto: string): string {
  return texto
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .toLocaleLowerCase("es-PE")
    .replace(/[^\p{L}\p{N}]+/gu, "");
}

/**
 * `normalizados[i]` is the normalised label of `items[i]`. Labels that begin with the query come
 * first, so that a typed code picks that very account and not a longer one containing it.
 */
export function filtrarItems<T extends ItemSelector>(items: readonly T[], normalizados: readonly string[], consulta: string): T[] {
  const q = normalizarBusqueda(consulta);
  if (q === "") return items.slice();
  const primeros: T[] = [];
  const otros: T[] = [];
  for (let i = 0; i < items.length; i++) {
    const n = normalizados[i];
    if (n.startsWith(q)) primeros.push(items[i]);
    else if (n.includes(q)) otros.push(items[i]);
  }
  return primeros.concat(otros);
}

const CACHE = new WeakMap<readonly ItemSelector[], string[]>();

/** The normalised labels of a list, computed once per list however many pickers show it. */
export function normalizadosDe(items: readonly ItemSelector[]): string[] {
  let n = CACHE.get(items);
  if (!n) {
    n = items.map((i) => normalizarBusqueda(i.etiqueta));
    CACHE.set(items, n);
  }
  return n;
}
