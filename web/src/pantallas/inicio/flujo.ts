// The start flow from page load to a session: a pure reducer, so every transition is testable.
import type { EstadoArranque, Sesion } from "../../lib/comandos";

export type Pantalla = "loading" | "error" | "mode" | "client-connection" | "admin-credentials" | "login" | "app";

export interface Credenciales {
  usuario: string;
  password: string;
}

export interface EstadoFlujo {
  screen: Pantalla;
  client: boolean;
  busy: boolean;
  error: string | null;
  credentials: Credenciales | null;
  user: Sesion | null;
  first_login: boolean;
}

export type Evento =
  | { tipo: "arranque"; respuesta: EstadoArranque }
  | { tipo: "arranqueFallido"; texto: string }
  | { tipo: "modoServidorIniciado" }
  | { tipo: "modoServidor"; respuesta: EstadoArranque }
  | { tipo: "modoServidorFallido"; texto: string }
  | { tipo: "irAConexion" }
  | { tipo: "conexionIniciada" }
  | { tipo: "conectado" }
  | { tipo: "conexionFallida"; texto: string }
  | { tipo: "volver" }
  | { tipo: "irAlLogin" }
  | { tipo: "cambiarServidor" }
  | { tipo: "sesionIniciada"; sesion: Sesion }
  | { tipo: "sesionTerminada" };

export const ESTADO_INICIAL: EstadoFlujo = {
  screen: "loading",
  client: false,
  busy: false,
  error: null,
  credentials: null,
  user: null,
  first_login: false,
};

function credencialesDe(respuesta: EstadoArranque): Credenciales | null {
  const c = respuesta?.admin_credentials;
  return c ? { usuario: c[0], password: c[1] } : null;
}

export function avanzar(estado: EstadoFlujo, evento: Evento): EstadoFlujo {
  switch (evento.tipo) {
    case "arranque": {
      const credentials = credencialesDe(evento.respuesta);
      const screen = credentials ? "admin-credentials" : evento.respuesta === null ? "mode" : "login";
      return { ...estado, client: evento.respuesta?.client ?? false, credentials, screen };
    }
    case "arranqueFallido":
      return { ...estado, error: evento.texto, screen: "error" };
    case "modoServidorIniciado":
      return { ...estado, busy: true, error: null };
    case "modoServidor": {
      const credentials = credencialesDe(evento.respuesta);
      return { ...estado, busy: false, credentials, screen: credentials ? "admin-credentials" : "login" };
    }
    case "modoServidorFallido":
      return { ...estado, busy: false, error: evento.texto };
    case "irAConexion":
      return { ...estado, error: null, screen: "client-connection" };
    case "conexionIniciada":
      return { ...estado, busy: true, error: null };
    case "conectado":
      return { ...estado, busy: false, client: true, screen: "login" };
    case "conexionFallida":
      return { ...estado, busy: false, error: evento.texto };
    case "volver":
      return { ...estado, error: null, screen: estado.client ? "login" : "mode" };
    case "irAlLogin":
      return estado.screen === "admin-credentials" ? { ...estado, screen: "login" } : estado;
    case "cambiarServidor":
      return estado.client ? { ...estado, error: null, screen: "client-connection" } : estado;
    case "sesionIniciada":
      return {
        ...estado,
        first_login: estado.credentials !== null && evento.sesion.es_admin && !estado.client,
        credentials: null,
        user: evento.sesion,
        screen: "app",
      };
    case "sesionTerminada":
      return { ...estado, user: null, screen: "login" };
  }
}
