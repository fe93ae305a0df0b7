// The supporting documents of each tax document of the month, their alerts and the validity
// state kept in the dossier (SUNAT's answer or the user's choice).
import type { LibroSire } from "../control";

export interface Adjunto {
  documento: string;
  clase: "XML" | "PDF" | "CDR";
  huella: string;
  estado?: string | null;
  motivo?: string | null;
  bytes?: number;
}

export interface DocumentoMes {
  id: string;
  libro: LibroSire;
  /** The document's label (kind-serie-number). */
  documento: string;
  nombre: string;
  total: string;
}

export interface FilaEstado {
  id: string;
  estado: string;
  fuente: string;
}

export interface FilaSustento {
  id: string;
  libro: LibroSire;
  documento: string;
  nombre: string;
  xml: string;
  pdf: string;
  cdr: string;
  alertas: string;
  estado: string;
  fuente: string;
}

export const ESTADOS_VALIDEZ = ["Vigente", "Anulado", "Rechazado", "Por verificar"] as const;
export const FILTROS_SUSTENTOS = ["Todos", "Sin XML", "Sin XML ni PDF", "Con alertas", "Anulado", "Rechazado", "Sin consulta"] as const;

const RECHAZO_CDR = /código [23]\d{3}$/;

function esCero(t: string): boolean {
  return /^-?0*(\.0*)?$/.test(t.trim()) && t.trim() !== "";
}

/** One row per document; `estados` holds the edited rows over the stored revision. */
export function estadoSustentos(documentos: readonly DocumentoMes[], adjuntos: readonly Adjunto[], estados: ReadonlyMap<string, FilaEstado>): FilaSustento[] {
  return documentos.map((d) => {
    const de = (clase: Adjunto["clase"]) => adjuntos.find((a) => a.documento === d.id && a.clase === clase);
    const xml = de("XML");
    const pdf = de("PDF");
    const cdr = de("CDR");
    const fila = estados.get(d.id);
    const alertas: string[] = [];
    if (!xml) alertas.push("Sin XML");
    if (!xml && !pdf) alertas.push("Sin XML ni PDF");
    if (xml?.estado === "Revisar") alertas.push("Revisar XML");
    let rechazo = false;
    if (cdr?.estado === "Revisar") {
      rechazo = RECHAZO_CDR.test(cdr.motivo ?? "");
      alertas.push(rechazo ? "Rechazado según CDR" : cdr.motivo || "Revisar CDR");
    }
    if (d.libro === "RVIE" && esCero(d.total)) alertas.push("Total cero · verificar baja");
    if (fila && fila.estado !== "Vigente") alertas.push(fila.estado);
    return {
      id: d.id,
      libro: d.libro,
      documento: d.documento,
      nombre: d.nombre,
      xml: xml?.estado ?? "",
      pdf: pdf ? "Sí" : "",
      cdr: cdr ? cdr.motivo || (cdr.estado ?? "") : "",
      alertas: alertas.join(" · "),
      estado: fila?.estado ?? (rechazo ? "Rechazado" : "Sin consulta"),
      fuente: fila?.fuente ?? (rechazo ? "CDR" : ""),
    };
  });
}

export function cumpleFiltroSustento(f: FilaSustento, filtro: (typeof FILTROS_SUSTENTOS)[number]): boolean {
  if (filtro === "Todos") return true;
  if (filtro === "Con alertas") return f.alertas !== "";
  return f.alertas.split(" · ").includes(filtro) || f.estado === filtro;
}

const CODIGOS: Record<string, string> = { "0": "No informado", "1": "Aceptado", "2": "Anulado", "3": "Autorizado", "4": "No autorizado" };

/** The dossier row of SUNAT's validity answer for one document. */
export function estadoConsultado(id: string, codigo: string, ahora: Date): FilaEstado {
  const estado = codigo === "2" ? "Anulado" : codigo === "1" ? "Vigente" : "Por verificar";
  return { id, estado, fuente: `Consulta Integrada · ${CODIGOS[codigo] ?? `Código ${codigo}`} · ${ahora.toISOString()}` };
}
