// The typed calls of the users screen and of the saving preference of the Configuración menu;
// each method calls exactly one command.
import { invocar } from "../../lib/invocar";

/** An active assistant and whether it may work in the company asked about. */
export interface OperadorEmpresa {
  id: string;
  nombre: string;
  usuario: string;
  asignado: boolean;
}

export type AccionCarpeta = "consultar" | "elegir" | "preguntar";

export const apiUsuarios = {
  operadores: (ruc: string) => invocar<OperadorEmpresa[]>("operadores", { ruc }),
  asignarEmpresa: (ruc: string, id: string, permitir: boolean) => invocar<null>("asignar_empresa", { ruc, id, permitir }),
  /** The folder in force after the action, or null: every file is then saved through a dialog. */
  carpetaExportacion: (accion: AccionCarpeta) => invocar<string | null>("carpeta_exportacion", { accion }),
};
