// What the worker does with one request, free of the worker's messaging so that it can be tested.
import { EscritorZip } from "../archivos/escritorZip";
import type { Salida } from "../archivos/salida";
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
 * whose rows come in batches, which every file takes one at a time.
 */
export async function generar(s: Solicitud, g: Generadores, avisar: (texto: string) => void, salida: Salida, pedir: PedirFilas = sinTandas): Promise<void> {
  const fallo = revisarSolicitud(s);
  if (fallo) throw new Error(fallo);
  const formato = { ...s.formato, emision: s.formato.emision ?? new Date().toISOString() };
  if (s.tipo === "pdf") return g.pdf(s.reportes[0], formato, salida, pedir);
  if (s.tipo === "xlsx") return g.libro(s.reportes, formato, salida, pedir);
  const zip = new EscritorZip(salida);
  const nombres = new Set<string>();
  if (s.tipo === "ambos") {
    avisar("Preparando el libro de Excel…");
    // The workbook is compressed already: stored as it is.
    const libro = zip.entrada("Reportes.xlsx", 0);
    nombres.add("reportes.xlsx");
    await g.libro(s.reportes, formato, libro, pedir);
    await libro.cerrar();
  }
  const total = s.reportes.length;
  for (const [i, r] of s.reportes.entries()) {
    avisar(`PDF ${i + 1} de ${total} · ${r.titulo}`);
    const nombre = unicoEnZip(nombres, `${sanearNombre(r.archivo)}.pdf`);
    // A PDF's streams are deflated already: deflating it again costs seconds for a quarter of its size.
    const pdf = zip.entrada(nombre, 0);
    await g.pdf(r, formato, pdf, pedir);
    await pdf.cerrar();
  }
  avisar("Creando paquete…");
  await zip.terminar();
}

// Two reports with one file name must not overwrite each other inside the ZIP.
function unicoEnZip(usados: Set<string>, nombre: string): string {
  let candidato = nombre;
  for (let n = 2; usados.has(candidato.toLowerCase()); n++) candidato = nombre.replace(/\.pdf$/, `-${n}.pdf`);
  usados.add(candidato.toLowerCase());
  return candidato;
}
