// Receivables and payables at a cut-off day, computed from the ledger's items and their
// applications: balances, ageing, the reconciliation by account, the state filters, matching a
// credit with its document, distribution by due date, and the four report records.
import { escribirImporte, leerImporte } from "../../lib/dinero";
import { mostrarFecha } from "../../lib/fecha";
import { encabezadoComun, type Fila, type Reporte } from "../../lib/reportes/registro";
import type { Aplicacion, Clase, Movimiento, Referencia } from "../../lib/modelo/cartera";
import { activa, cuadre, dia, type Estado, type Partida } from "../../lib/partidas";
import { etiquetaComparable, serieGuionNumero } from "../../lib/serieNumero";

export const CLASES: Record<Clase, string> = { cobrar: "Cuentas por cobrar", pagar: "Cuentas por pagar", provision: "Cobranza dudosa" };
export const ESTADOS: Record<Estado, string> = { pagado: "Cancelado", abono: "Por aplicar", parcial: "Parcial", pendiente: "Pendiente" };
export const TRAMOS = ["Sin fecha", "Por vencer", "1–30 días", "31–60 días", "61–90 días", "Más de 90 días"] as const;
export type Vista = "detalle" | "edad" | "historial" | "cuadre";
export const VISTAS: Record<Vista, string> = {
  detalle: "Estado de cuenta",
  edad: "Antigüedad de saldos",
  historial: "Historial de aplicaciones",
  cuadre: "Conciliación por cuenta",
};

export type FiltroEstado = "todos" | "abiertos" | "deuda" | "vencido" | "proximo" | "sinFecha" | "letras" | "anticipos" | "notas" | "revisar" | Estado;
export const FILTROS: Record<FiltroEstado, string> = {
  todos: "Todos los estados",
  abiertos: "Con saldo",
  deuda: "Pendientes de cancelación",
  vencido: "Vencidos",
  proximo: "Vencen en 7 días",
  sinFecha: "Sin vencimiento",
  letras: "Letras pendientes",
  anticipos: "Anticipos",
  notas: "Notas de crédito",
  revisar: "Por revisar",
  ...ESTADOS,
};

/** Every day of the month, the last first. */
export function diasDelMes(ejercicio: number, mes: number): string[] {
  const ultimo = new Date(Date.UTC(ejercicio, mes, 0)).getUTCDate();
  return Array.from({ length: ultimo }, (_, k) => `${ejercicio}-${String(mes).padStart(2, "0")}-${String(ultimo - k).padStart(2, "0")}`);
}

export const referencia = (p: Pick<Movimiento, "asiento" | "linea" | "revision" | "version">): Referencia => ({ asiento: p.asiento, linea: p.linea, revision: p.revision, version: p.version });

export function etiquetaDocumento(p: Pick<Movimiento, "serie" | "numero" | "comprobante">): string {
  return p.numero ? serieGuionNumero(p.serie, p.numero) : p.comprobante;
}

/** The voucher of an item as the screens name a voucher: journal code, number and date ("11 · 1 del 14/03/2024"). */
export function nombreAsiento(p: Pick<Movimiento, "comprobante" | "fecha">): string {
  const guion = p.comprobante.indexOf("-");
  const voucher = guion > 0 ? `${p.comprobante.slice(0, guion)} · ${p.comprobante.slice(guion + 1)}` : p.comprobante;
  return `${voucher} del ${mostrarFecha(p.fecha)}`;
}

export interface Resumen {
  pendientes: bigint;
  creditos: bigint;
  vencidos: bigint;
  neto: bigint;
}

export function resumen(partidas: readonly Partida[]): Resumen {
  let pendientes = 0n;
  let creditos = 0n;
  let vencidos = 0n;
  for (const p of partidas) {
    if (p.saldo > 0n) {
      pendientes += p.saldo;
      if (p.tramo >= 2) vencidos += p.saldo;
    } else creditos -= p.saldo;
  }
  return { pendientes, creditos, vencidos, neto: pendientes - creditos };
}

