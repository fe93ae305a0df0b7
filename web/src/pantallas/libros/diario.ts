// The journal report of one month (optionally by journal) and of several months.
import { leerImporte, MESES, mostrarPorcentaje } from "../../lib/dinero";
import { encabezadoComun, type Fila, type Reporte } from "../../lib/reportes/registro";
import { type ComprobanteDiario, etiquetaComprobante, type LineaDiario } from "../../lib/modelo/comprobante";
import type { Balance } from "../../lib/modelo/balance";
import { etiquetaMes } from "../../lib/estados/datos";
import { serieGuionNumero } from "../../lib/serieNumero";

export const COLUMNAS_DIARIO = ["Fecha", "Comprobante", "Glosa", "Cuenta", "Descripción", "Anexo", "Referencia", "Debe", "Haber"];
const ANCHOS_DIARIO = [14, 22, 28, 13, 26, 13, 17, 16, 16];

export interface Empresa {
  ruc: string;
  nombre: string;
}

export function textoLinea(c: ComprobanteDiario, l: LineaDiario, posicion: number): string {
  const partes: string[] = [];
  if (l.destinoAutomatico) {
    const cc = l.centroCosto ? ` · ${l.centroCosto}` : "";
    partes.push(`Destino de ${l.base ?? ""} · ${mostrarPorcentaje(l.puntos ?? 0)}${cc} · ${c.glosa}`);
  } else if (c.amarre?.lineas?.includes(posicion + 1)) partes.push(`Amarre manual · ${c.glosa}`);
  else partes.push(c.glosa);
  if (l.concepto && l.concepto !== c.glosa) partes.push(l.concepto);
  if (!l.destinoAutomatico && l.centroCosto) partes.push(`CC ${l.centroCosto}`);
  return partes.join(" · ");
}

export function referenciaLinea(c: ComprobanteDiario, l: LineaDiario): string {
  const comun = l.modoDocumento === "comun";
  const serie = (comun ? c.documentoComun?.serieDocumento : l.serieDocumento) ?? "";
  const numero = (comun ? c.documentoComun?.referencia : l.numeroDocumento || l.referencia) ?? "";
  return serieGuionNumero(serie, numero);
}

const colacion = new Intl.Collator("es", { numeric: true });

export interface OpcionesDiario {
  empresa: Empresa;
  ejercicio: number;
  mes: number;
  moneda: string | null;
  comprobantes: readonly ComprobanteDiario[];
  alcance?: string;
  agrupar?: boolean;
}

export function reporteDiario(o: OpcionesDiario): Reporte {
  const encabezado = encabezadoComun({ titulo: "Libro Diario", prefijo: o.alcance ? "diario-filtrado" : "diario", empresa: o.empresa.nombre, ruc: o.empresa.ruc, ejercicio: o.ejercicio, mes: o.mes, moneda: o.moneda });
  const avisos = [...encabezado.avisos];
  const filas: Fila[] = [];
  const impresos: ComprobanteDiario[] = [];
  const bloque = (c: ComprobanteDiario): [bigint, bigint] => {
    let debe = 0n;
    let haber = 0n;
    const etiqueta = etiquetaComprobante(c);
    (c.lineas ?? []).forEach((l, i) => {
      const d = leerImporte(l.debe);
      const h = leerImporte(l.haber);
      debe += d;
      haber += h;
      filas.push({ celdas: [c.fecha, etiqueta, textoLinea(c, l, i), l.cuenta, l.descripcion ?? "", l.anexo ?? "", referenciaLinea(c, l), d, h] });
    });
    filas.push({ celdas: ["", etiqueta, "", "", "", "", "TOTAL", debe, haber], total: true, totalAsiento: true });
    if (debe !== haber) avisos.push(`Asiento descuadrado · ${etiqueta}`);
    impresos.push(c);
    return [debe, haber];
  };
  let debe = 0n;
  let haber = 0n;
  if (o.agrupar) {
    const grupos = new Map<string, { nombre: string; lista: ComprobanteDiario[] }>();
    for (const c of o.comprobantes) {
      const g = grupos.get(c.subdiario) ?? { nombre: c.etiquetaSubdiario || c.subdiario, lista: [] };
      g.lista.push(c);
      grupos.set(c.subdiario, g);
    }
    for (const g of [...grupos.values()].sort((a, b) => colacion.compare(a.nombre, b.nombre))) {
      filas.push({ celdas: ["Subdiario", g.nombre, "", "", "", "", "", "", ""], seccion: true });
      let gd = 0n;
      let gh = 0n;
      for (const c of g.lista) {
        const [d, h] = bloque(c);
        gd += d;
        gh += h;
      }
      filas.push({ celdas: ["", g.nombre, "", "", "", "", "TOTAL SUBDIARIO", gd, gh], total: true });
      debe += gd;
      haber += gh;
    }
  } else {
    for (const c of o.comprobantes) {
      const [d, h] = bloque(c);
      debe += d;
      haber += h;
    }
  }
  filas.push({ celdas: [o.alcance ? "Subtotal" : "Total general", "", "", "", "", "", "", debe, haber], total: true });
  if (debe !== haber) avisos.push("El Debe y el Haber del Diario no coinciden.");
  const n = o.comprobantes.length;
  return {
    ...encabezado,
    archivo: encabezado.archivo + (o.agrupar ? "-subdiarios" : ""),
    avisos,
    ...(o.alcance ? { alcance: o.alcance } : {}),
    nota: `${n === 1 ? "1 comprobante" : `${n} comprobantes`} · Importes en moneda contable, incluidos los asientos de destino.`,
    columnas: COLUMNAS_DIARIO,
    anchos: ANCHOS_DIARIO,
    filas,
    partidas: impresos,
    ...(!o.agrupar && n <= 1 ? { filtrable: true } : {}),
  };
}

