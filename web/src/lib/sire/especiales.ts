// Special operations of a register: notes, customs, non-domiciled, foreign currency, operations
// without IGV and the detraction, retention and perception regimes with their auxiliary control.
import { escribirImporte } from "../dinero";
import { revisarNota } from "../notas";
import { ADUANEROS, NOTAS, NOTAS_CREDITO, centavos, etiquetaDocumento, type Campo, type FilaSire } from "./filas";
import type { FilaComparada } from "./comparar";
import type { ContextoSire, Especial, LocalSire } from "./panel";

export const REGIMENES = ["Detracción", "Retención", "Percepción"] as const;
export type Regimen = (typeof REGIMENES)[number];

export interface Movimiento {
  tipo: string;
  moneda: string;
  importe: string;
  base: string;
  tasa: string;
  estado: "Pendiente" | "Sustentado" | string;
  fecha: string;
  numero: string;
}

export function movimientoNuevo(tipo: Regimen): Movimiento {
  return { tipo, moneda: "PEN", importe: "", base: "", tasa: "", estado: "Pendiente", fecha: "", numero: "" };
}

const BASE = /^\d{1,12}(\.\d{1,2})?$/;
const TASA = /^\d{1,3}(\.\d{1,4})?$/;

/** The regime's amount for a base and a percentage rate, rounded half up; empty when the pair is not valid. */
export function estimarRegimen(base: string, tasa: string): string {
  if (!BASE.test(base) || !TASA.test(tasa)) return "";
  const b = centavos(base);
  const [e, d = ""] = tasa.split(".");
  const diezmilesimas = BigInt(e) * 10000n + BigInt(d.padEnd(4, "0"));
  if (b <= 0n || diezmilesimas <= 0n || diezmilesimas > 1_000_000n) return "";
  return escribirImporte((b * diezmilesimas + 500_000n) / 1_000_000n);
}

export function revisarMovimiento(m: Movimiento): string | null {
  if (!BASE.test(m.importe) || centavos(m.importe) <= 0n) return "Indica el importe positivo del movimiento.";
  if ((m.base !== "" || m.tasa !== "") && estimarRegimen(m.base, m.tasa) === "") return "Revisa la base y la tasa (mayor de 0 y hasta 100).";
  if (m.estado === "Sustentado" && (m.fecha === "" || m.numero === "")) return "Completa la fecha y el número del sustento.";
  if (!/^[A-Za-z0-9./_-]{0,50}$/.test(m.numero)) return "Revisa el número de constancia.";
  return null;
}

export interface ControlRegimen {
  revision?: number;
  movimientos?: readonly Movimiento[];
  motivo?: string;
  autor?: string;
  fecha?: string;
}

export interface OperacionEspecial {
  fila: FilaComparada;
  f: FilaSire;
  d: LocalSire | null;
  e: Especial | null;
  tipos: string[];
  detalle: string[];
  alertas: string[];
  movimientos: Movimiento[];
  total: string;
}

const SIN_IGV: readonly [Campo, string][] = [
  ["exonerado", "Exonerado"], ["inafecto", "Inafecto"], ["noGravado", "No gravado"], ["exportacion", "Exportación"],
  ["baseMixta", "Uso común"], ["baseSin", "Sin derecho a crédito"],
];

interface AvisoXml {
  tipo?: string;
  moneda?: string;
  importe?: string;
  tasa?: string;
}

