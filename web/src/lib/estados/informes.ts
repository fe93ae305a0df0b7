// The report records of the statements: one cut-off alone or against a comparison cut-off, and
// a months comparison; each row carries its contributions as account detail.
import { encabezadoComun, type AporteDetalle, type Celda, type Fila, type Reporte } from "../reportes/registro";
import { tituloRubro } from "./clasificacion";
import { diasDelMes, etiquetaAcumulada, etiquetaMes, type Corte } from "./datos";
import { COLUMNAS_OCHO, type Aporte, type EstadoFinanciero, type HojaOcho, type Linea } from "./estados";

export type Informe = "situacion" | "naturaleza" | "funcion" | "ocho";

export const INFORMES: Record<Informe, { titulo: string; prefijo: string }> = {
  situacion: { titulo: "Estado de Situación Financiera", prefijo: "situacion" },
  naturaleza: { titulo: "Estado de Resultados por naturaleza", prefijo: "naturaleza" },
  funcion: { titulo: "Estado de Resultados por función", prefijo: "funcion" },
  ocho: { titulo: "Balance de ocho columnas", prefijo: "ocho" },
};

export const esResultados = (i: Informe) => i === "naturaleza" || i === "funcion";

export const SIN_ASIENTOS = "Sin asientos en el período actual. Verificar la apertura y los movimientos antes de interpretar la variación.";
export const SIN_COMPARATIVO = "Sin movimientos en el comparativo solicitado. Se incluye solo el período actual.";
export const DIFERENCIA_CUADRE = "Diferencia de cuadre";

export interface Empresa {
  ruc: string;
  nombre: string;
}

/** The period a statement is read for: the financial position at a day, the others over a span. */
export function periodoInforme(informe: Informe, c: Corte, mensual: boolean): string {
  return informe === "situacion" ? `Al ${String(diasDelMes(c)).padStart(2, "0")}/${etiquetaMes(c)}` : etiquetaAcumulada(c, mensual);
}

export function lineasDe(informe: Exclude<Informe, "ocho">, e: EstadoFinanciero): Linea[] {
  return informe === "situacion" ? e.balance : e[informe];
}

/** The second line of a deduction or maturity part, as the contribution dialog shows it. */
export function notaAporte(a: Pick<Aporte, "deuda" | "vencimiento" | "rubro">): string | undefined {
  if (a.deuda) return `Deducción de ${a.deuda} · ${tituloRubro(a.rubro)} · Debe y Haber de la cuenta completa`;
  if (a.vencimiento) return `${tituloRubro(a.rubro)} · Debe y Haber de la cuenta completa`;
  return undefined;
}

export function aporteDetalle(a: Aporte): AporteDetalle {
  const nota = notaAporte(a);
  return { cuenta: a.saldo.cuenta, descripcion: a.saldo.descripcion, debe: a.saldo.debe, haber: a.saldo.haber, valor: a.valor, ...(nota ? { nota } : {}) };
}

const detalleDe = (e: EstadoFinanciero, aportes: readonly Aporte[]) => ({ informe: etiquetaAcumulada(e.corte, e.mensual), aportes: aportes.map(aporteDetalle) });

const NOTA_OCHO = "Sumas del Mayor, saldos, inventario por lado del saldo y resultados por naturaleza. Las cuentas de orden y los enlaces compensados solo figuran en sumas y saldos.";
const NOTA_OCHO_MESES = "Importes acumulados desde enero. Cada mes tiene su propio ajuste y total.";

function nota(informe: Informe, comparado: boolean): string {
  return (
    "Saldos del ejercicio según el plan vigente. Los importes negativos se restan. " +
    (comparado ? "Variación = actual menos comparativo. " : "") +
    (informe === "situacion" ? "El patrimonio incluye el resultado acumulado por naturaleza. Revisar vencimientos y reclasificaciones." : "Solo se incluye el impuesto contabilizado.")
  );
}

