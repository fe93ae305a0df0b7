// What the dossier frame hands every tab, and how a tab's dialog runs a step through it.
import { textoDeFallo } from "../../../lib/invocar";
import type { PeriodoSire } from "../../../lib/sire/control";
import type { DatosExpediente, FilaRevision } from "../../../lib/sire/expediente/datos";

export interface MarcoPestana {
  periodo: PeriodoSire;
  datos: DatosExpediente;
  /** The month is closed: nothing is edited. */
  cerrado: boolean;
  ocupado: boolean;
  /** This tab's rows as they stand (unsaved edits, else the stored rows of its class): every edit starts from them. */
  filas: readonly FilaRevision[];
  /** Replaces this tab's unsaved rows (null discards them). */
  editar: (filas: FilaRevision[] | null) => void;
  /** Runs an action with its status text; a failure shows in the frame's error line. */
  operar: (estado: string, trabajo: () => Promise<string | void>) => Promise<void>;
}

/** A dialog's step run with the frame's status text; its failure is shown by the dialog, which stays open. */
export function pasoDeDialogo(m: MarcoPestana, estado: string, alFallar: (texto: string) => void, paso: () => void): Promise<void> {
  alFallar("");
  return m.operar(estado, async () => {
    try {
      paso();
    } catch (e) {
      alFallar(textoDeFallo(e));
    }
  });
}
