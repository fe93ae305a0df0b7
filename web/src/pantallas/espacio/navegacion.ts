// What a section is asked to open when the workspace switches to it: the SIRE screens' register
// and step, the Control SIRE dossier's tab.
import type { Libro } from "../../lib/sire/panel";

export type PasoSire = "Comparativo" | "Operaciones especiales" | "Preliminar" | "Generar archivos";

export interface PedidoNavegacion {
  libro?: Libro;
  paso?: PasoSire;
  /** The tab to open: the monthly dossier's, or "historica" of the destination section. */
  pestana?: string;
}

/** A request and its turn: each switch counts, so asking twice for the same view mounts it anew. */
export interface Navegacion {
  pedido: PedidoNavegacion;
  vez: number;
}

export type Elegir<S extends string = string> = (seccion: S, pedido?: PedidoNavegacion) => void;