export function clasificarOperaciones(ctx: ContextoSire, filas: readonly FilaComparada[]): OperacionEspecial[] {
  const contable = ctx.moneda ?? "";
  const fuera: OperacionEspecial[] = [];
  for (const fila of filas) {
    const f = fila.zulk ?? fila.sunat ?? fila.borrador;
    if (!f) continue;
    const d = fila.local;
    const e = d?.especial ?? null;
    const tipos: string[] = [];
    const detalle: string[] = [];
    const alertas = new Set<string>();
    const tipo = (t: string) => !tipos.includes(t) && tipos.push(t);

    if (NOTAS.has(f.tipo)) {
      tipo(NOTAS_CREDITO.has(f.tipo) ? "Nota de crédito" : "Nota de débito");
      const periodo = e?.original?.periodo;
      detalle.push(`Original ${f.tipoRef}-${f.serieRef}-${f.numeroRef} · ${f.fechaRef || "sin fecha"}${periodo ? ` · Período ${periodo}` : ""}`);
      const o = e?.original ?? null;
      for (const a of revisarNota({
        tipo: f.tipo, serie: f.serie, numero: f.numero, emision: f.emision, moneda: f.moneda, tercero: f.id,
        referencia: { tipo: f.tipoRef, serie: f.serieRef, numero: f.numeroRef, fecha: f.fechaRef },
        original: o, xml: e?.xml ?? null,
      })) alertas.add(a);
    }
    if (ADUANEROS.has(f.tipo)) {
      tipo("Aduanas");
      detalle.push(`Aduana ${f.serie} · Año ${f.anioDam} · N.º ${f.numero}`);
    }
    if (["91", "97", "98"].includes(f.tipo)) {
      tipo("No domiciliado");
      alertas.add("Revisar en registro separado");
    }
    if (f.tipo === "30") tipo("Adquirencia");
    if (f.moneda !== contable) {
      tipo("Moneda extranjera");
      detalle.push(`${f.moneda} · TC ${f.tc || "pendiente"} · Importes en ${contable}`);
      if (f.tc === "" || Number(f.tc) === 0) alertas.add("Falta tipo de cambio");
    }
    for (const [campo, etiqueta] of SIN_IGV) {
      if (centavos(f[campo]) !== 0n) {
        tipo(etiqueta);
        detalle.push(`${etiqueta} ${f[campo]}`);
      }
    }

    const movimientos = [...((e?.control as ControlRegimen | null | undefined)?.movimientos ?? [])];
    const esperados: string[] = [];
    const indicador = (fila.spotPropuesta || e?.spot || "").trim();
    if (indicador !== "" && !["0", "N", "NO", "-"].includes(indicador.toUpperCase())) {
      esperados.push("Detracción");
      detalle.push(`Indicador RCE · ${indicador}`);
    }
    for (const a of ((e?.xml as { avisos?: AvisoXml[] } | null | undefined)?.avisos ?? [])) {
      if (!a.tipo) continue;
      esperados.push(a.tipo);
      detalle.push(`XML · ${a.tipo} ${a.moneda ?? ""} ${a.importe ?? ""}${a.tasa ? ` · ${a.tasa} %` : ""}`);
    }
    for (const r of esperados) {
      tipo(r);
      if (!movimientos.some((m) => m.tipo === r)) alertas.add(`${r} por contrastar`);
    }
    for (const m of movimientos) {
      tipo(m.tipo);
      detalle.push(`${m.tipo} · ${m.moneda} ${m.importe} · ${m.numero || m.estado}`);
      if (m.estado === "Pendiente") alertas.add(`${m.tipo} sin sustento`);
      const estimado = estimarRegimen(m.base ?? "", m.tasa ?? "");
      if (estimado !== "" && centavos(estimado) !== centavos(m.importe)) alertas.add(`${m.tipo} difiere de la estimación ${estimado}`);
    }
    if (tipos.length) for (const p of fila.pendientes) alertas.add(p);
    fuera.push({ fila, f, d, e, tipos, detalle, alertas: [...alertas], movimientos, total: f.total });
  }
  return fuera;
}

/** Stored movements summed by kind · state · currency. */
export function sumasMovimientos(ops: readonly OperacionEspecial[]): [string, string][] {
  const sumas = new Map<string, bigint>();
  for (const o of ops) for (const m of o.movimientos) {
    const k = `${m.tipo} · ${m.estado} · ${m.moneda}`;
    sumas.set(k, (sumas.get(k) ?? 0n) + centavos(m.importe));
  }
  return [...sumas].map(([k, v]) => [k, escribirImporte(v)]);
}

export function etiquetaOperacion(o: OperacionEspecial): string {
  return etiquetaDocumento(o.f);
}
