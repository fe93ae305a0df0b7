// The page's root below the theme: the start flow, and the workspace once a user has logged in.
import { useCallback, useEffect, useReducer } from "react";
import { comandos, type EstadoArranque, type Sesion } from "../../lib/comandos";
import { textoDeFallo } from "../../lib/invocar";
import { EspacioTrabajo } from "../espacio/EspacioTrabajo";
import { ESTADO_INICIAL, avanzar } from "./flujo";
import { PantallaConexion } from "./PantallaConexion";
import { PantallaLogin } from "./PantallaLogin";
import { PantallaModo } from "./PantallaModo";
import { PantallaCargando, PantallaCredenciales, PantallaError } from "./PantallasSimples";

// Once per page load, even when strict mode runs the effect twice.
let arranque: Promise<EstadoArranque> | undefined;
const pedirArranque = () => (arranque ??= comandos.bootstrap());

export function FlujoInicio() {
  const [estado, enviar] = useReducer(avanzar, ESTADO_INICIAL);

  useEffect(() => {
    pedirArranque().then(
      (respuesta) => enviar({ tipo: "arranque", respuesta }),
      (fallo: unknown) => enviar({ tipo: "arranqueFallido", texto: textoDeFallo(fallo) }),
    );
  }, []);

  const elegirServidor = async (oficina: boolean) => {
    enviar({ tipo: "modoServidorIniciado" });
    try {
      enviar({ tipo: "modoServidor", respuesta: await comandos.setServerMode(oficina) });
    } catch (fallo) {
      enviar({ tipo: "modoServidorFallido", texto: textoDeFallo(fallo) });
    }
  };

  const conectar = async (host: string, puerto: number) => {
    enviar({ tipo: "conexionIniciada" });
    try {
      await comandos.setClientMode(host, puerto);
      enviar({ tipo: "conectado" });
    } catch (fallo) {
      enviar({ tipo: "conexionFallida", texto: textoDeFallo(fallo) });
    }
  };

  const terminarSesion = useCallback(() => enviar({ tipo: "sesionTerminada" }), []);

  switch (estado.screen) {
    case "loading":
      return <PantallaCargando />;
    case "error":
      return <PantallaError texto={estado.error ?? ""} />;
    case "mode":
      return <PantallaModo ocupado={estado.busy} error={estado.error} alElegirServidor={elegirServidor} alElegirPuesto={() => enviar({ tipo: "irAConexion" })} />;
    case "client-connection":
      return <PantallaConexion ocupado={estado.busy} error={estado.error} alConectar={conectar} alVolver={() => enviar({ tipo: "volver" })} />;
    case "admin-credentials":
      return estado.credentials ? <PantallaCredenciales credenciales={estado.credentials} alContinuar={() => enviar({ tipo: "irAlLogin" })} /> : null;
    case "login":
      return (
        <PantallaLogin
          puesto={estado.client}
          alEntrar={(sesion: Sesion) => enviar({ tipo: "sesionIniciada", sesion })}
          alCambiarServidor={() => enviar({ tipo: "cambiarServidor" })}
        />
      );
    case "app":
      return estado.user ? (
        <EspacioTrabajo user={estado.user} servidor={!estado.client} primerIngreso={estado.first_login} onSessionEnded={terminarSesion} />
      ) : null;
  }
}
