// The colour theme: stored choice, the class on <html>, the page icon and the window's icons.
import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import iconoOscuro from "../recursos/icono-oscuro.png?inline";
import { enVentanaDeEscritorio, invocar } from "./invocar";

export type Tema = "light" | "dark" | "system";

export const CLAVE_TEMA = "vite-ui-theme";
export const ETIQUETAS_TEMA: Record<Tema, string> = { light: "Claro", dark: "Oscuro", system: "Sistema" };

interface ValorTema {
  tema: Tema;
  elegirTema: (tema: Tema) => void;
}

const ContextoTema = createContext<ValorTema | null>(null);

export function useTema(): ValorTema {
  const valor = useContext(ContextoTema);
  if (!valor) throw new Error("useTema fuera de ProveedorTema");
  return valor;
}

export function ProveedorTema({ children }: { children: ReactNode }) {
  const [tema, setTema] = useState(temaGuardado);

  useEffect(() => {
    const preferencia = matchMedia("(prefers-color-scheme: dark)");
    const aplicar = () => aplicarApariencia(tema === "dark" || (tema === "system" && preferencia.matches));
    aplicar();
    if (tema !== "system") return;
    preferencia.addEventListener("change", aplicar);
    return () => preferencia.removeEventListener("change", aplicar);
  }, [tema]);

  const elegirTema = useCallback((nuevo: Tema) => {
    try {
      localStorage.setItem(CLAVE_TEMA, nuevo);
    } catch {
      // Without storage the choice lasts for this page load.
    }
    setTema(nuevo);
  }, []);

  const valor = useMemo(() => ({ tema, elegirTema }), [tema, elegirTema]);
  return <ContextoTema.Provider value={valor}>{children}</ContextoTema.Provider>;
}

function temaGuardado(): Tema {
  try {
    const guardado = localStorage.getItem(CLAVE_TEMA);
    if (guardado === "light" || guardado === "dark" || guardado === "system") return guardado;
  } catch {
    // Unreadable storage: the default.
  }
  return "light";
}

// The light icon is the document's own; remembered before the first switch.
let iconoClaro: string | undefined;

function aplicarApariencia(oscuro: boolean) {
  const raiz = document.documentElement;
  raiz.classList.toggle("dark", oscuro);
  raiz.classList.toggle("light", !oscuro);

  const enlace = document.querySelector<HTMLLinkElement>('link[rel="icon"]');
  if (enlace) {
    iconoClaro ??= enlace.href;
    enlace.href = oscuro ? iconoOscuro : iconoClaro;
  }

  if (enVentanaDeEscritorio()) {
    invocar("actualizar_icono", { dark: oscuro }).catch((fallo: unknown) =>
      console.warn("No se pudo actualizar el icono de Zulk", fallo),
    );
  }
}
