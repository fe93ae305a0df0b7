// The one-cent base roundings a user approves in bulk: the lines, the net of the marked ones and
// the limits of one approval.
import { escribirImporte, leerImporteLibreConSigno } from "../dinero";

export const MAXIMO_REDONDEOS = 1000;

export interface LineaRedondeo {
  id: string;
  comprobante: string;
  tercero: string;
  ajuste: { original: string; igv: string; total: string; diferencia: string; ajustada: string };
  /** Whether the document's XML supports the rounding; absent when no XML was compared. */
  justificado?: boolean;
}

export type FormaRedondeo = "preliminar" | "lote";

export const TEXTOS_REDONDEO = {
  titulo: { preliminar: "Revisar redondeos del preliminar", lote: "Revisar redondeos del lote" },
  comun: "Comprueba cada diferencia con su comprobante. La base fiscal, el IGV y el total se conservan. Solo la partida contable usa el total menos el IGV.",
  forma: {
    preliminar: "Se incluirán las filas marcadas con la base original de SIRE. El ajuste del asiento queda registrado por separado. No se enviará nada a SUNAT.",
    lote: "El ajuste se aplica a la vista previa del lote. Revisa y confirma los asientos para guardarlos. El preliminar requiere otra revisión.",
  },
  confirmar: { preliminar: "Incluir con base fiscal original", lote: "Aplicar al lote" },
} as const;

/** A difference as shown: "+" in front unless it is negative. */
export function textoDiferencia(d: string): string {
  return d.startsWith("-") ? d : `+${d}`;
}

export function pieRedondeos(lineas: readonly LineaRedondeo[], marcadas: ReadonlySet<string>, moneda: string): string {
  const neto = lineas.reduce((s, l) => (marcadas.has(l.id) ? s + leerImporteLibreConSigno(l.ajuste.diferencia) : s), 0n);
  return `${marcadas.size} de ${lineas.length} · Ajuste neto ${moneda} ${escribirImporte(neto)}`;
}

export function puedeAprobar(marcadas: ReadonlySet<string>, ocupado: boolean): boolean {
  return !ocupado && marcadas.size > 0 && marcadas.size <= MAXIMO_REDONDEOS;
}
