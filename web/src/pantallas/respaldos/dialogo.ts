// The backups dialog's rules: its modes and titles, the values it starts from, the fields and the
// button each mode shows, and the schedule it sends.
import type { Alcance, Panel } from "./api";

export type Modo = "manual" | "empresa" | "programar" | "individual" | "desactivar" | "verificar" | "selectiva" | "restaurar";

export const TITULOS: Record<Modo, string> = {
  manual: "Respaldar todo el servidor",
  empresa: "Respaldar una empresa",
  programar: "Programar respaldos",
  individual: "Horario por empresa",
  desactivar: "Desactivar copias diarias",
  verificar: "Verificar respaldo",
  selectiva: "Restaurar una empresa",
  restaurar: "Restaurar el servidor",
};

/** A dialog asked for: its mode, the company schedule it edits, the file it verifies. */
export interface Abierto {
  modo: Modo;
  ruc?: string;
  ruta?: string;
}

/** The values a dialog starts from (mode, the company schedule being edited, the active company). */
export function iniciales(panel: Panel, a: Abierto, empresaActiva: string | null) {
  const propia = a.ruc ? panel.individuales[a.ruc] : undefined;
  const activa = empresaActiva && panel.empresas.some((e) => e.ruc === empresaActiva) ? empresaActiva : "";
  const carpeta = propia?.carpeta ?? (a.modo === "manual" || a.modo === "empresa" ? panel.local : (panel.carpeta ?? panel.local));
  const ruc = a.ruc ?? (a.modo === "empresa" || (a.modo === "individual" && activa && !panel.individuales[activa]) ? activa : "");
  return {
    carpeta,
    ruc,
    hora: propia?.hora ?? panel.hora ?? "18:00",
    conservar: String(propia?.conservar ?? (panel.hora ? panel.conservar : 14)),
    empresas: typeof panel.alcance === "object" ? panel.alcance.empresas : [],
  };
}

/** The fields a mode asks for. */
export function camposDe(modo: Modo) {
  const repite = modo === "manual" || modo === "empresa" || modo === "programar" || modo === "individual";
  return {
    conClave: modo !== "desactivar" && modo !== "selectiva" && modo !== "restaurar",
    repite,
    conCarpeta: repite,
    horario: modo === "programar" || modo === "individual",
  };
}

/** The button of a company restore: what it does to the RUC chosen. */
export function accionEmpresa(enServidor: boolean, destino: "importar" | "recuperar"): string {
  return enServidor ? "Reemplazar empresa" : destino === "importar" ? "Importar empresa" : "Recuperar empresa";
}

export interface Envio {
  modo: Modo;
  verificado: boolean;
  accionEmpresa: string;
  /** The company to restore is in the verified file. */
  elegida: boolean;
  ruc: string;
  confirmacion: string;
  password: string;
  porEmpresas: boolean;
  elegidas: number;
  ausentes: number;
}

/** The dialog's title, its submit button (null: none) and whether that button may be pressed. */
export function envioDe(e: Envio): { titulo: string; envio: string | null; habilitado: boolean } {
  const { modo } = e;
  const titulo = modo === "verificar" && e.verificado ? "Respaldo verificado" : TITULOS[modo];
  const envio =
    modo === "verificar" && e.verificado ? null : modo === "selectiva" ? e.accionEmpresa : camposDe(modo).horario ? "Guardar programación" : TITULOS[modo];
  const habilitado =
    modo === "selectiva"
      ? e.elegida && e.confirmacion === e.ruc && e.password !== ""
      : modo === "restaurar"
        ? e.confirmacion === "RESTAURAR" && e.password !== ""
        : !(modo === "programar" && e.porEmpresas && (e.elegidas === 0 || e.ausentes > 0));
  return { titulo, envio, habilitado };
}

export interface Programacion {
  ruc: string;
  carpeta: string;
  hora: string;
  conservar: string;
  clave: string;
  porEmpresas: boolean;
  elegidas: string[];
}

/** The schedule `programar_respaldos` receives; turning one off keeps its folder and its count. */
export function solicitudProgramacion(panel: Panel, modo: "programar" | "individual" | "desactivar", inicial: Abierto, p: Programacion) {
  const alcance: Alcance = modo === "programar" && p.porEmpresas ? { empresas: p.elegidas } : "servidor";
  return {
    individual: modo === "individual" ? p.ruc || null : modo === "desactivar" ? (inicial.ruc ?? null) : null,
    carpeta: modo === "desactivar" ? ((inicial.ruc ? panel.individuales[inicial.ruc]?.carpeta : panel.carpeta) ?? panel.local) : p.carpeta,
    hora: modo === "desactivar" ? null : p.hora,
    conservar: Number(modo === "desactivar" ? ((inicial.ruc ? panel.individuales[inicial.ruc]?.conservar : panel.conservar) ?? 1) : p.conservar),
    clave: modo === "desactivar" ? "" : p.clave,
    alcance: modo === "desactivar" && !inicial.ruc ? panel.alcance : alcance,
  };
}
