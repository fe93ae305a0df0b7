// What the worker does with one request, free of the worker's messaging so that it can be tested.
import { EscritorZip, PIEZA_ZIP } from "../archivos/escritorZip";
import { escribirEnPiezas, type Salida } from "../archivos/salida";
import type { FormatoExportacion } from "./formato";
import { sanearNombre, type PedirFilas, type Reporte, type TipoExportacion } from "./registro";
import { sinTandas } from "./tandas";

export interface Solicitud {
  reportes: Reporte[];
  tipo: TipoExportacion;
  formato: FormatoExportacion;
}

/** The file writers, loaded by the caller. */
export interface Generadores {
  libro(reportes: Reporte[], f: FormatoExportacion, salida: Salida, pedir: PedirFilas): Promise<void>;
  pdf(reporte: Reporte, f: FormatoExportacion, salida: Salida, pedir?: PedirFilas): Promise<void>;
}

export const TIPOS_MIME: Record<TipoExportacion, string> = {
  xlsx: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
  pdf: "application/pdf",
  ambos: "application/zip",
  zip: "application/zip",
};

/**
 * The package's PDFs written by another worker while this one writes the workbook: each PDF's
 * pieces as they are written, and that worker's progress as it goes.
 */
export interface PdfsAparte {
  /** The pieces of the PDF of the `i`th report, each as it comes, to its end. */
  pdf(i: number): AsyncIterable<Uint8Array>;
  /** `oyente` hears each progress text of the other worker from now on. */
  alAvanzar(oyente: (texto: string) => void): void;
}

/** The refusal of a request before anything is built, or null. */
export function revisarSolicitud(s: Pick<Solicitud, "reportes" | "tipo">): string | null {
  if (s.reportes.length === 0) return "Selecciona al menos un informe.";
  const [primero] = s.reportes;
  if (s.reportes.some((r) => r.ruc !== primero.ruc || r.moneda !== primero.moneda)) return "Selecciona informes de una misma empresa y moneda.";
  if (s.tipo === "pdf" && s.reportes.length !== 1) return "Selecciona un solo informe para generar un PDF.";
  return null;
}

/**
 * The requested file, written into `salida` as it is made; `pedir` hands the batches of reports
 * whose rows come in batches, which every file takes one at a time. With `aparte`, a package's
 * PDFs come written from another worker and are added after the workbook as they are.
 */
export async function generar(s: Solicitud, g: Generadores, avisar: (texto: string) => void, salida: Salida, pedir: PedirFilas = sinTandas, aparte?: PdfsAparte): Promise<void> {
  const formato = revisada(s);
  if (s.tipo === "pdf") return g.pdf(s.reportes[0], formato, salida, pedir);
  if (s.tipo === "xlsx") return g.libro(s.reportes, formato, salida, pedir);
  const zip = new EscritorZip(salida);
  const nombres = new Set<string>();
  // While the other worker writes the PDFs, the workbook's step shows beside the PDF being written.
  let libro = "";
  let otro = "";
  let terminado = false;
  aparte?.alAvanzar((texto) => {
    otro = texto;
    if (!terminado) avisar([libro, otro].filter((t) => t).join(" · "));
  });
  if (s.tipo === "ambos") {
    avisar((libro = "Preparando el libro de Excel…"));
    // The workbook is compressed already: stored as it is.
    const entrada = zip.entrada("Reportes.xlsx", 0);
    nombres.add("reportes.xlsx");
    await g.libro(s.reportes, formato, entrada, pedir);
    await entrada.cerrar();
    libro = "";
    if (otro) avisar(otro);
  }
  for (const [i, r] of s.reportes.entries()) {
    const nombre = unicoEnZip(nombres, `${sanearNombre(r.archivo)}.pdf`);
    // A PDF's streams are deflated already: deflating it again costs seconds for a quarter of its size.
    const pdf = zip.entrada(nombre, 0);
    // The other worker's pieces go on no larger than the ZIP's own, which the save takes one call each.
    if (aparte) for await (const pieza of aparte.pdf(i)) await escribirEnPiezas(pdf, pieza, PIEZA_ZIP);
    else {
      avisar(avancePdf(s.reportes, i));
      await g.pdf(r, formato, pdf, pedir);
    }
    await pdf.cerrar();
  }
  terminado = true;
  avisar("Creando paquete…");
  await zip.terminar();
}

/** Where a package's PDFs go, each into its own output in turn, for another worker to add to its ZIP. */
export interface DestinoPdfs {
  salida(i: number): Salida;
  terminado(i: number): void;
}

/** The PDFs of the reports of `s`, one after another into `destino`: a package's PDFs that another worker adds to its ZIP. */
export async function generarPdfs(s: Solicitud, g: Generadores, avisar: (texto: string) => void, destino: DestinoPdfs, pedir: PedirFilas = sinTandas): Promise<void> {
  const formato = revisada(s);
  for (const [i, r] of s.reportes.entries()) {
    avisar(avancePdf(s.reportes, i));
    await g.pdf(r, formato, destino.salida(i), pedir);
    destino.terminado(i);
  }
}

const avancePdf = (reportes: Reporte[], i: number) => `PDF ${i + 1} de ${reportes.length} · ${reportes[i].titulo}`;

/** The request's format with its issue time, once the request is found sound. */
function revisada(s: Solicitud): FormatoExportacion {
  const fallo = revisarSolicitud(s);
  if (fallo) throw new Error(fallo);
  return { ...s.formato, emision: s.formato.emision ?? new Date().toISOString() };
}

// Two reports with one file name must not overwrite each other inside the ZIP.
function unicoEnZip(usados: Set<string>, nombre: string): string {
  let candidato = nombre;
  for (let n = 2; usados.has(candidato.toLowerCase()); n++) candidato = nombre.replace(/\.pdf$/, `-${n}.pdf`);
  usados.add(candidato.toLowerCase());
  return candidato;
}
