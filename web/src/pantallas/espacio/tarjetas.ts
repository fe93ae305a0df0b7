// The start cards of the workspace: what a section bound to a period shows without one, and when
// the first-login card appears.

export type CasoSinPeriodo = "cargando" | "fallo" | "periodo" | "empresa" | "primera" | "sinAsignar";

export interface EstadoEmpresas {
  cargando: boolean;
  /** The load error of the companies list, if the last load failed. */
  error: string | null;
  /** How many companies the list holds. */
  empresas: number;
  /** Whether a company is selected. */
  conEmpresa: boolean;
  esAdmin: boolean;
}

export interface TarjetaSinPeriodo {
  titulo: string | null;
  linea: string | null;
  /** The dialog its button opens. */
  boton: "empresa" | "periodo" | null;
}

/**
 * Which placeholder applies. A failed first load says nothing about the companies: it shows the
 * failure with a way to try again, never a card for a case that may not be this one.
 */
export function casoSinPeriodo(e: EstadoEmpresas): CasoSinPeriodo {
  if (e.cargando) return "cargando";
  if (e.conEmpresa) return "periodo";
  if (e.empresas > 0) return "empresa";
  if (e.error !== null) return "fallo";
  return e.esAdmin ? "primera" : "sinAsignar";
}

const ELIGE_EMPRESA = "Elige la empresa con la que vas a trabajar para abrir sus registros contables.";

export const TARJETAS: Record<CasoSinPeriodo, TarjetaSinPeriodo> = {
  cargando: { titulo: "Cargando empresas…", linea: null, boton: null },
  fallo: { titulo: null, linea: null, boton: null },
  periodo: { titulo: "Elige el período de trabajo", linea: "Selecciona el mes y el año de los registros que deseas abrir.", boton: "periodo" },
  empresa: { titulo: "Selecciona una empresa", linea: ELIGE_EMPRESA, boton: "empresa" },
  primera: { titulo: "Registra tu primera empresa", linea: ELIGE_EMPRESA, boton: "empresa" },
  sinAsignar: { titulo: "Sin empresas asignadas", linea: "Pide al administrador que te asigne una empresa para empezar.", boton: "empresa" },
};

/** "Ya puedes empezar a trabajar": the first login after the first administrator, on the server, with no company yet. */
export function muestraPrimerIngreso(p: { primerIngreso: boolean; servidor: boolean; soloLectura: boolean; cargando: boolean; empresas: number; error: string | null }): boolean {
  return p.primerIngreso && p.servidor && !p.soloLectura && !p.cargando && p.error === null && p.empresas === 0;
}
