// Closing or reopening the month inside Zulk: a reason, a confirmation, and the command's refusal
// shown in the dialog, which then stays open.
import { useState } from "react";
import { etiquetaPeriodo, type Periodo } from "../../lib/dinero";
import { useAccion } from "../../lib/accion";
import { Alerta, Boton, CLASE_ENTRADA, Campo, MarcoDialogo } from "../../lib/ui";
import { apiControl, periodoSire } from "./api";
import { LIBROS, type ControlMes } from "../../lib/sire/control";

export function DialogoCierre({ periodo, control, alCerrar, alTerminar }: { periodo: Periodo; control: ControlMes; alCerrar: () => void; alTerminar: (aviso: string) => void }) {
  const reabrir = Boolean(control.cerrado);
  const [motivo, setMotivo] = useState("");
  const [marcado, setMarcado] = useState(false);
  const { ocupado, error, ocupar } = useAccion();
  const mes = etiquetaPeriodo(periodo);

  function confirmar() {
    return ocupar(async () => {
      await apiControl.cierre(periodoSire(periodo), !reabrir, control.firma ?? "", motivo);
      alTerminar(reabrir ? "Período reabierto en Zulk." : "Cierre interno registrado.");
    });
  }

  return (
    <MarcoDialogo
      abierto
      alCerrar={alCerrar}
      ocupado={ocupado}
      titulo={`${reabrir ? "Reabrir" : "Cerrar"} ${mes}`}
      acciones={
        <Boton escribe disabled={ocupado || !marcado || motivo.trim().length < 5} onClick={confirmar}>
          {reabrir ? "Confirmar reapertura" : "Confirmar cierre interno"}
        </Boton>
      }
    >
      <div className="flex flex-col gap-3 text-sm">
        <p className="text-muted-foreground">{`${periodo.nombre} · ${periodo.ruc} · ${mes}`}</p>
        <p>
          {reabrir
            ? "Volverán a permitirse cambios en asientos, documentos y SIRE de este mes."
            : "El cierre bloqueará todos los asientos del mes, incluidos otros subdiarios, sus documentos, las propuestas y los archivos SIRE en todos los puestos."}
        </p>
        <ul className="flex flex-col gap-1">
          {LIBROS.map((libro) => {
            const r = control[libro];
            return (
              <li key={libro}>
                {`${libro} · ${r?.leidos ?? 0} definitivos · ${r?.cambios ?? 0} cambios frente a la propuesta · ${r && r.propuestos === null ? "Sin propuesta · " : ""}${r?.constancia ? "Con constancia" : "Sin constancia"}`}
              </li>
            );
          })}
        </ul>
        <Campo etiqueta={`Motivo de ${reabrir ? "reapertura" : "cierre"}`}>
          <textarea className={`${CLASE_ENTRADA} h-20 py-2`} maxLength={500} placeholder="De 5 a 500 caracteres" value={motivo} onChange={(e) => setMotivo(e.target.value)} />
        </Campo>
        <label className="flex items-start gap-2">
          <input type="checkbox" checked={marcado} onChange={(e) => setMarcado(e.target.checked)} className="mt-0.5" />
          Revisé ambos registros y confirmo la operación interna en Zulk.
        </label>
        <p className="text-xs text-muted-foreground">Esta operación no presenta, reemplaza ni modifica registros en SUNAT.</p>
        <Alerta texto={error} />
      </div>
    </MarcoDialogo>
  );
}
