// SUNAT format 5.2: one row per voucher, one column per (optionally cut) account, checked against the balance.
import { leerImporte } from "../dinero";
import { celdasDe, encabezadoComun, type Fila, type Grupo, type Reporte } from "../reportes/registro";
import type { ComprobanteDiario } from "../modelo/comprobante";
import type { Balance } from "../modelo/balance";
import type { Empresa } from "../estados/informes";
import { paginar } from "../paginas";

export type Criterio52 = "naturaleza" | "debe-haber";

const CLASES = ["Orden", "Activo", "Activo", "Activo", "Pasivo", "Patrimonio", "Gastos", "Ingresos", "Gestión", "Analíticas"];
const dos = (m: number) => String(m).padStart(2, "0");

export function textoNivel(nivel: number): string {
  return nivel === 0 ? "Detallado · Códigos completos" : nivel === 2 ? "Resumido · 2 dígitos" : `Personalizado · Hasta ${nivel} dígitos`;
}

export function reporteSimplificado(o: {
  empresa: Empresa;
  ejercicio: number;
  cortes: readonly { mes: number; balance: Balance; comprobantes: ComprobanteDiario[] }[];
  nivel52?: number;
  criterio52?: Criterio52;
}): Reporte {
  const nivel = o.nivel52 ?? 0;
  const criterio = o.criterio52 ?? "naturaleza";
  if (nivel !== 0 && !(Number.isInteger(nivel) && nivel >= 2 && nivel <= 12)) throw "Elige un nivel de 2 a 12 dígitos.";
  const cortes = [...o.cortes].sort((a, b) => a.mes - b.mes);
  if (cortes.length === 0 || cortes.some((c, i) => c.mes < 1 || c.mes > 12 || (i > 0 && cortes[i - 1].mes === c.mes))) throw "Revisa los meses del Diario simplificado.";
  const moneda = cortes[0].balance.moneda;
  const columna = (cuenta: string) => (nivel === 0 ? cuenta : cuenta.slice(0, nivel));
  const signo = (col: string) => (criterio === "naturaleza" && /^[457]/.test(col) ? -1n : 1n);

  interface Mes {
    etiqueta: string;
    aperturas: Map<string, bigint>;
    movimientos: Map<string, bigint>;
    asientos: { cuo: string; fecha: string; glosa: string; valores: Map<string, bigint>; descuadre: boolean }[];
  }
  const meses: Mes[] = [];
  const columnas = new Set<string>();
  let cierresPrevios: Map<string, bigint> | null = null;
  let mesPrevio = -1;
  for (const corte of cortes) {
    const etiqueta = `${dos(corte.mes)}/${o.ejercicio}`;
    if (corte.balance.moneda !== moneda) throw `La moneda contable cambió en ${etiqueta}.`;
    const sumas = new Map<string, [bigint, bigint]>();
    const asientos: Mes["asientos"] = [];
    for (const c of corte.comprobantes) {
      if (!c.fecha.startsWith(`${o.ejercicio}-${dos(corte.mes)}-`) || (c.moneda != null && c.moneda !== moneda)) throw `Revisa la fecha y la moneda del asiento ${c.numero} de ${etiqueta}.`;
      const valores = new Map<string, bigint>();
      let debe = 0n;
      let haber = 0n;
      for (const l of c.lineas ?? []) {
        if (!/^\d{2,}$/.test(l.cuenta)) throw `Revisa el código de cuenta del asiento ${c.numero}.`;
        const d = leerImporte(l.debe);
        const h = leerImporte(l.haber);
        debe += d;
        haber += h;
        const s = sumas.get(l.cuenta) ?? [0n, 0n];
        sumas.set(l.cuenta, [s[0] + d, s[1] + h]);
        const col = columna(l.cuenta);
        valores.set(col, (valores.get(col) ?? 0n) + d - h);
      }
      const cuo = c.id || `${c.subdiario} · ${String(c.numero).padStart(5, "0")}`;
      asientos.push({ cuo, fecha: c.fecha, glosa: c.glosa, valores, descuadre: debe !== haber });
    }
    const consecutivo = mesPrevio === corte.mes - 1;
    const cierres = new Map<string, bigint>();
    const aperturas = new Map<string, bigint>();
    const movimientos = new Map<string, bigint>();
    const enBalance = new Set<string>();
    for (const cb of corte.balance.cuentas) {
      enBalance.add(cb.cuenta);
      const apertura = leerImporte(cb.inicial_deudor) - leerImporte(cb.inicial_acreedor);
      const cierre = leerImporte(cb.final_deudor) - leerImporte(cb.final_acreedor);
      const debe = leerImporte(cb.debe);
      const haber = leerImporte(cb.haber);
      const [sd, sh] = sumas.get(cb.cuenta) ?? [0n, 0n];
      if (sd !== debe || sh !== haber || apertura + debe - haber !== cierre) throw `El Diario y el balance difieren en la cuenta ${cb.cuenta} de ${etiqueta}. Actualiza la consulta.`;
      if (consecutivo && cierresPrevios && (cierresPrevios.get(cb.cuenta) ?? 0n) !== apertura) throw `El saldo inicial de ${cb.cuenta} en ${etiqueta} difiere del cierre anterior.`;
      cierres.set(cb.cuenta, cierre);
      if (debe === 0n && haber === 0n && apertura === 0n) continue;
      const col = columna(cb.cuenta);
      columnas.add(col);
      aperturas.set(col, (aperturas.get(col) ?? 0n) + apertura);
      movimientos.set(col, (movimientos.get(col) ?? 0n) + debe - haber);
    }
    const faltaPrevia = consecutivo && cierresPrevios && [...cierresPrevios].some(([cuenta, saldo]) => saldo !== 0n && !enBalance.has(cuenta));
    if ([...sumas.keys()].some((c) => !enBalance.has(c)) || faltaPrevia) throw `Faltan cuentas en el balance de ${etiqueta}. Actualiza la consulta.`;
    cierresPrevios = cierres;
    mesPrevio = corte.mes;
    meses.push({ etiqueta, aperturas, movimientos, asientos });
  }

  const codigos = [...columnas].sort();
  const celdas = (inicio: string[], valores: Map<string, bigint>) => [...inicio, ...codigos.map((c) => signo(c) * (valores.get(c) ?? 0n))];
  // A voucher fills a few of the columns: its row keeps only those.
  const posicion = new Map(codigos.map((c, k) => [c, k + 3]));
  const asiento = (a: Mes["asientos"][number]): Fila => {
    const llenas = [...a.valores.keys()].map((c) => posicion.get(c)!).sort((x, y) => x - y);
    const valores = llenas.map((k) => signo(codigos[k - 3]) * a.valores.get(codigos[k - 3])!);
    return { celdas: [a.cuo, a.fecha, a.glosa], dispersas: { total: 3 + codigos.length, columnas: llenas, valores } };
  };
  const filas: Fila[] = [];
  const avisos: string[] = [];
  const totalMovimientos = new Map<string, bigint>();
  for (const m of meses) {
    filas.push({ celdas: celdas(["", m.etiqueta, "Saldos iniciales"], m.aperturas), seccion: true });
    for (const a of m.asientos) {
      filas.push(asiento(a));
      if (a.descuadre) avisos.push(`Asiento descuadrado · ${a.cuo}`);
    }
    filas.push({ celdas: celdas(["", m.etiqueta, "Totales del mes"], m.movimientos), total: true });
    const finales = new Map(codigos.map((c) => [c, (m.aperturas.get(c) ?? 0n) + (m.movimientos.get(c) ?? 0n)]));
    filas.push({ celdas: celdas(["", m.etiqueta, "Saldos finales"], finales), total: true, totalGeneral: true });
    for (const [c, v] of m.movimientos) totalMovimientos.set(c, (totalMovimientos.get(c) ?? 0n) + v);
  }
  if (meses.length > 1) filas.push({ celdas: celdas(["", "", "Total general de movimientos"], totalMovimientos), total: true, totalGeneral: true });

  const grupos: Grupo[] = [{ titulo: "Operación", columnas: 3 }];
  for (const c of codigos) {
    const titulo = CLASES[Number(c[0])];
    const ultimo = grupos[grupos.length - 1];
    if (grupos.length > 1 && ultimo.titulo === titulo) ultimo.columnas++;
    else grupos.push({ titulo, columnas: 1 });
  }
  const listaMeses = cortes.map((c) => dos(c.mes));
  const encabezado = encabezadoComun({ titulo: "Formato 5.2 · Libro Diario de formato simplificado", prefijo: "diario-5-2", empresa: o.empresa.nombre, ruc: o.empresa.ruc, ejercicio: o.ejercicio, mes: cortes[0].mes, moneda });
  const nota =
    (criterio === "naturaleza"
      ? "Pasivo, patrimonio e ingresos (4, 5 y 7) se muestran como Haber − Debe. Las demás cuentas se muestran como Debe − Haber."
      : "Debe positivo y Haber negativo en todas las cuentas.") +
    " El saldo inicial recoge los meses anteriores del ejercicio. Los totales suman solo los movimientos de los meses seleccionados.";
  return {
    ...encabezado,
    periodo: `${listaMeses.join(", ")}/${o.ejercicio}`,
    archivo: ["diario-5-2", o.empresa.ruc, String(o.ejercicio), ...listaMeses, nivel === 0 ? "detallado" : `${nivel}d`, criterio].join("-"),
    avisos: [...encabezado.avisos, ...avisos],
    alcance: `${textoNivel(nivel)} · ${criterio === "naturaleza" ? "Por naturaleza contable" : "Debe − Haber"}`,
    nota,
    columnas: ["CUO", "Fecha", "Descripción", ...codigos],
    anchos: [32, 15, 34, ...codigos.map(() => 17)],
    columnasFijas: 3,
    grupos,
    filas,
    criterio52: criterio,
  };
}

export const FILAS_POR_PAGINA = 40;

/** One screen page of the grid; "solo saldos" keeps the section and total rows only. */
export function paginaSimplificado(filas: readonly Fila[], pagina: number, soloSaldos: boolean) {
  const visibles = soloSaldos ? filas.filter((f) => f.seccion || f.total) : filas;
  const total = visibles.length;
  const p = paginar(visibles, pagina, FILAS_POR_PAGINA);
  return { filas: p.filas.map((f) => (f.dispersas ? { ...f, celdas: celdasDe(f), dispersas: undefined } : f)), pagina: p.pagina, paginas: p.paginas, rango: total === 0 ? `0 de 0 filas` : `${p.desde}–${p.hasta} de ${total} filas` };
}
