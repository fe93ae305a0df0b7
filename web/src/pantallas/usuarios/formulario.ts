// The user form: what a new form holds, what a chosen row fills, and what saving sends.
import type { DatosUsuario, Rol, Usuario } from "../../lib/comandos";

export interface FormularioUsuario {
  id: string | null;
  usuario: string;
  nombre: string;
  rol: Rol;
  activo: boolean;
  empresas: string[];
  /** As typed; empty means "no password given". */
  password: string;
}

export function formularioNuevo(): FormularioUsuario {
  return { id: null, usuario: "", nombre: "", rol: "asistente", activo: true, empresas: [], password: "" };
}

export function formularioDe(u: Usuario): FormularioUsuario {
  return { id: u.id, usuario: u.usuario, nombre: u.nombre, rol: u.rol, activo: u.activo, empresas: [...u.empresas], password: "" };
}

export function datosParaGuardar(f: FormularioUsuario): DatosUsuario {
  return {
    id: f.id,
    usuario: f.usuario,
    nombre: f.nombre,
    rol: f.rol,
    activo: f.activo,
    // Assignments mean something only for assistants; other roles see every company.
    empresas: f.rol === "asistente" ? [...f.empresas] : [],
    password: f.password === "" ? null : f.password,
  };
}

/** Only an administrator may hand out the administrator role. */
export function rolesOfrecidos(esAdmin: boolean): Rol[] {
  return esAdmin ? ["administrador", "jefe", "asistente"] : ["jefe", "asistente"];
}

export function alternarEmpresa(empresas: readonly string[], ruc: string, marcada: boolean): string[] {
  const sin = empresas.filter((r) => r !== ruc);
  return marcada ? [...sin, ruc] : sin;
}
