// The payment entries the regimes (detraction, withholding, perception) suggest for the month:
// a state per movement and, when everything is in place, the two accounts of a draft entry.
import type { LibroSire } from "../control";
import { REGIMENES, type Movimiento as MovimientoRegimen } from "../especiales";

/** A regime movement as the dossier reads it: an older record may lack its date and number. */
export type Movimiento = Pick<MovimientoRegimen, "tipo" | "moneda" | "importe" | "estado"> & Partial<Pick<MovimientoRegimen, "fecha" | "numero">>;

export interface DocumentoPago {
  id: string;
  libro: LibroSire;
  documento: string;
  movimientos: readonly Movimiento[];
  /** Vouchers linked to the document, and whether the single one also carries others. */
  asientos: number;
  compartido: boolean;
  /** A CDR in state "Revisar", or a stored validity state "Anulado", "Rechazado" or "Por verificar". */
  revisar: boolean;
}

export interface CuentasRegimen {
  id: string;
  debe?: string;
  haber?: string;
}

export interface FilaPago {
  libro: LibroSire;
  documento: string;
  regimen: string;
  fecha: string;
  constancia: string;
  moneda: string;
  importe: string;
  debe: string;
  haber: string;
  estado: string;
}

/** The six account ids, RCE first, kinds in order. */
export function idsCuentas(): string[] {
  return (["RCE", "RVIE"] as const).flatMap((l) => REGIMENES.map((r) => `${l} · ${r}`));
}

export function pagosRegimen(documentos: readonly DocumentoPago[], cuentas: ReadonlyMap<string, CuentasRegimen>, aaaamm: string, moneda: string | null): FilaPago[] {
  const filas: FilaPago[] = [];
  for (const d of documentos) {
    for (const m of d.movimientos) {
      const c = cuentas.get(`${d.libro} · ${m.tipo}`);
      const fecha = m.fecha ?? "";
      const estado =
        m.estado !== "Sustentado" ? "Falta sustento"
        : fecha.slice(0, 7).replace("-", "") !== aaaamm ? "Pago de otro período"
        : m.moneda !== moneda ? "Revisar tipo de cambio"
        : !c || !c.debe || !c.haber || c.debe === c.haber ? "Configura las cuentas"
        : d.asientos !== 1 || d.compartido ? "Verificar asiento de origen"
        : d.revisar ? "Revisar comprobante"
        : "Propuesta";
      const propuesta = estado === "Propuesta";
      filas.push({
        libro: d.libro, documento: d.documento, regimen: m.tipo, fecha, constancia: m.numero ?? "", moneda: m.moneda, importe: m.importe,
        debe: propuesta ? c!.debe! : "", haber: propuesta ? c!.haber! : "", estado,
      });
    }
  }
  return filas;
}
