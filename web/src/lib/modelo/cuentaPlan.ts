// An account of a company's chart as the commands answer it, with its configuration as stored.
export type Configuracion = Record<string, unknown>;

export interface CuentaPlan {
  cuenta: string;
  descripcion: string;
  tipo: string;
  configuracion: Configuracion | null;
}
