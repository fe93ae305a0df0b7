// The SIRE files the page builds on demand: the comparison workbook of one register and the
// replacement TXT or ZIP of its preliminary register.
import ExcelJS from "exceljs";
import JSZip from "jszip";
import { excedePrecision, protegerTexto, textoCentavos } from "../reportes/diseno";
import { archivoReemplazo, estadoDecision, totalesAsiento, totalesComparativo, type FilaComparada, type TotalComparado } from "./comparar";
import { clasificarOperaciones, estimarRegimen } from "./especiales";
import { ETIQUETAS, IMPORTES, avisoMovimiento, camposDiseno, centavos, etiquetaDocumento, nombreReemplazo, sumaGrupo, type Campo, type FilaSire } from "./filas";
import type { PanelSire } from "./panel";

export const MIME_XLSX = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
export const FORMATO_IMPORTE = "#,##0.00;[Red]-#,##0.00;0.00";
const RELLENO = "FF803750";

type Celda = string | number | null;

/** An amount cell: a number of its cents, or its text when Excel could not hold it exactly. */
export function celdaImporte(c: bigint | null | undefined): Celda {
  if (c === null || c === undefined) return null;
  return excedePrecision(c) ? textoCentavos(c) : Number(c) / 100;
}

/** A text from SUNAT's files or typed by a user, never read as a formula; an empty one is no cell. */
function texto(t: string | null | undefined): string | null {
  return t ? protegerTexto(t) : null;
}

interface Hoja {
  hoja: ExcelJS.Worksheet;
  filas: number;
  importes: readonly number[];
}

// Amount cells share one style object: ExcelJS keeps a style by object, so a month of rows
// writes it once instead of once per cell. Nothing may change it in place.
const ESTILO_IMPORTE: Partial<ExcelJS.Style> = { numFmt: FORMATO_IMPORTE };

function hojaSire(libro: ExcelJS.Workbook, nombre: string, cabeceras: readonly string[], anchos: readonly number[], importes: readonly number[], fijas = 1): Hoja {
  const hoja = libro.addWorksheet(nombre, { views: [{ state: "frozen", xSplit: fijas, ySplit: 1 }] });
  cabeceras.forEach((c, i) => {
    const col = hoja.getColumn(i + 1);
    col.width = anchos[i] ?? Math.max(16, c.length + 4);
  });
  const fila = hoja.addRow(cabeceras.map((c) => texto(c)));
  fila.height = 27;
  fila.eachCell((celda) => {
    celda.font = { bold: true, color: { argb: "FFFFFFFF" } };
    celda.fill = { type: "pattern", pattern: "solid", fgColor: { argb: RELLENO } };
    celda.alignment = { vertical: "middle" };
  });
  return { hoja, filas: 1, importes };
}

function agregar(h: Hoja, valores: readonly Celda[]): ExcelJS.Row {
  h.filas++;
  const fila = h.hoja.addRow(valores as Celda[]);
  for (const i of h.importes) if (typeof valores[i - 1] === "number") fila.getCell(i).style = ESTILO_IMPORTE;
  return fila;
}

/** The auto-filter, and the amount format on the columns once their cells exist (else each cell would copy it). */
function cerrar(h: Hoja, columnas: number): void {
  if (h.filas > 2) h.hoja.autoFilter = { from: { row: 1, column: 1 }, to: { row: h.filas, column: columnas } };
  for (const i of h.importes) h.hoja.getColumn(i).numFmt = FORMATO_IMPORTE;
}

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
  return [nombre, t.cantidad, celdaImporte(t.base), celdaImporte(t.igv), celdaImporte(t.total)];
}

