// The window's only title bar: logo, drag region, the workspace's items and the window buttons.
import { Copy, Minus, Square, X } from "lucide-react";
import { useEffect, useState, type MouseEvent, type ReactNode } from "react";
import { enVentanaDeEscritorio, plataforma } from "../../lib/invocar";

export function LogoZulk({ className = "" }: { className?: string }) {
  return (
    <svg viewBox="0 0 32 32" aria-hidden className={className}>
      <rect width="32" height="32" rx="8" className="fill-primary" />
      <path d="M10 10h12l-12 12h12" fill="none" strokeWidth="3" strokeLinecap="round" strokeLinejoin="round" className="stroke-primary-foreground" />
    </svg>
  );
}

// Only presses on the bar itself, the logo and the empty stretch drag; buttons keep their clicks.
function arrastrar(evento: MouseEvent) {
  if (evento.button !== 0 || !enVentanaDeEscritorio()) return;
  if ((evento.target as HTMLElement).closest("[data-sin-arrastre]")) return;
  plataforma("arrastrar").catch(() => {});
}

export function BarraTitulo({
  izquierda,
  centro,
  derecha,
  enEspacio = false,
}: {
  izquierda?: ReactNode;
  centro?: ReactNode;
  derecha?: ReactNode;
  enEspacio?: boolean;
}) {
  const escritorio = enVentanaDeEscritorio();
  return (
    <header
      onMouseDown={arrastrar}
      className="fixed inset-x-0 top-0 z-30 flex h-barra items-center gap-2 border-b bg-card pl-2 text-card-foreground select-none"
    >
      {izquierda && <div data-sin-arrastre>{izquierda}</div>}
      <div className={`flex items-center gap-2 px-1 ${enEspacio ? "max-[479px]:hidden" : ""}`}>
        <LogoZulk className="size-7" />
        <span className={`text-base font-semibold tracking-tight ${enEspacio ? "max-md:hidden" : ""}`}>Zulk</span>
      </div>
      <div className="flex min-w-0 flex-1 justify-center">{centro}</div>
      {derecha && (
        <div data-sin-arrastre className="flex items-center gap-1.5 pr-2">
          {derecha}
        </div>
      )}
      {escritorio && <BotonesVentana />}
    </header>
  );
}

const BOTON_VENTANA = "flex h-barra w-11 items-center justify-center max-sm:w-8 [&_svg]:size-4";

function BotonesVentana() {
  const [maximizada, setMaximizada] = useState(false);
  useEffect(() => {
    let vigente = true;
    const leer = () =>
      plataforma<boolean>("maximizada").then(
        (valor) => vigente && setMaximizada(valor === true),
        () => {},
      );
    leer();
    addEventListener("resize", leer);
    return () => {
      vigente = false;
      removeEventListener("resize", leer);
    };
  }, []);
  const operar = (op: string) => () => void plataforma(op).catch(() => {});
  return (
    <div data-sin-arrastre className="flex self-stretch">
      <button type="button" aria-label="Minimizar" title="Minimizar" onClick={operar("minimizar")} className={`${BOTON_VENTANA} hover:bg-muted`}>
        <Minus aria-hidden />
      </button>
      <button
        type="button"
        aria-label={maximizada ? "Restaurar" : "Maximizar"}
        title={maximizada ? "Restaurar" : "Maximizar"}
        onClick={operar("alternar_maximizar")}
        className={`${BOTON_VENTANA} hover:bg-muted`}
      >
        {maximizada ? <Copy aria-hidden /> : <Square aria-hidden />}
      </button>
      <button type="button" aria-label="Cerrar" title="Cerrar" onClick={operar("cerrar")} className={`${BOTON_VENTANA} hover:bg-red-600 hover:text-white`}>
        <X aria-hidden />
      </button>
    </div>
  );
}
