// The account-detail sheet of a statement: one row per contribution of every row but the totals.
import type { Reporte } from "./registro";

export function reporteDetalle(r: Reporte): Reporte {
  const filas = r.filas
    .filter((f) => !f.total)
    .flatMap((f) => (f.detalle ?? []).flatMap((d) => d.aportes.map((a) => ({ celdas: [d.informe, String(f.celdas[0] ?? ""), a.cuenta, a.descripcion, a.debe, a.haber, a.valor] }))));
  return {
    titulo: `Detalle · ${r.titulo}`,
    empresa: r.empresa,
    ruc: r.ruc,
    periodo: r.periodo,
    moneda: r.moneda,
    archivo: r.archivo,
    avisos: [],
    filtrable: true,
    columnas: ["Período", "Rubro", "Cuenta", "Descripción", "Debe", "Haber", "Aporte"],
    anchos: [18, 34, 14, 35, 18, 18, 18],
    filas,
  };
}
