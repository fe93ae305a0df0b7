// The texts of the compatibility notice for a version conflict with the office server.
import type { Conflicto } from "./invocar";

export interface TextosAviso {
  titulo: string;
  equipo: string;
  servidor: string;
  consejo: string;
}

export function textosAviso({ equipo, servidor, accion }: Conflicto): TextosAviso {
  const revisar = accion === "revisar";
  return {
    titulo: revisar ? "No se pudo comprobar la compatibilidad" : accion === "actualizar_puesto" ? "Actualiza este puesto" : "Actualiza el servidor",
    equipo: `Este equipo · ${equipo}`,
    servidor: `Servidor · ${servidor ?? (revisar ? "Versión desconocida" : "Anterior a 0.2.2")}`,
    consejo: revisar
      ? "Verifica con el administrador que elegiste el servidor correcto."
      : accion === "actualizar_puesto"
        ? "Busca la actualización firmada para este equipo antes de volver a entrar."
        : "Pide al administrador que actualice Zulk en el equipo principal. Después, vuelve a iniciar sesión.",
  };
}

export const LINEA_SESION_BLOQUEADA = "La conexión se ha bloqueado. Copia cualquier cambio pendiente antes de cerrar sesión.";
