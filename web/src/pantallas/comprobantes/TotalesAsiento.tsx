// The voucher's totals: Debe and Haber in the operation's currency, converted, and with the destinations.
import { mostrarImporte } from "../../lib/dinero";
import type { totales } from "./editor";
import { sumaConvertidos } from "./resumenAsiento";

export function TotalesAsiento({
  suma, operacion, convertidos, contable, destinos,
}: {
  suma: ReturnType<typeof totales>;
  operacion: string;
  convertidos: readonly { debe: bigint; haber: bigint }[] | null;
  contable: string | null;
  destinos: bigint | null;
}) {
  const conv = sumaConvertidos(convertidos);
  return (
    <div className="flex flex-col gap-1 rounded-lg bg-muted/60 px-3 py-2 text-sm tabular-nums" aria-label="Totales">
      <div className="flex flex-wrap gap-x-6 gap-y-1">
        <span>{`Debe ${operacion} ${mostrarImporte(suma.debe)}`}</span>
        <span>{`Haber ${operacion} ${mostrarImporte(suma.haber)}`}</span>
        {suma.cuadrado ? (
          <span className="font-medium text-emerald-700 dark:text-emerald-400">Cuadrado</span>
        ) : (
          <span className={suma.diferencia !== 0n ? "font-medium text-destructive" : ""}>{`Diferencia ${mostrarImporte(suma.diferencia)}`}</span>
        )}
      </div>
      {conv && contable && (
        <div className="flex flex-wrap gap-x-6 text-muted-foreground">
          <span>{`${contable} · Debe ${mostrarImporte(conv.debe)}`}</span>
          <span>{`Haber ${mostrarImporte(conv.haber)}`}</span>
        </div>
      )}
      {destinos !== null && suma.debe === suma.haber && contable && (
        <span className="text-muted-foreground">{`Con destinos · Debe y Haber ${contable} ${mostrarImporte((conv ? conv.debe : suma.debe) + destinos)}`}</span>
      )}
    </div>
  );
}