const filaAjuste = (h: HojaOcho, corte: Celda[] = []): Fila => ({
  celdas: [h.resultado < 0n ? "Pérdida del ejercicio" : "Utilidad del ejercicio", ...corte, ...h.ajuste],
});

function encabezado(empresa: Empresa, informe: Informe, corte: Corte, moneda: string | null) {
  const { titulo, prefijo } = INFORMES[informe];
  return encabezadoComun({ titulo, prefijo, empresa: empresa.nombre, ruc: empresa.ruc, ejercicio: corte.anio, mes: corte.mes, moneda });
}

/**
 * One statement for a cut-off, or against a comparison cut-off (dropped by the caller when it
 * has no accounts). `moneda`: the company's accounting currency.
 */
export function reporteEstado(datos: { empresa: Empresa; informe: Informe; estado: EstadoFinanciero; comparativo?: EstadoFinanciero | null; moneda: string | null }): Reporte {
  const { empresa, informe, estado: e, moneda } = datos;
  const comp = informe === "ocho" ? null : (datos.comparativo ?? null);
  const base = encabezado(empresa, informe, e.corte, moneda);
  const periodo = periodoInforme(informe, e.corte, e.mensual);
  const avisos = [...e.avisos, ...(e.saldos.length === 0 ? [SIN_ASIENTOS] : [])];
  const archivo = base.archivo + (e.mensual ? "-mensual" : "");
  if (informe === "ocho") {
    const h = e.ocho;
    const filas: Fila[] = h.filas.map((f) => ({
      celdas: [`${f.saldo.cuenta} · ${f.saldo.descripcion}`, ...f.importes],
      detalle: [detalleDe(e, [{ saldo: f.saldo, valor: f.saldo.neto, rubro: "" }])],
    }));
    filas.push({ celdas: ["Sumas", ...h.sumas], total: true }, filaAjuste(h), { celdas: ["Totales", ...h.totales], total: true });
    return { ...base, periodo, archivo, avisos, nota: NOTA_OCHO, columnas: ["Cuenta", ...COLUMNAS_OCHO], anchos: [32, ...COLUMNAS_OCHO.map(() => 13)], filas };
  }
  const lineas = lineasDe(informe, e);
  const lineasComp = comp ? lineasDe(informe, comp) : null;
  const periodoComp = comp ? periodoInforme(informe, comp.corte, comp.mensual) : "";
  const filas: Fila[] = [];
  lineas.forEach((l, i) => {
    const c = lineasComp?.[i];
    if (!l.total && !l.seccion && l.aportes.length === 0 && !c?.aportes.length) return;
    const importes: Celda[] = l.seccion ? (c ? ["", "", ""] : [""]) : c ? [l.valor, c.valor, l.valor - c.valor] : [l.valor];
    filas.push({
      celdas: [l.titulo, ...importes],
      ...(l.total ? { total: true } : {}),
      ...(l.seccion ? { seccion: true } : {}),
      ...(l.seccion ? {} : { detalle: [detalleDe(e, l.aportes), ...(c && comp ? [detalleDe(comp, c.aportes)] : [])] }),
    });
  });
  if (informe === "situacion")
    filas.push({ celdas: [DIFERENCIA_CUADRE, e.diferencia, ...(comp ? [comp.diferencia, e.diferencia - comp.diferencia] : [])], total: true });
  return {
    ...base,
    periodo: comp ? `${periodo} vs. ${periodoComp}` : periodo,
    archivo: comp ? `${archivo}-vs-${etiquetaMes(comp.corte).replace("/", "-")}` : archivo,
    avisos: comp ? [...avisos, ...comp.avisos.map((a) => `${periodoComp} · ${a}`)] : avisos,
    nota: nota(informe, comp !== null),
    columnas: ["Rubro", periodo, ...(comp ? [periodoComp, "Variación"] : [])],
    anchos: comp ? [48, 20, 20, 20] : [55, 22],
    filas,
  };
}