const dos = (m: number) => String(m).padStart(2, "0");

/** "01, 02, 04/2025" with gaps; "01 – 03/2025" or "03/2025" without. */
export function etiquetaMeses(meses: readonly number[], ejercicio: number): string {
  const hueco = meses.some((m, i) => i > 0 && m !== meses[i - 1] + 1);
  if (hueco) return `${meses.map(dos).join(", ")}/${ejercicio}`;
  return meses.length === 1 ? `${dos(meses[0])}/${ejercicio}` : `${dos(meses[0])} – ${dos(meses[meses.length - 1])}/${ejercicio}`;
}

export const FALTAN_MESES = "Faltan meses o hay cortes repetidos. Actualiza la consulta.";

/** The selected months, without repeats and in order, must match the cut-offs one to one. */
export function revisarCortes<T extends { mes: number }>(meses: readonly number[], cortes: readonly T[]): { meses: number[]; cortes: T[] } {
  const elegidos = [...new Set(meses)].sort((a, b) => a - b);
  const ordenados = [...cortes].sort((a, b) => a.mes - b.mes);
  const bien = elegidos.length === ordenados.length && elegidos.every((m, i) => m >= 1 && m <= 12 && ordenados[i].mes === m);
  if (!bien) throw FALTAN_MESES;
  return { meses: elegidos, cortes: ordenados };
}

export type CorteLibro = { mes: number; comprobantes: ComprobanteDiario[]; balance: Balance };

/** What a book of several months keeps from month to month: the first month's currency and file name, the observations and the sums. */
export class SumasMeses {
  protected moneda: string | null | undefined = undefined;
  protected readonly avisos: string[] = [];
  protected debe = 0n;
  protected haber = 0n;
  protected primerArchivo = "";

  /** The currency of the book: the first month's. */
  protected monedaDe(corte: CorteLibro): string | null {
    if (this.moneda === undefined) this.moneda = corte.balance.moneda;
    return this.moneda;
  }

  /** Adds a month: its own report's observations under its label, and its totals. */
  protected sumar(etiqueta: string, delMes: Pick<Reporte, "archivo" | "avisos">, debe: bigint, haber: bigint) {
    this.primerArchivo ||= delMes.archivo;
    for (const a of delMes.avisos) this.avisos.push(`${etiqueta} · ${a}`);
    this.debe += debe;
    this.haber += haber;
  }
}

/**
 * The journal of several months, month by month: each month's rows are checked and handed back as
 * they come, and only the sums the heading and the closing need are kept.
 */
export class DiarioMeses extends SumasMeses {
  private vistos = 0;

  constructor(private readonly o: { empresa: Empresa; ejercicio: number; meses: readonly number[]; agrupar?: boolean }) {
    super();
  }

  /** The month's rows, its "Mes" heading and "Total mes" included. */
  mes(corte: CorteLibro): Fila[] {
    const o = this.o;
    const moneda = this.monedaDe(corte);
    const etiqueta = etiquetaMes({ mes: corte.mes, anio: o.ejercicio });
    const prefijoFecha = `${o.ejercicio}-${dos(corte.mes)}-`;
    if (corte.balance.moneda !== moneda || corte.comprobantes.some((c) => !c.fecha.startsWith(prefijoFecha) || (c.moneda != null && moneda != null && c.moneda !== moneda))) {
      throw `Revisa el período o moneda de los comprobantes de ${etiqueta}`;
    }
    const mes = reporteDiario({ empresa: o.empresa, ejercicio: o.ejercicio, mes: corte.mes, moneda, comprobantes: corte.comprobantes, agrupar: o.agrupar });
    const total = mes.filas[mes.filas.length - 1].celdas;
    const bd = leerImporte(corte.balance.totales.debe);
    const bh = leerImporte(corte.balance.totales.haber);
    if (total[7] !== bd || total[8] !== bh) throw `El Diario y el balance difieren en ${etiqueta}`;
    const filas: Fila[] = [{ celdas: ["Mes", etiqueta, "", "", "", "", "", "", ""], seccion: true, inicioMes: true }];
    for (let i = 0; i < mes.filas.length - 1; i++) filas.push(mes.filas[i]);
    if (corte.comprobantes.length === 0) filas.push({ celdas: ["Sin movimientos", "", "", "", "", "", "", "", ""], seccion: true });
    filas.push({ celdas: ["Total mes", etiqueta, "", "", "", "", "", bd, bh], total: true });
    this.sumar(etiqueta, mes, bd, bh);
    this.vistos += corte.comprobantes.length;
    return filas;
  }

