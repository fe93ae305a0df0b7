// Shared pieces every screen draws with: buttons, fields, table headers, the loading line, the
// progress panel, the dialog frame, the read-only flag and the compatibility notice.
import { Button } from "@base-ui/react/button";
import { Dialog } from "@base-ui/react/dialog";
import { LoaderCircle, TriangleAlert, X } from "lucide-react";
import {
  Children, cloneElement, createContext, isValidElement, useContext, useEffect, useId, useRef, useState, type ComponentProps, type ReactNode, type RefObject,
} from "react";
import { lineaEspera, medidaAvance, mostrarTranscurrido } from "./avance";
import { LINEA_SESION_BLOQUEADA, textosAviso } from "./compatibilidad";
import type { Avance, Conflicto } from "./invocar";

const BASE_BOTON =
  "inline-flex items-center justify-center gap-2 rounded-md text-sm font-medium whitespace-nowrap transition-colors " +
  "focus-visible:outline-2 focus-visible:outline-offset-2 disabled:pointer-events-none disabled:opacity-50 [&_svg]:size-4 [&_svg]:shrink-0";

export const VARIANTES = {
  principal: "bg-primary text-primary-foreground hover:bg-primary/90",
  contorno: "border border-input bg-card hover:bg-accent hover:text-accent-foreground",
  fantasma: "hover:bg-accent hover:text-accent-foreground",
  peligro: "bg-destructive text-white hover:bg-destructive/90",
} as const;

const TAMANOS = { normal: "h-9 px-4", chico: "h-8 px-3 text-xs", icono: "size-8" } as const;

type PropsBoton = Omit<ComponentProps<typeof Button>, "className"> & {
  className?: string;
  variante?: keyof typeof VARIANTES;
  tamano?: keyof typeof TAMANOS;
  /** A writing button is disabled while the workspace is read-only, whatever its own state. */
  escribe?: boolean;
};

export function Boton({ variante = "principal", tamano = "normal", escribe = false, className = "", disabled, ...resto }: PropsBoton) {
  const soloLectura = useSoloLectura();
  return (
    <Button
      {...resto}
      disabled={Boolean(disabled) || (escribe && soloLectura)}
      className={`${BASE_BOTON} ${VARIANTES[variante]} ${TAMANOS[tamano]} ${className}`}
    />
  );
}

const ContextoSoloLectura = createContext(false);

export function ProveedorSoloLectura({ valor, children }: { valor: boolean; children: ReactNode }) {
  return <ContextoSoloLectura.Provider value={valor}>{children}</ContextoSoloLectura.Provider>;
}

export function useSoloLectura(): boolean {
  return useContext(ContextoSoloLectura);
}

export const CLASE_ENTRADA =
  "h-9 w-full rounded-md border border-input bg-card px-3 text-sm shadow-xs placeholder:text-muted-foreground " +
  "focus-visible:border-ring focus-visible:outline-2 focus-visible:outline-ring/40 disabled:cursor-not-allowed disabled:opacity-60";

/**
 * A label over its control (the first child; the rest, such as a hint, follow it). The label points
 * at the control instead of wrapping it, so that the control's name is the label alone and not also
 * the texts of a select's options.
 */
export function Campo({ etiqueta, children }: { etiqueta: string; children: ReactNode }) {
  const propio = useId();
  const [control, ...resto] = Children.toArray(children);
  const elemento = isValidElement<{ id?: string }>(control) ? control : null;
  const id = elemento?.props.id ?? propio;
  return (
    <div className="flex flex-col gap-1.5 text-sm font-medium">
      <label htmlFor={id}>{etiqueta}</label>
      {elemento ? cloneElement(elemento, { id }) : control}
      {resto}
    </div>
  );
}

export function Alerta({ texto }: { texto: string | null | undefined }) {
  return texto ? <p role="alert">{texto}</p> : null;
}

export function LineaCarga({ texto, className = "" }: { texto: string; className?: string }) {
  return (
    <p role="status" className={`flex items-center gap-2 text-sm text-muted-foreground ${className}`}>
      <LoaderCircle aria-hidden className="size-4 animate-spin" />
      {texto}
    </p>
  );
}

export function PanelAvance({ titulo, detalle, avance }: { titulo: string; detalle?: string; avance?: Avance | null }) {
  const [inicio] = useState(() => Date.now());
  const [ahora, setAhora] = useState(inicio);
  useEffect(() => {
    const reloj = setInterval(() => setAhora(Date.now()), 1000);
    return () => clearInterval(reloj);
  }, []);
  const segundos = (ahora - inicio) / 1000;
  const medida = medidaAvance(avance);
  return (
    <section className="flex flex-col gap-3 rounded-lg border bg-card p-4">
      <div className="flex items-start justify-between gap-3">
        <div role="status" className="flex flex-col gap-0.5">
          <h2 className="flex items-center gap-2 font-semibold">
            <LoaderCircle aria-hidden className="size-4 animate-spin text-primary" />
            {titulo}
          </h2>
          {detalle && <p className="text-sm text-muted-foreground">{detalle}</p>}
        </div>
        <span className="font-mono text-sm text-muted-foreground tabular-nums">{mostrarTranscurrido(segundos)}</span>
      </div>
      {avance?.etapa && <p className="text-sm">{avance.etapa}</p>}
      <div className="relative h-2 overflow-hidden rounded-full bg-muted" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={medida ? Math.round(medida.porcentaje) : undefined}>
        {medida ? (
          <div className="h-full rounded-full bg-primary transition-[width]" style={{ width: `${medida.porcentaje}%` }} />
        ) : (
          <div className="barra-indeterminada absolute inset-y-0 w-[35%] rounded-full bg-primary" />
        )}
      </div>
      {medida && <p className="text-xs text-muted-foreground tabular-nums">{medida.cuenta}</p>}
      <p className="text-xs text-muted-foreground">{lineaEspera(segundos)}</p>
    </section>
  );
}

