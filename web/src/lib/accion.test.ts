import { expect, test } from "vitest";
import { pasoAccion, SIN_ACCION, type EstadoAccion, type PasoAccion } from "./accion";

const anterior: EstadoAccion = { estado: null, error: "Falló lo anterior.", aviso: "Cuenta 101 guardada.", turno: 1 };
const corriendo = (texto: string, turno: number): EstadoAccion => ({ estado: texto, error: null, aviso: null, turno });

test.each<[string, EstadoAccion, PasoAccion[], Omit<EstadoAccion, "turno">]>([
  ["a start clears the last messages and shows its status", anterior, [{ tipo: "empieza", turno: 2, texto: "Descargando…" }], { estado: "Descargando…", error: null, aviso: null }],
  ["a start without a text is busy all the same", SIN_ACCION, [{ tipo: "empieza", turno: 1, texto: "" }], { estado: "", error: null, aviso: null }],
  ["a start that keeps the messages leaves them up", anterior, [{ tipo: "empieza", turno: 2, texto: "", conservar: true }], { estado: "", error: "Falló lo anterior.", aviso: "Cuenta 101 guardada." }],
  [
    "a kept error gives way to the action's own failure",
    anterior,
    [{ tipo: "empieza", turno: 2, texto: "Eliminando…", conservar: true }, { tipo: "falla", turno: 2, fallo: new Error("La plantilla cambió.") }],
    { estado: null, error: "La plantilla cambió.", aviso: "Cuenta 101 guardada." },
  ],
  ["success with a text leaves it as the notice", corriendo("Generando Excel…", 1), [{ tipo: "termina", turno: 1, aviso: "Archivo guardado." }], { estado: null, error: null, aviso: "Archivo guardado." }],
  ["success without a text keeps a notice set while it ran", { ...corriendo("", 1), aviso: "Cuenta 101 eliminada." }, [{ tipo: "termina", turno: 1, aviso: undefined }], { estado: null, error: null, aviso: "Cuenta 101 eliminada." }],
  ["an empty text is no notice", corriendo("x", 1), [{ tipo: "termina", turno: 1, aviso: "" }], { estado: null, error: null, aviso: null }],
  ["a thrown error shows its Spanish message", corriendo("Guardando…", 1), [{ tipo: "falla", turno: 1, fallo: new Error("La cuenta ya existe.") }], { estado: null, error: "La cuenta ya existe.", aviso: null }],
  ["a thrown text is the message itself", corriendo("Guardando…", 1), [{ tipo: "falla", turno: 1, fallo: "Los datos cambiaron." }], { estado: null, error: "Los datos cambiaron.", aviso: null }],
  [
    "an error while another action runs shows, and the later status stays",
    SIN_ACCION,
    [{ tipo: "empieza", turno: 1, texto: "Leyendo…" }, { tipo: "empieza", turno: 2, texto: "Actualizando…" }, { tipo: "falla", turno: 1, fallo: new Error("Sin conexión.") }],
    { estado: "Actualizando…", error: "Sin conexión.", aviso: null },
  ],
  [
    "the later action's end clears the status and keeps the earlier error",
    corriendo("Leyendo…", 1),
    [{ tipo: "empieza", turno: 2, texto: "Actualizando…" }, { tipo: "falla", turno: 1, fallo: new Error("Sin conexión.") }, { tipo: "termina", turno: 2, aviso: "Listo." }],
    { estado: null, error: "Sin conexión.", aviso: "Listo." },
  ],
  ["a message set by hand changes only itself", corriendo("Abriendo mes…", 3), [{ tipo: "fija", cambio: { error: "Sin permiso." } }], { estado: "Abriendo mes…", error: "Sin permiso.", aviso: null }],
])("%s", (_, inicio, pasos, esperado) => {
  const { turno: _turno, ...fin } = pasos.reduce(pasoAccion, inicio);
  expect(fin).toEqual(esperado);
});
