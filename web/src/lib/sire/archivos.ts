// The SIRE files the screen's worker writes: the comparison workbook of one register and the
// replacement TXT or ZIP of its preliminary register.
import { EscritorZip } from "../archivos/escritorZip";
import type { Salida } from "../archivos/salida";
import { archivoReemplazo, estadoDecision, totalesAsiento, totalesComparativo, type FilaComparada, type TotalComparado } from "./comparar";
import { clasificarOperaciones, estimarRegimen } from "./especiales";
import { ETIQUETAS, IMPORTES, avisoMovimiento, camposDiseno, centavos, etiquetaDocumento, sumaGrupo, type Campo, type FilaSire } from "./filas";
import { hojaSire, libroSire, type Celda } from "./hojaSire";
import type { PanelSire } from "./panel";
import { nombreArchivoReemplazo } from "./trabajo";

/** An amount cell's value in cents; none when the amount is missing. */
type Monto = bigint | null;

function rango(desde: number, hasta: number): number[] {
  return Array.from({ length: hasta - desde + 1 }, (_, i) => desde + i);
}

/** The single voucher's total and IGV, when they can stand beside the row. */
function valoresAsiento(panel: PanelSire, f: FilaComparada): { total: bigint; igv: bigint } | null {
  const a = f.asientos.length === 1 ? f.asientos[0] : null;
  if (!a || !f.zulk || a.multiple || (a.moneda ?? "") !== (panel.moneda ?? "")) return null;
  return totalesAsiento(panel.libro, f.zulk.tipo, a);
}

function lineaTotal(nombre: string, t: TotalComparado): Celda[] {
  return [nombre, t.cantidad, t.base, t.igv, t.total];
}

/** A text cell, written as it is; an empty text is no cell. */
function texto(t: string | null | undefined): string | null {
  return t ? t : null;
}

