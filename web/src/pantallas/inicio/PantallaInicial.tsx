// The first screen: asks the program how this computer starts and says what it answered.
import { Button } from "@base-ui/react/button";
import { CircleAlert, LoaderCircle, Monitor, RotateCw, Server } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { invocar, textoDeFallo } from "../../lib/invocar";

/** The answer of `bootstrap`: null while the computer has no settings. */
export type EstadoArranque = {
  client: boolean;
  admin_credentials?: [string, string] | null;
} | null;

type Estado = { fase: "cargando" } | { fase: "listo"; arranque: EstadoArranque } | { fase: "error"; texto: string };

// Once per page load, even when strict mode runs the effect twice.
let arranque: Promise<EstadoArranque> | undefined;
const pedirArranque = () => (arranque ??= invocar<EstadoArranque>("bootstrap"));

export function PantallaInicial() {
  const [estado, setEstado] = useState<Estado>({ fase: "cargando" });

  useEffect(() => {
    let vigente = true;
    pedirArranque().then(
      (respuesta) => vigente && setEstado({ fase: "listo", arranque: respuesta }),
      (fallo: unknown) => vigente && setEstado({ fase: "error", texto: textoDeFallo(fallo) }),
    );
    return () => {
      vigente = false;
    };
  }, []);

  return (
    <main className="flex min-h-full items-center justify-center p-6">
      {estado.fase === "cargando" && <Cargando />}
      {estado.fase === "error" && <FalloDeArranque texto={estado.texto} />}
      {estado.fase === "listo" && <EstadoDelEquipo arranque={estado.arranque} />}
    </main>
  );
}

function Cargando() {
  return (
    <div role="status" className="flex max-w-sm flex-col items-center gap-3 text-center">
      <p className="flex items-center gap-2 font-medium">
        <LoaderCircle aria-hidden className="size-5 animate-spin text-primary" />
        Cargando Zulk…
      </p>
      <p className="text-sm text-muted-foreground">
        Si acabas de actualizar el servidor, espera mientras Zulk comprueba el respaldo antes de abrir los datos.
      </p>
    </div>
  );
}

function FalloDeArranque({ texto }: { texto: string }) {
  return (
    <Tarjeta
      icono={<CircleAlert aria-hidden className="size-5" />}
      titulo="No se pudo abrir Zulk"
      descripcion="Comprueba si Zulk ya está abierta junto al reloj de Windows. Si es un servidor, conserva la configuración existente."
    >
      <p role="alert">{texto}</p>
      <Button
        onClick={() => location.reload()}
        className="inline-flex h-9 w-full items-center justify-center gap-2 rounded-md bg-primary px-4 text-sm font-medium text-primary-foreground hover:bg-primary/90 focus-visible:outline-2 focus-visible:outline-offset-2"
      >
        <RotateCw aria-hidden className="size-4" />
        Reintentar
      </Button>
    </Tarjeta>
  );
}

function EstadoDelEquipo({ arranque }: { arranque: EstadoArranque }) {
  if (arranque === null) {
    return (
      <Tarjeta icono={<Monitor aria-hidden className="size-5" />} titulo="Zulk" descripcion="Contabilidad para empresas y estudios contables.">
        <p>Este equipo aún no está configurado.</p>
      </Tarjeta>
    );
  }
  if (arranque.client) {
    return (
      <Tarjeta icono={<Monitor aria-hidden className="size-5" />} titulo="Zulk" descripcion="Contabilidad para empresas y estudios contables.">
        <p>Este equipo es un puesto de trabajo.</p>
      </Tarjeta>
    );
  }
  return (
    <Tarjeta icono={<Server aria-hidden className="size-5" />} titulo="Zulk" descripcion="Contabilidad para empresas y estudios contables.">
      <p>Este equipo es el equipo principal.</p>
      {arranque.admin_credentials && (
        <p className="text-sm text-muted-foreground">El primer administrador aún no ha iniciado sesión.</p>
      )}
    </Tarjeta>
  );
}

function Tarjeta({ icono, titulo, descripcion, children }: { icono: ReactNode; titulo: string; descripcion: string; children: ReactNode }) {
  return (
    <section className="flex w-full max-w-[27rem] flex-col gap-4 rounded-xl border bg-card p-6 text-card-foreground shadow-sm">
      <div className="flex size-10 items-center justify-center rounded-lg bg-accent text-accent-foreground">{icono}</div>
      <div className="flex flex-col gap-1">
        <h1 className="text-lg font-semibold">{titulo}</h1>
        <p className="text-sm text-muted-foreground">{descripcion}</p>
      </div>
      {children}
    </section>
  );
}
