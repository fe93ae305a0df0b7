// The voucher list of a period: per-voucher derived values (third parties, documents, search text),
// filters, pages and the texts around them. Derived values are computed once per loaded month so
// that each keystroke in the search only scans prepared texts.
import { agrupar, leerImporteLibre, mostrarImporte, mostrarTasa, type Periodo } from "../../lib/dinero";
import { mostrarFecha } from "../../lib/fecha";
import type { Tercero } from "./api";
import { type ComprobanteDiario, etiquetaComprobante, type LineaDiario } from "../../lib/modelo/comprobante";
import { primerDia, ultimoDia } from "./editor";
import { etiquetaTipoGuardado, resolverTipo } from "../../lib/tiposDocumento";
import type { Pagina } from "../../lib/paginas";
import { unirSerieNumero } from "../../lib/serieNumero";

export interface FiltrosLista {
  busca: string;
  subdiario: string;
  moneda: string;
  desde: string;
  hasta: string;
}

export const FILTROS_VACIOS: FiltrosLista = { busca: "", subdiario: "", moneda: "", desde: "", hasta: "" };

export const POR_PAGINA = 50;

export const FECHAS_FUERA = "Elige fechas dentro del período activo.";
export const FECHAS_INVERTIDAS = "La fecha inicial debe ser anterior o igual a la fecha final.";

export interface TerceroLista {
  ruc: string;
  nombre: string;
}

export interface DocumentoLista {
  tipo: string;
  serie: string;
  numero: string;
  ruc: string;
}

export interface FilaLista {
  c: ComprobanteDiario;
  etiqueta: string;
  terceros: TerceroLista[];
  documentos: DocumentoLista[];
  texto: string;
  /** Operation currency: the voucher's own, else the accounting one. */
  moneda: string;
  vinculado: boolean;
}

const texto = (v: unknown): string => (typeof v === "string" ? v : typeof v === "number" ? String(v) : "");

export function sinTildes(t: string): string {
  return t.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLocaleLowerCase("es-PE");
}

function claveTercero(t: TerceroLista): string {
  return t.ruc ? t.ruc : `nombre:${sinTildes(t.nombre)}`;
}

export function tercerosDe(c: ComprobanteDiario, anexos: ReadonlyMap<string, Tercero>): TerceroLista[] {
  const mapa = new Map<string, TerceroLista>();
  const poner = (ruc: string, nombre: string) => {
    ruc = ruc.trim();
    nombre = nombre.trim();
    if (!ruc && !nombre) return;
    const t = { ruc, nombre };
    const k = claveTercero(t);
    const previo = mapa.get(k);
    if (!previo || (!previo.nombre && nombre)) mapa.set(k, t);
  };
  const comun = c.documentoComun ?? {};
  const rucComun = texto(comun.rucTercero).trim();
  poner(rucComun, texto(comun.razonSocial));
  for (const l of c.lineas ?? []) {
    const ruc = texto(l.rucTercero).trim();
    const nombre = texto(l.razonSocial).trim();
    const anexo = anexos.get(texto(l.anexo));
    const rucAnexo = anexo && anexo.documento === "RUC" ? anexo.numero : "";
    if (ruc || nombre) {
      poner(ruc, nombre || (ruc && ruc === rucAnexo && anexo ? anexo.nombre : ""));
    } else if (rucAnexo && anexo && (l.modoDocumento === "propio" || !rucComun || rucComun === rucAnexo)) {
      poner(rucAnexo, anexo.nombre);
    }
  }
  return [...mapa.values()];
}

const PARTIDO = /^([\p{L}\p{N}]+)-([\p{L}\p{N}]+)$/u;

function documento(tipoTexto: unknown, serieTexto: unknown, numeroDoc: unknown, referencia: unknown, ruc: unknown): DocumentoLista | null {
  const tipo = resolverTipo(texto(tipoTexto));
  const tipoClave = tipo ? tipo.codigo || tipo.descripcion : "";
  let serie = texto(serieTexto).trim();
  let numero = texto(numeroDoc).trim();
  if (!numero) {
    numero = texto(referencia).trim();
    const m = PARTIDO.exec(numero);
    if (m && ((!serie && tipoClave) || serie.toLowerCase() === m[1].toLowerCase())) {
      serie = m[1];
      numero = m[2];
    }
  }
  if (!tipoClave && !serie && !numero) return null;
  return { tipo: tipoClave, serie, numero, ruc: texto(ruc).trim() };
}

