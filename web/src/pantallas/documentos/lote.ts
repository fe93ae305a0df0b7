// The batch posting view and the batch history: the pending list, its counters and filters, the
// selection, template assignment and paste, the footer, the confirmation and the history's texts.
import { agrupar, escribirImporte, leerImporte, leerImporteLibreConSigno, mostrarImporte, mostrarTasa } from "../../lib/dinero";
import { mostrarFechaHora } from "../../lib/fecha";
import { numeroComparable } from "../../lib/serieNumero";
import { textoFuente } from "../cambios/fuente";
import type { Plantilla } from "../comprobantes/apiLista";
import type { AsientoLote, LoteHistorial } from "./api";
import type { DocumentoTributario, Libro, Sustento } from "../../lib/modelo/documento";
import { itemsXml, serieNumero } from "./glosa";
import type { Ajuste, FilaVista } from "./vistaPrevia";

export const MAXIMO_LOTE = 1000;
export const POR_PAGINA_LOTE = 25;

const orden = new Intl.Collator("es", { numeric: true });

/** The tray's documents without entries (vouchers' own aside) and the workbook rows, in date, series and number order. */
export function pendientesDelLote(documentos: readonly DocumentoTributario[], nuevos: readonly DocumentoTributario[]): DocumentoTributario[] {
  return [...documentos.filter((d) => d.asientos.length === 0 && d.origen !== "Asiento"), ...nuevos].sort(
    (a, b) => orden.compare(a.fechaDocumento, b.fechaDocumento) || orden.compare(a.serieDocumento, b.serieDocumento) || orden.compare(a.referencia, b.referencia),
  );
}

export type EstadoLote = "" | "listas" | "revisar" | "seleccion" | "redondeos";

export interface FiltrosLote {
  texto: string;
  tipo: string;
  estado: EstadoLote;
}

export const FILTROS_LOTE: FiltrosLote = { texto: "", tipo: "", estado: "" };

export const OPCIONES_ESTADO_LOTE: readonly [EstadoLote, string][] = [
  ["", "Todos los pendientes"],
  ["listas", "Listos"],
  ["revisar", "Por revisar"],
  ["seleccion", "Seleccionados"],
  ["redondeos", "Redondeos"],
];

const textoFila = (f: FilaVista) =>
  [f.doc.razonSocial, f.doc.rucTercero, f.doc.identidad, serieNumero(f.doc), f.codigo, f.doc.tipoDocumento, f.glosa, f.motivo, ...itemsXml(f.doc).map((i) => i.descripcion)]
    .filter(Boolean)
    .join(" ")
    .toLowerCase();

export function filtrarLote(filas: readonly FilaVista[], f: FiltrosLote, seleccion: ReadonlySet<string>): FilaVista[] {
  const q = f.texto.trim().toLowerCase();
  return filas.filter((x) => {
    if (f.tipo && x.doc.tipoDocumento !== f.tipo) return false;
    const listo = x.errores.length === 0;
    if (f.estado === "listas" && !listo) return false;
    if (f.estado === "revisar" && listo) return false;
    if (f.estado === "seleccion" && !seleccion.has(x.doc.id)) return false;
    if (f.estado === "redondeos" && !x.redondeo) return false;
    return q === "" || textoFila(x).includes(q);
  });
}

export function tiposPresentes(filas: readonly FilaVista[]): string[] {
  return [...new Set(filas.map((f) => f.doc.tipoDocumento))].sort();
}

export function contadoresLote(filas: readonly FilaVista[]) {
  const listos = filas.filter((f) => f.errores.length === 0).length;
  return { pendientes: filas.length, listos, porRevisar: filas.length - listos };
}

/** The filtered rows whose rounding proposal waits for approval, at most a batch. */
export function redondeosPendientes(filtradas: readonly FilaVista[]): FilaVista[] {
  return filtradas.filter((f) => f.redondeo && !f.redondeo.aprobado).slice(0, MAXIMO_LOTE);
}

export function seleccionarListos(filtradas: readonly FilaVista[]): Set<string> {
  return new Set(filtradas.filter((f) => f.errores.length === 0).slice(0, MAXIMO_LOTE).map((f) => f.doc.id));
}

