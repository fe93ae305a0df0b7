// The proposal import's arithmetic and its file reading: what the preview counts and what the
// import reports.
import type { Libro } from "../../lib/sire/panel";
import type { VistaPreviaSire } from "./api";

export const MAXIMO_PROPUESTA = 24 * 1024 * 1024;
export const ARCHIVO_INVALIDO = "Selecciona un TXT o ZIP de hasta 24 MB con la propuesta de SUNAT.";
export const ARCHIVO_ILEGIBLE = "No se pudo abrir el archivo.";

/** The file as the command takes it: standard base64, read once, checked for size before anything. */
export function leerPropuestaArchivo(archivo: Blob): Promise<string> {
  if (archivo.size === 0 || archivo.size > MAXIMO_PROPUESTA) return Promise.reject(new Error(ARCHIVO_INVALIDO));
  return new Promise((resolver, rechazar) => {
    const lector = new FileReader();
    lector.onload = () => {
      const url = String(lector.result ?? "");
      resolver(url.slice(url.indexOf(",") + 1));
    };
    lector.onerror = () => rechazar(new Error(ARCHIVO_ILEGIBLE));
    lector.readAsDataURL(archivo);
  });
}

export function nuevas(v: VistaPreviaSire): number[] {
  return v.motivos.flatMap((m, i) => (m === null ? [i] : []));
}

export function lineaConteo(v: VistaPreviaSire): string {
  const n = nuevas(v).length;
  const d = v.documentos.length;
  const o = v.observaciones.length;
  return `${d + o} filas leídas · ${n} nuevas · ${d - n} duplicadas · ${o} observadas`;
}

/** The notice after an import: what was taken, what was already there or taken meanwhile, what was left. */
export function avisoImportacion(libro: Libro, v: VistaPreviaSire, elegidas: number, importadas: number): string {
  const conMotivo = v.motivos.filter((m) => m !== null).length;
  const duplicados = conMotivo + elegidas - importadas;
  const sinElegir = v.documentos.length - importadas - duplicados;
  return `${libro} · ${importadas} documentos importados · ${duplicados} duplicados · ${v.observaciones.length} con observaciones · ${sinElegir} sin seleccionar.`;
}

export function avisoSincronizado(v: Pick<VistaPreviaSire, "documentos" | "observaciones">): string {
  return `Propuesta actualizada · ${v.documentos.length} comprobantes · ${v.observaciones.length} observaciones`;
}

export const TIPO_REGISTRO: Record<Libro, string> = { RCE: "compras", RVIE: "ventas e ingresos" };
