// The rules of the pending migration items: the list filter, and the correction editor's rows,
// required data, totals, the one-cent suggestion and the lines it sends.
import { escribirImporte, leerImporteLibre, mostrarImporte } from "../../lib/dinero";
import type { CuentaPlan } from "../comprobantes/api";
import { esPostable } from "../comprobantes/editor";
import type { LineaAsiento, Pendiente } from "./api";

/** The navigation filter: a company, and a month when it names one. */
export interface FiltroPendientes {
  ruc: string;
  ejercicio?: number;
  mes?: number;
}

export const etiquetaPeriodoPendiente = (p: Pick<Pendiente, "ejercicio" | "mes">) => `${p.ejercicio}-${String(p.mes).padStart(2, "0")}`;

export function filtrarPendientes(items: readonly Pendiente[], filtro: FiltroPendientes | null, busqueda: string): { pendientes: Pendiente[]; historial: Pendiente[] } {
  const q = busqueda.trim().toLowerCase();
  const pendientes: Pendiente[] = [];
  const historial: Pendiente[] = [];
  for (const p of items) {
    if (filtro && (p.ruc !== filtro.ruc || (filtro.mes !== undefined && (p.ejercicio !== filtro.ejercicio || p.mes !== filtro.mes)))) continue;
    const texto = `${p.ruc} ${p.empresa} ${etiquetaPeriodoPendiente(p)} ${p.original.referenciaMigracion ?? ""} ${p.original.glosa ?? ""} ${p.correccion?.autor ?? ""}`;
    if (q && !texto.toLowerCase().includes(q)) continue;
    (p.correccion ? historial : pendientes).push(p);
  }
  return { pendientes, historial };
}

export const CAMPOS_DOCUMENTO = [
  ["anexoRef", "Anexo de referencia"],
  ["tipoDocumento", "Tipo de documento"],
  ["fechaDocumento", "Fecha del documento"],
  ["vencimiento", "Vencimiento"],
  ["area", "Área"],
  ["documento2", "Segundo documento"],
  ["medioPago", "Medio de pago"],
] as const;

export type CampoDocumento = (typeof CAMPOS_DOCUMENTO)[number][0];

export type Fila = { cuenta: string; anexo: string; referencia: string; centroCosto: string; debe: string; haber: string } & Partial<Record<CampoDocumento, string>>;

const pide = (conf: CuentaPlan["configuracion"] | undefined, k: string) => conf?.[k] === true || conf?.[k] === "true";
const lleno = (conf: CuentaPlan["configuracion"] | undefined, k: string) => typeof conf?.[k] === "string" && (conf[k] as string).trim() !== "";

/** The document fields a line of this account must carry, in their order. */
export function camposExigidos(conf: CuentaPlan["configuracion"] | undefined): CampoDocumento[] {
  return CAMPOS_DOCUMENTO.map(([k]) => k).filter((k) =>
    k === "tipoDocumento" || k === "fechaDocumento" ? pide(conf, "documento") : k === "anexoRef" ? pide(conf, k) || lleno(conf, k) : pide(conf, k),
  );
}

const cero = (t: string | undefined) => (t === undefined || leerImporteLibre(t) === 0n ? "" : t);

/** The editor's first rows: the source lines, padded with empty rows to two. */
export function filasIniciales(lineas: readonly LineaAsiento[]): Fila[] {
  const filas: Fila[] = lineas.map((l) => {
    const f: Fila = { cuenta: l.cuenta ?? "", anexo: l.anexo ?? "", referencia: l.referencia ?? "", centroCosto: l.centroCosto ?? "", debe: cero(l.debe), haber: cero(l.haber) };
    for (const [k] of CAMPOS_DOCUMENTO) if (l[k]) f[k] = l[k];
    return f;
  });
  while (filas.length < 2) filas.push(filaVacia());
  return filas;
}

export const filaVacia = (): Fila => ({ cuenta: "", anexo: "", referencia: "", centroCosto: "", debe: "", haber: "" });

/** The accounts a correction may post to. */
export function cuentasOfrecidas(cuentas: readonly CuentaPlan[]): Map<string, CuentaPlan> {
  return new Map(cuentas.filter(esPostable).map((c) => [c.cuenta, c]));
}

const IMPORTE = /^\d{1,12}(\.\d{1,2})?$/;

export function filaErronea(f: Fila, ofrecidas: ReadonlyMap<string, CuentaPlan>): boolean {
  if (!ofrecidas.has(f.cuenta.trim())) return true;
  if ((f.debe !== "" && !IMPORTE.test(f.debe)) || (f.haber !== "" && !IMPORTE.test(f.haber))) return true;
  return (leerImporteLibre(f.debe) > 0n) === (leerImporteLibre(f.haber) > 0n);
}

export function faltanDatos(f: Fila, ofrecidas: ReadonlyMap<string, CuentaPlan>): boolean {
  const conf = ofrecidas.get(f.cuenta.trim())?.configuracion;
  if (!conf) return false;
  const vacio = (t: string | undefined) => (t ?? "").trim() === "";
  return (
    camposExigidos(conf).some((k) => vacio(f[k])) ||
    (lleno(conf, "anexo") && vacio(f.anexo)) ||
    (pide(conf, "centroCosto") && vacio(f.centroCosto)) ||
    (pide(conf, "documento") && vacio(f.referencia))
  );
}

