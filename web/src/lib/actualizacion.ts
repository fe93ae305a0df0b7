// The update button and dialog as state and texts: who may install, what the dialog shows at
// each moment, and the transitions of a check, the confirmation and the install.
import type { Avance } from "./invocar";

/** What `buscar_actualizacion` answers; the page reads only these. */
export interface Publicacion {
  version: string;
  notas: string;
  bytes: number;
  sha256: string;
}

export interface Entradas {
  /** This computer runs in server mode. */
  servidor: boolean;
  administrador: boolean;
  /** The start-screen variant of the login's footer. */
  inicio?: boolean;
  /** The server's version, when known (shown on a workstation). */
  versionServidor?: string | null;
  /** Start-screen variant: this computer must be updated to log in. */
  debeActualizar?: boolean;
}

export interface EstadoActualizacion {
  buscando: boolean;
  buscado: boolean;
  publicacion: Publicacion | null;
  error: string | null;
  abierto: boolean;
  confirmado: boolean;
  avance: Avance | null;
}

/** The workspace is "checking" until its automatic check 500 ms after it opens. */
export function estadoInicial(inicio: boolean): EstadoActualizacion {
  return { buscando: !inicio, buscado: false, publicacion: null, error: null, abierto: false, confirmado: false, avance: null };
}

export type Accion =
  | { tipo: "buscar" }
  | { tipo: "encontrada"; publicacion: Publicacion | null; automatica: boolean; puede: boolean }
  | { tipo: "fallo_busqueda"; error: string }
  | { tipo: "abrir" }
  | { tipo: "cerrar" }
  | { tipo: "confirmar"; valor: boolean }
  | { tipo: "instalar" }
  | { tipo: "avance"; avance: Avance }
  | { tipo: "fallo_instalacion"; error: string };

export const PREPARANDO = "Preparando la actualización…";

export function reducir(e: EstadoActualizacion, a: Accion): EstadoActualizacion {
  switch (a.tipo) {
    case "buscar":
      return { ...e, buscando: true, buscado: true, error: null };
    case "encontrada":
      return { ...e, buscando: false, publicacion: a.publicacion, abierto: e.abierto || (a.automatica && a.publicacion !== null && a.puede) };
    case "fallo_busqueda":
      return { ...e, buscando: false, error: a.error };
    case "abrir":
      return { ...e, abierto: true };
    case "cerrar":
      return e.avance ? e : { ...e, abierto: false, confirmado: false };
    case "confirmar":
      return { ...e, confirmado: a.valor };
    case "instalar":
      return { ...e, error: null, avance: { etapa: PREPARANDO, hechos: 0, total: 0 } };
    case "avance":
      return e.avance ? { ...e, avance: a.avance } : e;
    case "fallo_instalacion":
      return { ...e, avance: null, error: a.error };
  }
}

/** A click on the button opens the dialog and checks when nothing ran and nothing runs. */
export function buscarAlAbrir(e: EstadoActualizacion): boolean {
  return !e.buscado && !e.buscando;
}

/** A workstation may install; on the server only an administrator. */
export function puedeInstalar(x: Entradas): boolean {
  return !x.servidor || x.administrador;
}

const mb = new Intl.NumberFormat("es-PE", { maximumFractionDigits: 1 });

export function megabytes(bytes: number): string {
  return `${mb.format(bytes / 1_000_000)} MB`;
}

export function tituloBoton(e: EstadoActualizacion, x: Entradas): string {
  if (x.inicio) return x.debeActualizar ? "Actualizar este puesto" : "Buscar actualizaciones";
  return e.publicacion ? `Zulk ${e.publicacion.version} disponible` : "Actualizaciones";
}

export function tituloDialogo(e: EstadoActualizacion): string {
  return e.publicacion && !e.buscando ? `Zulk ${e.publicacion.version} disponible` : "Actualizaciones";
}

export function lineasVersion(version: string, x: Entradas): string[] {
  const lineas = [`Versión instalada ${version} · Beta de Windows`];
  if (!x.servidor && x.versionServidor) lineas.push(`Servidor de la oficina · ${x.versionServidor}`);
  return lineas;
}

/** The stage, and the percentage while the download reports it. */
export function lineaAvance(avance: Avance): string {
  return avance.total ? `${avance.etapa} · ${avance.hechos} %` : avance.etapa;
}

export interface Aviso {
  consejo: string;
  caja: { titulo: string; texto: string } | null;
  confirmacion: string;
}

export function avisoInstalacion(servidor: boolean): Aviso {
  return servidor
    ? {
        consejo: "Guarda los cambios y pide a los demás puestos que cierren sesión.",
        caja: {
          titulo: "Respaldo automático del servidor",
          texto: "Zulk guardará una copia cifrada de todas las empresas y usuarios en la carpeta local de respaldos. Solo se cerrará si verifica la copia y el instalador.",
        },
        confirmacion: "Guardé mi trabajo y puedo detener el servidor.",
      }
    : {
        consejo: "Confirma que el servidor se actualizó primero. Zulk se cerrará una vez verificado el instalador.",
        caja: null,
        confirmacion: "Guardé mi trabajo y puedo cerrar Zulk.",
      };
}

export const SIN_PERMISO = "Pide a un administrador que actualice el servidor.";

export function textoSinPublicacion(debeActualizar: boolean): string {
  return debeActualizar
    ? "Todavía no hay una versión más reciente en el canal beta. Consulta al administrador de la oficina."
    : "Ya tienes la versión más reciente de Zulk.";
}

export interface Pie {
  cerrar: "Recordarme después" | "Cerrar";
  buscarDeNuevo: boolean;
  instalar: { habilitado: boolean } | null;
}

/** The footer's buttons; none while installing. */
export function pie(e: EstadoActualizacion, x: Entradas, ocupado: boolean): Pie | null {
  if (e.avance) return null;
  return {
    cerrar: e.publicacion ? "Recordarme después" : "Cerrar",
    buscarDeNuevo: !e.buscando && (!e.publicacion || e.error !== null),
    instalar: !e.buscando && e.publicacion && puedeInstalar(x) ? { habilitado: e.confirmado && !ocupado } : null,
  };
}
