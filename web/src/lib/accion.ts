// A screen's actions: the status while one runs, then its failure in the error line or its notice.
import { useCallback, useMemo, useReducer, useRef } from "react";
import { textoDeFallo } from "./invocar";

export interface EstadoAccion {
  /** The running action's status text ("" for one without a text); null while none runs. */
  estado: string | null;
  error: string | null;
  aviso: string | null;
  /** The turn of the action started last: only its end takes the status away. */
  turno: number;
}

export type PasoAccion =
  | { tipo: "empieza"; turno: number; texto: string; conservar?: boolean }
  | { tipo: "termina"; turno: number; aviso: string | void }
  | { tipo: "falla"; turno: number; fallo: unknown }
  | { tipo: "fija"; cambio: Partial<Pick<EstadoAccion, "estado" | "error" | "aviso">> };

export const SIN_ACCION: EstadoAccion = { estado: null, error: null, aviso: null, turno: 0 };

/** The messages after one step of an action: a start clears the last ones, an end leaves its own. */
export function pasoAccion(s: EstadoAccion, p: PasoAccion): EstadoAccion {
  switch (p.tipo) {
    case "empieza":
      return p.conservar ? { ...s, estado: p.texto, turno: p.turno } : { estado: p.texto, error: null, aviso: null, turno: p.turno };
    case "termina":
      return { ...s, estado: p.turno === s.turno ? null : s.estado, aviso: p.aviso || s.aviso };
    case "falla":
      return { ...s, estado: p.turno === s.turno ? null : s.estado, error: textoDeFallo(p.fallo) };
    case "fija":
      return { ...s, ...p.cambio };
  }
}

/** `conservar` keeps the last error and notice up while the action runs, for a screen whose messages outlive its actions. */
export interface OpcionesAccion {
  conservar?: boolean;
}

export interface Accion extends Omit<EstadoAccion, "turno"> {
  ocupado: boolean;
  /** Runs `trabajo` with `texto` as its status; the text it returns, if any, becomes the notice. */
  correr: (texto: string, trabajo: () => Promise<string | void>, o?: OpcionesAccion) => Promise<void>;
  /** The same, for a screen that shows no status text, only that it is busy. */
  ocupar: (trabajo: () => Promise<string | void>, o?: OpcionesAccion) => Promise<void>;
  setEstado: (estado: string | null) => void;
  setError: (error: string | null) => void;
  setAviso: (aviso: string | null) => void;
}

export function useAccion(): Accion {
  const [s, dar] = useReducer(pasoAccion, SIN_ACCION);
  const turnos = useRef(0);
  const correr = useCallback(async (texto: string, trabajo: () => Promise<string | void>, o: OpcionesAccion = {}) => {
    const turno = ++turnos.current;
    dar({ tipo: "empieza", turno, texto, conservar: o.conservar });
    try {
      dar({ tipo: "termina", turno, aviso: await trabajo() });
    } catch (fallo) {
      dar({ tipo: "falla", turno, fallo });
    }
  }, []);
  const fijos = useMemo(
    () => ({
      ocupar: (trabajo: () => Promise<string | void>, o?: OpcionesAccion) => correr("", trabajo, o),
      setEstado: (estado: string | null) => dar({ tipo: "fija", cambio: { estado } }),
      setError: (error: string | null) => dar({ tipo: "fija", cambio: { error } }),
      setAviso: (aviso: string | null) => dar({ tipo: "fija", cambio: { aviso } }),
    }),
    [correr],
  );
  return { estado: s.estado, error: s.error, aviso: s.aviso, ocupado: s.estado !== null, correr, ...fijos };
}
