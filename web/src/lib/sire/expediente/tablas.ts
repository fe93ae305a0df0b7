// The dossier's derived tables, shared by the tabs and the workbook: the month's documents of
// each register, their ranges, supporting-document states and regime payments.
import { etiquetaDocumento, normalizarFila } from "../filas";
import type { Libro, LocalSire } from "../panel";
import { filasVigentes, type DatosExpediente, type FilaRevision } from "./datos";
import { pagosRegimen, type CuentasRegimen, type DocumentoPago, type FilaPago, type Movimiento } from "./pagos";
import { revisarRangos, type DocumentoRango, type FilaRango } from "./rangos";
import { estadoSustentos, type FilaEstado, type FilaSustento } from "./sustentos";

const LIBROS: readonly Libro[] = ["RCE", "RVIE"];

export function aaaammDe(d: DatosExpediente): string {
  return d.mes.RCE.panel.periodo;
}

/** The register's tax documents of the month. */
export function documentosMes(d: DatosExpediente, libro: Libro): LocalSire[] {
  const panel = d.mes[libro].panel;
  return panel.locales.filter((l) => l.periodo === panel.periodo);
}

function texto(v: unknown): string {
  return v === null || v === undefined ? "" : String(v);
}

export function tablaRangos(d: DatosExpediente): FilaRango[] {
  const filas: FilaRango[] = [];
  for (const libro of LIBROS) {
    const { panel, final } = d.mes[libro];
    const docs: DocumentoRango[] = documentosMes(d, libro).map((l) => {
      const f = normalizarFila(panel, l);
      const a = l.asientos ?? [];
      const contado = a.length === 1 && !a[0].multiple && a[0].fecha.slice(0, 7).replace("-", "") === panel.periodo && texto(l.total) !== ""
        && (l.origen === "SIRE" || f.moneda === panel.moneda);
      return { tipo: f.tipo, serie: f.serie, numero: f.numero, tercero: f.id, total: texto(l.total), contado };
    });
    const fuentes: [string, readonly unknown[] | undefined][] = [["Propuesta", panel.propuesta?.rangos], ["Definitivo", final?.rangos]];
    for (const [fuente, rangos] of fuentes) {
      if (rangos && rangos.length > 0) filas.push(...revisarRangos(libro, fuente, rangos.map((r) => (r as unknown[]).map(texto)), panel.ruc, panel.periodo, docs));
    }
  }
  return filas;
}

/** The "Estados" rows in force by document. */
export function estadosVigentes(d: DatosExpediente, edicion: readonly FilaRevision[] | null): Map<string, FilaEstado> {
  return new Map(filasVigentes(d, "Estados", edicion).map((f) => [f.id, { id: f.id, estado: f.estado, fuente: f.fuente }]));
}

export function tablaSustentos(d: DatosExpediente, estados: ReadonlyMap<string, FilaEstado>): FilaSustento[] {
  return LIBROS.flatMap((libro) => {
    const panel = d.mes[libro].panel;
    const docs = documentosMes(d, libro).map((l) => ({
      id: l.id, libro, documento: etiquetaDocumento(normalizarFila(panel, l)), nombre: texto(l.razonSocial), total: texto(l.total),
    }));
    return estadoSustentos(docs, d.carpeta.adjuntos, estados);
  });
}

export function cuentasVigentes(d: DatosExpediente, edicion: readonly FilaRevision[] | null): Map<string, CuentasRegimen> {
  return new Map(filasVigentes(d, "Cuentas", edicion).map((f) => [f.id, { id: f.id, debe: f.debe, haber: f.haber }]));
}

export function tablaPagos(d: DatosExpediente, cuentas: ReadonlyMap<string, CuentasRegimen>): FilaPago[] {
  const estados = estadosVigentes(d, null);
  const docs: DocumentoPago[] = LIBROS.flatMap((libro) => {
    const panel = d.mes[libro].panel;
    return documentosMes(d, libro).map((l) => {
      const a = l.asientos ?? [];
      const cdr = d.carpeta.adjuntos.some((x) => x.documento === l.id && x.clase === "CDR" && x.estado === "Revisar");
      const estado = estados.get(l.id)?.estado ?? "";
      return {
        id: l.id, libro, documento: etiquetaDocumento(normalizarFila(panel, l)),
        movimientos: ((l.especial?.control?.movimientos ?? []) as Movimiento[]),
        asientos: a.length, compartido: a.some((x) => x.multiple),
        revisar: cdr || ["Anulado", "Rechazado", "Por verificar"].includes(estado),
      };
    });
  });
  return pagosRegimen(docs, cuentas, aaaammDe(d), d.mes.RCE.panel.moneda);
}
