// A report's rows as the file writers take them: all at once, or batch after batch when the
// report's rows come in batches.
import type { Fila, PedirFilas, Reporte } from "./registro";

export const SIN_TANDAS = "El informe llega por partes y no hay quien las entregue.";

export const sinTandas: PedirFilas = () => Promise.reject(new Error(SIN_TANDAS));

/** The batches of rows of `r`, one at a time. */
export async function* filasEnTandas(r: Pick<Reporte, "filas" | "tandas">, pedir: PedirFilas): AsyncGenerator<readonly Fila[]> {
  if (!r.tandas) {
    yield r.filas;
    return;
  }
  for (let i = 0; i < r.tandas.cuantas; i++) yield await pedir(r.tandas.clave, i);
}

/** The report with all its rows, for a writer that needs them together. */
export async function reporteEntero(r: Reporte, pedir: PedirFilas): Promise<Reporte> {
  if (!r.tandas) return r;
  const filas: Fila[] = [];
  for await (const tanda of filasEnTandas(r, pedir)) for (const f of tanda) filas.push(f);
  return { ...r, filas, tandas: undefined, tandasPartidas: undefined };
}
