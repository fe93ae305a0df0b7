// The frame and card that every start screen stands in.
import { KeyRound, Settings2 } from "lucide-react";
import type { ReactNode } from "react";
import { BarraTitulo } from "../espacio/BarraTitulo";

export function MarcoInicio({ acceso = false, children }: { acceso?: boolean; children: ReactNode }) {
  const Icono = acceso ? KeyRound : Settings2;
  return (
    <div className="flex min-h-full flex-col pt-barra">
      <BarraTitulo
        centro={
          <span className="flex items-center gap-1.5 text-xs font-medium text-muted-foreground max-sm:hidden">
            <Icono aria-hidden className="size-3.5" />
            {acceso ? "Acceso al sistema" : "Configuración del equipo"}
          </span>
        }
      />
      <main className="flex flex-1 items-center justify-center p-6">{children}</main>
    </div>
  );
}

export function TarjetaInicio({
  icono,
  titulo,
  descripcion,
  children,
}: {
  icono: ReactNode;
  titulo: string;
  descripcion: string;
  children: ReactNode;
}) {
  return (
    <section className="flex w-full max-w-[27rem] flex-col gap-5 rounded-xl border bg-card p-6 text-card-foreground shadow-sm">
      <div className="flex flex-col gap-3">
        <div className="flex size-10 items-center justify-center rounded-lg bg-accent text-accent-foreground [&_svg]:size-5">{icono}</div>
        <div className="flex flex-col gap-1">
          <h1 className="text-lg font-semibold">{titulo}</h1>
          <p className="text-sm text-muted-foreground">{descripcion}</p>
        </div>
      </div>
      {children}
    </section>
  );
}