/** A months comparison of the working year: one statement per month, in month order. */
export function reporteMeses(datos: { empresa: Empresa; informe: Informe; estados: EstadoFinanciero[]; mensual: boolean; moneda: string | null }): Reporte {
  const { empresa, informe, estados, moneda } = datos;
  const mensual = esResultados(informe) && datos.mensual;
  const ultimo = estados[estados.length - 1].corte;
  const base = encabezado(empresa, informe, ultimo, moneda);
  const etiquetas = estados.map((e) => etiquetaMes(e.corte));
  const modo = informe === "situacion" ? "Saldos al cierre de cada mes" : mensual ? "Movimientos de cada mes" : "Acumulado a cada mes";
  const avisos = estados.flatMap((e, i) => [...e.avisos, ...(e.saldos.length === 0 ? ["Sin asientos para este corte."] : [])].map((a) => `${etiquetas[i]} · ${a}`));
  const comun = {
    ...base,
    periodo: `${ultimo.anio} · ${modo}`,
    archivo: `${base.archivo}-meses-${estados.map((e) => e.corte.mes).join("-")}${mensual ? "-mensual" : "-acumulado"}`,
    avisos,
  };
  if (informe === "ocho") {
    const descripciones = new Map(estados.flatMap((e) => e.saldos.map((s) => [s.cuenta, s.descripcion] as const)));
    const cuentas = [...descripciones.keys()].sort();
    const porMes = estados.map((e) => new Map(e.ocho.filas.map((f) => [f.saldo.cuenta, f])));
    const filas: Fila[] = [];
    for (const cuenta of cuentas)
      estados.forEach((e, i) => {
        const f = porMes[i].get(cuenta);
        filas.push({
          celdas: [`${cuenta} · ${descripciones.get(cuenta)}`, etiquetas[i], ...(f ? f.importes : COLUMNAS_OCHO.map(() => ""))],
          ...(f ? { detalle: [detalleDe(e, [{ saldo: f.saldo, valor: f.saldo.neto, rubro: "" }])] } : {}),
        });
      });
    estados.forEach((e, i) => {
      const h = e.ocho;
      if (e.saldos.length === 0) filas.push({ celdas: ["Sin asientos", etiquetas[i], ...COLUMNAS_OCHO.map(() => "")], seccion: true });
      else filas.push({ celdas: ["Sumas", etiquetas[i], ...h.sumas], total: true }, filaAjuste(h, [etiquetas[i]]), { celdas: ["Totales", etiquetas[i], ...h.totales], total: true });
    });
    return { ...comun, nota: NOTA_OCHO_MESES, columnas: ["Cuenta", "Corte", ...COLUMNAS_OCHO], anchos: [35, 13, ...COLUMNAS_OCHO.map(() => 15)], filas };
  }
  const porMes = estados.map((e) => lineasDe(informe, e));
  const filas: Fila[] = [];
  porMes[0].forEach((l, i) => {
    if (!l.total && !l.seccion && porMes.every((ls) => ls[i].aportes.length === 0)) return;
    filas.push({
      celdas: [l.titulo, ...estados.map((e, k) => (l.seccion || e.saldos.length === 0 ? "" : porMes[k][i].valor))],
      ...(l.total ? { total: true } : {}),
      ...(l.seccion ? { seccion: true } : { detalle: estados.map((e, k) => detalleDe(e, porMes[k][i].aportes)) }),
    });
  });
  if (informe === "situacion") filas.push({ celdas: [DIFERENCIA_CUADRE, ...estados.map((e) => (e.saldos.length === 0 ? "" : e.diferencia))], total: true });
  const notaMeses =
    informe === "situacion" ? "Cada columna refleja los saldos al cierre del mes indicado." : mensual ? "Cada columna incluye solo los movimientos de ese mes." : "Cada columna acumula los resultados desde enero hasta el mes indicado.";
  return { ...comun, nota: notaMeses, columnas: ["Rubro", ...etiquetas], anchos: [47, ...etiquetas.map(() => 18)], columnasFijas: 1, filas };
}
