// The SIRE control's commands, each called exactly as the screens need it.
import { invocar } from "../../lib/invocar";
import type { Periodo } from "../../lib/dinero";
import type { ParteArchivo } from "./archivos";
import type { ControlMes, LibroSire, PeriodoSire } from "../../lib/sire/control";

export function periodoSire(p: Pick<Periodo, "ruc" | "year" | "month">, mes = p.month): PeriodoSire {
  return { ruc: p.ruc, ejercicio: Number(p.year), mes };
}

export const apiControl = {
  mes: (periodo: PeriodoSire) => invocar<ControlMes>("control_sire", { periodo }),
  anio: (periodo: PeriodoSire) => invocar<ControlMes[]>("control_sire", { periodo: { ...periodo, mes: 0 } }),
  cierre: (periodo: PeriodoSire, cerrar: boolean, firma: string, motivo: string) => invocar<null>("cierre_sire", { periodo, cerrar, firma, motivo }),
  archivar: (periodo: PeriodoSire, libro: LibroSire, anterior: string, archivo: ParteArchivo | null, constancia: string | null) =>
    invocar<null>("archivar_sire", { periodo, libro, anterior, archivo, constancia }),
  recuperar: (periodo: PeriodoSire, id: string) => invocar<ParteArchivo[]>("recuperar_sire", { periodo, id }),
};
