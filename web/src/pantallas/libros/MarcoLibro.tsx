// The dialog frame of the books: a wide body with a description and one closing button.
import { Dialog } from "@base-ui/react/dialog";
import type { ReactNode } from "react";
import { Boton } from "../../lib/ui";

export function MarcoLibro({ abierto, alCerrar, titulo, descripcion, cerrar, children }: { abierto: boolean; alCerrar: () => void; titulo: string; descripcion?: string; cerrar: string; children: ReactNode }) {
  return (
    <Dialog.Root open={abierto} onOpenChange={(abrir) => !abrir && alCerrar()}>
      <Dialog.Portal>
        <Dialog.Backdrop className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Popup className="fixed top-1/2 left-1/2 z-50 flex max-h-[88vh] w-[min(60rem,94vw)] -translate-x-1/2 -translate-y-1/2 flex-col rounded-xl border bg-popover text-popover-foreground shadow-lg">
          <Dialog.Title className="border-b px-5 pt-3 text-base font-semibold">{titulo}</Dialog.Title>
          {descripcion && <Dialog.Description className="border-b px-5 pb-3 text-sm text-muted-foreground">{descripcion}</Dialog.Description>}
          <div className="flex-1 overflow-y-auto px-5 py-4">{children}</div>
          <div className="flex justify-end border-t px-5 py-3">
            <Boton variante="contorno" onClick={alCerrar}>{cerrar}</Boton>
          </div>
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
