// Dialog frames of the books: the voucher behind a ledger line, and a ledger over the trial balance.
import { Dialog } from "@base-ui/react/dialog";
import { useEffect, useState, type ReactNode } from "react";
import { textoDeFallo } from "../../lib/invocar";
import { Alerta, Boton, LineaCarga } from "../../lib/ui";
import { apiLibros, type Comprobante } from "./api";
import { TablaDetalleComprobante } from "./DetalleComprobante";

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

export function DialogoAsientoOrigen({ ruc, id, etiqueta, descripcion, moneda, alCerrar }: { ruc: string; id: string; etiqueta: string; descripcion: string; moneda: string; alCerrar: () => void }) {
  const [asiento, setAsiento] = useState<Comprobante | null>(null);
  const [error, setError] = useState("");
  const [recargas, setRecargas] = useState(0);
  useEffect(() => {
    let vigente = true;
    setAsiento(null);
    setError("");
    apiLibros.asientoOrigen(ruc, id).then((a) => vigente && setAsiento(a), (e) => vigente && setError(textoDeFallo(e)));
    return () => {
      vigente = false;
    };
  }, [ruc, id, recargas]);
  return (
    <MarcoLibro abierto alCerrar={alCerrar} titulo={`Asiento de origen · ${etiqueta}`} descripcion={descripcion} cerrar="Cerrar">
      {error ? (
        <div className="flex flex-col items-start gap-2">
          <Alerta texto={error} />
          <Boton variante="contorno" tamano="chico" onClick={() => setRecargas((n) => n + 1)}>Reintentar</Boton>
        </div>
      ) : !asiento ? (
        <LineaCarga texto="Cargando asiento…" />
      ) : (
        <TablaDetalleComprobante comprobante={asiento} moneda={moneda} />
      )}
    </MarcoLibro>
  );
}
