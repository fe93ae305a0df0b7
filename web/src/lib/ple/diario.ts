// The rows the books propose for the journal (5.1, 5.2), the ledger (6.1), cash and banks (1.1,
// 1.2) and the chart (5.3, 5.4), with the CAR of each voucher's single tax document.
import { escribirImporte, leerImporte } from "../dinero";
import { mostrarFecha } from "../fecha";
import { type ComprobanteDiario, etiquetaComprobante, type LineaDiario } from "../modelo/comprobante";
import { elegirCar } from "./car";
import { separarSerie } from "../serieNumero";
import { resolverTipo } from "../tiposDocumento";
import type { DocumentoTributario } from "../modelo/documento";
import { claseDe, letraClase, type Ajustes, type CortePle } from "./corte";
import { campoPeriodo, formato, type Parametros } from "./formatos";
import { campoValido } from "./revisar";

/** A tax document linked to a voucher, as the journal rows use it. */
export interface Referencia {
  libro: "080000" | "140000";
  tipo: string;
  serie: string;
  numero: string;
  emisor: string;
  fecha: string;
  vence: string;
  moneda: string;
  /** SIRE's CAR, for documents that came from SIRE. */
  car: string;
}

export interface Avisos {
  observaciones: string[];
  pendientes: string[];
}

const codigoTipo = (texto: string | null | undefined) => resolverTipo(texto)?.codigo ?? "";

function referenciaDe(d: DocumentoTributario, libro: Referencia["libro"]): Referencia {
  return {
    libro,
    tipo: codigoTipo(d.tipoDocumento),
    serie: d.serieDocumento ?? "",
    numero: d.referencia ?? "",
    emisor: d.rucTercero ?? d.identidad ?? "",
    fecha: d.fechaDocumento ?? "",
    vence: d.vencimiento ?? "",
    moneda: d.moneda ?? "",
    car: d.origen === "SIRE" ? (d.car ?? "") : "",
  };
}

/** The documents of the month by the vouchers they are linked to. */
export function referenciasPorComprobante(corte: Pick<CortePle, "compras" | "ventas">): Map<string, Referencia[]> {
  const r = new Map<string, Referencia[]>();
  const poner = (docs: readonly DocumentoTributario[], libro: Referencia["libro"]) => {
    for (const d of docs) for (const a of d.asientos ?? []) r.set(a.id, [...(r.get(a.id) ?? []), referenciaDe(d, libro)]);
  };
  poner(corte.compras ?? [], "080000");
  poner(corte.ventas ?? [], "140000");
  return r;
}

/** A voucher as the screens name it: journal code, number and date ("11 · 1 del 14/03/2024"). */
export const nombreAsiento = (c: Pick<ComprobanteDiario, "codigoSubdiario" | "subdiario" | "numero" | "fecha">) =>
  `${c.codigoSubdiario || c.subdiario} · ${c.numero} del ${mostrarFecha(c.fecha)}`;

export const esConsolidado = (c: ComprobanteDiario, a: Ajustes) => a.consolidados.has(c.id) || !!c.consolidadoDestino;

function identidad(numero: string): [string, string] {
  const n = numero.trim();
  if (/^\d{11}$/.test(n)) return ["6", n];
  if (/^\d{8}$/.test(n)) return ["1", n];
  return ["", ""];
}

const importe = (texto: string | null | undefined) => escribirImporte(leerImporte(texto || "0"));
const texto = (v: unknown) => (typeof v === "string" ? v : v === null || v === undefined ? "" : String(v));

// The format's text fields refuse "/" and "\", which every entry screen takes in a gloss.
const sinBarras = (t: string) => t.replace(/[/\\]/g, "-");
const NUMERO = formato("050100").reglas_[11];
const LISTADOS = 20;

export interface FilasDiario {
  /** 21 fields per line, in voucher order. */
  diario: string[][];
  /** Row positions of the lines of accounts 101, 102 (cash) and 104 (banks). */
  lineas: { fila: string[]; linea: LineaDiario; comprobante: ComprobanteDiario; documento: string }[];
}

