// The typed calls of the destination section; each function calls exactly one command.
import { invocar } from "../../lib/invocar";
import type { Periodo } from "../../lib/dinero";
import type { ParRegla } from "../comprobantes/destinos";
import type { Clase, Caso, VistaHistorica } from "./historica";
import type { Accion, Asignacion, Mapa } from "./mensual";
import type { DatosRegularizar } from "./regularizar";

type P = Pick<Periodo, "ruc" | "year" | "month">;

export interface PeticionMensual {
  accion: Accion;
  firma: string;
  motivo: string;
  manual?: string;
  asignaciones?: Asignacion[];
  sustituir?: boolean;
  confirmarCruce?: boolean;
  fecha?: string;
  glosa?: string;
}

export interface PeticionHistorica {
  clase: Clase;
  dia: string;
  casos: Caso[];
  manual?: string;
  firma: string;
}

export type Propuesta = Record<string, unknown> & { revision: string; otroEjercicio?: boolean; partidas?: unknown[] };

const conciliar = <T,>(p: P, peticion: Record<string, unknown>) =>
  invocar<T>("conciliacion_mensual", { ruc: p.ruc, ejercicio: Number(p.year), mes: p.month, peticion });

export const apiDestinos = {
  guardar: (ruc: string, origen: string, anterior: Record<string, unknown>, regla: { filas: ParRegla[]; modo: string; plazo?: { entrePeriodos: boolean; dias: number } }) =>
    invocar<null>("guardar_destinos", { ruc, origen, anterior, regla }),
  regularizar: (p: P, seleccion: (DatosRegularizar & { confirmarAmarre?: boolean })[], retirar: boolean, motivo: string) =>
    invocar<number>("regularizar_destinos", { ruc: p.ruc, ejercicio: Number(p.year), mes: p.month, seleccion, retirar, motivo }),
  mapa: (p: P) => conciliar<Mapa>(p, { accion: "consultar" }),
  operar: (p: P, peticion: PeticionMensual) => conciliar<{ id?: string | null; cantidad?: number | null; numero?: number | null }>(p, { ...peticion }),
  historico: (p: P) => conciliar<VistaHistorica>(p, { accion: "historico" }),
  previsualizar: (p: P, peticion: PeticionHistorica) => conciliar<Propuesta>(p, { accion: "previsualizarHistorico", ...peticion }),
  aprobar: (p: P, peticion: PeticionHistorica & { revision: string; motivo: string; confirmarEjercicio: boolean }) =>
    conciliar<{ numero?: number | null }>(p, { accion: "aprobarHistorico", confirmar: true, ...peticion }),
};
