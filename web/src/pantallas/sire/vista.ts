// The register as the panel's worker keeps it, and what of it the screen is sent: the counts, the
// totals and one page of the table. A month of 50,000 documents stays in the worker.
import { compararRegistro, firmaFila, totalesComparativo, type FilaComparada, type Totales } from "../../lib/sire/comparar";
import { clasificarOperaciones, type OperacionEspecial } from "../../lib/sire/especiales";
import { avisoMovimiento } from "../../lib/sire/filas";
import type { ContextoSire, PanelSire } from "../../lib/sire/panel";
import { paginar } from "../../lib/paginas";
import type { PasoSire } from "../espacio/navegacion";
import { vistaEspeciales, type EspecialesVista, type PedidoEspeciales } from "./especiales";
import { FILAS_POR_PAGINA, candidatosRedondeo, filtrarFilas, opcionesFiltro, textoBusqueda } from "./tabla";

/** The panel without its documents: what the screen's headings, dialogs and file names read. */
export interface ResumenSire extends ContextoSire {
  cerrado: boolean;
  version: string;
  sincronizado: string | null;
  origen: PanelSire["origen"];
  firma: string;
  propuesta: { documentos: number; observaciones: readonly string[] } | null;
  /** What the panel says about the month's movement; empty when it has some. */
  movimiento: string;
}

/** The screen's step and the table's filter, search and page. */
export interface PedidoVista {
  paso: PasoSire;
  filtro: string;
  busqueda: string;
  pagina: number;
  /** The step "Operaciones especiales"' own filter, search and page. */
  especiales: PedidoEspeciales;
}

export interface TablaVista {
  /** The page's rows. */
  filas: FilaComparada[];
  /** The rows the filter and search leave, over all pages. */
  mostradas: number;
  pagina: number;
  paginas: number;
  opciones: { valor: string; texto: string }[];
  /** Rows of the register in all. */
  total: number;
  pendientes: number;
  /** The roundings of the shown rows that "Revisar redondeos" offers. */
  candidatos: FilaComparada[];
}

export interface ConteosSire {
  incluidos: number;
  omitidos: number;
  pendientes: number;
  conservan: number;
}

export interface VistaSire {
  /** The step the view was made for. */
  paso: PasoSire;
  resumen: ResumenSire;
  totales: Totales;
  conteos: ConteosSire;
  /** The table of "Comparativo" and "Preliminar"; null on the other steps. */
  tabla: TablaVista | null;
  /** The step "Operaciones especiales"' page of operations; null on the other steps. */
  especiales: EspecialesVista | null;
}

export function resumenSire(p: PanelSire): ResumenSire {
  return {
    ruc: p.ruc, empresa: p.empresa, periodo: p.periodo, libro: p.libro, moneda: p.moneda,
    cerrado: p.cerrado, version: p.version, sincronizado: p.sincronizado, origen: p.origen, firma: p.firma,
    propuesta: p.propuesta ? { documentos: p.propuesta.documentos.length, observaciones: p.propuesta.observaciones } : null,
    movimiento: avisoMovimiento(p),
  };
}

/** The compared register with its search texts, computed once per panel read. */
export class RegistroSire {
  readonly filas: FilaComparada[];
  private readonly textos: Map<FilaComparada, string>;
  private readonly resumen: ResumenSire;
  private readonly totales: Totales;
  private readonly conteos: ConteosSire;
  private ops: OperacionEspecial[] | null = null;

  constructor(readonly panel: PanelSire) {
    this.filas = compararRegistro(panel);
    this.textos = new Map(this.filas.map((f) => [f, textoBusqueda(f)]));
    this.resumen = resumenSire(panel);
    this.totales = totalesComparativo(this.filas);
    const cuenta = (si: (f: FilaComparada) => boolean) => this.filas.filter(si).length;
    this.conteos = {
      incluidos: cuenta((f) => !f.omitida && !!f.borrador),
      omitidos: cuenta((f) => f.omitida),
      pendientes: cuenta((f) => f.pendientes.length > 0),
      conservan: cuenta((f) => f.estado === "Redondeo revisado"),
    };
  }

  vista({ paso, filtro, busqueda, pagina, especiales }: PedidoVista): VistaSire {
    const base = { paso, resumen: this.resumen, totales: this.totales, conteos: this.conteos, tabla: null, especiales: null };
    if (paso === "Operaciones especiales") {
      this.ops ??= clasificarOperaciones(this.panel, this.filas);
      const v = vistaEspeciales(this.ops, especiales);
      return { ...base, especiales: { ...v, filas: v.filas.map(opAlHilo) } };
    }
    if (paso === "Generar archivos") return base;
    const mostradas = filtrarFilas(this.filas, this.textos, paso, filtro, busqueda);
    const trozo = paginar(mostradas, pagina, FILAS_POR_PAGINA);
    const candidatos = paso === "Preliminar" && !this.panel.cerrado ? candidatosRedondeo(mostradas) : [];
    return {
      ...base,
      tabla: {
        filas: trozo.filas.map(filaAlHilo), mostradas: mostradas.length, pagina: trozo.pagina, paginas: trozo.paginas,
        opciones: opcionesFiltro(this.filas, paso), total: this.filas.length, pendientes: this.conteos.pendientes,
        candidatos: candidatos.map(filaAlHilo),
      },
    };
  }
}

// A row crosses to the page with its fingerprint computed: a function cannot be posted.
type FilaEnHilo = Omit<FilaComparada, "calcularFirma">;

function filaAlHilo(f: FilaComparada): FilaComparada {
  const { calcularFirma: _, ...resto } = f;
  return { ...resto, firma: firmaFila(f) } as FilaComparada;
}

const opAlHilo = (o: OperacionEspecial): OperacionEspecial => ({ ...o, fila: filaAlHilo(o.fila) });

function filaDelHilo(f: FilaEnHilo): FilaComparada {
  const firma = f.firma!;
  return { ...f, calcularFirma: () => firma };
}

/** The view as it came from the worker, its rows whole again. */
export function vistaDelHilo(v: VistaSire): VistaSire {
  return {
    ...v,
    tabla: v.tabla && { ...v.tabla, filas: v.tabla.filas.map(filaDelHilo), candidatos: v.tabla.candidatos.map(filaDelHilo) },
    especiales: v.especiales && { ...v.especiales, filas: v.especiales.filas.map((o) => ({ ...o, fila: filaDelHilo(o.fila) })) },
  };
}
