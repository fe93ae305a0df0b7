// The step "Operaciones especiales"' filter, search and page over the register's operations,
// computed where the register is kept.
import { sumasMovimientos, REGIMENES, type OperacionEspecial } from "../../lib/sire/especiales";
import { etiquetaDocumento } from "../../lib/sire/filas";
import { paginar } from "../../lib/paginas";
import { normalizar } from "../empresas/texto";

export const POR_PAGINA = 30;
export const ESPECIALES = "Especiales";
const CON_ALERTAS = "Con alertas";
export const TODOS = "Todos los documentos";

export function filtrosEspeciales(ops: readonly OperacionEspecial[]): { valor: string; texto: string }[] {
  const cuenta = new Map<string, number>();
  for (const o of ops) for (const t of o.tipos) cuenta.set(t, (cuenta.get(t) ?? 0) + 1);
  const otros = [...cuenta.keys()].filter((t) => !(REGIMENES as readonly string[]).includes(t));
  return [
    { valor: ESPECIALES, texto: `Especiales (${ops.filter((o) => o.tipos.length).length})` },
    { valor: CON_ALERTAS, texto: `Con alertas (${ops.filter((o) => o.alertas.length).length})` },
    { valor: TODOS, texto: TODOS },
    ...[...REGIMENES, ...otros].map((t) => ({ valor: t, texto: `${t} (${cuenta.get(t) ?? 0})` })),
  ];
}

export function filtrarEspeciales(ops: readonly OperacionEspecial[], filtro: string, busqueda: string): OperacionEspecial[] {
  const q = normalizar(busqueda.trim());
  return ops.filter((o) => {
    const pasa = filtro === ESPECIALES ? o.tipos.length > 0 : filtro === CON_ALERTAS ? o.alertas.length > 0 : filtro === TODOS || o.tipos.includes(filtro);
    if (!pasa) return false;
    if (q === "") return true;
    return normalizar([etiquetaDocumento(o.f), o.f.nombre, o.f.id, ...o.detalle, ...o.alertas].join("\n")).includes(q);
  });
}

export interface PedidoEspeciales {
  filtro: string;
  busqueda: string;
  pagina: number;
}

export const INICIO_ESPECIALES: PedidoEspeciales = { filtro: ESPECIALES, busqueda: "", pagina: 1 };

export interface EspecialesVista {
  /** The page's operations. */
  filas: OperacionEspecial[];
  /** The operations the filter and search leave, over all pages. */
  resultados: number;
  pagina: number;
  paginas: number;
  filtros: { valor: string; texto: string }[];
  /** Operations in all. */
  total: number;
  /** The regime movements' count by kind. */
  sumas: [string, string][];
}

export function vistaEspeciales(ops: readonly OperacionEspecial[], { filtro, busqueda, pagina }: PedidoEspeciales): EspecialesVista {
  const lista = filtrarEspeciales(ops, filtro, busqueda);
  const trozo = paginar(lista, pagina, POR_PAGINA);
  return {
    filas: trozo.filas, resultados: lista.length, pagina: trozo.pagina, paginas: trozo.paginas,
    filtros: filtrosEspeciales(ops), total: ops.length, sumas: sumasMovimientos(ops),
  };
}
