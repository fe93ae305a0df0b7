// The typed road to the start-up and user commands; each method calls exactly one command.
import { invocar } from "./invocar";

/** The answer of `bootstrap` and `set_server_mode`: null while the computer has no settings. */
export type EstadoArranque = {
  client: boolean;
  /** [user name, password] while the first administrator has not logged in. */
  admin_credentials?: [string, string] | null;
} | null;

export type Rol = "administrador" | "jefe" | "asistente";

export interface Sesion {
  user_id: string;
  nombre_completo: string;
  es_admin: boolean;
  rol: Rol;
  version_servidor: string;
}

export interface ServidorEncontrado {
  host: string;
  nombre: string;
  puerto: number;
}

export interface Usuario {
  id: string;
  usuario: string;
  nombre: string;
  rol: Rol;
  activo: boolean;
  empresas: string[];
}

export interface DatosUsuario {
  id: string | null;
  usuario: string;
  nombre: string;
  rol: Rol;
  activo: boolean;
  empresas: string[];
  /** null keeps the old password. */
  password: string | null;
}

export interface AccesoOficina {
  nombre: string;
  puerto: number;
  oficina: boolean | null;
  reiniciar: boolean;
}

export const comandos = {
  bootstrap: () => invocar<EstadoArranque>("bootstrap"),
  setServerMode: (oficina: boolean) => invocar<EstadoArranque>("set_server_mode", { oficina }),
  buscarServidores: () => invocar<ServidorEncontrado[]>("buscar_servidores"),
  setClientMode: (host: string, port: number) => invocar<null>("set_client_mode", { host, port }),
  login: (username: string, password: string) => invocar<Sesion>("login", { username, password }),
  cerrarSesion: () => invocar<null>("cerrar_sesion"),
  usuarios: () => invocar<Usuario[]>("listar_usuarios"),
  guardarUsuario: (datos: DatosUsuario) => invocar<null>("guardar_usuario", { datos }),
  presencia: (ruc: string | null) => invocar<[number, number]>("actualizar_presencia", { ruc }),
  accesoOficina: (activar: boolean | null) => invocar<AccesoOficina>("acceso_oficina", { activar }),
};
