// The home section "Inicio" of an open period: the company's banner, the month's figures and its
// first two charts, from what the period records view already loaded.
import { BookOpen, ClipboardList, Plus, Receipt, Users, type LucideIcon } from "lucide-react";
import { agrupar } from "../../lib/dinero";
import { Boton } from "../../lib/ui";
import { GraficosInicio } from "../graficos/SeccionGraficos";
import type { RegistrosPeriodo } from "./registros";

export type SeccionInicio = "asientos" | "comprobantes" | "terceros" | "plan" | "graficos";

const MONEDA_SIN_CONFIGURAR = "Moneda sin configurar";

export function InicioPeriodo({ registros, alElegir }: { registros: RegistrosPeriodo; alElegir: (s: SeccionInicio) => void }) {
  const { periodo, diario, cuentas, moneda } = registros;
  const mosaicos: { titulo: string; cantidad: number; seccion: SeccionInicio; icono: LucideIcon }[] = [
    { titulo: "Comprobantes del mes", cantidad: diario.comprobantes.length, seccion: "comprobantes", icono: Receipt },
    { titulo: "Terceros registrados", cantidad: diario.terceros.length, seccion: "terceros", icono: Users },
    { titulo: "Cuentas del catálogo", cantidad: cuentas.length, seccion: "plan", icono: ClipboardList },
  ];
  return (
    <div className="flex flex-col gap-5">
      <section className="flex flex-wrap items-center justify-between gap-4 rounded-xl border bg-card p-5 shadow-xs">
        <div className="flex min-w-0 items-center gap-3">
          <span className="flex size-11 shrink-0 items-center justify-center rounded-lg bg-primary text-primary-foreground">
            <BookOpen aria-hidden className="size-5" />
          </span>
          <div className="flex min-w-0 flex-col">
            <h2 className="truncate text-lg font-semibold">{periodo.nombre}</h2>
            <p className="text-sm text-muted-foreground tabular-nums">{`RUC ${periodo.ruc} · ${moneda ?? MONEDA_SIN_CONFIGURAR}`}</p>
          </div>
        </div>
        <Boton escribe onClick={() => alElegir("asientos")}>
          <Plus aria-hidden />
          Registrar asiento
        </Boton>
      </section>
      <div className="grid gap-3 sm:grid-cols-3">
        {mosaicos.map(({ titulo, cantidad, seccion, icono: Icono }) => (
          <button
            key={seccion}
            type="button"
            onClick={() => alElegir(seccion)}
            className="flex flex-col gap-2 rounded-xl border bg-card p-4 text-left shadow-xs transition-colors hover:border-primary focus-visible:outline-2 focus-visible:outline-offset-2"
          >
            <span className="flex items-center gap-2 text-sm text-muted-foreground">
              <Icono aria-hidden className="size-4" />
              {titulo}
            </span>
            <span className="text-3xl font-semibold tabular-nums">{agrupar(BigInt(cantidad))}</span>
          </button>
        ))}
      </div>
      <GraficosInicio registros={registros} alVer={() => alElegir("graficos")} />
    </div>
  );
}
