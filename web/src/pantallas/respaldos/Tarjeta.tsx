// A card of the backups panel: a title, an optional action beside it, and its content.
import type { ReactNode } from "react";

export function Tarjeta({ titulo, accion, children }: { titulo: string; accion?: ReactNode; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-3 rounded-xl border bg-card p-4">
      <div className="flex items-center justify-between gap-2">
        <h2 className="font-semibold">{titulo}</h2>
        {accion}
      </div>
      {children}
    </section>
  );
}
