import { describe, expect, test } from "vitest";
import type { Sesion } from "../../lib/comandos";
import { ESTADO_INICIAL, avanzar, type EstadoFlujo, type Evento } from "./flujo";

const admin: Sesion = { user_id: "u1", nombre_completo: "Administrador", es_admin: true, rol: "administrador", version_servidor: "0.2.3" };
const asistente: Sesion = { ...admin, user_id: "u2", es_admin: false, rol: "asistente" };

function recorrer(eventos: Evento[], desde: EstadoFlujo = ESTADO_INICIAL): EstadoFlujo {
  return eventos.reduce(avanzar, desde);
}

describe("start", () => {
  test.each<[string, Evento, Partial<EstadoFlujo>]>([
    ["no settings: the mode choice", { tipo: "arranque", respuesta: null }, { screen: "mode", client: false, credentials: null }],
    ["a workstation: the login", { tipo: "arranque", respuesta: { client: true } }, { screen: "login", client: true }],
    ["a server: the login", { tipo: "arranque", respuesta: { client: false, admin_credentials: null } }, { screen: "login", client: false }],
    [
      "pending credentials are shown",
      { tipo: "arranque", respuesta: { client: false, admin_credentials: ["admin", "s3creta"] } },
      { screen: "admin-credentials", credentials: { usuario: "admin", password: "s3creta" } },
    ],
    ["a failure: the error screen with its text", { tipo: "arranqueFallido", texto: "Zulk ya está abierta" }, { screen: "error", error: "Zulk ya está abierta" }],
  ])("%s", (_, evento, esperado) => {
    expect(avanzar(ESTADO_INICIAL, evento)).toMatchObject(esperado);
  });
});

describe("mode choice", () => {
  const modo = recorrer([{ tipo: "arranque", respuesta: null }]);

  test.each<[string, Evento[], Partial<EstadoFlujo>]>([
    ["server mode while it runs", [{ tipo: "modoServidorIniciado" }], { busy: true, error: null, screen: "mode" }],
    [
      "server mode with credentials",
      [{ tipo: "modoServidorIniciado" }, { tipo: "modoServidor", respuesta: { client: false, admin_credentials: ["admin", "x"] } }],
      { busy: false, screen: "admin-credentials", client: false },
    ],
    ["server mode without credentials", [{ tipo: "modoServidorIniciado" }, { tipo: "modoServidor", respuesta: { client: false } }], { screen: "login" }],
    [
      "server mode refused: the text stays on the screen",
      [{ tipo: "modoServidorIniciado" }, { tipo: "modoServidorFallido", texto: "Restaura la configuración del servidor existente" }],
      { busy: false, screen: "mode", error: "Restaura la configuración del servidor existente" },
    ],
    [
      "a new attempt clears the old error",
      [{ tipo: "modoServidorFallido", texto: "x" }, { tipo: "modoServidorIniciado" }],
      { error: null },
    ],
    ["to the connection screen", [{ tipo: "modoServidorFallido", texto: "x" }, { tipo: "irAConexion" }], { screen: "client-connection", error: null }],
    ["back without settings: the mode choice", [{ tipo: "irAConexion" }, { tipo: "volver" }], { screen: "mode" }],
    [
      "connected: the login of a workstation",
      [{ tipo: "irAConexion" }, { tipo: "conexionIniciada" }, { tipo: "conectado" }],
      { screen: "login", client: true, busy: false },
    ],
    [
      "connection refused: the text in the form",
      [{ tipo: "irAConexion" }, { tipo: "conexionIniciada" }, { tipo: "conexionFallida", texto: "El servidor no responde" }],
      { screen: "client-connection", busy: false, error: "El servidor no responde" },
    ],
  ])("%s", (_, eventos, esperado) => {
    expect(recorrer(eventos, modo)).toMatchObject(esperado);
  });
});

describe("login and the workspace", () => {
  const conCredenciales = recorrer([{ tipo: "arranque", respuesta: { client: false, admin_credentials: ["admin", "x"] } }, { tipo: "irAlLogin" }]);
  const puesto = recorrer([{ tipo: "arranque", respuesta: { client: true } }]);
  const servidor = recorrer([{ tipo: "arranque", respuesta: { client: false } }]);

  test.each<[string, EstadoFlujo, Evento[], Partial<EstadoFlujo>]>([
    ["the first admin login after the credentials is the first login", conCredenciales, [{ tipo: "sesionIniciada", sesion: admin }], { screen: "app", first_login: true, credentials: null, user: admin }],
    ["a non-admin after the credentials is not", conCredenciales, [{ tipo: "sesionIniciada", sesion: asistente }], { first_login: false }],
    [
      "a later login in the same page load is not",
      conCredenciales,
      [{ tipo: "sesionIniciada", sesion: admin }, { tipo: "sesionTerminada" }, { tipo: "sesionIniciada", sesion: admin }],
      { first_login: false, screen: "app" },
    ],
    ["a server without pending credentials", servidor, [{ tipo: "sesionIniciada", sesion: admin }], { first_login: false }],
    ["logout returns to the login", servidor, [{ tipo: "sesionIniciada", sesion: admin }, { tipo: "sesionTerminada" }], { screen: "login", user: null }],
    ["a workstation may change server", puesto, [{ tipo: "cambiarServidor" }], { screen: "client-connection" }],
    ["back from there returns to the login", puesto, [{ tipo: "cambiarServidor" }, { tipo: "volver" }], { screen: "login" }],
    ["the server may not change server", servidor, [{ tipo: "cambiarServidor" }], { screen: "login" }],
  ])("%s", (_, desde, eventos, esperado) => {
    expect(recorrer(eventos, desde)).toMatchObject(esperado);
  });

  test("the credentials stay until the next successful login", () => {
    const estado = recorrer([{ tipo: "arranque", respuesta: { client: false, admin_credentials: ["admin", "x"] } }, { tipo: "irAlLogin" }]);
    expect(estado.credentials).toEqual({ usuario: "admin", password: "x" });
  });
});
