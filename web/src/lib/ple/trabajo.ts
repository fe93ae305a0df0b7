// The electronic books' jobs of the report worker: proposals with their checks, reading a user's
// file, and writing the working workbook and the ZIP, all off the page thread so that a year of
// lines keeps the screen alive; and the printed forms, built there from the loaded cut-off.
import type { Salida } from "../archivos/salida";
import type { Empresa } from "../estados/informes";
import type { Reporte } from "../reportes/registro";
import type { Ajustes, CortePle } from "./corte";
import { escribirExcel, leerExcel } from "./excel";
import type { Opciones52 } from "./impresos";
import type { ArchivoPle, Parametros } from "./formatos";
import { ARCHIVO_GRANDE, leerArchivo, MAXIMO_ARCHIVO, type ArchivoLeido } from "./lectura";
import { empaquetarPle } from "./paquete";
import { archivosExportacion, pendientesExportacion, proponer, type Locales, type Propuesta } from "./propuesta";

export type TrabajoPle =
  | { accion: "revisar"; corte: CortePle; parametros: Parametros; seleccion: string[]; ajustes: Ajustes; locales: Locales }
  | { accion: "leer"; archivo: File; codigo: string; parametros: Parametros }
  | { accion: "leerExcel"; archivo: File; seleccion: string[]; parametros: Parametros }
  | { accion: "impreso"; codigo: string; corte: CortePle; parametros: Parametros; ajustes: Ajustes; empresa: Empresa; opciones: Opciones52 };

/** The files: each written as it is made into the file's output. */
export type ArchivoTrabajoPle =
  | { accion: "zip"; archivos: ArchivoPle[]; parametros: Parametros }
  | { accion: "excel"; archivos: ArchivoPle[]; parametros: Parametros; empresa: string };

export interface Revision {
  propuesta: Propuesta;
  archivos: ArchivoPle[];
  pendientes: string[];
}

export type ResultadoPle = Revision | ArchivoLeido | ArchivoPle[] | Reporte;

export async function ejecutarPle(t: TrabajoPle): Promise<ResultadoPle> {
  if (t.accion === "leer") return leerArchivo(t.archivo, t.codigo, t.parametros);
  if (t.accion === "impreso") return (await import("./impresos")).reporteImpreso(t.codigo, t.corte, t.parametros, t.ajustes, t.empresa, t.opciones);
  if (t.accion === "leerExcel") {
    if (t.archivo.size > MAXIMO_ARCHIVO) throw new Error(ARCHIVO_GRANDE);
    return leerExcel(new Uint8Array(await t.archivo.arrayBuffer()), t.seleccion, t.parametros);
  }
  const propuesta = proponer(t.corte, t.parametros, t.seleccion, t.ajustes);
  const archivos = archivosExportacion(propuesta, t.locales, t.seleccion);
  return { propuesta, archivos, pendientes: pendientesExportacion(propuesta, archivos, t.parametros) };
}

export function escribirPle(t: ArchivoTrabajoPle, salida: Salida): Promise<void> {
  return t.accion === "zip" ? empaquetarPle(t.archivos, t.parametros, salida) : escribirExcel(t.archivos, t.parametros, t.empresa, salida);
}