/** Every edit of a document's adjustments drops its link approval; a change of template also its rounding approval and manual bases. */
export function cambiarAjuste(a: Ajuste | undefined, cambio: Partial<Ajuste>): Ajuste {
  const { aprobarAmarre: _, ...resto } = a ?? {};
  return { ...resto, ...cambio };
}

/** Another template (or the rules again, with ""): manual bases emptied, both approvals cleared. */
export function conPlantilla(a: Ajuste | undefined, codigo: string, extra: Partial<Ajuste> = {}): Ajuste {
  const { aprobarAmarre: _a, aprobarRedondeo: _r, codigo: _c, ...resto } = a ?? {};
  return { ...resto, ...(codigo ? { codigo } : {}), bases: {}, ...extra };
}

export function asignarPlantilla(ajustes: ReadonlyMap<string, Ajuste>, ids: Iterable<string>, codigo: string): Map<string, Ajuste> {
  const fuera = new Map(ajustes);
  for (const id of ids) fuera.set(id, conPlantilla(fuera.get(id), codigo));
  return fuera;
}

export const TEXTOS_PEGADO = {
  cantidad: "Pega entre 1 y 1000 filas.",
  columnas: "Se esperan cinco columnas y una glosa opcional.",
  ambiguo: "Coinciden varios documentos. Revisa el año y selecciona la plantilla en la fila correspondiente.",
  sinDocumento: "Documento repetido o sin coincidencia pendiente.",
  plantilla: "Plantilla desconocida.",
} as const;

const clavePegado = (tipo: string, serie: string, numero: string, identidad: string) =>
  [tipo.trim().padStart(2, "0"), numeroComparable(serie), numeroComparable(numero), identidad.trim()].join("|");

/** Validates pasted assignments; the first failing line stops it. */
export function validarPegado(
  texto: string,
  pendientes: readonly DocumentoTributario[],
  plantillas: readonly Plantilla[],
  ajustes: ReadonlyMap<string, Ajuste>,
): { ajustes: Map<string, Ajuste>; ids: string[] } | { error: string } {
  const indice = new Map<string, DocumentoTributario | null>();
  for (const d of pendientes) {
    const k = clavePegado(d.tipoDocumento, d.serieDocumento, d.referencia, d.rucTercero || d.identidad || "");
    indice.set(k, indice.has(k) ? null : d);
  }
  const lineas = texto.split(/\r\n|\r|\n/).filter((l) => l.trim() !== "");
  if (lineas.length < 1 || lineas.length > MAXIMO_LOTE) return { error: TEXTOS_PEGADO.cantidad };
  const codigos = new Set(plantillas.map((p) => p.codigo));
  const fuera = new Map(ajustes);
  const ids: string[] = [];
  for (const [i, linea] of lineas.entries()) {
    const fila = (t: string) => ({ error: `Fila ${i + 1} · ${t}` });
    const celdas = linea.split("\t").map((c) => c.trim());
    if (celdas.length < 5 || celdas.length > 6) return fila(TEXTOS_PEGADO.columnas);
    const [tipo, serie, numero, identidad, plantilla, glosa = ""] = celdas;
    const k = clavePegado(tipo, serie, numero, identidad);
    const d = indice.get(k);
    if (d === null) return fila(TEXTOS_PEGADO.ambiguo);
    if (!d || d.asientos.length > 0 || ids.includes(d.id)) return fila(TEXTOS_PEGADO.sinDocumento);
    const codigo = plantilla.toUpperCase();
    if (!codigos.has(codigo)) return fila(TEXTOS_PEGADO.plantilla);
    fuera.set(d.id, conPlantilla(fuera.get(d.id), codigo, glosa ? { glosa } : {}));
    ids.push(d.id);
  }
  return { ajustes: fuera, ids };
}

/**
 * A workbook read replaces the adjustments of its documents and every earlier workbook row; the
 * others stay.
 */