export interface GrupoEdad {
  clave: string;
  tercero: string;
  nombre: string;
  tramos: bigint[];
  abonos: bigint;
  neto: bigint;
}

/** Non-zero balances by party (an item without identification is a party of its own), sorted by name. */
export function antiguedad(partidas: readonly Partida[]): GrupoEdad[] {
  const grupos = new Map<string, GrupoEdad>();
  for (const p of partidas) {
    if (p.saldo === 0n) continue;
    const k = p.tercero || p.id;
    let g = grupos.get(k);
    if (!g) {
      g = { clave: k, tercero: p.tercero, nombre: p.nombre, tramos: [0n, 0n, 0n, 0n, 0n, 0n], abonos: 0n, neto: 0n };
      grupos.set(k, g);
    }
    if (!g.nombre && p.nombre) g.nombre = p.nombre;
    if (p.saldo < 0n) g.abonos -= p.saldo;
    else g.tramos[p.tramo] += p.saldo;
    g.neto += p.saldo;
  }
  return [...grupos.values()].sort((a, b) => a.nombre.localeCompare(b.nombre, "es") || a.clave.localeCompare(b.clave));
}

const empieza = (cuenta: string, prefijos: string[]) => prefijos.some((x) => cuenta.startsWith(x));

export function cumpleEstado(p: Partida, filtro: FiltroEstado): boolean {
  switch (filtro) {
    case "todos":
      return true;
    case "abiertos":
      return p.saldo !== 0n;
    case "deuda":
      return p.saldo > 0n;
    case "vencido":
      return p.saldo > 0n && p.tramo >= 2;
    case "proximo":
      return p.saldo > 0n && p.dias !== null && p.dias >= -7 && p.dias <= 0;
    case "sinFecha":
      return p.saldo > 0n && p.dias === null;
    case "letras":
      return p.saldo !== 0n && empieza(p.cuenta, ["123", "133", "423", "433"]);
    case "anticipos":
      return p.saldo !== 0n && empieza(p.cuenta, ["122", "132", "422", "432"]);
    case "notas":
      return (p.saldo !== 0n && p.tipo === "07") || (p.saldo < 0n && !!p.referencia_nota?.[3]?.trim());
    case "revisar":
      return p.saldo !== 0n && p.incidencias.length > 0;
    default:
      return p.estado === filtro;
  }
}

export interface Seleccion {
  clase: Clase;
  vista: Vista;
  busqueda: string;
  cuenta: string;
  estado: FiltroEstado;
}

function textoDe(p: Partida): string {
  return [p.tercero, p.nombre, p.comprobante, p.glosa, etiquetaDocumento(p), p.anexo ?? ""].join(" ").toLowerCase();
}

/** The class's items a view shows, by due date (items without one last) and then by date. */
export function filtrarPartidas(partidas: readonly Partida[], s: Seleccion): Partida[] {
  const t = s.busqueda.trim().toLowerCase();
  const lista = partidas.filter(
    (p) =>
      p.clase === s.clase &&
      (!s.cuenta || p.cuenta === s.cuenta) &&
      (s.vista === "cuadre" ||
        ((!t || textoDe(p).includes(t)) && (s.vista !== "edad" || p.saldo !== 0n) && (s.vista !== "detalle" || cumpleEstado(p, s.estado)))),
  );
  return ordenar(lista, (p) => dia(p.vence) ?? Number.POSITIVE_INFINITY);
}

/** By a key read once per item, then by date. */
function ordenar(lista: Partida[], clave: (p: Partida) => number): Partida[] {
  const claves = new Map(lista.map((p) => [p, [clave(p), dia(p.fecha) ?? 0]] as const));
  return lista.sort((a, b) => {
    const [x, y] = [claves.get(a)!, claves.get(b)!];
    return x[0] - y[0] || x[1] - y[1];
  });
}

