// What the destinations frame hands every tab.
import type { Accion } from "../../lib/accion";
import type { Periodo } from "../../lib/dinero";
import type { CuentaPlan, DiarioMes } from "../comprobantes/api";

export interface DatosSeccion {
  cuentas: CuentaPlan[];
  plan: Map<string, CuentaPlan>;
  moneda: string;
  diario: DiarioMes;
  /** Journal key → its label "code - name". */
  subdiarios: Map<string, string>;
}

/** What every tab receives from the frame. */
export interface MarcoPestana {
  periodo: Periodo;
  datos: DatosSeccion;
  gestionar: boolean;
  ocupado: boolean;
  /**
   * Runs an operation: clears the messages, marks the frame busy, shows the result line and
   * reloads after success. Answers the failure's text (null on success); a dialog keeps it in its
   * own error line, otherwise the frame's error line shows it.
   */
  operar: (trabajo: () => Promise<string>, enDialogo?: boolean) => Promise<string | null>;
  setError: (t: string) => void;
}

/** A dialog's operation: busy while the frame runs it, closed on success, its failure kept in the dialog's line. */
export function operarEnDialogo(marco: Pick<MarcoPestana, "operar">, ocupar: Accion["ocupar"], trabajo: () => Promise<string>, alCerrar: () => void) {
  return ocupar(
    async () => {
      const fallo = await marco.operar(trabajo, true);
      if (fallo !== null) throw fallo;
      alCerrar();
    },
    { conservar: true },
  );
}