  /** The vouchers of the months given so far. */
  get comprobantes(): number {
    return this.vistos;
  }

  /** The "Total general" row of the months given so far. */
  cierre(): Fila {
    return { celdas: ["Total general", "", "", "", "", "", "", this.debe, this.haber], total: true, totalGeneral: true };
  }

  /** The report of the months given so far, with the rows and vouchers the caller kept. */
  reporte(filas: Fila[], partidas: ComprobanteDiario[]): Reporte {
    const n = this.vistos;
    return {
      titulo: "Libro Diario",
      empresa: this.o.empresa.nombre,
      ruc: this.o.empresa.ruc,
      periodo: etiquetaMeses(this.o.meses, this.o.ejercicio),
      moneda: this.moneda || "Sin definir",
      archivo: `${this.primerArchivo}-meses-${this.o.meses.map(dos).join("-")}`,
      avisos: [...this.avisos],
      nota: `${n === 1 ? "1 comprobante" : `${n} comprobantes`} · Incluye los asientos de destino.`,
      columnas: COLUMNAS_DIARIO,
      anchos: ANCHOS_DIARIO,
      filas,
      partidas,
    };
  }
}

export function reporteDiarioMeses(o: { empresa: Empresa; ejercicio: number; meses: readonly number[]; cortes: readonly CorteLibro[]; agrupar?: boolean }): Reporte {
  const { meses, cortes } = revisarCortes(o.meses, o.cortes);
  const diario = new DiarioMeses({ empresa: o.empresa, ejercicio: o.ejercicio, meses, agrupar: o.agrupar });
  const filas: Fila[] = [];
  const partidas: ComprobanteDiario[] = [];
  for (const corte of cortes) {
    for (const f of diario.mes(corte)) filas.push(f);
    partidas.push(...corte.comprobantes);
  }
  filas.push(diario.cierre());
  return diario.reporte(filas, partidas);
}

export { MESES };

export interface GrupoDiario {
  /** Journal label when grouped; null for the whole month. */
  nombre: string | null;
  comprobantes: ComprobanteDiario[];
  debe: bigint;
  haber: bigint;
}

/** The month's vouchers as the screen draws them: one block, or one per journal in label order. */
export function bloquesDiario(comprobantes: readonly ComprobanteDiario[], agrupar: boolean): { grupos: GrupoDiario[]; debe: bigint; haber: bigint } {
  const grupos = new Map<string, GrupoDiario>();
  for (const c of comprobantes) {
    const clave = agrupar ? c.subdiario : "";
    const g = grupos.get(clave) ?? { nombre: agrupar ? c.etiquetaSubdiario || c.subdiario : null, comprobantes: [], debe: 0n, haber: 0n };
    g.comprobantes.push(c);
    for (const l of c.lineas ?? []) {
      g.debe += leerImporte(l.debe);
      g.haber += leerImporte(l.haber);
    }
    grupos.set(clave, g);
  }
  const lista = [...grupos.values()].sort((a, b) => colacion.compare(a.nombre ?? "", b.nombre ?? ""));
  return { grupos: lista, debe: lista.reduce((s, g) => s + g.debe, 0n), haber: lista.reduce((s, g) => s + g.haber, 0n) };
}

/** A group as far as it is drawn: its first vouchers, and whether all of them are (its total then follows). */
export interface GrupoDibujado {
  grupo: GrupoDiario;
  comprobantes: readonly ComprobanteDiario[];
  completo: boolean;
}

/** The first `cuantos` vouchers of the groups, in the groups' order; a group none of whose vouchers is drawn yet is left out. */
export function primerosDeGrupos(grupos: readonly GrupoDiario[], cuantos: number): GrupoDibujado[] {
  const fuera: GrupoDibujado[] = [];
  let quedan = cuantos;
  for (const grupo of grupos) {
    if (quedan <= 0) break;
    const comprobantes = quedan >= grupo.comprobantes.length ? grupo.comprobantes : grupo.comprobantes.slice(0, quedan);
    quedan -= comprobantes.length;
    fuera.push({ grupo, comprobantes, completo: comprobantes.length === grupo.comprobantes.length });
  }
  return fuera;
}
