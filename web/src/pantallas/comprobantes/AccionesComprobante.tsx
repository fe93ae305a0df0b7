// The end of the voucher: the way out of a refused duplicate, and the buttons to keep a draft or post.
import { Save, Send } from "lucide-react";
import type { Ref } from "react";
import { Boton, CLASE_ENTRADA } from "../../lib/ui";

const TEXTO_DUPLICADO = "En Asientos de destino, usa Conciliación histórica para orígenes cerrados o Conciliación mensual para períodos abiertos. Solo un jefe o administrador puede justificar una operación diferente.";
const FALLO_GUARDAR_BORRADOR = "No se pudo guardar el borrador en este equipo. Mantén abierto el asiento y vuelve a intentar.";

export function AccionesComprobante({
  duplicado, motivo, setMotivo, independiente, setIndependiente, alConservar, botonBorrador, botonPublicar, bloqueada, soloLectura, editando, guardaBien, automatico,
}: {
  duplicado: "cobertura" | "independiente" | null;
  motivo: string;
  setMotivo: (motivo: string) => void;
  independiente: boolean;
  setIndependiente: (si: boolean) => void;
  /** Keeps the draft and goes to the historical coverage. */
  alConservar: () => void;
  botonBorrador: Ref<HTMLButtonElement>;
  botonPublicar: Ref<HTMLButtonElement>;
  bloqueada: boolean;
  soloLectura: boolean;
  editando: boolean;
  /** The last draft write worked. */
  guardaBien: boolean;
  /** Drafts are kept on this computer at all. */
  automatico: boolean;
}) {
  return (
    <>
      {duplicado && (
        <div className="flex flex-col gap-2 rounded-lg border p-3 text-sm">
          <Boton
            variante="contorno"
            className="w-fit"
            onClick={alConservar}
          >
            Conservar borrador y revisar cobertura histórica
          </Boton>
          {duplicado === "independiente" && (
            <>
              <p>{TEXTO_DUPLICADO}</p>
              <input
                className={CLASE_ENTRADA}
                maxLength={300}
                placeholder="Motivo de la operación independiente"
                value={motivo}
                onChange={(e) => {
                  setMotivo(e.target.value);
                  if (e.target.value.trim().length < 5) setIndependiente(false);
                }}
              />
              <label className="flex items-center gap-2">
                <input type="checkbox" disabled={motivo.trim().length < 5} checked={independiente} onChange={(e) => setIndependiente(e.target.checked)} />
                {" Verifiqué que es una operación independiente. Registrar al contabilizar."}
              </label>
            </>
          )}
        </div>
      )}
      <div className="flex flex-wrap items-center gap-3">
        <Boton ref={botonBorrador} type="submit" variante="contorno" formNoValidate>
          <Save aria-hidden />
          Guardar como borrador
          <kbd className="text-xs text-muted-foreground">Ctrl+S</kbd>
        </Boton>
        <Boton ref={botonPublicar} type="submit" escribe disabled={bloqueada || soloLectura}>
          <Send aria-hidden />
          {editando ? "Guardar cambios" : "Contabilizar comprobante"}
          <kbd className="text-xs opacity-80">Ctrl+Enter</kbd>
        </Boton>
        <span className="text-xs text-muted-foreground">
          <kbd>Ctrl+Inicio</kbd> vuelve a la cabecera
        </span>
        {guardaBien ? (
          automatico && <span className="text-xs text-muted-foreground">Borrador automático en este equipo</span>
        ) : (
          <p role="alert">{FALLO_GUARDAR_BORRADOR}</p>
        )}
      </div>
    </>
  );
}
