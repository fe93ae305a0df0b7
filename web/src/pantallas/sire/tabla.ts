// The comparison table's filtering: what the search matches, the state counts, the pages and the
// roundings offered for review in bulk.
import { DUPLICADO, ESTADOS, ESTADOS_DECISION, estadoDecision, firmaFila, type FilaComparada } from "../../lib/sire/comparar";
import { etiquetaDocumento } from "../../lib/sire/filas";
import type { CambioSire, PanelSire } from "../../lib/sire/panel";
import { MAXIMO_REDONDEOS } from "../../lib/redondeos/redondeos";
import { normalizar } from "../empresas/texto";
import type { PasoSire } from "../espacio/navegacion";

export const FILAS_POR_PAGINA = 40;
export const TODOS = "Todos";

export function asientoCorto(a: { subdiario?: string | null; numero?: string | number | null }): string {
  return `${a.subdiario ?? ""}-${a.numero ?? ""}`;
}

/** One searchable text per row, computed once per comparison. */
export function textoBusqueda(f: FilaComparada): string {
  const partes: string[] = [f.car, f.ticket, f.estado, ...f.diferencias, f.cambio?.motivo ?? ""];
  for (const r of [f.sunat, f.zulk, f.borrador]) if (r) partes.push(r.id, r.nombre, etiquetaDocumento(r));
  for (const a of f.asientos) partes.push(asientoCorto(a));
  return normalizar(partes.join("\n"));
}

export function estadoEnPaso(f: FilaComparada, paso: PasoSire): string {
  return paso === "Preliminar" ? estadoDecision(f) : f.estado;
}

export function estadosDelPaso(paso: PasoSire): readonly string[] {
  return paso === "Preliminar" ? ESTADOS_DECISION : ESTADOS;
}

/** "Todos (n)" and every state of the step with its count. */
export function opcionesFiltro(filas: readonly FilaComparada[], paso: PasoSire): { valor: string; texto: string }[] {
  const cuenta = new Map<string, number>();
  for (const f of filas) cuenta.set(estadoEnPaso(f, paso), (cuenta.get(estadoEnPaso(f, paso)) ?? 0) + 1);
  return [
    { valor: TODOS, texto: `Todos (${filas.length})` },
    ...estadosDelPaso(paso).map((e) => ({ valor: e, texto: `${e} (${cuenta.get(e) ?? 0})` })),
  ];
}

export function filtrarFilas(
  filas: readonly FilaComparada[],
  textos: ReadonlyMap<FilaComparada, string>,
  paso: PasoSire,
  filtro: string,
  busqueda: string,
): FilaComparada[] {
  const q = normalizar(busqueda.trim());
  return filas.filter((f) => (filtro === TODOS || estadoEnPaso(f, paso) === filtro) && (q === "" || (textos.get(f) ?? "").includes(q)));
}

/** The shown rows whose usable rounding awaits its first decision, at most as many as one review takes. */
export function candidatosRedondeo(filas: readonly FilaComparada[]): FilaComparada[] {
  return filas.filter((f) => f.redondeo && !f.cambio && !f.pendientes.includes(DUPLICADO)).slice(0, MAXIMO_REDONDEOS);
}

export const FALTA_REVISAR_BASE = "Actualiza y revisa las diferencias del comprobante.";

/** The decision that keeps SIRE's fiscal base over a voucher's one-cent rounding. */
export function decisionBaseFiscal(f: FilaComparada): CambioSire {
  const r = f.redondeo;
  if (!r || !f.zulk || (f.cambio && !f.desactualizada) || f.pendientes.includes(DUPLICADO)) throw new Error(FALTA_REVISAR_BASE);
  return {
    accion: "incluir",
    firma: firmaFila(f),
    datos: { ...f.zulk },
    conservarBaseFiscal: true,
    motivo: `Base fiscal conservada ${r.original} · Partida contable ${r.ajustada} · Redondeo ${r.diferencia}`,
  };
}

/** The pending count's button text. */
export function textoPendientes(n: number): string {
  return `${n} ${n === 1 ? "pendiente" : "pendientes"} de revisión`;
}

export const NOMBRES_REGISTRO: Record<PanelSire["libro"], string> = { RCE: "Compras · RCE", RVIE: "Ventas e ingresos · RVIE" };
