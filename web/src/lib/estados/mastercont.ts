// The reconciliation of a migrated company's statements with the reference its MasterCont copy
// left: the source statements rebuilt from the source formats and journal, compared section by
// section and account by account with the system's own, up to the cut-off. Nothing is written.
import { mostrarImporteConSigno } from "../dinero";
import type { Celda, Fila, Reporte } from "../reportes/registro";
import { DISTRIBUCION, GRUPOS } from "./clasificacion";
import type { OrigenFinanciero } from "./datos";
import { RESULTADO_DEL_EJERCICIO, type EstadoFinanciero } from "./estados";

export type SeccionConciliacion = "balance" | "naturaleza" | "funcion" | "diario";
type SeccionEstado = Exclude<SeccionConciliacion, "diario">;
type GrupoBalance = "ac" | "anc" | "pc" | "pnc" | "pat";

export const SECCIONES: readonly [SeccionConciliacion, string][] = [
  ["balance", "Situación financiera"],
  ["naturaleza", "Resultados por naturaleza"],
  ["funcion", "Resultados por función"],
  ["diario", "Movimientos del diario"],
];

const ESTADOS: readonly SeccionEstado[] = ["balance", "naturaleza", "funcion"];
const HOJA: Record<SeccionEstado, string> = { balance: "1", naturaleza: "2", funcion: "3" };
export const TABLA_ORIGEN: Record<SeccionEstado, string> = { balance: "CBALANCE", naturaleza: "CGGPPN", funcion: "CGGPPF" };

const GRUPOS_BALANCE: readonly [GrupoBalance, string, readonly string[]][] = [
  ["ac", "Activo corriente", GRUPOS.activoCorriente],
  ["anc", "Activo no corriente", GRUPOS.activoNoCorriente],
  ["pc", "Pasivo corriente", GRUPOS.pasivoCorriente],
  ["pnc", "Pasivo no corriente", GRUPOS.pasivoNoCorriente],
  ["pat", "Patrimonio antes del resultado", GRUPOS.patrimonio],
];
const GRUPO_DE_RUBRO = new Map(GRUPOS_BALANCE.flatMap(([g, , rubros]) => rubros.map((r) => [r, g] as const)));

export interface FilaComparacion {
  titulo: string;
  zulk: bigint;
  origen: bigint;
  diferencia: bigint;
}

export interface PartidaComparacion extends FilaComparacion {
  seccion: SeccionConciliacion;
  cuenta: string;
  rubro: string;
  rubroOrigen: string;
  motivo: string;
}

export interface ComparacionMastercont {
  resumen: FilaComparacion[];
  partidas: PartidaComparacion[];
  diferencias: PartidaComparacion[];
  alertas: string[];
  avisos: string[];
  formatos: OrigenFinanciero["formatos"];
  corte: EstadoFinanciero["corte"];
}

const fila = (titulo: string, zulk: bigint, origen: bigint): FilaComparacion => ({ titulo, zulk, origen, diferencia: zulk - origen });
const importe = (c: bigint) => mostrarImporteConSigno(c);

