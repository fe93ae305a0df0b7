// A labelled tick box, shared by the company, chart and journal screens.
import { Checkbox } from "@base-ui/react/checkbox";
import { Check } from "lucide-react";

export function Casilla({ etiqueta, marcada, alCambiar, deshabilitada = false }: {
  etiqueta: string;
  marcada: boolean;
  alCambiar: (marcada: boolean) => void;
  deshabilitada?: boolean;
}) {
  return (
    <label className={`flex items-center gap-2 text-sm ${deshabilitada ? "opacity-60" : ""}`}>
      <Checkbox.Root
        checked={marcada}
        disabled={deshabilitada}
        onCheckedChange={(v) => alCambiar(v)}
        className="flex size-4 shrink-0 items-center justify-center rounded-sm border border-input data-[checked]:border-primary data-[checked]:bg-primary data-[disabled]:opacity-50"
      >
        <Checkbox.Indicator className="text-primary-foreground">
          <Check aria-hidden className="size-3" />
        </Checkbox.Indicator>
      </Checkbox.Root>
      {etiqueta}
    </label>
  );
}
