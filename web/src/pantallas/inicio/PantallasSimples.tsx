// The start screens that only show: loading, the start error and the first administrator.
import { ArrowRight, CircleAlert, Eye, EyeOff, LoaderCircle, RotateCw, UserRoundCheck } from "lucide-react";
import { useState } from "react";
import { Boton } from "../../lib/ui";
import { BarraTitulo } from "../espacio/BarraTitulo";
import type { Credenciales } from "./flujo";
import { MarcoInicio, TarjetaInicio } from "./marco";

export function PantallaCargando() {
  return (
    <div className="flex min-h-full flex-col pt-barra">
      <BarraTitulo />
      <main className="flex flex-1 items-center justify-center p-6">
        <div role="status" className="flex max-w-sm flex-col items-center gap-3 text-center">
          <p className="flex items-center gap-2 font-medium">
            <LoaderCircle aria-hidden className="size-5 animate-spin text-primary" />
            Cargando Zulk…
          </p>
          <p className="text-sm text-muted-foreground">
            Si acabas de actualizar el servidor, espera mientras Zulk comprueba el respaldo antes de abrir los datos.
          </p>
        </div>
      </main>
    </div>
  );
}

export function PantallaError({ texto }: { texto: string }) {
  return (
    <MarcoInicio>
      <TarjetaInicio
        icono={<CircleAlert aria-hidden />}
        titulo="No se pudo abrir Zulk"
        descripcion="Comprueba si Zulk ya está abierta junto al reloj de Windows. Si es un servidor, conserva la configuración existente."
      >
        <p role="alert">{texto}</p>
        <Boton onClick={() => location.reload()} className="w-full">
          <RotateCw aria-hidden />
          Reintentar
        </Boton>
      </TarjetaInicio>
    </MarcoInicio>
  );
}

export function PantallaCredenciales({ credenciales, alContinuar }: { credenciales: Credenciales; alContinuar: () => void }) {
  const [visible, setVisible] = useState(false);
  return (
    <MarcoInicio>
      <TarjetaInicio
        icono={<UserRoundCheck aria-hidden />}
        titulo="Administrador creado"
        descripcion="Guarda estas credenciales. Se mostrarán hasta que inicies sesión en este equipo."
      >
        <dl className="divide-y rounded-lg border">
          <div className="flex flex-col gap-0.5 px-4 py-3">
            <dt className="text-xs text-muted-foreground">Usuario</dt>
            <dd className="font-mono text-sm select-all">{credenciales.usuario}</dd>
          </div>
          <div className="flex items-center gap-2 px-4 py-3">
            <div className="flex min-w-0 flex-1 flex-col gap-0.5">
              <dt className="text-xs text-muted-foreground">Contraseña</dt>
              <dd className="font-mono text-sm break-all select-all" data-testid="contrasena-admin">
                {visible ? credenciales.password : "••••••••••••••••"}
              </dd>
            </div>
            <Boton
              variante="fantasma"
              tamano="icono"
              aria-label={visible ? "Ocultar contraseña" : "Mostrar contraseña"}
              onClick={() => setVisible((v) => !v)}
            >
              {visible ? <EyeOff aria-hidden /> : <Eye aria-hidden />}
            </Boton>
          </div>
        </dl>
        <Boton onClick={alContinuar} className="w-full">
          Ir al inicio de sesión
          <ArrowRight aria-hidden />
        </Boton>
      </TarjetaInicio>
    </MarcoInicio>
  );
}