export function conExcel(ajustes: ReadonlyMap<string, Ajuste>, leidos: ReadonlyMap<string, Ajuste>): Map<string, Ajuste> {
  const fuera = new Map([...ajustes].filter(([id]) => !id.startsWith("excel:")));
  for (const [id, a] of leidos) fuera.set(id, a);
  return fuera;
}

/** Posts the rows as one batch under an id made for this attempt, so that a retry is a new batch. */
export function publicarLote(filas: readonly FilaVista[], enviar: (lote: string, filas: Record<string, unknown>[]) => Promise<number>): Promise<number> {
  return enviar(crypto.randomUUID(), filas.map((f) => f.datos));
}

/** Accounting debits of the rows and their automatic destinations. */
export function totalConDestinos(filas: readonly FilaVista[]): bigint {
  return filas.reduce((s, f) => s + f.debeContable + f.destinos.reduce((t, x) => t + leerImporte(x.debe), 0n), 0n);
}

export function piePagina(seleccionadas: readonly FilaVista[], contable: string): string {
  const revisar = seleccionadas.filter((f) => f.errores.length > 0).length;
  if (revisar > 0) return `${agrupar(BigInt(revisar))} por revisar. Corrige o desmarca esas filas.`;
  if (seleccionadas.length > MAXIMO_LOTE) return "Máximo 1000 por lote.";
  return `Debe y Haber · ${contable} ${mostrarImporte(totalConDestinos(seleccionadas))}`;
}

/** Why "Revisar lote" and the post itself may not go on. */
export function loteBloqueado(seleccionadas: readonly FilaVista[], cargandoTasas: boolean): boolean {
  return (
    seleccionadas.length === 0 ||
    seleccionadas.length > MAXIMO_LOTE ||
    seleccionadas.some((f) => f.errores.length > 0) ||
    (cargandoTasas && seleccionadas.some((f) => f.convertir || f.doc.origen === "SIRE"))
  );
}

export interface ParteTasa {
  texto: string;
  resaltado?: boolean;
}

/** The rate label of a row, as parts; empty for rows in the accounting currency outside SIRE. */
export function etiquetaTasa(f: FilaVista): ParteTasa[] {
  const partes: ParteTasa[] = [];
  if (f.doc.origen === "SIRE") {
    if (f.aplicado) partes.push({ texto: `SIRE · ${f.tasa ? mostrarTasa(f.tasa) : "TC pendiente"}` });
    partes.push(f.referenciaTC
      ? { texto: `Ref. venta ${textoFuente(f.referenciaTC)} · ${mostrarTasa(f.referenciaTC.venta)}`, resaltado: f.difiereTC }
      : { texto: "Sin TC de referencia", resaltado: f.difiereTC });
    partes.push({ texto: f.fechaCambio + (f.difiereTC ? " · Revisar diferencia" : "") });
  } else if (f.convertir) {
    partes.push({ texto: f.tasa ? `${textoFuente(f)} · Venta · ${mostrarTasa(f.tasa)}` : "SUNAT · Venta · TC pendiente" });
    partes.push({ texto: f.fechaCambio });
  }
  return partes;
}

export function destinosDe(f: FilaVista): bigint {
  return f.destinos.reduce((s, x) => s + leerImporte(x.debe), 0n);
}

