// The daily schedule's fields: what is copied each day (the whole server or chosen companies), and
// the hour and the number of copies kept.
import type { Dispatch, SetStateAction } from "react";
import { CampoHora } from "../../lib/CamposFecha";
import { Boton, Campo, CLASE_ENTRADA } from "../../lib/ui";
import type { Panel } from "./api";
import { SelectorEmpresas } from "./SelectorEmpresas";

export function AlcanceProgramacion({ panel, porEmpresas, setPorEmpresas, elegidas, setElegidas, ausentes }: {
  panel: Panel;
  porEmpresas: boolean;
  setPorEmpresas: (si: boolean) => void;
  elegidas: string[];
  setElegidas: Dispatch<SetStateAction<string[]>>;
  /** The chosen RUCs no longer on the server. */
  ausentes: string[];
}) {
  return (
    <fieldset className="flex flex-col gap-2 text-sm">
      <legend className="font-medium">Qué respaldar cada día</legend>
      <label className="flex items-center gap-2">
        <input type="radio" name="alcance" checked={!porEmpresas} onChange={() => setPorEmpresas(false)} />
        Todo el servidor
      </label>
      <label className="flex items-center gap-2">
        <input type="radio" name="alcance" checked={porEmpresas} onChange={() => setPorEmpresas(true)} />
        Elegir empresas
      </label>
      {!!panel.hora && porEmpresas !== (panel.alcance !== "servidor") && (
        <p className="text-muted-foreground">Al guardar, esta opción sustituirá la programación actual. Los archivos existentes se conservarán.</p>
      )}
      {porEmpresas ? (
        <>
          {ausentes.length > 0 && (
            <div className="flex flex-col gap-1 text-destructive">
              <p>Estos RUC ya no están en el servidor. Quítalos para guardar los cambios.</p>
              <div className="flex flex-wrap gap-2">
                {ausentes.map((r) => (
                  <Boton key={r} type="button" variante="contorno" tamano="chico" onClick={() => setElegidas((l) => l.filter((x) => x !== r))}>
                    {`Quitar ${r}`}
                  </Boton>
                ))}
              </div>
            </div>
          )}
          {Object.keys(panel.individuales).length > 0 && (
            <p className="text-muted-foreground">Las empresas con horario propio se administran por separado.</p>
          )}
          <SelectorEmpresas empresas={panel.empresas.filter((e) => !panel.individuales[e.ruc])} elegidas={elegidas} alCambiar={setElegidas} />
        </>
      ) : (
        <p className="text-muted-foreground">Un archivo con todas las empresas, incluidas las que se registren después, los usuarios, los permisos y las claves SUNAT protegidas por Windows.</p>
      )}
    </fieldset>
  );
}

export function HorarioProgramacion({ hora, setHora, conservar, setConservar, porEmpresa }: {
  hora: string;
  setHora: (hora: string) => void;
  conservar: string;
  setConservar: (conservar: string) => void;
  /** The count is kept for each chosen company. */
  porEmpresa: boolean;
}) {
  return (
    <>
      <>
        <Campo etiqueta="Hora del servidor">
          <CampoHora valor={hora} required alCambiar={setHora} />
        </Campo>
        <Campo etiqueta={porEmpresa ? "Copias a conservar por empresa" : "Copias a conservar"}>
          <input type="number" min={1} max={365} step={1} className={CLASE_ENTRADA} value={conservar} required onChange={(e) => setConservar(e.target.value)} />
        </Campo>
        <p className="text-xs text-muted-foreground">
          Zulk debe estar abierta. Después de verificar cada copia, retira las automáticas más antiguas de esta programación que superen el límite. Windows protege la contraseña en el servidor.
        </p>
      </>
    </>
  );
}