export async function excelSire(panel: PanelSire, filas: readonly FilaComparada[]): Promise<Blob> {
  const libro = new ExcelJS.Workbook();
  libro.creator = "Zulk";
  const totales = totalesComparativo(filas);

  const resumen = hojaSire(libro, "Resumen", ["Empresa", panel.empresa, panel.ruc, panel.libro, panel.periodo], [30, 46, 21, 21, 22], [3, 4, 5]);
  agregar(resumen, ["Propuesta", panel.origen ?? "Sin cargar", panel.sincronizado ? new Date(panel.sincronizado).toLocaleString("es-PE") : ""]);
  agregar(resumen, ["Moneda contable", panel.moneda ?? ""]);
  agregar(resumen, ["Pendientes de revisión", filas.filter((f) => f.pendientes.length).length]);
  agregar(resumen, ["Omitidos del borrador", filas.filter((f) => f.omitida).length]);
  agregar(resumen, ["Origen", "Documentos", "Base neta", "IGV neto", "Total"]).font = { bold: true };
  agregar(resumen, lineaTotal("Propuesta", totales.propuesta));
  agregar(resumen, lineaTotal("Con asiento del mes", totales.contabilizado));
  agregar(resumen, lineaTotal("Preliminar listo", totales.preliminar));
  if (panel.propuesta) agregar(resumen, lineaTotal("Diferencia SUNAT − Zulk", totales.diferencia));
  agregar(resumen, ["Alcance", "Importes del sustento en moneda contable. Revisar asientos múltiples y filas observadas."]);
  agregar(resumen, ["Observaciones del TXT", panel.propuesta?.observaciones.length ?? 0]);
  const movimiento = avisoMovimiento(panel);
  if (movimiento) agregar(resumen, ["Movimiento", movimiento]);
  cerrar(resumen, 5);

  const columnas = [
    "Comprobante", "Identidad", "Razón social", "Resultado", "Asientos", "Decisión", "Motivo", "Responsable", "Diferencias y pendientes",
    "Base SUNAT", "Base fiscal Zulk", "IGV SUNAT", "IGV Zulk", "Total SUNAT", "Total Zulk", "Δ total", "CAR", "Ticket", "Origen local",
    "IGV asiento (40111)", "Total asiento (Debe con signo)", "Δ IGV SUNAT − asiento", "Δ total SUNAT − asiento", "Ajuste de base en asiento",
    "Base ajustada en asiento", "Cuenta ajustada", "Autorizó el ajuste", "Fecha de ajuste", "Base preliminar", "Fecha de revisión",
  ];
  const comp = hojaSire(libro, "Comparativo", columnas, [24, 18, 36, 23, 32, 20, 32, 24, 60], [...rango(10, 16), ...rango(20, 25), 29], 2);
  for (const f of filas) {
    const r = f.sunat ?? f.zulk ?? f.borrador;
    const a = valoresAsiento(panel, f);
    const conPropuesta = a && f.sunat && f.repetidas.length === 0;
    const red = f.asientos.length === 1 ? f.asientos[0].redondeo : null;
    const g = (fila: FilaSire | null, grupo: "base" | "igv" | "total") => (fila ? sumaGrupo(fila, grupo) : null);
    agregar(comp, [
      texto(etiquetaDocumento(r)), texto(r?.id), texto(r?.nombre), f.estado,
      texto(f.asientos.map((x) => `${x.subdiario ?? ""} · ${x.numero ?? ""} · ${x.fecha}`).join(" / ")),
      estadoDecision(f), texto(f.cambio?.motivo), texto(f.cambio?.autor), texto([...new Set([...f.diferencias, ...f.pendientes])].join(" · ")),
      celdaImporte(g(f.sunat, "base")), celdaImporte(g(f.zulk, "base")), celdaImporte(g(f.sunat, "igv")), celdaImporte(g(f.zulk, "igv")),
      celdaImporte(g(f.sunat, "total")), celdaImporte(g(f.zulk, "total")),
      celdaImporte(f.sunat && f.zulk ? sumaGrupo(f.sunat, "total") - sumaGrupo(f.zulk, "total") : null),
      texto(f.car), texto(f.ticket), texto(f.origen),
      celdaImporte(a?.igv), celdaImporte(a?.total),
      celdaImporte(conPropuesta ? sumaGrupo(f.sunat!, "igv") - a.igv : null), celdaImporte(conPropuesta ? sumaGrupo(f.sunat!, "total") - a.total : null),
      celdaImporte(red ? centavos(red.diferencia) : null), celdaImporte(red ? centavos(red.ajustada) : null),
      texto(red?.cuenta), texto(red?.autor), texto(red?.fecha),
      celdaImporte(f.borrador && !f.omitida ? sumaGrupo(f.borrador, "base") : null), texto(f.cambio?.fecha),
    ]);
  }
  cerrar(comp, columnas.length);

  const campos = camposDiseno(panel.libro);
  const importes = new Set<Campo>(IMPORTES[panel.libro]);
  const detalle = hojaSire(libro, "Detalle", ["Comprobante", "Origen", ...campos.map((c) => ETIQUETAS[c])], [25, 24],
    campos.flatMap((c, i) => (importes.has(c) ? [i + 3] : [])), 2);
  const lineaDetalle = (etiqueta: string, origen: string, fila: FilaSire) =>
    agregar(detalle, [texto(etiqueta), origen, ...campos.map((c) => (importes.has(c) ? celdaImporte(centavos(fila[c])) : texto(fila[c])))]);
  for (const f of filas) {
    const etiqueta = etiquetaDocumento(f.sunat ?? f.zulk ?? f.borrador);
    for (const s of f.repetidas.length ? f.repetidas : f.sunat ? [f.sunat] : []) lineaDetalle(etiqueta, "Propuesta", s);
    if (f.zulk) lineaDetalle(etiqueta, "Zulk", f.zulk);
    if (f.borrador && !f.omitida) lineaDetalle(etiqueta, `Preliminar · ${estadoDecision(f)}`, f.borrador);
  }
  cerrar(detalle, campos.length + 2);

  const ops = clasificarOperaciones(panel, filas).filter((o) => o.tipos.length || o.e?.control);
  if (ops.length) {
    const esp = hojaSire(libro, "Especiales", [
      "Comprobante", "Tipo de operación", "Tercero", "Moneda CP", "TC", `Total ${panel.moneda ?? ""}`, "Referencia y detalle", "Alertas", "Revisó", "Motivo", "Fecha de revisión",
    ], [26, 30, 40, 16, 12, 18, 60, 60, 25, 48, 28], [6]);
    for (const o of ops) {
      const control = o.e?.control as { autor?: string; motivo?: string; fecha?: string } | null | undefined;
      agregar(esp, [
        texto(etiquetaDocumento(o.f)), texto(o.tipos.join(" · ")), texto(o.f.nombre), texto(o.f.moneda), texto(o.f.tc), celdaImporte(centavos(o.total)),
        texto(o.detalle.join(" · ")), texto(o.alertas.join(" · ")), texto(control?.autor), texto(control?.motivo), texto(control?.fecha),
      ]);
    }
    cerrar(esp, 11);
    const conMovimientos = ops.filter((o) => o.movimientos.length);
    if (conMovimientos.length) {
      const reg = hojaSire(libro, "Regímenes", ["Comprobante", "Régimen", "Estado", "Moneda", "Base", "Tasa (%)", "Estimación", "Importe", "Constancia", "Fecha", "Revisó"],
        [26, 20, 20, 14, 18, 15, 18, 18, 32, 18, 32], [5, 7, 8]);
      for (const o of conMovimientos) {
        const autor = (o.e?.control as { autor?: string } | null | undefined)?.autor;
        for (const m of o.movimientos) {
          const estimado = m.tasa ? estimarRegimen(m.base ?? "", m.tasa) || "0.00" : "";
          agregar(reg, [
            texto(etiquetaDocumento(o.f)), texto(m.tipo), texto(m.estado), texto(m.moneda), m.base ? celdaImporte(centavos(m.base)) : null, texto(m.tasa),
            estimado ? celdaImporte(centavos(estimado)) : null, celdaImporte(centavos(m.importe)), texto(m.numero), texto(m.fecha), texto(autor),
          ]);
        }
      }
      cerrar(reg, 11);
    }
  }
  // Inline strings and quick compression: a month of rows builds in a fraction of the time and memory.
  const bytes = (await libro.xlsx.writeBuffer({ useSharedStrings: false, zip: { compression: "DEFLATE", compressionOptions: { level: 1 } } } as ExcelJS.XlsxWriteOptions)) as ArrayBuffer;
  return new Blob([bytes], { type: MIME_XLSX });
}

