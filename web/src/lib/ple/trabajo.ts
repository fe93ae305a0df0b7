// The electronic books' jobs of the report worker: the month's cut-off is handed to it once and
// kept there (./sesion), and every job works on that copy: proposals with their checks (read apart,
// ./delMes), reading a user's file or workbook and comparing it with the proposal, writing the
// working workbook and the ZIP. Only what the screen shows goes back to the page thread.
import type { Salida } from "../archivos/salida";
import type { Empresa } from "../estados/informes";
import type { FormatoExportacion } from "../reportes/formato";
import type { Reporte } from "../reportes/registro";
import type { Ajustes } from "./corte";
import { escribirExcel, leerExcel } from "./excel";
import type { ArchivoPle, Parametros } from "./formatos";
import { ARCHIVO_GRANDE, leerArchivo, leerFilas, MAXIMO_ARCHIVO } from "./lectura";
import { empaquetarPle } from "./paquete";
import type { CorteVisto } from "./delMes";
import { SesionPle, type Incorporados, type LocalesVistos, type Revision } from "./sesion";

export type TrabajoPle =
  /** The bytes of `corte_ple`'s answer, as `invocarBytes` read them. */
  | { accion: "cargar"; respuesta: Uint8Array }
  /** Whether a new answer of `corte_ple` is the loaded cut-off's data. */
  | { accion: "comparar"; respuesta: Uint8Array }
  | { accion: "revisar"; parametros: Parametros; seleccion: string[]; ajustes: Ajustes }
  | { accion: "leer"; archivo: File; codigo: string; parametros: Parametros }
  | { accion: "pegar"; codigo: string; texto: string }
  | { accion: "leerExcel"; archivo: File; seleccion: string[]; parametros: Parametros }
  | { accion: "declarar"; codigo: string }
  | { accion: "quitar"; codigo?: string }
  | { accion: "detalle"; codigo: string; parametros: Parametros; empresa: Empresa }
  /** A copy of the loaded answer's bytes, for a job on the month the page runs apart (the printed forms). */
  | { accion: "corte" };

/** The files: each written from the latest revision as it is made into the file's output. */
export type ArchivoTrabajoPle =
  | { accion: "zip"; parametros: Parametros }
  | { accion: "excel"; parametros: Parametros; empresa: string }
  /** One format's detail report as a workbook or a PDF, so that its rows never leave the worker. */
  | { accion: "detalle"; codigo: string; parametros: Parametros; empresa: Empresa; tipo: "xlsx" | "pdf"; formato: FormatoExportacion };

export type ResultadoPle = CorteVisto | boolean | Revision | Incorporados | LocalesVistos | Reporte | Uint8Array;

/** The jobs of one screen's worker on its month. */
export async function ejecutarPle(sesion: SesionPle, t: TrabajoPle): Promise<ResultadoPle> {
  switch (t.accion) {
    case "cargar":
      return sesion.cargar(t.respuesta);
    case "comparar":
      return sesion.mismoQue(t.respuesta);
    case "revisar":
      return sesion.revisar(t.parametros, t.seleccion, t.ajustes);
    case "leer": {
      const leido = await leerArchivo(t.archivo, t.codigo, t.parametros);
      return sesion.incorporar([{ codigo: t.codigo, filas: leido.filas, pdf: leido.pdf }]);
    }
    case "pegar":
      return sesion.incorporar([{ codigo: t.codigo, filas: leerFilas(t.codigo, t.texto) }]);
    case "leerExcel":
      if (t.archivo.size > MAXIMO_ARCHIVO) throw new Error(ARCHIVO_GRANDE);
      return sesion.incorporar(await leerExcel(new Uint8Array(await t.archivo.arrayBuffer()), t.seleccion, t.parametros, sesion.propuestas()));
    case "declarar":
      return sesion.declarar(t.codigo);
    case "quitar":
      return sesion.quitar(t.codigo);
    case "detalle":
      return sesion.detalle(t.codigo, t.parametros, t.empresa);
    case "corte":
      return sesion.cargada();
  }
}

type ArchivoDeRevision = Exclude<ArchivoTrabajoPle, { accion: "detalle" }>;

/** The ZIP or the working workbook of `archivos`. */
export function escribirPle(t: ArchivoDeRevision, archivos: readonly ArchivoPle[], salida: Salida): Promise<void> {
  return t.accion === "zip" ? empaquetarPle(archivos, t.parametros, salida) : escribirExcel(archivos, t.parametros, t.empresa, salida);
}

/** The file of `t` from the session's latest revision. */
export async function escribirDeSesion(t: ArchivoTrabajoPle, sesion: SesionPle, salida: Salida): Promise<void> {
  if (t.accion !== "detalle") return escribirPle(t, sesion.exportacion(), salida);
  const reporte = sesion.detalle(t.codigo, t.parametros, t.empresa);
  const [{ generar }, { generadores }] = await Promise.all([import("../reportes/generar"), import("../reportes/generadores")]);
  return generar({ reportes: [reporte], tipo: t.tipo, formato: t.formato }, generadores, () => {}, salida);
}
