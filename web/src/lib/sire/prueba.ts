// Small panels and rows for the SIRE tests.
import type { ControlMes } from "./control";
import { filaVacia, type FilaSire } from "./filas";
import type { AsientoSire, ContextoSire, DocumentoSire, LocalSire, PanelSire } from "./panel";

export const RCE: ContextoSire = { ruc: "20100070970", empresa: "Comercial Andina SAC", periodo: "202403", libro: "RCE", moneda: "PEN" };
export const RVIE: ContextoSire = { ...RCE, libro: "RVIE" };

/** A purchase invoice that passes every check. */
export function compra(extra: Partial<FilaSire> = {}): FilaSire {
  return {
    ...filaVacia(RCE), emision: "2024-03-05", serie: "F001", numero: "123", id: "20512345678", nombre: "Proveedor SAC",
    base: "100.00", igv: "18.00", total: "118.00", ...extra,
  };
}

/** A sales invoice that passes every check. */
export function venta(extra: Partial<FilaSire> = {}): FilaSire {
  return {
    ...filaVacia(RVIE), emision: "2024-03-05", serie: "F001", numero: "45", id: "20512345678", nombre: "Cliente SAC",
    base: "100.00", igv: "18.00", total: "118.00", ...extra,
  };
}

/** A proposal document of a purchase. */
export function propuesto(extra: Partial<DocumentoSire> = {}): DocumentoSire {
  return {
    tipoDocumento: "01", serieDocumento: "F001", referencia: "123", fechaDocumento: "2024-03-05", rucTercero: "20512345678",
    tipoIdentidad: "6", razonSocial: "Proveedor SAC", moneda: "PEN", base: "100.00", igv: "18.00", total: "118.00",
    car: "20512345678010F001123", ...extra,
  };
}

export function asiento(extra: Partial<AsientoSire> = {}): AsientoSire {
  return {
    id: "a1", revision: 1, fecha: "2024-03-05", subdiario: "11", numero: "1", glosa: "Compra", moneda: "PEN", redondeo: null,
    tipoCambio: null, multiple: false,
    partidas: [["6011", "100.00", "0.00"], ["40111", "18.00", "0.00"], ["4212", "0.00", "118.00"]],
    ...extra,
  };
}

export function local(extra: Partial<LocalSire> = {}): LocalSire {
  return { ...propuesto(), car: undefined, id: "d1", origen: "SIRE", periodo: "202403", especial: null, asientos: [asiento()], ...extra };
}

export function panel(extra: Partial<PanelSire> = {}): PanelSire {
  return {
    ...RCE, cerrado: false, version: "v1", sincronizado: "2024-04-02T10:00:00Z", origen: "SUNAT",
    propuesta: { documentos: [], observaciones: [] }, cambios: {}, locales: [], sinMovimientoDefinitivo: null, firma: "f1",
    ...extra,
  };
}

/** A month of control with one purchase whose cells a spreadsheet would read as formulas or round. */
export const CONTROL: ControlMes = {
  mes: 3, estado: "Diferencias", cerrado: false, moneda: "PEN", firma: "f",
  RCE: {
    registro: null, propuestos: null, leidos: null, contables: 1, pendientes: 1, cambios: 0, alertas: [], avisos: ["- Ajuste de la línea 7"],
    filas: [{
      clave: ["20512345678", "01", "F001", "9"], cambio: true, contabilizado: true, errores: ["Total del asiento"],
      zulk: { base: "1000000000000000.00", igv: "18.00", total: "=118", nombre: "=HYPERLINK(1)", tercero: "20512345678" },
      asiento: { id: "a", codigo: "11", numero: 4, fecha: "2025-03-05", total: "118.00", igv: "18.00", redondeo: null },
    }],
  },
  RVIE: { registro: { id: "3", origen: "Archivo", autor: "Ana", fecha: "2025-04-01T10:00:00Z" }, propuestos: 0, leidos: 0, contables: 0, pendientes: 0, cambios: 0, filas: [], alertas: [], avisos: [] },
  historial: [{ fecha: "2025-04-01T10:00:00Z", autor: "Ana", accion: "Registro definitivo", motivo: null, detalle: { archivo: "3", partes: [{ nombre: "a.txt", sha256: "x" }, { nombre: "b.txt", sha256: "y" }] } }],
};
