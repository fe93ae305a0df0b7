// The migration commands: folders, companies of the copy, the preview and import of a new company,
// and the plan, references and templates reviews of a registered one.
import { Canal, invocar, type Avance } from "../../lib/invocar";

export const SISTEMA = "mastercont";

export interface Pedido {
  sistema: typeof SISTEMA;
  carpetas: Record<string, string>;
  ruc: string;
  ejercicios: number[];
}

export interface EmpresaOrigen {
  ruc: string;
  nombre: string;
  ejercicios: number[];
}

export interface Caso {
  cantidad: number;
  ejemplos: string[];
}

export type Casos = Record<string, Caso>;

export interface MesMigrado {
  asientos: number;
  partidas: number;
  debe: string;
  haber: string;
}

export interface VistaPlan {
  huella: string;
  cuentas: number;
  reglas: string[];
  revision: Record<string, string>;
  informativas: number;
  conservadas: number;
  ausentes: number;
  tipos: Record<string, number>;
  avisos: string[];
}

export interface VistaPlantillas {
  huella: string;
  compatibles: string[];
  omitidas: string[];
}

export interface VistaReferencias {
  huella: string;
  formatos: string[];
  avisos: string[];
  reemplazos: number[];
}

export interface VistaPrevia {
  nombre: string;
  huella: string;
  cuentas: number;
  terceros: number;
  asientos: number;
  partidas: number;
  pendientes: number;
  meses: Record<string, MesMigrado>;
  diarios: Record<string, string>;
  plan: VistaPlan;
  formatos: string[];
  plantillas: VistaPlantillas;
  bloqueos: Casos;
  avisos: Casos;
  observaciones: Casos;
}

export type Modalidad = { modo: "estricta" } | { modo: "observaciones"; acepto: boolean };

type Revision = { huella: string | null; confirmacion: string | null };
const REVISAR: Revision = { huella: null, confirmacion: null };

export const apiMigracion = {
  elegirCarpeta: (clave: string) => invocar<string | null>("elegir_carpeta_migracion", { sistema: SISTEMA, clave }),
  explorar: (carpetas: Record<string, string>) => invocar<EmpresaOrigen[]>("explorar_migracion", { sistema: SISTEMA, carpetas }),
  revisar: (pedido: Pedido, alAvance: (a: Avance) => void) => invocar<VistaPrevia>("revisar_migracion", { pedido, avance: new Canal(alAvance) }),
  confirmar: (a: { pedido: Pedido; huella: string; confirmacion: string; modalidad: Modalidad }, alAvance: (a: Avance) => void) =>
    invocar<VistaPrevia>("confirmar_migracion", { ...a, avance: new Canal(alAvance) }),
  plan: (pedido: Pedido, r: Revision = REVISAR) => invocar<VistaPlan>("plan_migracion", { pedido, ...r }),
  referencias: (pedido: Pedido, r: Revision = REVISAR) => invocar<VistaReferencias>("referencias_migracion", { pedido, ...r }),
  plantillas: (pedido: Pedido, r: Revision = REVISAR) => invocar<VistaPlantillas>("plantillas_migracion", { pedido, ...r }),
};
