// Grouped ranges of documents (a serie from one number to another in one line) set against the
// individual documents the company entered. Nothing is prorated: a range only counts and sums.
import { escribirImporte } from "../../dinero";
import type { LibroSire } from "../control";
import { centavos } from "../filas";

export interface DocumentoRango {
  tipo: string;
  serie: string;
  numero: string;
  /** The party's identification (RCE). */
  tercero: string;
  total: string;
  /** One voucher of its own dated in the month, with a total, from SIRE or in the accounting currency. */
  contado: boolean;
}

export interface FilaRango {
  fuente: string;
  libro: LibroSire;
  documento: string;
  tercero: string;
  esperados: string;
  enZulk: string;
  total: string;
  detalle: string;
  estado: string;
}

const IMPORTE = /^-?\d{1,15}(\.\d{1,2})?$/;
const NUMERO = /^\d{1,20}$/;

function clave(libro: LibroSire, tipo: string, serie: string, tercero: string): string {
  return [tipo, serie.toUpperCase(), libro === "RCE" ? tercero : ""].join(":");
}

/** The state of each range of one register and source ("Propuesta" or "Definitivo"). */
export function revisarRangos(
  libro: LibroSire, fuente: string, rangos: readonly (readonly string[])[], ruc: string, aaaamm: string, documentos: readonly DocumentoRango[],
): FilaRango[] {
  const n = libro === "RCE" ? 9 : 8;
  const iTotal = libro === "RCE" ? 24 : 25;
  const grupos = new Map<string, DocumentoRango[]>();
  for (const d of documentos) {
    if (!/^\d+$/.test(d.numero)) continue;
    const k = clave(libro, d.tipo, d.serie, d.tercero);
    grupos.set(k, [...(grupos.get(k) ?? []), d]);
  }
  for (const [i, r] of rangos.entries()) {
    if (r[0] !== ruc || r[2] !== aaaamm || !NUMERO.test(r[n] ?? "") || !NUMERO.test(r[n + 1] ?? "")) {
      throw `Revisa el RUC, período y límites del rango. · ${libro} fila ${i + 1}`;
    }
  }
  const leidos = rangos.map((r, i) => ({
    i, r, clave: clave(libro, r[6] ?? "", r[7] ?? "", r[12] ?? ""), primero: BigInt(r[n]), ultimo: BigInt(r[n + 1]),
  }));
  const solapados = new Set<number>();
  const orden = [...leidos].sort((a, b) => (a.clave < b.clave ? -1 : a.clave > b.clave ? 1 : a.primero < b.primero ? -1 : a.primero > b.primero ? 1 : 0));
  const hasta = new Map<string, { ultimo: bigint; i: number }>();
  for (const x of orden) {
    const previo = hasta.get(x.clave);
    if (previo && x.primero <= previo.ultimo) {
      solapados.add(x.i);
      solapados.add(previo.i);
    }
    if (!previo || x.ultimo > previo.ultimo) hasta.set(x.clave, { ultimo: x.ultimo, i: x.i });
  }
  return leidos.map(({ i, r, clave: k, primero, ultimo }) => {
    const dentro = (grupos.get(k) ?? []).filter((d) => BigInt(d.numero) >= primero && BigInt(d.numero) <= ultimo);
    const esperados = ultimo - primero + 1n;
    const suma = dentro.reduce((s, d) => s + centavos(d.total), 0n);
    const total = r[iTotal] ?? "";
    const estado =
      primero < 1n || ultimo <= primero || !IMPORTE.test(total) ? "Rango inválido"
      : solapados.has(i) ? "Solapamiento"
      : BigInt(dentro.length) !== esperados ? "Falta detalle"
      : dentro.some((d) => !d.contado) ? "Revisar asientos"
      : suma !== centavos(total) ? "Diferencia"
      : "Detalle conciliado";
    return {
      fuente, libro,
      documento: `${r[6] ?? ""} ${(r[7] ?? "").toUpperCase()} ${r[n]}–${r[n + 1]}`,
      tercero: r[12] ?? "",
      esperados: esperados.toString(),
      enZulk: String(dentro.length),
      total,
      detalle: escribirImporte(suma),
      estado,
    };
  });
}
