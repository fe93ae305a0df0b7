// The status line of an export task: progress with its cancel, the failure, or the saving result.
import { LoaderCircle } from "lucide-react";
import { Alerta, Boton } from "../ui";
import type { EstadoExportacion } from "./exportar";

export function LineaEstadoExportacion({ estado }: { estado: EstadoExportacion }) {
  if (estado.avance) {
    return (
      <p role="status" className="flex items-center gap-2 text-sm text-muted-foreground">
        <LoaderCircle aria-hidden className="size-4 animate-spin" />
        {estado.avance}
        {estado.cancelar && (
          <Boton variante="contorno" tamano="chico" onClick={estado.cancelar}>
            Cancelar
          </Boton>
        )}
      </p>
    );
  }
  if (estado.error) return <Alerta texto={estado.error} />;
  return estado.mensaje ? <p className="text-sm text-muted-foreground">{estado.mensaje}</p> : null;
}
