// The typed calls of the SIRE comparison screens; each function calls exactly one command.
import { invocar } from "../../lib/invocar";
import type { CambioSire, DocumentoSire, Libro, PanelSire } from "../../lib/sire/panel";

export interface PeriodoSire {
  ruc: string;
  ejercicio: number;
  mes: number;
}

/** The period of a panel's RUC and YYYYMM. */
export function periodoDePanel(p: Pick<PanelSire, "ruc" | "periodo">): PeriodoSire {
  return { ruc: p.ruc, ejercicio: Number(p.periodo.slice(0, 4)), mes: Number(p.periodo.slice(4)) };
}

export interface CredencialesSire {
  clientId: string;
  clientSecret: string;
  usuario: string;
  clave: string;
}

export interface VistaPreviaSire {
  id: string;
  documentos: DocumentoSire[];
  observaciones: string[];
  motivos: (string | null)[];
}

export interface MovimientoRegimen {
  tipo: string;
  moneda: string;
  importe: string;
  base: string;
  tasa: string;
  estado: string;
  fecha: string;
  numero: string;
}

export const apiSire = {
  panel: (periodo: PeriodoSire, libro: Libro) => invocar<PanelSire>("panel_sire", { periodo, libro }),
  editarPreliminar: (periodo: PeriodoSire, libro: Libro, version: string, llave: string, cambio: CambioSire | null) =>
    invocar<string>("editar_preliminar", { periodo, libro, version, llave, cambio }),
  archivoPropuesta: (periodo: PeriodoSire, libro: Libro, anterior: string, contenido: string) =>
    invocar<unknown>("archivo_propuesta", { periodo, libro, anterior, contenido }),
  revisarRedondeos: (periodo: PeriodoSire, libro: Libro, firma: string, decisiones: { llave: string; cambio: CambioSire }[]) =>
    invocar<unknown>("revisar_redondeos", { periodo, libro, firma, decisiones }),
  configurada: (empresa: string) => invocar<boolean>("sire_configurada", { empresa }),
  consultar: (periodo: PeriodoSire, libro: Libro, credenciales: CredencialesSire | null, porFechas: boolean, contenido: string | null) =>
    invocar<VistaPreviaSire>("consultar_sire", { periodo, libro, credenciales, porFechas, contenido }),
  confirmar: (periodo: PeriodoSire, id: string, indices: number[]) => invocar<number>("confirmar_sire", { periodo, id, indices }),
  guardarRegimenes: (periodo: PeriodoSire, libro: Libro, documento: string, anterior: number | null, movimientos: MovimientoRegimen[], motivo: string) =>
    invocar<unknown>("guardar_regimenes", { periodo, libro, documento, anterior, movimientos, motivo }),
};
