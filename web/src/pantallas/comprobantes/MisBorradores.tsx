// The drafts of new vouchers kept on this computer: each one to resume or delete.
import { Trash2 } from "lucide-react";
import { useState } from "react";
import { Boton } from "../../lib/ui";
import type { SubdiarioDiario } from "./api";
import { describirBorrador, type Borrador } from "./borradores";

export function MisBorradores({ lista, subdiarios, retomar, borrar }: {
  lista: readonly Borrador[];
  subdiarios: readonly SubdiarioDiario[];
  retomar: (x: Borrador) => void;
  /** Deletes a draft; false when it could not. */
  borrar: (id: string) => boolean;
}) {
  const [borrarId, setBorrarId] = useState<string | null>(null);
  const borrarBorrador = (id: string) => {
    if (borrar(id)) setBorrarId(null);
  };
  return (
    <details className="rounded-xl border bg-card p-4">
      <summary className="cursor-pointer text-sm font-semibold">{`Mis borradores (${lista.length})`}</summary>
      <ul className="mt-3 flex flex-col divide-y">
        {lista.map((x) => {
          const d = describirBorrador(x, subdiarios);
          return (
            <li key={x.id} className="flex flex-wrap items-center justify-between gap-2 py-2 text-sm">
              <span className="flex flex-col">
                <span className="font-medium">{d.titulo}</span>
                <span className="text-xs text-muted-foreground">{d.detalle}</span>
              </span>
              <span className="flex gap-2">
                {borrarId === x.id ? (
                  <>
                    <Boton variante="contorno" tamano="chico" onClick={() => setBorrarId(null)}>Cancelar</Boton>
                    <Boton variante="peligro" tamano="chico" onClick={() => borrarBorrador(x.id)}>Confirmar eliminación</Boton>
                  </>
                ) : (
                  <>
                    <Boton variante="contorno" tamano="chico" onClick={() => retomar(x)}>Retomar</Boton>
                    <Boton variante="fantasma" tamano="chico" onClick={() => setBorrarId(x.id)}>
                      <Trash2 aria-hidden />
                      Eliminar
                    </Boton>
                  </>
                )}
              </span>
            </li>
          );
        })}
      </ul>
    </details>
  );
}
