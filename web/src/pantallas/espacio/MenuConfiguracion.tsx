// The Configuración menu at the foot of the sidebar: the colour theme of this computer and, in the
// desktop window, where the files the page builds are saved.
import { Menu } from "@base-ui/react/menu";
import { Check, FolderOpen, Monitor, Moon, Settings, Sun } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { enVentanaDeEscritorio } from "../../lib/invocar";
import { ETIQUETAS_TEMA, useTema, type Tema } from "../../lib/tema";
import { apiUsuarios, type AccionCarpeta } from "../usuarios/api";
import { useAccion } from "../../lib/accion";

const ICONOS: Record<Tema, typeof Sun> = { light: Sun, dark: Moon, system: Monitor };

const CLASE_ITEM =
  "flex cursor-default items-center gap-2 rounded-md px-2 py-1.5 text-sm outline-none data-[highlighted]:bg-accent data-[highlighted]:text-accent-foreground data-[disabled]:opacity-50";
const CLASE_GRUPO = "px-2 py-1.5 text-xs font-semibold text-muted-foreground";

export function MenuConfiguracion({ compacto }: { compacto: boolean }) {
  const { tema, elegirTema } = useTema();
  // Outside the desktop window the program has no dialogs: files go through the browser.
  const [escritorio] = useState(enVentanaDeEscritorio);
  const guardado = useCarpetaExportacion(escritorio);
  return (
    <Menu.Root>
      <Menu.Trigger
        title={compacto ? "Configuración" : undefined}
        aria-label="Configuración"
        className={`flex h-9 w-full items-center gap-2 rounded-md px-2.5 text-sm font-medium hover:bg-muted data-[popup-open]:bg-muted ${compacto ? "justify-center" : ""}`}
      >
        <Settings aria-hidden className="size-4 shrink-0" />
        {!compacto && "Configuración"}
      </Menu.Trigger>
      <Menu.Portal>
        <Menu.Positioner side={compacto ? "right" : "top"} align="start" sideOffset={6} className="z-50">
          <Menu.Popup className="w-72 rounded-lg border bg-popover p-1 text-popover-foreground shadow-lg outline-none">
            <Menu.Group>
              <Menu.GroupLabel className={CLASE_GRUPO}>Tema</Menu.GroupLabel>
              <Menu.RadioGroup value={tema} onValueChange={(valor: Tema) => elegirTema(valor)}>
              {(Object.keys(ETIQUETAS_TEMA) as Tema[]).map((t) => {
                const Icono = ICONOS[t];
                return (
                  <Menu.RadioItem key={t} value={t} closeOnClick className={CLASE_ITEM}>
                    <Icono aria-hidden className="size-4" />
                    <span className="flex-1">{ETIQUETAS_TEMA[t]}</span>
                    <Menu.RadioItemIndicator>
                      <Check aria-hidden className="size-4" />
                    </Menu.RadioItemIndicator>
                  </Menu.RadioItem>
                );
              })}
              </Menu.RadioGroup>
            </Menu.Group>
            {escritorio && <GrupoGuardado {...guardado} />}
          </Menu.Popup>
        </Menu.Positioner>
      </Menu.Portal>
    </Menu.Root>
  );
}

type Eleccion = "preguntar" | "carpeta";

// Held by the menu's trigger, which lives as long as the sidebar: the popup mounts at each opening.
function useCarpetaExportacion(escritorio: boolean) {
  // undefined until the first answer: then neither choice is marked.
  const [carpeta, setCarpeta] = useState<string | null | undefined>(undefined);
  const { ocupado, error, ocupar } = useAccion();

  const llamar = useCallback(
    (accion: AccionCarpeta) => ocupar(async () => setCarpeta(await apiUsuarios.carpetaExportacion(accion))),
    [ocupar],
  );

  useEffect(() => {
    if (escritorio) void llamar("consultar");
  }, [escritorio, llamar]);

  return { carpeta, ocupado, error, llamar };
}

function GrupoGuardado({ carpeta, ocupado, error, llamar }: ReturnType<typeof useCarpetaExportacion>) {
  const marcada: Eleccion | null = carpeta === undefined ? null : carpeta === null ? "preguntar" : "carpeta";
  return (
    <>
      <Menu.Separator className="my-1 h-px bg-border" />
      <Menu.Group>
        <Menu.GroupLabel className={CLASE_GRUPO}>Guardar archivos</Menu.GroupLabel>
        {/* The mark follows the program's answer, never the click. */}
        <Menu.RadioGroup value={marcada}>
          <Menu.RadioItem value="preguntar" disabled={ocupado} onClick={() => void llamar("preguntar")} className={CLASE_ITEM}>
            <span className="flex-1">Guardar como… (preguntar siempre)</span>
            <Menu.RadioItemIndicator>
              <Check aria-hidden className="size-4" />
            </Menu.RadioItemIndicator>
          </Menu.RadioItem>
          <Menu.RadioItem value="carpeta" disabled={ocupado} onClick={() => void llamar("elegir")} className={CLASE_ITEM}>
            <span className="flex-1">Guardar en una carpeta</span>
            <Menu.RadioItemIndicator>
              <Check aria-hidden className="size-4" />
            </Menu.RadioItemIndicator>
          </Menu.RadioItem>
        </Menu.RadioGroup>
        {typeof carpeta === "string" && (
          <>
            <p className="px-2 py-1 text-xs break-all text-muted-foreground">{carpeta}</p>
            <Menu.Item closeOnClick={false} disabled={ocupado} onClick={() => void llamar("elegir")} className={CLASE_ITEM}>
              <FolderOpen aria-hidden className="size-4" />
              Cambiar carpeta…
            </Menu.Item>
          </>
        )}
      </Menu.Group>
      {error && (
        <p role="alert" className="px-2 py-1.5 text-xs text-destructive">
          {error}
        </p>
      )}
    </>
  );
}