export const MENSAJE_DATOS = "Completa los datos que exige la cuenta, incluidos el anexo, la referencia o el centro de costo cuando correspondan.";

export const mensajeFila = (n: number) => `Revisa la cuenta y los importes de la partida ${n}. Solo un lado puede ser positivo.`;

export interface Revision {
  /** 1-based number of the first wrong row, or 0. */
  erronea: number;
  faltan: boolean;
  debe: bigint;
  haber: bigint;
  /** Signed: debe minus haber. */
  descuadre: bigint;
}

export function revisarFilas(filas: readonly Fila[], ofrecidas: ReadonlyMap<string, CuentaPlan>): Revision {
  let debe = 0n;
  let haber = 0n;
  for (const f of filas) {
    debe += leerImporteLibre(f.debe);
    haber += leerImporteLibre(f.haber);
  }
  const erronea = filas.findIndex((f) => filaErronea(f, ofrecidas)) + 1;
  return { erronea, faltan: filas.some((f) => faltanDatos(f, ofrecidas)), debe, haber, descuadre: debe - haber };
}

/** The totals line in two parts; the page shows the difference in red when not zero. */
export function textoTotales(r: Revision): [string, string] {
  const d = r.descuadre < 0n ? -r.descuadre : r.descuadre;
  return [`Debe ${mostrarImporte(r.debe)} · Haber ${mostrarImporte(r.haber)} · `, `Diferencia S/ ${mostrarImporte(d)}`];
}

export interface Sugerencia {
  texto: string;
  /** Row indexes of the expense, the 9 and the 79, in that order. */
  filas: [number, number, number];
  importe: string;
}

const GASTO = /^(62|63|64|65|67|68)/;
const lado = (f: Fila) => leerImporteLibre(f.debe) - leerImporteLibre(f.haber);

/**
 * A five-line purchase off by one cent whose expense, 9 and 79 rows share one amount: the page
 * offers to move that cent into the three of them. Only for rows without errors.
 */
export function sugerenciaCentavo(filas: readonly Fila[], r: Revision): Sugerencia | null {
  if (r.erronea !== 0 || filas.length !== 5 || (r.descuadre !== 1n && r.descuadre !== -1n)) return null;
  const unica = (p: (c: string) => boolean) => {
    const i = filas.map((f, n) => (p(f.cuenta.trim()) ? n : -1)).filter((n) => n >= 0);
    return i.length === 1 ? i[0] : -1;
  };
  const gasto = unica((c) => GASTO.test(c));
  const nueve = unica((c) => c.startsWith("9"));
  const setenta = unica((c) => c.startsWith("79"));
  if ([gasto, nueve, setenta, unica((c) => c.startsWith("4011")), unica((c) => c.startsWith("42"))].includes(-1)) return null;
  const referencia = filas[gasto].referencia.trim();
  if (!referencia || filas.some((f) => f.referencia.trim() !== referencia)) return null;
  const g = lado(filas[gasto]);
  if (lado(filas[nueve]) !== g || lado(filas[setenta]) !== -g) return null;
  const nuevo = g - r.descuadre;
  if (nuevo === 0n || (nuevo > 0n) !== (g > 0n)) return null;
  const importe = escribirImporte(nuevo < 0n ? -nuevo : nuevo);
  const cuentas = [gasto, nueve, setenta].map((i) => filas[i].cuenta.trim()).join(", ");
  return {
    texto: `Si el documento respalda el ajuste de S/ 0.01 en el gasto, puedes dejar ${cuentas} en S/ ${importe} cada una. El IGV y el total por pagar se conservan.`,
    filas: [gasto, nueve, setenta],
    importe,
  };
}

export function aplicarSugerencia(filas: readonly Fila[], s: Sugerencia): Fila[] {
  return filas.map((f, i) => {
    if (!s.filas.includes(i)) return f;
    return leerImporteLibre(f.debe) > 0n ? { ...f, debe: s.importe } : { ...f, haber: s.importe };
  });
}

/** The lines sent: the fields each account requires, and the common ones trimmed. */
export function lineasEnviadas(filas: readonly Fila[], ofrecidas: ReadonlyMap<string, CuentaPlan>): Record<string, string>[] {
  return filas.map((f) => {
    const cuenta = f.cuenta.trim();
    const l: Record<string, string> = {};
    for (const k of camposExigidos(ofrecidas.get(cuenta)?.configuracion)) l[k] = (f[k] ?? "").trim();
    Object.assign(l, {
      cuenta, anexo: f.anexo.trim(), centroCosto: f.centroCosto.trim(), referencia: f.referencia.trim(),
      debe: f.debe === "" ? "0" : f.debe, haber: f.haber === "" ? "0" : f.haber,
    });
    return l;
  });
}

/** Saving is allowed only with every condition of the editor met. */
export function puedeGuardar(e: {
  plan: boolean; glosa: string; motivo: string; filas: readonly Fila[]; revision: Revision; errores: readonly string[]; amarre: { tipo: string } | null; confirmado: boolean;
}): boolean {
  return (
    e.plan && e.glosa.trim() !== "" && e.motivo.trim().length >= 5 && e.revision.descuadre === 0n && e.revision.debe > 0n &&
    e.revision.erronea === 0 && !e.revision.faltan && e.filas.length >= 2 && e.errores.length === 0 &&
    (e.amarre === null || e.amarre.tipo === "completo" || e.confirmado)
  );
}
