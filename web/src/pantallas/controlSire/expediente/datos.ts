// The month's dossier as one load, its fingerprint, and the save of a review class once checked.
import { invocar } from "../../../lib/invocar";
import type { Libro, PanelSire } from "../../../lib/sire/panel";
import type { CuentaPlan } from "../../../lib/modelo/cuentaPlan";
import type { PeriodoSire } from "../../../lib/sire/control";
import { revisarEdicion, type Carpeta, type ClaseRevision, type DatosExpediente, type FilaRevision, type FinalRegistro } from "../../../lib/sire/expediente/datos";
import { apiComprobantes } from "../../comprobantes/api";
import { apiControl } from "../api";
import type { ParteArchivo } from "../archivos";

export const apiExpediente = {
  panel: (periodo: PeriodoSire, libro: Libro) => invocar<PanelSire>("panel_sire", { periodo, libro }),
  carpeta: (periodo: PeriodoSire) => invocar<Carpeta>("expediente_sire", { periodo }),
  version: <T>(periodo: PeriodoSire, clase: string, id: string) => invocar<T>("version_sire", { periodo, clase, id }),
  guardar: (periodo: PeriodoSire, clase: ClaseRevision, anterior: string, filas: FilaRevision[], motivo: string) =>
    invocar<null>("guardar_revision_sire", { periodo, clase, anterior, filas, motivo }),
  estadoCpe: (periodo: PeriodoSire, documento: string) => invocar<string>("estado_cpe_sire", { periodo, documento }),
  casillas: (periodo: PeriodoSire) => invocar<ParteArchivo[]>("reporte_casillas_sire", { periodo }),
  sustento: (periodo: PeriodoSire, documento: string, clase: string) => invocar<string>("descargar_sustento", { periodo, documento, clase }),
};

function usable(c: CuentaPlan): boolean {
  const conf = c.configuracion ?? {};
  return conf.registro !== "A" && conf.clase !== "X";
}

/** Everything the dossier shows, read in a fixed order. */
export async function cargarExpediente(periodo: PeriodoSire): Promise<DatosExpediente> {
  const rce = await apiExpediente.panel(periodo, "RCE");
  const rvie = await apiExpediente.panel(periodo, "RVIE");
  const control = await apiControl.mes(periodo);
  const carpeta = await apiExpediente.carpeta(periodo);
  const final = async (libro: Libro): Promise<FinalRegistro | null> => {
    const id = control[libro]?.registro?.id;
    return id === undefined || id === null ? null : apiExpediente.version<FinalRegistro>(periodo, libro, String(id));
  };
  const finalRce = await final("RCE");
  const finalRvie = await final("RVIE");
  const cuentas = (await apiComprobantes.cuentas(periodo.ruc)).filter(usable);
  return { mes: { RCE: { panel: rce, final: finalRce }, RVIE: { panel: rvie, final: finalRvie } }, control, carpeta, cuentas };
}

export function huellaExpediente(d: DatosExpediente): string {
  return [d.carpeta.firma, d.control.firma ?? "", d.mes.RCE.panel.firma, d.mes.RVIE.panel.firma].join("/");
}

export const PERIODO_CAMBIO = "El período cambió en otro puesto. Actualiza y revisa antes de continuar.";

/** Loads again and compares fingerprints; answers the fresh data. */
export async function verificarExpediente(periodo: PeriodoSire, mostrado: DatosExpediente): Promise<DatosExpediente> {
  const fresco = await cargarExpediente(periodo);
  if (huellaExpediente(fresco) !== huellaExpediente(mostrado)) throw PERIODO_CAMBIO;
  return fresco;
}

/** Saves a class's rows as its new revision, once checked and with the shown data still current. */
export async function guardarRevision(periodo: PeriodoSire, datos: DatosExpediente, clase: ClaseRevision, filas: readonly FilaRevision[], motivo: string): Promise<void> {
  const fallo = revisarEdicion(clase, filas, new Set(datos.cuentas.map((c) => c.cuenta)));
  if (fallo) throw fallo;
  await verificarExpediente(periodo, datos);
  await apiExpediente.guardar(periodo, clase, datos.carpeta.firma, [...filas], motivo.trim());
}
