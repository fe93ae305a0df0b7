// The choice between main computer and workstation on a computer without settings.
import { Checkbox } from "@base-ui/react/checkbox";
import { ArrowRight, Check, LoaderCircle, Monitor, Server } from "lucide-react";
import { useState, type ReactNode } from "react";
import { Boton } from "../../lib/ui";
import { MarcoInicio } from "./marco";

// Three nodes joined by links; the kind decides which node is drawn as the centre.
function Diagrama({ servidor }: { servidor: boolean }) {
  const Centro = servidor ? Server : Monitor;
  const Lado = servidor ? Monitor : Server;
  const nodo = "flex size-9 items-center justify-center rounded-lg border bg-card [&_svg]:size-4";
  return (
    <div aria-hidden className="flex items-center justify-center gap-0 rounded-lg bg-muted py-4">
      <span className={`${nodo} text-muted-foreground`}><Lado /></span>
      <span className="h-px w-8 bg-border" />
      <span className={`${nodo} border-primary/40 bg-accent text-accent-foreground`}><Centro /></span>
      <span className="h-px w-8 bg-border" />
      <span className={`${nodo} text-muted-foreground`}><Lado /></span>
    </div>
  );
}

function TarjetaModo({ servidor, insignia, titulo, descripcion, children }: { servidor: boolean; insignia: string; titulo: string; descripcion: string; children: ReactNode }) {
  return (
    <section className="flex flex-1 flex-col gap-4 rounded-xl border bg-card p-5 shadow-sm">
      <Diagrama servidor={servidor} />
      <div className="flex flex-col gap-1.5">
        <span className="w-fit rounded-full bg-secondary px-2 py-0.5 text-xs font-medium text-secondary-foreground">{insignia}</span>
        <h2 className="text-base font-semibold">{titulo}</h2>
        <p className="text-sm text-muted-foreground">{descripcion}</p>
      </div>
      <div className="mt-auto flex flex-col gap-4">{children}</div>
    </section>
  );
}

export function PantallaModo({
  ocupado,
  error,
  alElegirServidor,
  alElegirPuesto,
}: {
  ocupado: boolean;
  error: string | null;
  alElegirServidor: (oficina: boolean) => void;
  alElegirPuesto: () => void;
}) {
  const [oficina, setOficina] = useState(false);
  return (
    <MarcoInicio>
      <section className="flex w-full max-w-[54rem] flex-col gap-6">
        <div className="flex flex-col gap-1 text-center">
          <h1 className="text-2xl font-semibold tracking-tight">¿Cómo usarás este equipo?</h1>
          <p className="text-sm text-muted-foreground">Elige dónde se almacenarán los datos contables de tu empresa.</p>
        </div>
        <div className="flex flex-col gap-4 sm:flex-row">
          <TarjetaModo
            servidor
            insignia="Administrador"
            titulo="Equipo principal"
            descripcion="Guarda aquí tus empresas. Elige esta opción si trabajas solo o si esta PC será el servidor de la oficina."
          >
            <label className="flex items-start gap-2.5 text-sm">
              <Checkbox.Root
                checked={oficina}
                onCheckedChange={setOficina}
                disabled={ocupado}
                className="mt-0.5 flex size-4 shrink-0 items-center justify-center rounded-sm border border-input data-[checked]:border-primary data-[checked]:bg-primary data-[disabled]:opacity-50"
              >
                <Checkbox.Indicator className="text-primary-foreground">
                  <Check aria-hidden className="size-3" />
                </Checkbox.Indicator>
              </Checkbox.Root>
              Permitir que los puestos de mi oficina encuentren este equipo y se conecten por la red local.
            </label>
            <Boton disabled={ocupado} onClick={() => alElegirServidor(oficina)} className="w-full">
              {ocupado ? (
                <>
                  <LoaderCircle aria-hidden className="animate-spin" />
                  Preparando la base de datos…
                </>
              ) : (
                <>
                  Trabajar en este equipo
                  <ArrowRight aria-hidden />
                </>
              )}
            </Boton>
          </TarjetaModo>
          <TarjetaModo
            servidor={false}
            insignia="Puesto de trabajo"
            titulo="Equipo adicional"
            descripcion="Este equipo usará las empresas guardadas en el equipo principal. Puedes buscarlo en la red de la oficina o escribir su nombre o dirección IP."
          >
            <Boton variante="contorno" disabled={ocupado} onClick={alElegirPuesto} className="w-full">
              Conectarme a un servidor
              <ArrowRight aria-hidden />
            </Boton>
          </TarjetaModo>
        </div>
        {error && <p role="alert">{error}</p>}
      </section>
    </MarcoInicio>
  );
}
