// What the progress panel draws from the elapsed time and the latest progress message.
import type { Avance } from "./invocar";

export const MENSAJE_ESPERA = "Mantén Zulk abierta hasta que termine la operación.";
export const MENSAJE_LARGO = "Los archivos grandes pueden tardar varios minutos. ";

export function mostrarTranscurrido(segundos: number): string {
  const s = Math.max(0, Math.floor(segundos));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}

const grupos = new Intl.NumberFormat("es-PE", { useGrouping: "always", maximumFractionDigits: 0 });

/** null: the bar is indeterminate and no count line is shown. */
export function medidaAvance(avance: Avance | null | undefined): { porcentaje: number; cuenta: string } | null {
  if (!avance || !avance.total || avance.total <= 0) return null;
  const porcentaje = Math.min(100, Math.max(0, (100 * avance.hechos) / avance.total));
  return { porcentaje, cuenta: `${grupos.format(avance.hechos)} de ${grupos.format(avance.total)} asientos` };
}

export function lineaEspera(segundos: number): string {
  return (segundos >= 15 ? MENSAJE_LARGO : "") + MENSAJE_ESPERA;
}