/** The class's applications up to the cut, newest first. */
export function historial(aplicaciones: readonly Aplicacion[], s: Seleccion, fechaCorte: string): Aplicacion[] {
  const corte = dia(fechaCorte) ?? 0;
  const t = s.busqueda.trim().toLowerCase();
  return aplicaciones
    .filter((a) => (dia(a.fecha) ?? 0) <= corte && a.detalle.clase === s.clase && (!s.cuenta || a.detalle.cuenta === s.cuenta))
    .filter((a) => !t || [a.detalle.tercero, a.detalle.nombre, a.detalle.documento, a.detalle.referencia, a.detalle.asiento].join(" ").toLowerCase().includes(t))
    .sort((a, b) => (b.fecha < a.fecha ? -1 : b.fecha > a.fecha ? 1 : b.creado < a.creado ? -1 : b.creado > a.creado ? 1 : 0));
}

export function textoAlcance(s: Seleccion): string {
  const partes = [s.cuenta && `Cuenta ${s.cuenta}`, s.vista === "detalle" && FILTROS[s.estado], s.busqueda.trim()].filter((x): x is string => !!x);
  return partes.length ? partes.join(" · ") : "Todas las cuentas";
}

function casan(positiva: Partida, negativa: Partida): boolean {
  if (!positiva.numero) return false;
  const ref = negativa.referencia_nota;
  if (ref && ref[3]?.trim()) {
    const [, tipo = "", serie = "", numero = ""] = ref;
    if (tipo.trim() && positiva.tipo && tipo.trim() !== positiva.tipo) return false;
    return etiquetaComparable(serie.trim() ? `${serie}-${numero}` : numero) === etiquetaComparable(etiquetaDocumento(positiva));
  }
  return !!negativa.numero && etiquetaComparable(etiquetaDocumento(negativa)) === etiquetaComparable(etiquetaDocumento(positiva));
}

/** The one item of opposite sign that the item's document pairs it with; null unless exactly one. */
export function coincidencia(p: Partida, partidas: readonly Partida[]): Partida | null {
  if (!p.tercero || p.conflicto || p.saldo === 0n) return null;
  const halladas = partidas.filter(
    (o) =>
      o.id !== p.id &&
      o.clase === p.clase &&
      o.tercero === p.tercero &&
      o.cuenta === p.cuenta &&
      !o.conflicto &&
      o.saldo !== 0n &&
      o.saldo > 0n !== p.saldo > 0n &&
      (p.saldo > 0n ? casan(p, o) : casan(o, p)),
  );
  return halladas.length === 1 ? halladas[0] : null;
}

/** Spreads an amount over the items by due date (emission without one), then date: key → amount text. */
export function distribuir(partidas: readonly Partida[], disponible: bigint): Record<string, string> {
  const lista = ordenar([...partidas], (p) => dia(p.vence) ?? dia(p.emision) ?? Number.POSITIVE_INFINITY);
  const resultado: Record<string, string> = {};
  let resto = disponible;
  for (const p of lista) {
    if (resto <= 0n) break;
    if (p.saldo <= 0n || p.id in resultado) continue;
    const v = p.saldo < resto ? p.saldo : resto;
    resultado[p.id] = escribirImporte(v);
    resto -= v;
  }
  return resultado;
}

export interface Contexto {
  empresa: { nombre: string; ruc: string };
  ejercicio: number;
  mes: number;
  moneda: string | null;
  corte: string;
}

const OBSERVACION = "Hay partidas con datos pendientes de revisión.";

