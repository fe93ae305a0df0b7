// The Configuración menu at the foot of the sidebar: the colour theme of this computer.
import { Menu } from "@base-ui/react/menu";
import { Check, Monitor, Moon, Settings, Sun } from "lucide-react";
import { ETIQUETAS_TEMA, useTema, type Tema } from "../../lib/tema";

const ICONOS: Record<Tema, typeof Sun> = { light: Sun, dark: Moon, system: Monitor };

export function MenuConfiguracion({ compacto }: { compacto: boolean }) {
  const { tema, elegirTema } = useTema();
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
              <Menu.GroupLabel className="px-2 py-1.5 text-xs font-semibold text-muted-foreground">Tema</Menu.GroupLabel>
              <Menu.RadioGroup value={tema} onValueChange={(valor: Tema) => elegirTema(valor)}>
              {(Object.keys(ETIQUETAS_TEMA) as Tema[]).map((t) => {
                const Icono = ICONOS[t];
                return (
                  <Menu.RadioItem
                    key={t}
                    value={t}
                    closeOnClick
                    className="flex cursor-default items-center gap-2 rounded-md px-2 py-1.5 text-sm outline-none data-[highlighted]:bg-accent data-[highlighted]:text-accent-foreground"
                  >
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
          </Menu.Popup>
        </Menu.Positioner>
      </Menu.Portal>
    </Menu.Root>
  );
}