export function nombreComparativo(panel: PanelSire): string {
  return `Comparativo_${panel.libro}_${panel.ruc}_${panel.periodo}.xlsx`;
}

/** The replacement file of the preliminary register, as TXT or as a ZIP holding that one TXT. */
export async function reemplazo(panel: PanelSire, zip: boolean): Promise<{ nombre: string; blob: Blob }> {
  const textoArchivo = archivoReemplazo(panel);
  const base = nombreReemplazo(panel);
  if (!zip) return { nombre: `${base}.TXT`, blob: new Blob([textoArchivo], { type: "text/plain;charset=utf-8" }) };
  const z = new JSZip();
  z.file(`${base}.TXT`, textoArchivo);
  const bytes = await z.generateAsync({ type: "uint8array", compression: "DEFLATE" });
  return { nombre: `${base}.ZIP`, blob: new Blob([bytes as Uint8Array<ArrayBuffer>], { type: "application/zip" }) };
}

export type TrabajoSire = { clase: "Excel" | "TXT" | "ZIP"; panel: PanelSire };

/** What the report worker does with a SIRE job: the comparison is computed again there. */
export async function ejecutarSire(t: TrabajoSire): Promise<{ nombre: string; blob: Blob }> {
  if (t.clase === "Excel") {
    const { compararRegistro } = await import("./comparar");
    return { nombre: nombreComparativo(t.panel), blob: await excelSire(t.panel, compararRegistro(t.panel)) };
  }
  return reemplazo(t.panel, t.clase === "ZIP");
}
