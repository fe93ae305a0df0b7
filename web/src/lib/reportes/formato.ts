// The user's report preferences: decoded key by key from local storage, shared by every screen.
import { useEffect, useState } from "react";

export type Papel = "A4" | "A3" | "LETTER";
export type Orientacion = "auto" | "portrait" | "landscape";
export type Tema = "vino" | "azul" | "verde" | "gris";

export interface Formato {
  papel?: Papel;
  orientacion?: Orientacion;
  tema?: Tema;
  firmas?: boolean;
  detallePDF?: boolean;
  marca?: boolean;
  mostrarFecha?: boolean;
  mostrarUsuario?: boolean;
  compacto?: boolean;
  autoAncho?: boolean;
  alternar?: boolean;
}

/** What the worker receives: the stored keys plus two that are never stored. */
export interface FormatoExportacion extends Formato {
  usuario?: string;
  /** Issue time as an ISO text, one value for all files of one export. */
  emision?: string;
}

/** The format of one export: the stored one with `extra` over it, its author and its time of issue. */
export function formatoDeExportacion(formato: Formato, usuario: string, extra?: Partial<Formato>): FormatoExportacion {
  return { ...formato, ...extra, usuario, emision: new Date().toISOString() };
}

const OPCIONES: Record<string, readonly string[]> = {
  papel: ["A4", "A3", "LETTER"],
  orientacion: ["auto", "portrait", "landscape"],
  tema: ["vino", "azul", "verde", "gris"],
};
const BANDERAS = ["firmas", "detallePDF", "marca", "mostrarFecha", "mostrarUsuario", "compacto", "autoAncho", "alternar"] as const;
const VERDADERAS_SIN_CLAVE = new Set(["marca", "mostrarFecha", "mostrarUsuario", "compacto", "autoAncho", "alternar"]);

export const EVENTO_FORMATO = "formato";
const PREFIJO = "zulk:formato-reportes:v1:";

// Keyed by the user's id: two users may share a full name.
export function claveFormato(idUsuario: string): string {
  return PREFIJO + idUsuario;
}

/** Keeps only known keys with allowed values; anything else reads as its default. */
export function decodificarFormato(texto: string | null): Formato {
  let valor: unknown;
  try {
    valor = texto === null ? {} : JSON.parse(texto);
  } catch {
    return {};
  }
  if (typeof valor !== "object" || valor === null || Array.isArray(valor)) return {};
  const v = valor as Record<string, unknown>;
  const salida: Record<string, unknown> = {};
  for (const [clave, opciones] of Object.entries(OPCIONES)) {
    if (typeof v[clave] === "string" && opciones.includes(v[clave])) salida[clave] = v[clave];
  }
  for (const clave of BANDERAS) if (typeof v[clave] === "boolean") salida[clave] = v[clave];
  return salida as Formato;
}

/** A flag's effective value: absent keys take the default of the table. */
export function bandera(f: Formato, clave: (typeof BANDERAS)[number]): boolean {
  return f[clave] ?? VERDADERAS_SIN_CLAVE.has(clave);
}

const memoria = new Map<string, Formato>();

export function leerFormato(idUsuario: string): Formato {
  const clave = claveFormato(idUsuario);
  let f = memoria.get(clave);
  if (!f) {
    let texto: string | null = null;
    try {
      texto = localStorage.getItem(clave);
    } catch {
      // Storage may be unavailable; defaults apply.
    }
    f = decodificarFormato(texto);
    memoria.set(clave, f);
  }
  return f;
}

export function guardarFormato(idUsuario: string, nuevo: FormatoExportacion): Formato {
  const { emision: _e, usuario: _u, ...guardable } = nuevo;
  void _e;
  void _u;
  const clave = claveFormato(idUsuario);
  memoria.set(clave, guardable);
  try {
    localStorage.setItem(clave, JSON.stringify(guardable));
  } catch {
    // A failed write is ignored: the in-memory record still applies.
  }
  if (typeof window !== "undefined") window.dispatchEvent(new Event(EVENTO_FORMATO));
  return guardable;
}

/** The current record and its setter; redraws when any screen changes it. */
export function useFormato(idUsuario: string): [Formato, (f: Formato) => void] {
  const [formato, setFormato] = useState(() => leerFormato(idUsuario));
  useEffect(() => {
    const alCambiar = () => setFormato(leerFormato(idUsuario));
    alCambiar();
    window.addEventListener(EVENTO_FORMATO, alCambiar);
    return () => window.removeEventListener(EVENTO_FORMATO, alCambiar);
  }, [idUsuario]);
  return [formato, (f) => guardarFormato(idUsuario, f)];
}
