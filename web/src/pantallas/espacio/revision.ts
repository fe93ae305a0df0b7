// The bell's deep review of the open period, run when the user opens the bell: the reconciliation
// with MasterCont and the statement's observations, computed by the statements' own modules from
// `estados_financieros`.
import type { Periodo } from "../../lib/dinero";
import { apiEstados, leerFuente } from "../../lib/estados/datos";
import { estadoAlCorte } from "../../lib/estados/estados";
import { conciliarMastercont } from "../../lib/estados/mastercont";
import type { ControlMes, GrupoAlerta } from "./alertas";

export async function revisarEstados(p: Periodo): Promise<GrupoAlerta[]> {
  const corte = { anio: Number(p.year), mes: p.month };
  const fuente = leerFuente(await apiEstados.datos(p.ruc, corte.anio, corte.mes));
  const estado = estadoAlCorte(fuente, corte, false);
  const destino = { ruc: p.ruc, empresa: p.nombre, ejercicio: corte.anio, mes: corte.mes };
  const conciliacion = conciliarMastercont(fuente.origenFinanciero, estado, fuente.moneda);
  const grupos: GrupoAlerta[] = [];
  if (conciliacion && conciliacion.alertas.length > 0)
    grupos.push({ seccion: "reportes", titulo: "Conciliación financiera · Diferencias entre balance y resultados", cantidad: conciliacion.alertas.length, vista: "conciliacionFinanciera", destino });
  if (estado.avisos.length > 0) grupos.push({ seccion: "reportes", titulo: "Observaciones de estados financieros", cantidad: estado.avisos.length, vista: "estados", destino });
  return grupos;
}

/** Every half that exists runs side by side; the review is incomplete when any of them failed. */
export async function revisionProfunda(p: Periodo, _control: ControlMes): Promise<{ grupos: GrupoAlerta[]; incompleta: boolean }> {
  const mitades = await Promise.allSettled([revisarEstados(p)]);
  return {
    grupos: mitades.flatMap((m) => (m.status === "fulfilled" ? m.value : [])),
    incompleta: mitades.some((m) => m.status === "rejected"),
  };
}
