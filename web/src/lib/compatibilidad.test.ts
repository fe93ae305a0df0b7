import { expect, test } from "vitest";
import { textosAviso } from "./compatibilidad";
import type { Conflicto } from "./invocar";

test.each<[Conflicto, string, string, string]>([
  [{ equipo: "0.2.3", servidor: null, accion: "revisar" }, "No se pudo comprobar la compatibilidad", "Servidor · Versión desconocida", "Verifica con el administrador que elegiste el servidor correcto."],
  [{ equipo: "0.2.3", servidor: null, accion: "actualizar_servidor" }, "Actualiza el servidor", "Servidor · Anterior a 0.2.2", "Pide al administrador que actualice Zulk en el equipo principal. Después, vuelve a iniciar sesión."],
  [{ equipo: "0.2.3", servidor: "0.3.0", accion: "actualizar_puesto" }, "Actualiza este puesto", "Servidor · 0.3.0", "Busca la actualización firmada para este equipo antes de volver a entrar."],
  [{ equipo: "0.2.3", servidor: "0.2.9", accion: "revisar" }, "No se pudo comprobar la compatibilidad", "Servidor · 0.2.9", "Verifica con el administrador que elegiste el servidor correcto."],
])("%o", (conflicto, titulo, servidor, consejo) => {
  expect(textosAviso(conflicto)).toEqual({ titulo, equipo: `Este equipo · ${conflicto.equipo}`, servidor, consejo });
});
