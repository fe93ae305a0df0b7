// The step "Generar archivos": what the replacement file will hold and its two downloads.
import { Download } from "lucide-react";
import { mostrarImporteConSigno } from "../../lib/dinero";
import { nombreReemplazo } from "../../lib/sire/filas";
import { Boton } from "../../lib/ui";
import type { ConteosSire, ResumenSire } from "./vista";

export function PasoGenerar({
  panel, conteos, total, confirmado, setConfirmado, ocupado, alDescargar, alRevisar,
}: {
  panel: ResumenSire;
  conteos: ConteosSire;
  /** The ready preliminary's total, in cents. */
  total: bigint;
  confirmado: boolean;
  setConfirmado: (v: boolean) => void;
  ocupado: boolean;
  alDescargar: (zip: boolean) => void;
  alRevisar: (pendientes: boolean) => void;
}) {
  const { incluidos, omitidos, pendientes, conservan } = conteos;
  const listo = pendientes === 0 && incluidos > 0;
  const moneda = panel.moneda ?? "";
  const periodo = `${panel.periodo.slice(4)}/${panel.periodo.slice(0, 4)}`;
  const noListo = pendientes > 0
    ? "Resuelve los comprobantes pendientes antes de generar el reemplazo."
    : panel.movimiento || "Incluye al menos un comprobante para generar el archivo.";

  return (
    <div className="flex flex-col gap-3 rounded-lg border p-4 text-sm">
      <div>
        <h3 className="text-base font-semibold">{`Reemplazo de propuesta · ${panel.libro}`}</h3>
        <p className="text-muted-foreground">
          {`${panel.libro === "RCE" ? "Anexo 11 · 37 campos" : "Anexo 3 · 33 campos"} · Empresa operativa · ${moneda} · ${periodo}`}
        </p>
      </div>
      <p>{`${incluidos} incluidos · ${omitidos} omitidos · ${pendientes} pendientes`}</p>
      {conservan > 0 && (
        <p>{`${conservan} comprobantes conservan la base fiscal original con un redondeo contable de un céntimo. Verifica el XML y valida el TXT antes de utilizarlo.`}</p>
      )}
      {!panel.propuesta && <p className="text-muted-foreground">No se ha cargado una propuesta de SUNAT para contrastar este período.</p>}
      {listo ? (
        <div className="flex flex-col gap-3">
          <p className="font-medium text-emerald-700 dark:text-emerald-300">Validaciones locales completadas</p>
          <p className="font-mono text-xs">{`${nombreReemplazo(panel)}.TXT`}</p>
          <p>
            El archivo contiene todo el preliminar, independientemente del filtro. El ZIP incluye un único TXT. Comprueba los datos y valida el archivo en SUNAT. Zulk no presenta ni reemplaza la propuesta en el portal.
          </p>
          <label className="flex items-start gap-2">
            <input type="checkbox" checked={confirmado} onChange={(e) => setConfirmado(e.target.checked)} />
            <span>{`Revisé el RUC, el período, las operaciones, las omisiones y el total de ${moneda} ${mostrarImporteConSigno(total)}.`}</span>
          </label>
          <div className="flex flex-wrap gap-2">
            <Boton disabled={!confirmado || ocupado} onClick={() => alDescargar(true)}>
              <Download aria-hidden />
              Descargar ZIP
            </Boton>
            <Boton variante="contorno" disabled={!confirmado || ocupado} onClick={() => alDescargar(false)}>
              <Download aria-hidden />
              Descargar TXT
            </Boton>
          </div>
        </div>
      ) : (
        <div className="flex flex-col items-start gap-2">
          <p>{noListo}</p>
          <Boton variante="contorno" tamano="chico" disabled={ocupado} onClick={() => alRevisar(pendientes > 0)}>Revisar preliminar</Boton>
        </div>
      )}
    </div>
  );
}