/** The report record of a view. */
export function reporteCartera(c: Contexto, s: Seleccion, partidas: readonly Partida[], aplicaciones: readonly Aplicacion[]): Reporte {
  const encabezado = encabezadoComun({
    titulo: `${VISTAS[s.vista]} · ${CLASES[s.clase]}`,
    prefijo: `cartera-${s.clase}-${s.vista}-${c.corte}`,
    empresa: c.empresa.nombre,
    ruc: c.empresa.ruc,
    ejercicio: c.ejercicio,
    mes: c.mes,
    moneda: c.moneda,
  });
  const comun = { ...encabezado, periodo: `Al ${mostrarFecha(c.corte)}`, alcance: textoAlcance(s), filtrable: true };
  const lista = filtrarPartidas(partidas, s);
  const avisos = s.vista !== "historial" && lista.some((p) => p.saldo !== 0n && p.incidencias.length > 0) ? [...comun.avisos, OBSERVACION] : comun.avisos;
  const corte = dia(c.corte) ?? 0;
  switch (s.vista) {
    case "edad": {
      const grupos = antiguedad(lista);
      const r = resumen(lista);
      const totales = [0, 1, 2, 3, 4, 5].map((k) => grupos.reduce((t, g) => t + g.tramos[k], 0n));
      const filas: Fila[] = [
        ...grupos.map((g) => ({ celdas: [g.tercero, g.nombre || "Sin identificar", ...g.tramos, g.abonos, g.neto] })),
        { celdas: ["", "Totales", ...totales, r.creditos, r.neto], total: true },
      ];
      return { ...comun, avisos, columnas: ["Identificación", "Tercero", ...TRAMOS, "Por aplicar", "Saldo neto"], anchos: [19, 32, 17, 17, 17, 17, 17, 17, 17, 17], filas };
    }
    case "historial": {
      const filas: Fila[] = historial(aplicaciones, s, c.corte).map((a) => {
        const vigente = activa(a, corte);
        return {
          celdas: [
            mostrarFecha(a.fecha),
            a.detalle.tercero,
            a.detalle.nombre,
            a.detalle.documento,
            a.detalle.asiento,
            a.detalle.referencia,
            leerImporte(a.importe),
            a.autor.nombre,
            vigente ? "" : mostrarFecha(a.anulada ?? ""),
            vigente ? "" : (a.motivo ?? ""),
            vigente ? "" : (a.anulado_por?.nombre ?? ""),
          ],
        };
      });
      return {
        ...comun,
        nota: "La compensación entre cuentas muestra cada uno de sus dos lados.",
        columnas: ["Fecha", "Identificación", "Tercero", "Documento", "Asiento", "Referencia", "Aplicado", "Autor", "Reversión", "Motivo", "Revertido por"],
        anchos: [15, 19, 26, 19, 16, 18, 17, 20, 15, 24, 20],
        filas,
      };
    }
    case "cuadre":
      return {
        ...comun,
        avisos,
        nota: "Saldo deudor para cuentas por cobrar y acreedor para obligaciones y provisiones. Incluye todos los movimientos hasta el corte.",
        columnas: ["Cuenta", "Debe", "Haber", "Saldo contable", "Saldo auxiliar", "Diferencia"],
        anchos: [16, 19, 19, 20, 20, 19],
        filas: cuadre(lista).map((k) => ({ celdas: [k.cuenta, k.debe, k.haber, k.mayor, k.saldo, k.diferencia] })),
      };
    default: {
      const r = resumen(lista);
      const filas: Fila[] = [
        ...lista.map((p) => ({
          celdas: [mostrarFecha(p.fecha), p.comprobante, p.cuenta, p.tercero, p.nombre, etiquetaDocumento(p), mostrarFecha(p.emision), mostrarFecha(p.vence), p.original, p.aplicado, p.saldo, ESTADOS[p.estado]],
        })),
        { celdas: ["", "", "", "", "Totales", "", "", "", lista.reduce((t, p) => t + p.original, 0n), "", r.neto, ""], total: true },
      ];
      return {
        ...comun,
        avisos,
        nota: "Los abonos pendientes de aplicación se muestran con signo negativo. El importe aplicado figura en ambas partidas.",
        columnas: ["Fecha", "Asiento", "Cuenta", "Identificación", "Tercero", "Documento", "Emisión", "Vence", "Original", "Aplicado", "Saldo", "Estado"],
        anchos: [14, 15, 13, 18, 30, 19, 14, 14, 16, 16, 16, 16],
        filas,
      };
    }
  }
}