/** The journal rows of the month and their observations and problems. */
export function filasDiario(corte: CortePle, p: Parametros, a: Ajustes, avisos: Avisos): FilasDiario {
  const periodo = campoPeriodo("050100", p);
  const mes = `${p.year}-${String(p.month).padStart(2, "0")}`;
  const referencias = referenciasPorComprobante(corte);
  const diario: string[][] = [];
  const lineas: FilasDiario["lineas"] = [];
  const conBarras = new Set<ComprobanteDiario>();
  for (const c of corte.comprobantes) {
    const etiqueta = etiquetaComprobante(c);
    if ((c.moneda && c.moneda !== p.moneda) || !c.fecha.startsWith(mes)) avisos.pendientes.push(`${etiqueta} · Período o moneda contable incorrectos.`);
    const refs = referencias.get(c.id) ?? [];
    const consolidado = esConsolidado(c, a);
    let car = "";
    if (!consolidado) {
      if (refs.length > 1) avisos.pendientes.push(`${etiqueta} · Hay varios documentos. Revisa si el asiento es consolidado.`);
      const elegidos = refs.map((r) => elegirCar(p.ruc, r.car, r));
      if ((c.compra || c.venta || refs.length > 0) && elegidos.every((e) => !e.car)) avisos.pendientes.push(`${etiqueta} · Falta la referencia al registro de origen.`);
      if (elegidos.some((e) => e.difiere)) avisos.pendientes.push(`${etiqueta} · El CAR y los datos del documento difieren.`);
      if (elegidos.some((e) => e.calculado)) avisos.observaciones.push(`${etiqueta} · CAR calculado a partir del documento. Coteja con SIRE.`);
      if (refs.length === 1) car = elegidos[0].car;
    }
    const unica = refs.length === 1 ? refs[0] : null;
    const letra = letraClase(claseDe(a, c.id));
    const comun = c.documentoComun ?? {};
    (c.lineas ?? []).forEach((l, i) => {
      const usaComun = l.modoDocumento === "comun";
      const moneda = unica?.moneda || c.cambioSire?.moneda || c.monedaOperacion || p.moneda;
      const tercero = usaComun ? comun.rucTercero : l.rucTercero || comun.rucTercero;
      const [tipoId, emisor] = identidad(c.venta ? p.ruc : tercero || unica?.emisor || "");
      const tipo = codigoTipo(usaComun ? comun.tipoDocumento : l.tipoDocumento || comun.tipoDocumento) || unica?.tipo || "00";
      const serieBase = texto(usaComun ? comun.serieDocumento : l.serieDocumento || comun.serieDocumento) || unica?.serie || "";
      const numeroBase = texto(usaComun ? comun.referencia : l.numeroDocumento || l.referencia) || texto(comun.referencia) || unica?.numero || "";
      let [serie, numero] = separarSerie(serieBase, numeroBase);
      // Type 00 names no document: its reference (a bank line's "Depósito 00045871") is the number only when the field takes it.
      if (tipo === "00" && !campoValido(numero, NUMERO)) numero = "0";
      const vence = texto(usaComun ? null : l.vencimiento) || unica?.vence || "";
      // Without any document the voucher's own date stands for the issue date, which is required.
      const emision = texto(usaComun ? comun.fechaDocumento : l.fechaDocumento || comun.fechaDocumento) || unica?.fecha || c.fecha;
      const [glosa, concepto] = [sinBarras(c.glosa), sinBarras(texto(l.concepto))];
      if (glosa !== c.glosa || concepto !== texto(l.concepto)) conBarras.add(c);
      const fila = [
        periodo, c.id, `${letra}${i + 1}`, l.cuenta, texto(l.area), texto(l.centroCosto), moneda, tipoId, emisor, tipo, serie, numero,
        mostrarFecha(c.fecha), mostrarFecha(vence), mostrarFecha(emision), glosa, concepto, importe(l.debe), importe(l.haber), car, "1",
      ];
      diario.push(fila);
      if (/^10[124]/.test(l.cuenta)) lineas.push({ fila, linea: l, comprobante: c, documento: numeroBase });
    });
  }
  if (conBarras.size > 0) {
    const nombres = [...conBarras].map(nombreAsiento);
    const resto = nombres.length > LISTADOS ? ` y ${nombres.length - LISTADOS} más` : "";
    avisos.observaciones.push(`Glosas con "/" o "\\" escritas con "-" (${nombres.length} asientos) · ${nombres.slice(0, LISTADOS).join(", ")}${resto}`);
  }
  return { diario, lineas };
}

/** The ledger: the journal rows by account, in text order, keeping the journal's order within one. */
export function filasMayor(diario: readonly string[][]): string[][] {
  return diario.map((f, i) => [f, i] as const).sort(([a, i], [b, j]) => (a[3] < b[3] ? -1 : a[3] > b[3] ? 1 : i - j)).map(([f]) => f);
}

/** Cash (1.1): the journal rows of 101 and 102 without the issuer's two fields. */
export function filasCaja(d: FilasDiario): string[][] {
  return d.lineas.filter((l) => /^10[12]/.test(l.linea.cuenta)).map(({ fila }) => [...fila.slice(0, 7), ...fila.slice(9)]);
}

/** Banks (1.2): the lines of 104, their bank and account left for the user to complete. */
export function filasBancos(d: FilasDiario, avisos: Avisos): string[][] {
  const filas = d.lineas
    .filter((l) => l.linea.cuenta.startsWith("104"))
    .map(({ fila, linea, comprobante, documento }) => {
      const [tipoId, numero] = identidad(texto(linea.rucTercero));
      const concepto = texto(linea.concepto) || comprobante.glosa;
      return [fila[0], fila[1], fila[2], "", "", fila[12], texto(linea.medioPago), concepto, tipoId, numero, texto(linea.razonSocial), texto(linea.referencia) || documento, fila[17], fila[18], "1"];
    });
  if (filas.length > 0) avisos.observaciones.push("1.2 · Movimientos de la cuenta 104. Completa los bancos, números de cuenta y medios de pago.");
  return filas;
}

const DESCRIPCION_MAXIMA = 100;

/**
 * The chart (5.3, 5.4): the accounts the month uses and every account of 3 or more characters that
 * is neither a title ("X") nor marked for analysis only. Descriptions longer than the format's 100
 * characters (PCGE's 565 and 68922) are cut, with an observation naming them.
 */
export function filasPlan(corte: CortePle, codigo: string, p: Parametros, avisos: Avisos): string[][] {
  const periodo = campoPeriodo(codigo, p);
  const usadas = new Set(corte.comprobantes.flatMap((c) => (c.lineas ?? []).map((l) => l.cuenta)));
  const cortadas: string[] = [];
  const filas = corte.plan
    .filter((c) => usadas.has(c.cuenta) || (c.cuenta.length >= 3 && c.clase !== "X" && c.registro !== "A"))
    .map((c) => {
      const chars = [...c.descripcion];
      if (chars.length > DESCRIPCION_MAXIMA) cortadas.push(c.cuenta);
      return [periodo, c.cuenta, chars.slice(0, DESCRIPCION_MAXIMA).join(""), "01", "", "", "", "1"];
    });
  avisos.observaciones.push("Plan contable propuesto como PCGE · código 01.");
  if (cortadas.length > 0) avisos.observaciones.push(`Descripciones recortadas a 100 caracteres · ${cortadas.join(", ")}`);
  return filas;
}