export function documentosDe(c: ComprobanteDiario): DocumentoLista[] {
  const fuera: DocumentoLista[] = [];
  const vistos = new Set<string>();
  const poner = (d: DocumentoLista | null) => {
    if (!d) return;
    const k = [d.tipo, d.serie, d.numero, d.ruc].join("\u0000");
    if (vistos.has(k)) return;
    vistos.add(k);
    fuera.push(d);
  };
  const comun = c.documentoComun ?? {};
  poner(documento(comun.tipoDocumento, comun.serieDocumento, undefined, comun.referencia, comun.rucTercero));
  for (const l of c.lineas ?? []) poner(documento(l.tipoDocumento, l.serieDocumento, l.numeroDocumento, l.referencia, l.rucTercero));
  return fuera;
}

export function etiquetaDocumento(d: DocumentoLista): string {
  return [etiquetaTipoGuardado(d.tipo), unirSerieNumero(d.serie, d.numero), d.ruc ? `RUC ${d.ruc}` : ""].filter(Boolean).join(" · ");
}

function textoBusqueda(c: ComprobanteDiario, etiqueta: string, terceros: readonly TerceroLista[]): string {
  const partes: string[] = [etiqueta, texto(c.fecha), texto(c.glosa)];
  const comun = c.documentoComun ?? {};
  partes.push(texto(comun.tipoDocumento), unirSerieNumero(texto(comun.serieDocumento), texto(comun.referencia)));
  for (const l of c.lineas ?? []) {
    const numero = texto(l.numeroDocumento) || texto(l.referencia);
    partes.push(
      texto(l.cuenta), texto(l.descripcion), texto(l.anexo), texto(l.concepto), texto(l.tipoDocumento), texto(l.referencia),
      unirSerieNumero(texto(l.serieDocumento), numero),
    );
  }
  for (const t of terceros) partes.push(t.ruc, t.nombre);
  return sinTildes(partes.filter(Boolean).join(" "));
}

/** Ids of the vouchers tied to others, which the list can neither edit nor delete. */
export function vinculados(comprobantes: readonly ComprobanteDiario[]): Set<string> {
  const fuera = new Set<string>();
  for (const c of comprobantes) {
    if ((c.enlacesDestino?.length ?? 0) > 0) {
      fuera.add(c.id);
      for (const e of c.enlacesDestino ?? []) if (e.origen) fuera.add(e.origen);
    }
    if (c.vinculoPosterior || c.auditado || (c.ajusteHistorico !== null && c.ajusteHistorico !== undefined && c.ajusteHistorico !== false)) fuera.add(c.id);
  }
  return fuera;
}

export function prepararFilas(comprobantes: readonly ComprobanteDiario[], terceros: readonly Tercero[]): FilaLista[] {
  const anexos = new Map(terceros.map((t) => [t.codigo, t]));
  const ligados = vinculados(comprobantes);
  return comprobantes.map((c) => {
    const etiqueta = etiquetaComprobante(c);
    const ts = tercerosDe(c, anexos);
    return {
      c,
      etiqueta,
      terceros: ts,
      documentos: documentosDe(c),
      texto: textoBusqueda(c, etiqueta, ts),
      moneda: c.monedaOperacion || c.moneda,
      vinculado: ligados.has(c.id),
    };
  });
}

export function hayFiltro(f: FiltrosLista): boolean {
  return f.busca.trim() !== "" || f.subdiario !== "" || f.moneda !== "" || f.desde !== "" || f.hasta !== "";
}

/** The message that replaces the list when the dates cannot be used, else null. */
export function errorFechas(f: Pick<FiltrosLista, "desde" | "hasta">, p: Pick<Periodo, "year" | "month">): string | null {
  const inicio = primerDia(p);
  const fin = ultimoDia(p);
  const fuera = (d: string) => d !== "" && (d < inicio || d > fin);
  if (fuera(f.desde) || fuera(f.hasta)) return FECHAS_FUERA;
  if (f.desde && f.hasta && f.desde > f.hasta) return FECHAS_INVERTIDAS;
  return null;
}

export function filtrar(filas: readonly FilaLista[], f: FiltrosLista): FilaLista[] {
  const palabras = sinTildes(f.busca).split(/\s+/).filter(Boolean);
  return filas.filter(
    (r) =>
      (!f.subdiario || r.c.subdiario === f.subdiario) &&
      (!f.moneda || r.moneda === f.moneda) &&
      (!f.desde || r.c.fecha >= f.desde) &&
      (!f.hasta || r.c.fecha <= f.hasta) &&
      palabras.every((p) => r.texto.includes(p)),
  );
}

const contar = (n: number) => agrupar(BigInt(n));
const comprobantes = (n: number) => `${contar(n)} ${n === 1 ? "comprobante" : "comprobantes"}`;

