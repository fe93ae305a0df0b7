// The month of the electronic-books screen as the report worker keeps it: the loaded cut-off's
// answer, as its bytes, the latest proposal's rows and files, and the user's local files. What reads
// the cut-off itself runs apart (./delMes). The page holds only what it shows of them (counts, the
// first rows, the vouchers to classify), so a month of 100,000 lines stays here.
import type { Empresa } from "../estados/informes";
import type { Reporte } from "../reportes/registro";
import type { Ajustes } from "./corte";
import { delMesAqui, type CorteVisto, type DelMes, type RevisionDelMes } from "./delMes";
import { formato, tieneContenido, type ArchivoPle, type Parametros } from "./formatos";
import { reporteDetalle } from "./impresos";
import { archivosExportacion, type Locales, type Propuesta } from "./propuesta";

/** The rows of a format the screen's preview shows. */
export const MUESTRA = 50;

export const COINCIDEN = "Las filas coinciden con las que ya figuran en la exportación.";
export const SIN_CORTE = "El corte del período no está cargado.";

/** One file of the export as the screen shows it. */
export interface ArchivoVisto {
  codigo: string;
  filas: number;
  muestra: string[][];
  sinDatos: boolean;
  contenido: boolean;
}

export interface Revision {
  archivos: ArchivoVisto[];
  /** The proposal's row count of each selected format. */
  propuestos: Record<string, number>;
  pendientes: string[];
  observaciones: string[];
}

/** The local files as the screen shows them: which formats, and which are declared empty. */
export type LocalesVistos = Record<string, { sinDatos: boolean }>;

/** The answer to a change of the local files. */
export interface Incorporados {
  locales: LocalesVistos;
  mensaje: string;
  primero: string | null;
}

const iguales = (a: readonly string[][], b: readonly string[][]) =>
  a.length === b.length && a.every((f, i) => f.length === b[i].length && f.every((v, j) => v === b[i][j]));

/**
 * Imported files join the local ones only when they add something: declared empty, a PDF, or rows
 * other than the proposal's. The message says which formats were taken, or that none differed.
 */
export function incorporar(locales: Locales, nuevos: readonly ArchivoPle[], propuesta: Pick<Propuesta, "filas"> | null): { locales: Locales; mensaje: string; primero: string | null } {
  const validos = nuevos.filter((a) => a.sinDatos || a.pdf || !iguales(a.filas, propuesta?.filas[a.codigo] ?? []));
  if (validos.length === 0) return { locales, mensaje: COINCIDEN, primero: null };
  const r = { ...locales };
  for (const a of validos) r[a.codigo] = a;
  return {
    locales: r,
    mensaje: `Formatos incorporados a esta exportación · ${validos.map((a) => formato(a.codigo).numero).join(", ")}`,
    primero: validos[0].codigo,
  };
}

export class SesionPle {
  private respuesta: Uint8Array | null = null;
  private propuesta: Pick<Propuesta, "filas"> | null = null;
  private archivos: ArchivoPle[] = [];
  private avisos = { pendientes: [] as string[], observaciones: [] as string[] };
  private locales: Locales = {};

  /** `delMes` runs the jobs that read the cut-off itself, each on the kept answer. */
  constructor(private readonly delMes: DelMes = delMesAqui) {}

  /** A new cut-off, once it reads: the local files of the last one go with it. */
  async cargar(respuesta: Uint8Array): Promise<CorteVisto> {
    const visto = await this.delMes<CorteVisto>(respuesta, { accion: "ver" });
    this.respuesta = respuesta;
    this.propuesta = null;
    this.archivos = [];
    this.locales = {};
    return visto;
  }

  /** Whether another answer of `corte_ple` is the loaded cut-off's data. */
  mismoQue(otra: Uint8Array): Promise<boolean> {
    return this.delMes<boolean>(this.cargada(), { accion: "comparar", otra });
  }

  async revisar(p: Parametros, seleccion: readonly string[], ajustes: Ajustes): Promise<Revision> {
    const respuesta = this.cargada();
    const locales = this.locales;
    // The last proposal goes before the next is made: two of a large month need not fit at once.
    this.propuesta = null;
    this.archivos = [];
    const r = await this.delMes<RevisionDelMes>(respuesta, { accion: "revisar", parametros: p, seleccion, ajustes, locales });
    this.propuesta = { filas: r.filas };
    const archivos = (this.archivos = archivosExportacion(this.propuesta, locales, seleccion));
    this.avisos = { pendientes: r.pendientes, observaciones: r.observaciones };
    return {
      archivos: archivos.map((a) => ({ codigo: a.codigo, filas: a.filas.length, muestra: a.filas.slice(0, MUESTRA), sinDatos: !!a.sinDatos, contenido: tieneContenido(a) })),
      propuestos: Object.fromEntries(Object.entries(r.filas).map(([c, f]) => [c, f.length])),
      ...this.avisos,
    };
  }

  /** The files of the latest revision, as the ZIP and the working workbook write them. */
  exportacion(): readonly ArchivoPle[] {
    return this.archivos;
  }

  /** The proposal's rows of each format, which what the user brings is compared with. */
  propuestas(): Readonly<Record<string, readonly string[][]>> {
    return this.propuesta?.filas ?? {};
  }

  incorporar(nuevos: readonly ArchivoPle[]): Incorporados {
    const r = incorporar(this.locales, nuevos, this.propuesta);
    this.locales = r.locales;
    return { ...r, locales: this.vistos() };
  }

  /** `codigo` declared without information. */
  declarar(codigo: string): LocalesVistos {
    this.locales = { ...this.locales, [codigo]: { codigo, filas: [], sinDatos: true } };
    return this.vistos();
  }

  /** The local file of `codigo` given up for the proposal, or every one without `codigo`. */
  quitar(codigo?: string): LocalesVistos {
    if (codigo === undefined) this.locales = {};
    else {
      const { [codigo]: _, ...resto } = this.locales;
      this.locales = resto;
    }
    return this.vistos();
  }

  /** The detail report of one file of the latest revision, with its checks' messages. */
  detalle(codigo: string, p: Parametros, empresa: Empresa): Reporte {
    const a = this.archivos.find((x) => x.codigo === codigo);
    if (!a) throw new Error(`Formato sin filas: ${codigo}`);
    return reporteDetalle(a, p, empresa, this.avisos);
  }

  /** The loaded answer's bytes. */
  cargada(): Uint8Array {
    if (!this.respuesta) throw new Error(SIN_CORTE);
    return this.respuesta;
  }

  private vistos(): LocalesVistos {
    return Object.fromEntries(Object.values(this.locales).map((a) => [a.codigo, { sinDatos: !!a.sinDatos }]));
  }
}
