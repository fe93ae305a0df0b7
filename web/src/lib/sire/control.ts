// The month's SIRE control as the screen reads it: row results, each source's totals, roundings
// and the year's summary line. Amounts arrive as decimal texts and are added as whole cents.
import { centavosDe } from "../dinero";

export type LibroSire = "RCE" | "RVIE";
export const LIBROS: readonly LibroSire[] = ["RCE", "RVIE"];

export type EstadoMes = "Cerrado" | "Diferencias" | "En proceso" | "Pendiente" | "Conciliado" | "Sin abrir";

export interface ValoresFuente {
  base?: string | null;
  igv?: string | null;
  total?: string | null;
  fecha?: string | null;
  moneda?: string | null;
  tercero?: string | null;
  nombre?: string | null;
  car?: string | null;
}

export interface Redondeo {
  original?: string | null;
  ajustada?: string | null;
  diferencia?: string | null;
  cuenta?: string | null;
  autor?: string | null;
  fecha?: string | null;
}

export interface AsientoControl {
  id: string;
  codigo?: string | null;
  numero?: number | string | null;
  fecha?: string | null;
  revision?: number | string | null;
  total?: string | null;
  igv?: string | null;
  redondeo?: Redondeo | null;
}

export interface FilaControl {
  clave: string[];
  propuesta?: ValoresFuente | null;
  definitivo?: ValoresFuente | null;
  zulk?: ValoresFuente | null;
  cambio: boolean;
  asiento?: AsientoControl | null;
  contabilizado: boolean;
  errores?: string[] | null;
}

export interface ArchivoControl {
  id: string | number;
  origen: string;
  autor: string;
  fecha: string;
}

export interface RegistroControl {
  registro?: ArchivoControl | null;
  constancia?: ArchivoControl | null;
  propuestos: number | null;
  leidos: number | null;
  contables: number;
  pendientes: number;
  cambios: number;
  filas?: FilaControl[];
  alertas?: string[];
  avisos?: string[];
  version?: string;
}

export interface EntradaHistorial {
  fecha: string;
  autor: string;
  accion: string;
  motivo?: string | null;
  detalle?: { archivo?: string | number; partes?: { nombre: string; sha256?: string; huella?: string }[]; revision?: string; firma?: string } | null;
}

export interface ControlMes {
  mes: number;
  estado: EstadoMes;
  cerrado?: boolean;
  moneda?: string | null;
  migracionPendiente?: number;
  revisionesDestinos?: number;
  destinosPendientes?: number;
  RCE?: RegistroControl;
  RVIE?: RegistroControl;
  firma?: string;
  historial?: EntradaHistorial[];
}

export const FUENTES = ["propuesta", "zulk", "definitivo"] as const;
export type Fuente = (typeof FUENTES)[number];
export const NOMBRE_FUENTE: Record<Fuente, string> = { propuesta: "Propuesta", zulk: "Zulk · sustento fiscal", definitivo: "Definitivo" };

/** kind-serie-number, or kind-serie-year-number for customs (the key's fifth element). */
export function etiquetaClave(clave: readonly string[]): string {
  if (clave.length >= 5) return [clave[1], clave[2], clave[4], clave[3]].join("-");
  return clave.slice(1).join("-");
}

/** The values that stand for the row: the definitive's, else Zulk's, else the proposal's. */
export function representativo(f: FilaControl): ValoresFuente | null {
  return f.definitivo ?? f.zulk ?? f.propuesta ?? null;
}

function conRedondeo(f: FilaControl): boolean {
  return Boolean(f.asiento?.redondeo);
}

export function resultadoControl(f: FilaControl, conDefinitivo: boolean): string {
  if (f.errores && f.errores.length > 0) return f.errores.join(" · ");
  if (!conDefinitivo) return "Sin definitivo";
  if (!f.definitivo && !f.contabilizado) return "Solo en propuesta";
  if (f.cambio) return "Cambió la propuesta";
  if (conRedondeo(f)) return "Conforme · Redondeo contable";
  return "Conforme";
}

/** Cents of an amount text from a command; none when missing or unreadable. */
export const centavos = centavosDe;

export interface TotalFuente {
  /** null: not loaded ("Sin cargar"). */
  cantidad: number | null;
  base: bigint | null;
  igv: bigint | null;
  total: bigint | null;
}

/** Each source's count and sums; a sum is none when the rows do not account for the whole count. */
export function totalesControl(r: RegistroControl): Record<Fuente, TotalFuente> {
  const filas = r.filas ?? [];
  const uno = (fuente: Fuente, cantidad: number | null, incompleto: boolean): TotalFuente => {
    if (cantidad === null) return { cantidad: null, base: null, igv: null, total: null };
    const con = filas.filter((f) => f[fuente] && (fuente !== "zulk" || f.contabilizado));
    const suma = (campo: "base" | "igv" | "total"): bigint | null => {
      if (incompleto || con.length !== cantidad) return null;
      let s = 0n;
      for (const f of con) {
        const c = centavos(f[fuente]?.[campo]);
        if (c === null) return null;
        s += c;
      }
      return s;
    };
    return { cantidad, base: suma("base"), igv: suma("igv"), total: suma("total") };
  };
  return {
    propuesta: uno("propuesta", r.propuestos, (r.avisos?.length ?? 0) > 0),
    zulk: uno("zulk", r.contables, false),
    definitivo: uno("definitivo", r.registro ? r.leidos ?? 0 : null, (r.alertas?.length ?? 0) > 0),
  };
}

