// The month of the electronic-books screen as the report worker keeps it: the loaded cut-off, the
// latest proposal and files, and the user's local files. The page holds only what it shows of
// them (counts, the first rows, the vouchers to classify), so a month of 100,000 lines stays here.
import type { Empresa } from "../estados/informes";
import type { Reporte } from "../reportes/registro";
import type { Ajustes, ComprobanteCompacto, CortePle } from "./corte";
import { formato, tieneContenido, type ArchivoPle, type Parametros } from "./formatos";
import { reporteDetalle } from "./impresos";
import { archivosExportacion, pendientesExportacion, proponer, type Locales, type Propuesta } from "./propuesta";

/** The rows of a format the screen's preview shows. */
export const MUESTRA = 50;

export const COINCIDEN = "Las filas coinciden con las que ya figuran en la exportación.";
export const SIN_CORTE = "El corte del período no está cargado.";

/** A voucher the screen classifies: a month's own, or an earlier month's of the year. */
export interface AsientoPle extends Omit<ComprobanteCompacto, "lineas"> {
  /** A month's voucher consolidated at its source: always consolidated. */
  fijo: boolean;
}

/** What the screen needs of the loaded cut-off. */
export interface CorteVisto {
  /** The books' own currency, empty when they have none. */
  moneda: string;
  comprobantes: AsientoPle[];
  anteriores: AsientoPle[];
}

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
export function incorporar(locales: Locales, nuevos: readonly ArchivoPle[], propuesta: Propuesta | null): { locales: Locales; mensaje: string; primero: string | null } {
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

/** The two loaded answers of `corte_ple` are the same data when their JSON texts are equal. */
export const mismoCorte = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

const asiento = (c: Partial<Omit<AsientoPle, "id" | "fecha">> & Pick<AsientoPle, "id" | "fecha">, fijo: boolean): AsientoPle => ({
  id: c.id,
  fecha: c.fecha,
  numero: c.numero ?? null,
  subdiario: c.subdiario ?? null,
  etiquetaSubdiario: c.etiquetaSubdiario ?? null,
  glosa: c.glosa ?? null,
  fijo,
});

export class SesionPle {
  private corte: CortePle | null = null;
  private propuesta: Propuesta | null = null;
  private archivos: ArchivoPle[] = [];
  private avisos = { pendientes: [] as string[], observaciones: [] as string[] };
  private locales: Locales = {};

  /** A new cut-off: the local files of the last one go with it. */
  cargar(corte: CortePle): CorteVisto {
    this.corte = corte;
    this.propuesta = null;
    this.archivos = [];
    this.locales = {};
    return {
      moneda: corte.fuente?.moneda || corte.balance?.moneda || "",
      comprobantes: corte.comprobantes.map((c) => asiento(c, !!c.consolidadoDestino)),
      anteriores: corte.anteriores.map((c) => asiento(c, false)),
    };
  }

  mismoQue(otro: CortePle): boolean {
    return mismoCorte(otro, this.cortado());
  }

  revisar(p: Parametros, seleccion: readonly string[], ajustes: Ajustes): Revision {
    // The last proposal goes before the next is made: two of a large month need not fit at once.
    this.propuesta = null;
    this.archivos = [];
    const propuesta = proponer(this.cortado(), p, seleccion, ajustes);
    const archivos = archivosExportacion(propuesta, this.locales, seleccion);
    this.propuesta = propuesta;
    this.archivos = archivos;
    this.avisos = { pendientes: pendientesExportacion(propuesta, archivos, p), observaciones: propuesta.observaciones };
    return {
      archivos: archivos.map((a) => ({ codigo: a.codigo, filas: a.filas.length, muestra: a.filas.slice(0, MUESTRA), sinDatos: !!a.sinDatos, contenido: tieneContenido(a) })),
      propuestos: Object.fromEntries(Object.entries(propuesta.filas).map(([c, f]) => [c, f.length])),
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

  cortado(): CortePle {
    if (!this.corte) throw new Error(SIN_CORTE);
    return this.corte;
  }

  private vistos(): LocalesVistos {
    return Object.fromEntries(Object.values(this.locales).map((a) => [a.codigo, { sinDatos: !!a.sinDatos }]));
  }
}