/** The comparison, or null when the reference cannot be compared with this statement. */
export function conciliarMastercont(o: OrigenFinanciero | null, e: EstadoFinanciero, moneda: string | null): ComparacionMastercont | null {
  if (!o || o.ejercicio !== e.corte.anio || e.mensual || moneda !== "PEN") return null;

  const totales = new Map<string, { debe: bigint; haber: bigint }>();
  let observados = 0;
  for (let m = 1; m <= e.corte.mes; m++) {
    observados += o.pendientes?.[String(m)] ?? 0;
    for (const [cuenta, [debe, haber]] of Object.entries(o.meses?.[String(m)] ?? {})) {
      const t = totales.get(cuenta) ?? { debe: 0n, haber: 0n };
      t.debe += BigInt(debe);
      t.haber += BigInt(haber);
      totales.set(cuenta, t);
    }
  }
  const avisos = [...(o.avisos ?? [])];
  if (observados > 0) avisos.push(`La referencia excluye ${observados} asientos observados en origen. Una regularización posterior puede cambiar los saldos de Zulk.`);

  const saldos = new Map(e.saldos.map((s) => [s.cuenta, s]));
  const cuentas = [...new Set([...totales.keys(), ...saldos.keys()])].sort();
  const nombre = (c: string) => saldos.get(c)?.descripcion || o.nombres?.[c] || "";
  const partidas: PartidaComparacion[] = [];

  for (const cuenta of cuentas) {
    const t = totales.get(cuenta);
    const s = saldos.get(cuenta);
    for (const [lado, z, m] of [["Debe", s?.debe ?? 0n, t?.debe ?? 0n], ["Haber", s?.haber ?? 0n, t?.haber ?? 0n]] as const) {
      if (z === m) continue;
      const motivo = t && s ? "Movimiento distinto" : t ? "Solo en la copia" : "Solo en Zulk";
      partidas.push({ ...fila(nombre(cuenta), z, m), seccion: "diario", cuenta, rubro: lado, rubroOrigen: lado, motivo });
    }
  }

  const grupoZulk = new Map<GrupoBalance, bigint>();
  const grupoOrigen = new Map<GrupoBalance, bigint>();
  const totalOrigen: Partial<Record<SeccionEstado, bigint>> = {};
  for (const seccion of ESTADOS) {
    const formato = o.formatos?.[seccion];
    if (!formato) continue;
    const valores = new Map<string, bigint>();
    const titulos = new Map<string, Set<string>>();
    const grupos = new Map<string, Set<GrupoBalance>>();
    for (const l of e[seccion]) {
      if (l.total || l.seccion || (seccion === "balance" && l.titulo === RESULTADO_DEL_EJERCICIO)) continue;
      for (const a of l.aportes) {
        const c = a.saldo.cuenta;
        valores.set(c, (valores.get(c) ?? 0n) + a.valor);
        titulos.set(c, (titulos.get(c) ?? new Set()).add(l.titulo));
        const g = seccion === "balance" ? GRUPO_DE_RUBRO.get(a.rubro) : undefined;
        if (g) {
          grupos.set(c, (grupos.get(c) ?? new Set()).add(g));
          grupoZulk.set(g, (grupoZulk.get(g) ?? 0n) + a.valor);
        }
      }
    }
    totalOrigen[seccion] = 0n;
    for (const cuenta of cuentas) {
      const linea = formato.find((f) => f.prefijos.some((p) => cuenta.startsWith(p)));
      const t = totales.get(cuenta);
      const s = saldos.get(cuenta);
      const netoOrigen = t ? t.debe - t.haber : 0n;
      const origen = !linea || !t ? 0n : linea.grupo === "ac" || linea.grupo === "anc" ? netoOrigen : -netoOrigen;
      if (linea && seccion === "balance") {
        if (linea.grupo !== "resultado") grupoOrigen.set(linea.grupo as GrupoBalance, (grupoOrigen.get(linea.grupo as GrupoBalance) ?? 0n) + origen);
      } else if (linea) {
        totalOrigen[seccion] += origen;
      }
      const marcada = (o.hojas?.[cuenta] ?? []).includes(HOJA[seccion]);
      const conAporte = valores.has(cuenta);
      const fuera = !linea && netoOrigen !== 0n && (marcada || conAporte);
      const zulk = valores.get(cuenta) ?? 0n;
      if (zulk === 0n && origen === 0n && !fuera) continue;
      const motivos: string[] = [];
      if (t && s && s.neto !== netoOrigen) motivos.push("Saldo distinto");
      if (t && !s) motivos.push("Solo en la copia");
      if (!t) motivos.push("Solo en Zulk");
      if (fuera) {
        if (seccion === "funcion" && !marcada && s?.funcion === DISTRIBUCION) motivos.push("Transferencia en Zulk");
        else motivos.push(`Fuera del formato de origen (saldo ${importe(netoOrigen < 0n ? -netoOrigen : netoOrigen)} ${netoOrigen < 0n ? "acreedor" : "deudor"})`);
      }
      if (s && !conAporte && (linea || fuera)) motivos.push("Sin aporte en Zulk");
      if (linea && [...(grupos.get(cuenta) ?? [])].some((g) => g !== linea.grupo)) motivos.push("Clasificación distinta");
      partidas.push({
        ...fila(nombre(cuenta), zulk, origen),
        seccion,
        cuenta,
        rubro: titulos.has(cuenta) ? [...titulos.get(cuenta)!].join(" / ") : "—",
        rubroOrigen: linea?.titulo ?? "—",
        motivo: motivos.join(" · "),
      });
    }
  }

  const g = (k: GrupoBalance) => grupoOrigen.get(k) ?? 0n;
  const activos = g("ac") + g("anc");
  const pasivos = g("pc") + g("pnc");
  const implicito = activos - pasivos - g("pat");
  const resumen: FilaComparacion[] = [];
  if (o.formatos?.balance) {
    for (const [k, titulo] of GRUPOS_BALANCE) {
      resumen.push(fila(titulo, grupoZulk.get(k) ?? 0n, g(k)));
      if (k === "anc") resumen.push(fila("Total activo", e.activo, activos));
      if (k === "pnc") resumen.push(fila("Total pasivo", e.pasivo, pasivos));
    }
    resumen.push(fila("Resultado en el balance", e.neto, implicito), fila("Total patrimonio", e.patrimonio, g("pat") + implicito));
  }
  if (o.formatos?.naturaleza) resumen.push(fila("Resultados por naturaleza", e.neto, totalOrigen.naturaleza ?? 0n));
  if (o.formatos?.funcion) resumen.push(fila("Resultados por función", e.porFuncion, totalOrigen.funcion ?? 0n));

  const alertas: string[] = [];
  for (const [seccion, nombreSeccion] of [["naturaleza", "naturaleza"], ["funcion", "función"]] as const) {
    const total = totalOrigen[seccion];
    if (o.formatos?.[seccion] && o.formatos.balance && total !== undefined && implicito !== total)
      alertas.push(`MasterCont · El resultado implícito del balance difiere del resultado por ${nombreSeccion} en ${importe(implicito - total)}.`);
  }
  if (e.diferencia !== 0n) alertas.push(`Zulk · El resultado implícito del balance difiere del resultado por naturaleza en ${importe(e.diferencia)}.`);
  const porFuncion = e.neto + e.diferencia - e.porFuncion;
  if (porFuncion !== 0n) alertas.push(`Zulk · El resultado implícito del balance difiere del resultado por función en ${importe(porFuncion)}.`);

  return { resumen, partidas, diferencias: partidas.filter((p) => p.motivo !== ""), alertas, avisos, formatos: o.formatos, corte: e.corte };
}