/**
 * A modal frame; while its owner is busy, neither its close buttons, Escape nor a click outside
 * closes it. Each dialog names its own way out: the button at the foot (`cerrar`, "Cancelar" unless
 * said otherwise, none with null) and a close button in the title row (`cerrarEsquina`, its
 * accessible name). `focoInicial` is what has the focus on opening, the dialog's own control or
 * the button at the foot; while that control is not drawn yet, the frame holds the focus. Without
 * it, the first control that takes the focus.
 */
export function MarcoDialogo({
  abierto,
  alCerrar,
  titulo,
  ocupado = false,
  ancho = false,
  cerrar = "Cancelar",
  cerrarEsquina,
  focoInicial,
  acciones,
  children,
}: {
  abierto: boolean;
  alCerrar: () => void;
  titulo: string;
  ocupado?: boolean;
  ancho?: boolean;
  cerrar?: string | null;
  cerrarEsquina?: string;
  focoInicial?: RefObject<HTMLElement | null> | "cerrar";
  /** Buttons at the foot, after the one that closes. */
  acciones?: ReactNode;
  children: ReactNode;
}) {
  const marco = useRef<HTMLDivElement>(null);
  const pie = useRef<HTMLButtonElement>(null);
  const inicial = focoInicial && (() => (focoInicial === "cerrar" ? pie.current : focoInicial.current) ?? marco.current);
  return (
    <Dialog.Root open={abierto} onOpenChange={(abrir) => !abrir && !ocupado && alCerrar()} disablePointerDismissal={ocupado}>
      <Dialog.Portal>
        <Dialog.Backdrop className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Popup
          ref={marco}
          initialFocus={inicial}
          className={`fixed top-1/2 left-1/2 z-50 flex max-h-[88vh] -translate-x-1/2 -translate-y-1/2 flex-col rounded-xl border bg-popover text-popover-foreground shadow-lg outline-none ${
            ancho ? "w-[min(48rem,94vw)]" : "w-[min(28rem,92vw)]"
          }`}
        >
          <div className="flex items-center gap-2 border-b px-5 py-3">
            <Dialog.Title className="flex-1 text-base font-semibold">{titulo}</Dialog.Title>
            {cerrarEsquina && (
              <Boton variante="fantasma" tamano="icono" className="-mr-2" aria-label={cerrarEsquina} title={cerrarEsquina} disabled={ocupado} onClick={alCerrar}>
                <X aria-hidden />
              </Boton>
            )}
          </div>
          <div className="flex-1 overflow-y-auto px-5 py-4">{children}</div>
          {(cerrar !== null || acciones) && (
            <div className="flex flex-wrap justify-end gap-2 border-t px-5 py-3">
              {cerrar !== null && (
                <Boton ref={pie} variante="contorno" disabled={ocupado} onClick={alCerrar}>
                  {cerrar}
                </Boton>
              )}
              {acciones}
            </div>
          )}
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

/** A column of `EncabezadoTabla`: its title, or its title aligned right over amounts. */
export type Columna = string | { texto: string; derecha: true };
export const aLaDerecha = (texto: string): Columna => ({ texto, derecha: true });

/** A table's header row: every cell with the padding `celda`, the row with `className`. */
export function EncabezadoTabla({ columnas, celda, className }: { columnas: readonly Columna[]; celda: string; className: string }) {
  return (
    <thead className={className}>
      <tr>
        {columnas.map((c, i) => (
          <th key={i} className={typeof c === "string" ? celda : `${celda} text-right`}>
            {typeof c === "string" ? c : c.texto}
          </th>
        ))}
      </tr>
    </thead>
  );
}

/** Explains a version conflict; inside the workspace it adds that the connection is blocked. */
export function AvisoCompatibilidad({ conflicto, enSesion = false }: { conflicto: Conflicto; enSesion?: boolean }) {
  const t = textosAviso(conflicto);
  return (
    <div role="note" className="flex gap-3 rounded-lg border border-amber-500/40 bg-amber-500/10 p-3 text-sm text-amber-900 dark:text-amber-200">
      <TriangleAlert aria-hidden className="mt-0.5 size-4 shrink-0" />
      <div className="flex flex-col gap-1">
        <p className="font-semibold">{t.titulo}</p>
        <p className="font-mono text-xs">
          {t.equipo}
          <br />
          {t.servidor}
        </p>
        <p>{t.consejo}</p>
        {enSesion && <p>{LINEA_SESION_BLOQUEADA}</p>}
      </div>
    </div>
  );
}