export function redondeosControl(r: RegistroControl): { cantidad: number; neto: bigint } {
  let cantidad = 0;
  let neto = 0n;
  for (const f of r.filas ?? []) {
    if (!f.contabilizado || !f.asiento?.redondeo) continue;
    cantidad++;
    neto += centavos(f.asiento.redondeo.diferencia) ?? 0n;
  }
  return { cantidad, neto };
}

/** definitivo − zulk of one amount, only for a row booked in the month with both values. */
export function diferenciaFila(f: FilaControl, campo: "base" | "igv" | "total"): bigint | null {
  if (!f.contabilizado) return null;
  const d = centavos(f.definitivo?.[campo]);
  const z = centavos(f.zulk?.[campo]);
  return d === null || z === null ? null : d - z;
}

export type FiltroFilas = "Todos" | "Pendientes" | "Cambios de propuesta" | "Redondeos";
export const FILTROS: readonly FiltroFilas[] = ["Todos", "Pendientes", "Cambios de propuesta", "Redondeos"];

export function cumpleFiltro(f: FilaControl, filtro: FiltroFilas): boolean {
  switch (filtro) {
    case "Todos": return true;
    case "Pendientes": return (f.errores?.length ?? 0) > 0;
    case "Cambios de propuesta": return f.cambio;
    case "Redondeos": return f.contabilizado && conRedondeo(f);
  }
}

export function cuentaFiltro(r: RegistroControl, filtro: FiltroFilas): number {
  switch (filtro) {
    case "Todos": return r.filas?.length ?? 0;
    case "Pendientes": return r.pendientes - (r.alertas?.length ?? 0);
    case "Cambios de propuesta": return r.cambios;
    case "Redondeos": return redondeosControl(r).cantidad;
  }
}

/** Whether the search text (lower case) is in the label, any source's party, name or CAR, or the errors. */
export function cumpleBusqueda(f: FilaControl, busqueda: string): boolean {
  const t = busqueda.trim().toLocaleLowerCase("es");
  if (!t) return true;
  const textos = [etiquetaClave(f.clave), ...(f.errores ?? [])];
  for (const fuente of FUENTES) {
    const v = f[fuente];
    if (v) textos.push(v.tercero ?? "", v.nombre ?? "", v.car ?? "");
  }
  return textos.some((x) => x.toLocaleLowerCase("es").includes(t));
}

export function conDefinitivo(r: RegistroControl | undefined): boolean {
  return Boolean(r?.registro);
}

/** The register card's badge in the month view. */
export function insigniaRegistro(r: RegistroControl | undefined): "Diferencias" | "Conciliado" | "Sin definitivo" {
  if (!r?.registro) return "Sin definitivo";
  return r.pendientes > 0 ? "Diferencias" : "Conciliado";
}

/** "closed de 12 meses cerrados · …" of the year view. */
export function resumenAnio(meses: readonly ControlMes[]): string {
  const n = (e: EstadoMes) => meses.filter((m) => m.estado === e).length;
  return `${n("Cerrado")} de 12 meses cerrados · ${n("Diferencias")} con diferencias · ${n("Conciliado")} listos para cerrar`;
}

/** A register column of the year table: the main line and the line below. */
export function celdaAnio(m: ControlMes, libro: LibroSire): { linea: string; detalle: string } {
  const r = m[libro];
  if (m.estado === "Sin abrir" || !r) return { linea: "—", detalle: "" };
  const linea = r.registro ? `${r.leidos ?? 0} en definitivo` : r.propuestos !== null ? `${r.propuestos} en propuesta` : "Sin registro";
  return { linea, detalle: `${r.contables} con asiento${r.constancia ? " · Con constancia" : ""}` };
}

export function porRevisarAnio(m: ControlMes): string {
  const r = m.RCE;
  const v = m.RVIE;
  if (m.estado === "Sin abrir" || !r || !v) return "—";
  if (r.pendientes > 0 || v.pendientes > 0 || r.registro || v.registro) return String(r.pendientes + v.pendientes);
  return "—";
}

/** The month's closing button: enabled only for a reconciled month without migration items. */
export function puedeCerrar(m: ControlMes): boolean {
  return !m.cerrado && (m.migracionPendiente ?? 0) === 0 && m.estado === "Conciliado";
}

export function lineaEstadoMes(m: ControlMes): string {
  if (m.cerrado) return "El diario y los documentos de este mes están protegidos.";
  if ((m.destinosPendientes ?? 0) > 0) {
    return `Revisa Asientos de destino → Conciliación mensual o histórica antes del cierre. Hay ${m.destinosPendientes} observaciones de destino.`;
  }
  if (m.estado === "Conciliado") return "Ambos registros cuadran con Zulk. Revisa los cambios antes de cerrar.";
  return "Para cerrar, concilia los dos definitivos con los asientos del mes.";
}

/** The month of a company the SIRE control works on. */
export interface PeriodoSire {
  ruc: string;
  ejercicio: number;
  mes: number;
}