export const NOTA_CONCILIACION =
  "MasterCont reconstruido con los formatos y asientos válidos de la copia. Resultado implícito = activo menos pasivo y patrimonio previo al resultado. Diferencia = Zulk menos MasterCont. Las secciones se analizan por separado.";

/** The sections the view offers: the journal, then each one with a source format. */
export function seccionesConFormato(c: ComparacionMastercont): [SeccionConciliacion, string, number][] {
  return SECCIONES.filter(([s]) => s === "diario" || c.formatos[s]).map(([s, t]) => [s, t, c.diferencias.filter((p) => p.seccion === s).length]);
}

export function filtrarPartidas(c: ComparacionMastercont, seccion: SeccionConciliacion, busqueda: string, soloDiferencias: boolean): PartidaComparacion[] {
  const q = busqueda.trim().toLowerCase();
  const base = seccion === "diario" || soloDiferencias ? c.diferencias : c.partidas;
  return base.filter(
    (p) => p.seccion === seccion && (!q || [p.cuenta, p.titulo, p.rubro, p.rubroOrigen, p.motivo].some((t) => t.toLowerCase().includes(q))),
  );
}

/** The line "<n> cuentas con saldo fuera del formato de origen…", or null. */
export function textoFueraDeFormato(filas: readonly PartidaComparacion[], moneda: string): string | null {
  const fuera = filas.filter((p) => p.rubroOrigen === "—" && p.motivo.includes("Fuera del formato de origen"));
  if (fuera.length === 0) return null;
  const suma = fuera.reduce((t, p) => t + p.zulk, 0n);
  return `${fuera.length} cuentas con saldo fuera del formato de origen. Su aporte en Zulk suma ${moneda} ${importe(suma)}.`;
}

const dos = (n: number) => String(n).padStart(2, "0");

export function reporteConciliacion(c: ComparacionMastercont, empresa: { ruc: string; nombre: string }, moneda: string): Reporte {
  const { anio, mes } = c.corte;
  const filas: Fila[] = c.resumen.map((r) => ({ celdas: [r.titulo, "", "", "", r.zulk, r.origen, r.diferencia] as Celda[], total: true }));
  for (const [s, titulo] of SECCIONES) {
    const delaSeccion = c.partidas.filter((p) => p.seccion === s);
    if (delaSeccion.length === 0) continue;
    filas.push({ celdas: [titulo, "", "", "", "", "", ""], seccion: true });
    for (const p of delaSeccion) filas.push({ celdas: [`${p.cuenta} · ${p.titulo}`, p.rubro, p.rubroOrigen, p.motivo, p.zulk, p.origen, p.diferencia] });
  }
  return {
    titulo: "Conciliación financiera con MasterCont",
    empresa: empresa.nombre,
    ruc: empresa.ruc,
    periodo: `01/${anio} – ${dos(mes)}/${anio}`,
    moneda,
    archivo: `conciliacion-mastercont-${empresa.ruc}-${anio}-${dos(mes)}`,
    avisos: [...c.alertas, ...c.avisos],
    nota: NOTA_CONCILIACION,
    columnas: ["Concepto o cuenta", "Rubro Zulk", "Rubro de origen", "Observación", "Zulk", "MasterCont", "Diferencia"],
    anchos: [35, 28, 28, 29, 19, 19, 19],
    filas,
  };
}