export function textoPie(p: Pick<Pagina<unknown>, "paginas" | "desde" | "hasta">, filtrados: number, total: number, filtro: boolean): string {
  const rango = p.paginas > 1 ? `${contar(p.desde)}–${contar(p.hasta)} de ` : "";
  return rango + comprobantes(filtrados) + (filtro ? ` · Total del período ${contar(total)}` : "");
}

export function textoResumen(n: number): string {
  return n === 1 ? "Diario · 1 comprobante" : `Diario · ${contar(n)} comprobantes de todas las páginas`;
}

export function subtituloExportacion(f: FiltrosLista, etiquetaSubdiario: string | null, fecha: (d: string) => string): string {
  return [
    f.busca.trim() ? `Búsqueda «${f.busca.trim()}»` : "",
    f.subdiario ? (etiquetaSubdiario ?? f.subdiario) : "",
    f.moneda ? `Operaciones en ${f.moneda}` : "",
    f.desde ? `Desde ${fecha(f.desde)}` : "",
    f.hasta ? `Hasta ${fecha(f.hasta)}` : "",
  ].filter(Boolean).join(" · ");
}

/** The journals offered by the filter: those present among the vouchers, by label. */
export function subdiariosPresentes(filas: readonly FilaLista[]): { clave: string; etiqueta: string }[] {
  const mapa = new Map<string, string>();
  for (const r of filas) if (!mapa.has(r.c.subdiario)) mapa.set(r.c.subdiario, r.c.etiquetaSubdiario || r.c.subdiario);
  const orden = new Intl.Collator("es", { numeric: true });
  return [...mapa].map(([clave, etiqueta]) => ({ clave, etiqueta })).sort((a, b) => orden.compare(a.etiqueta, b.etiqueta));
}

function esDestinoOAmarre(c: ComprobanteDiario, l: LineaDiario, i: number): boolean {
  return !!l.destinoAutomatico || (c.amarre?.lineas ?? []).includes(i + 1);
}

export function importeOriginal(c: ComprobanteDiario): string {
  let suma = 0n;
  (c.lineas ?? []).forEach((l, i) => {
    if (!esDestinoOAmarre(c, l, i)) suma += leerImporteLibre(l.debe);
  });
  return `${c.moneda} ${mostrarImporte(suma)}`;
}

/** The TC column: the rate, a reference sale rate, or none; with its hint. */
export function tasaDe(c: ComprobanteDiario): { texto: string; pista: string } {
  const tasa = c.cambioSire?.tasa || c.tipoCambio;
  if (tasa) {
    const origen = c.cambioSire?.tasa ? "SIRE" : [c.modalidadCambio, c.fuenteCambio].filter(Boolean).join(" · ");
    return { texto: mostrarTasa(tasa), pista: ["Tipo de cambio", origen, mostrarTasa(tasa)].filter(Boolean).join(" · ") };
  }
  const q = c.cotizacionDia;
  if (q?.venta) return { texto: `${mostrarTasa(q.venta)} Ref.`, pista: `Venta de referencia · ${q.fuente} · ${mostrarFecha(q.fecha)} · Sin conversión` };
  return { texto: "—", pista: "Sin tipo de cambio registrado" };
}

/** RUC and name of the row: the third party of the first document's RUC, else the first one. */
export function terceroPrincipal(r: Pick<FilaLista, "terceros" | "documentos">): TerceroLista | null {
  const ruc = r.documentos[0]?.ruc;
  if (ruc) return r.terceros.find((t) => t.ruc === ruc) ?? null;
  return r.terceros[0] ?? null;
}

/** Why a voucher cannot be deleted from the list, or null when it can. */
export function bloqueoEliminar(r: Pick<FilaLista, "c" | "vinculado">): "vinculado" | "servidor" | null {
  if (r.vinculado) return "vinculado";
  if (r.c.revision == null || r.c.deLote == null) return "servidor";
  return null;
}

export function puedeEditar(r: Pick<FilaLista, "c" | "vinculado">): boolean {
  return !r.vinculado && r.c.revision != null;
}

export function faltaServidor(comprobantes: readonly ComprobanteDiario[]): boolean {
  return comprobantes.some((c) => c.revision == null || c.deLote == null);
}

export function avisosEliminacion(c: Pick<ComprobanteDiario, "compra" | "venta" | "deLote">): string[] {
  const fuera = ["Se eliminarán el comprobante y todas sus partidas. El número quedará reservado. Esta acción no se puede deshacer."];
  if (c.compra || c.venta || c.deLote) fuera.push("Los documentos importados o registrados en la bandeja se conservarán.");
  if (c.deLote) fuera.push("Si eliminas este comprobante, ya no podrás deshacer el lote completo.");
  return fuera;
}