/** The lines of the confirmation dialog above its table, those that apply. */
export function resumenConfirmacion(filas: readonly FilaVista[], contable: string): string[] {
  const fuera: string[] = [];
  const manual = filas.reduce((s, f) => s + f.manual, 0n);
  const destinos = filas.reduce((s, f) => s + destinosDe(f), 0n);
  const debe = filas.reduce((s, f) => s + f.debeContable, 0n);
  if (manual > 0n || destinos > 0n) {
    fuera.push(`Documentos ${mostrarImporte(debe - manual)} · Amarre manual ${mostrarImporte(manual)} · Destinos automáticos ${mostrarImporte(destinos)} ${contable}. La base y el IGV se conservan.`);
  }
  if (filas.some((f) => f.diferidos.length > 0)) fuera.push("Los saldos mensuales, manuales o con traslados previos se revisarán en Asientos de destino → Conciliación mensual.");
  const sinDestino = filas.some((f) => {
    if (f.amarre) return false;
    const origenes = new Set([...f.destinos, ...f.diferidos].map((x) => x.origen));
    return f.partidas.some((p, i) => p.linea.cuenta.startsWith("60") && !origenes.has(i + 1));
  });
  if (sinDestino) fuera.push("Hay compras sin destino automático. Revisa las reglas en Asientos de destino. También podrás regularizarlas después de contabilizar.");
  const redondeos = filas.filter((f) => f.redondeo?.aprobado);
  if (redondeos.length > 0) {
    const neto = redondeos.reduce((s, f) => s + leerImporteLibreConSigno(f.redondeo?.propuesta.diferencia), 0n);
    fuera.push(`${redondeos.length} ajustes de base · Neto ${contable} ${escribirImporte(neto)}. El IGV y el total se conservan. Revisa el preliminar por separado.`);
  }
  if (filas.some((f) => f.doc.origen === "SIRE" && (!f.referenciaTC || f.difiereTC))) {
    fuera.push("Hay cotizaciones de referencia ausentes o distintas del TC de SIRE. Revisa las fechas. Se conservarán los importes de SIRE.");
  }
  return fuera;
}

/** The detail row's XML block: its title counts the items it lists, whatever the XML's state. */
export function detalleXml(xml: Sustento): { titulo: string; lineas: string[] } {
  const items = xml.items ?? [];
  return {
    titulo: `Detalle XML · ${items.length} ítems · ${xml.motivo ?? xml.estado ?? ""}`,
    lineas: items.map((i) => `${i.cantidad ?? ""} · ${i.descripcion || "Sin descripción"} · ${i.base ?? ""} ${xml.moneda ?? ""} + IGV ${i.igv ?? ""}`),
  };
}

export function mensajeExcel(nuevos: number): string | null {
  return nuevos > 0 ? `Se guardarán ${nuevos} documentos nuevos de Excel. Las filas de Excel no seleccionadas quedarán fuera y se descartarán.` : null;
}

export function nombreLibroExcel(ruc: string, mes: string, libro: Libro, formato: boolean): string {
  return `Zulk-${ruc}-${mes}-${libro}${formato ? "-formato" : ""}.xlsx`;
}

// ---- Batch history ----

export function cabeceraLote(l: LoteHistorial): string {
  const n = l.detalle.length;
  return [mostrarFechaHora(l.creado), l.autor ?? "", `${n} asientos`, l.revertido ? "Deshecho" : "Contabilizado"].join(" · ");
}

export function lineaReversion(l: LoteHistorial): string | null {
  return l.revertido ? [mostrarFechaHora(l.revertido), l.responsable ?? "", l.motivo ?? ""].filter(Boolean).join(" · ") : null;
}

export function textoRedondeo(a: AsientoLote): string | null {
  const r = a.redondeo;
  if (!r) return null;
  return `Redondeo de base · ${r.original} → ${r.ajustada} (${r.diferencia}) · Cuenta ${r.cuenta} · ${r.autor} · ${mostrarFechaHora(r.fecha ?? "")}`;
}

export function tipoCambioLote(a: AsientoLote): string {
  const partes: string[] = [];
  const ref = a.referenciaTC;
  if (a.tasa) {
    partes.push(...[a.fuente ?? "", mostrarTasa(a.tasa)].filter(Boolean));
    if (!ref && a.fechaCambio) partes.push(a.fechaCambio);
  }
  if (ref) partes.push(`Ref. venta ${ref.fuente ?? ""} · ${ref.venta ? mostrarTasa(ref.venta) : ""} · ${ref.fecha ?? ""}`);
  return partes.length ? partes.join(" · ") : "—";
}

export const MOTIVO_MINIMO = 5;

export function textoDeshacer(l: LoteHistorial): string {
  return `Se retirarán del diario los ${l.detalle.length} asientos de ${mostrarFechaHora(l.creado)}. Los documentos quedarán pendientes y el historial conservará los originales. Solo se admite el último lote de cada subdiario sin ediciones posteriores.`;
}

export const puedeDeshacer = (motivo: string) => motivo.trim().length >= MOTIVO_MINIMO;