/** The comparison workbook of one register, written into `salida` sheet by sheet, row by row. */
export async function excelSire(panel: PanelSire, filas: readonly FilaComparada[], salida: Salida): Promise<void> {
  const libro = libroSire(salida);
  const totales = totalesComparativo(filas);

  const movimiento = avisoMovimiento(panel);
  await hojaSire(libro, "Resumen", ["Empresa", panel.empresa, panel.ruc, panel.libro, panel.periodo], [
    ["Propuesta", panel.origen ?? "Sin cargar", panel.sincronizado ? new Date(panel.sincronizado).toLocaleString("es-PE") : null],
    ["Moneda contable", panel.moneda ?? null],
    ["Pendientes de revisión", filas.filter((f) => f.pendientes.length).length],
    ["Omitidos del borrador", filas.filter((f) => f.omitida).length],
    ["Origen", "Documentos", "Base neta", "IGV neto", "Total"],
    lineaTotal("Propuesta", totales.propuesta),
    lineaTotal("Con asiento del mes", totales.contabilizado),
    lineaTotal("Preliminar listo", totales.preliminar),
    ...(panel.propuesta ? [lineaTotal("Diferencia SUNAT − Zulk", totales.diferencia)] : []),
    ["Alcance", "Importes del sustento en moneda contable. Revisar asientos múltiples y filas observadas."],
    ["Observaciones del TXT", panel.propuesta?.observaciones.length ?? 0],
    ...(movimiento ? [["Movimiento", movimiento]] : []),
  ], { anchos: [30, 46, 21, 21, 22], montos: [3, 4, 5], negritas: [6] });

  const columnas = [
    "Comprobante", "Identidad", "Razón social", "Resultado", "Asientos", "Decisión", "Motivo", "Responsable", "Diferencias y pendientes",
    "Base SUNAT", "Base fiscal Zulk", "IGV SUNAT", "IGV Zulk", "Total SUNAT", "Total Zulk", "Δ total", "CAR", "Ticket", "Origen local",
    "IGV asiento (40111)", "Total asiento (Debe con signo)", "Δ IGV SUNAT − asiento", "Δ total SUNAT − asiento", "Ajuste de base en asiento",
    "Base ajustada en asiento", "Cuenta ajustada", "Autorizó el ajuste", "Fecha de ajuste", "Base preliminar", "Fecha de revisión",
  ];
  const lineaComp = (f: FilaComparada): Celda[] => {
    const r = f.sunat ?? f.zulk ?? f.borrador;
    const a = valoresAsiento(panel, f);
    const conPropuesta = a && f.sunat && f.repetidas.length === 0;
    const red = f.asientos.length === 1 ? f.asientos[0].redondeo : null;
    const g = (fila: FilaSire | null, grupo: "base" | "igv" | "total"): Monto => (fila ? sumaGrupo(fila, grupo) : null);
    return [
      texto(etiquetaDocumento(r)), texto(r?.id), texto(r?.nombre), f.estado,
      texto(f.asientos.map((x) => `${x.subdiario ?? ""} · ${x.numero ?? ""} · ${x.fecha}`).join(" / ")),
      estadoDecision(f), texto(f.cambio?.motivo), texto(f.cambio?.autor), texto([...new Set([...f.diferencias, ...f.pendientes])].join(" · ")),
      (g(f.sunat, "base")), (g(f.zulk, "base")), (g(f.sunat, "igv")), (g(f.zulk, "igv")),
      (g(f.sunat, "total")), (g(f.zulk, "total")),
      (f.sunat && f.zulk ? sumaGrupo(f.sunat, "total") - sumaGrupo(f.zulk, "total") : null),
      texto(f.car), texto(f.ticket), texto(f.origen),
      a?.igv ?? null, a?.total ?? null,
      (conPropuesta ? sumaGrupo(f.sunat!, "igv") - a.igv : null), (conPropuesta ? sumaGrupo(f.sunat!, "total") - a.total : null),
      (red ? centavos(red.diferencia) : null), (red ? centavos(red.ajustada) : null),
      texto(red?.cuenta), texto(red?.autor), texto(red?.fecha),
      f.borrador && !f.omitida ? sumaGrupo(f.borrador, "base") : null, texto(f.cambio?.fecha),
    ];
  };
  await hojaSire(libro, "Comparativo", columnas, (function* () { for (const f of filas) yield lineaComp(f); })(),
    { anchos: [24, 18, 36, 23, 32, 20, 32, 24, 60], fijas: 2, montos: [...rango(10, 16), ...rango(20, 25), 29] });

  const campos = camposDiseno(panel.libro);
  const importes = new Set<Campo>(IMPORTES[panel.libro]);
  const lineaDetalle = (etiqueta: string, origen: string, fila: FilaSire): Celda[] =>
    [texto(etiqueta), origen, ...campos.map((c) => (importes.has(c) ? centavos(fila[c]) : texto(fila[c])))];
  const detalle = function* () {
    for (const f of filas) {
      const etiqueta = etiquetaDocumento(f.sunat ?? f.zulk ?? f.borrador);
      for (const s of f.repetidas.length ? f.repetidas : f.sunat ? [f.sunat] : []) yield lineaDetalle(etiqueta, "Propuesta", s);
      if (f.zulk) yield lineaDetalle(etiqueta, "Zulk", f.zulk);
      if (f.borrador && !f.omitida) yield lineaDetalle(etiqueta, `Preliminar · ${estadoDecision(f)}`, f.borrador);
    }
  };
  await hojaSire(libro, "Detalle", ["Comprobante", "Origen", ...campos.map((c) => ETIQUETAS[c])], detalle(),
    { anchos: [25, 24], fijas: 2, montos: campos.flatMap((c, i) => (importes.has(c) ? [i + 3] : [])) });

  const ops = clasificarOperaciones(panel, filas).filter((o) => o.tipos.length || o.e?.control);
  if (ops.length) {
    await hojaSire(libro, "Especiales", [
      "Comprobante", "Tipo de operación", "Tercero", "Moneda CP", "TC", `Total ${panel.moneda ?? ""}`, "Referencia y detalle", "Alertas", "Revisó", "Motivo", "Fecha de revisión",
    ], ops.map((o) => {
      const control = o.e?.control as { autor?: string; motivo?: string; fecha?: string } | null | undefined;
      return [
        texto(etiquetaDocumento(o.f)), texto(o.tipos.join(" · ")), texto(o.f.nombre), texto(o.f.moneda), texto(o.f.tc), centavos(o.total),
        texto(o.detalle.join(" · ")), texto(o.alertas.join(" · ")), texto(control?.autor), texto(control?.motivo), texto(control?.fecha),
      ];
    }), { anchos: [26, 30, 40, 16, 12, 18, 60, 60, 25, 48, 28], montos: [6] });
    const conMovimientos = ops.filter((o) => o.movimientos.length);
    if (conMovimientos.length) {
      const lineasReg = conMovimientos.flatMap((o) => {
        const autor = (o.e?.control as { autor?: string } | null | undefined)?.autor;
        return o.movimientos.map((m): Celda[] => {
          const estimado = m.tasa ? estimarRegimen(m.base ?? "", m.tasa) || "0.00" : "";
          return [
            texto(etiquetaDocumento(o.f)), texto(m.tipo), texto(m.estado), texto(m.moneda), m.base ? centavos(m.base) : null, texto(m.tasa),
            estimado ? centavos(estimado) : null, centavos(m.importe), texto(m.numero), texto(m.fecha), texto(autor),
          ];
        });
      });
      await hojaSire(libro, "Regímenes", ["Comprobante", "Régimen", "Estado", "Moneda", "Base", "Tasa (%)", "Estimación", "Importe", "Constancia", "Fecha", "Revisó"],
        lineasReg, { anchos: [26, 20, 20, 14, 18, 15, 18, 18, 32, 18, 32], montos: [5, 7, 8] });
    }
  }
  await libro.terminar();
}

/** The replacement file of the preliminary register, as TXT or as a ZIP holding that one TXT. */
export async function reemplazo(panel: PanelSire, zip: boolean, salida: Salida): Promise<void> {
  const bytes = new TextEncoder().encode(archivoReemplazo(panel));
  if (!zip) return salida.escribir(bytes);
  const z = new EscritorZip(salida);
  await z.archivo(nombreArchivoReemplazo(panel, false), bytes);
  await z.terminar();
}
