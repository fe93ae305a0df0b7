// The tab "Rangos": grouped ranges of the proposal and the definitive against the documents entered.
import { useMemo } from "react";
import type { MarcoPestana } from "./marco";
import { tablaRangos } from "../../../lib/sire/expediente/tablas";
import { TablaExpediente } from "./TablaExpediente";

export function PestanaRangos(m: MarcoPestana) {
  const resultado = useMemo(() => {
    try {
      return { filas: tablaRangos(m.datos), error: "" };
    } catch (e) {
      return { filas: [], error: String(e) };
    }
  }, [m.datos]);
  return (
    <div className="flex flex-col gap-3 text-sm">
      <p className="text-muted-foreground">
        Se cotejan cantidad y total del rango con los comprobantes individuales contabilizados. Las filas agrupadas quedan observadas en SIRE hasta revisar el detalle. No se prorratean importes.
      </p>
      {resultado.error && <p role="alert" className="text-destructive">{resultado.error}</p>}
      <TablaExpediente filas={resultado.filas} columnas={["fuente", "libro", "documento", "tercero", "esperados", "enZulk", "total", "detalle", "estado"]} />
    </div>
  );
}
