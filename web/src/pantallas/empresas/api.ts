// The company and period commands. These methods belong in the shared `comandos` module
// (empresas, recuperarTrabajo, recordarEmpresa, editarEmpresa, eliminarEmpresa, crearEmpresa,
// ficha, abrirPeriodo); they live here until its owner moves them.
import { invocar } from "../../lib/invocar";
import type { Credenciales } from "./credenciales";
import type { FilaEmpresa } from "./texto";

export interface FichaEmpresa {
  domicilio: string | null;
  moneda: "PEN" | "USD" | null;
  ejercicio_inicial: number | null;
}

export interface UltimoTrabajo {
  ruc: string;
  ejercicio_inicial: number;
  ejercicio: number | null;
  mes: number | null;
}

export type Moneda = "PEN" | "USD";

export const apiEmpresas = {
  empresas: () => invocar<FilaEmpresa[]>("empresas"),
  recuperarTrabajo: () => invocar<UltimoTrabajo | null>("recuperar_trabajo"),
  recordarEmpresa: (ruc: string) => invocar<null>("recordar_empresa", { ruc }),
  editarEmpresa: (ruc: string, nombre: string, direccion: string, ejercicio: number | null) =>
    invocar<number | null>("editar_empresa", { ruc, nombre, direccion, ejercicio }),
  eliminarEmpresa: (ruc: string) => invocar<null>("eliminar_empresa", { ruc }),
  crearEmpresa: (ruc: string, nombre: string, direccion: string, moneda: Moneda, ejercicio: number, origen: string, archivo?: string) =>
    invocar<null>("crear_empresa", { ruc, nombre, direccion, moneda, ejercicio, origen, ...(archivo === undefined ? {} : { archivo }) }),
  ficha: (ruc: string) => invocar<FichaEmpresa>("ficha_contable", { ruc }),
  abrirPeriodo: (ruc: string, ejercicio: number, mes: number) => invocar<string>("abrir_periodo", { ruc, ejercicio, mes }),
  /** Whether the server keeps the company's SIRE credentials. */
  sireConfigurada: (empresa: string) => invocar<boolean>("sire_configurada", { empresa }),
  /** Through the server's sealed relay; "ver" answers the secrets masked. */
  gestionarSire: (empresa: string, accion: "ver" | "guardar" | "eliminar", credenciales: Credenciales | null) =>
    invocar<Credenciales | null>("gestionar_sire", { empresa, accion, credenciales }),
  /** RUC lookup in a company's context, or without one (administrators only). */
  consultarRuc: (ruc: string, empresa: string | null = null) => invocar<{ nombre: string; direccion: string }>("consultar_ruc", { ruc, empresa }),
};
