// The period package of several months, read and written wholly in the package's worker: it opens the
// program's snapshot itself, reads each month, builds its rows and writes the file, so that no
// month's reply or rows pass through the page thread. For the workbook and the PDFs in one ZIP a
// second package worker writes the PDFs meanwhile over the same snapshot, which the first one
// opened and hands it through their port. The screen's own reading of the months is done here
// too, and only what the screen keeps goes back.
import { fijarToken, textoDeFallo } from "../../lib/invocar";
import type { ReportesEnTandas } from "../../lib/reportes/exportar";
import type { FormatoExportacion } from "../../lib/reportes/formato";
import { generadores } from "../../lib/reportes/generadores";
import { generar, generarPdfs } from "../../lib/reportes/generar";
import type { Reporte, TipoExportacion } from "../../lib/reportes/registro";
import { reporteEntero } from "../../lib/reportes/tandas";
import { PdfsDelPuerto, pdfsAlPuerto, type Puerto } from "../../lib/reportes/trabajos/pdfsAparte";
import { escribirArchivo, type Hilo, type Trabajo } from "../../lib/reportes/trabajos/trabajo";
import { apiPaquete, type ApiPaquete } from "./consultaPaquete";
import type { DatosPaquete } from "./paquete";
import { abrirPaqueteMeses, type PedidoMeses } from "./paqueteMeses";

export interface ExportacionPaquete {
  pedido: PedidoMeses;
  tipo: TipoExportacion;
  formato: FormatoExportacion;
  /** The page's token: the worker's calls to the program carry it. */
  token: string | null;
}

/** The message of the package's job: with `puerto`, the PDFs come from the worker at its other end. */
export type MensajePaquete = { paquete: ExportacionPaquete; puerto?: Puerto };

/** The PDFs of a package written beside its workbook: over the snapshot the other end of `puerto` opens, handed to it there. */
export type MensajePdfsPaquete = { pdfsPaquete: Omit<ExportacionPaquete, "tipo">; puerto: Puerto };

type Abierto = Awaited<ReturnType<ApiPaquete["abrir"]>>;

/** The screen's reading: the package's data, or with `previa` the package's report of that index with all its rows. */
export interface LecturaPaquete {
  pedido: PedidoMeses;
  token: string | null;
  previa?: number;
}

/** What a reading answers: {resultado} with the data or the report, or {error}. */
export type ResultadoLectura = DatosPaquete | Reporte;

/**
 * `usar` over the package's months read from a snapshot of the worker's own, let go before this
 * resolves; the snapshot goes to `puerto` too once open.
 */
async function conPaquete<T>(pedido: PedidoMeses, token: string | null, hilo: Hilo, usar: (armado: ReportesEnTandas & { datos: DatosPaquete }) => Promise<T>, puerto?: Puerto): Promise<T> {
  // Should the page stop this worker, it lets the snapshot go itself. The worker's own closing
  // is waited for: the page ends the worker, and its calls, once it has its answer.
  let cierre: Promise<unknown> = Promise.resolve();
  const api: ApiPaquete = {
    ...apiPaquete,
    abrir: (q) =>
      apiPaquete.abrir(q).then((r) => {
        hilo.enviar({ retenido: { comando: "cerrar_paquete", argumentos: { paquete: r.paquete } } });
        puerto?.postMessage({ abierto: r });
        return r;
      }),
    // Let go, it is the page's to let go no more.
    cerrar: (paquete) => (cierre = apiPaquete.cerrar(paquete).then(() => hilo.enviar({ retenido: null }), () => {})),
  };
  try {
    return await sobrePaquete(api, pedido, token, usar);
  } finally {
    await cierre;
  }
}

/** `usar` over the package's months read through `api`, whose snapshot is let go once it is done with. */
async function sobrePaquete<T>(api: ApiPaquete, pedido: PedidoMeses, token: string | null, usar: (armado: ReportesEnTandas & { datos: DatosPaquete }) => Promise<T>): Promise<T> {
  fijarToken(token);
  // Nothing gives it up on the way: the page stops the worker instead.
  const armado = (await abrirPaqueteMeses(api, pedido))!;
  try {
    return await usar(armado);
  } finally {
    armado.cerrar();
  }
}

export const trabajoPaquete: Trabajo<MensajePaquete> = {
  clave: "paquete",
  ejecutar: ({ paquete: p, puerto }, hilo) =>
    escribirArchivo(hilo, (salida) =>
      conPaquete(
        p.pedido,
        p.token,
        hilo,
        (armado) => generar({ reportes: armado.reportes, tipo: p.tipo, formato: p.formato }, generadores, (avance) => hilo.enviar({ avance }), salida, armado.filas, puerto && new PdfsDelPuerto(puerto)),
        puerto,
      ),
    ),
};

/**
 * The package's PDFs, handed to the ZIP's worker as they are written, over the snapshot
 * that worker opened and lets go: this one reads its months and never closes it. Its failure
 * goes to the page, which ends both workers.
 */
export const trabajoPdfsPaquete: Trabajo<MensajePdfsPaquete> = {
  clave: "pdfsPaquete",
  ejecutar: async ({ pdfsPaquete: p, puerto }, hilo) => {
    const abierto = new Promise<Abierto>((resolver) => (puerto.onmessage = (e: MessageEvent<{ abierto: Abierto }>) => resolver(e.data.abierto)));
    const api: ApiPaquete = { ...apiPaquete, abrir: () => abierto, cerrar: async () => null };
    const lado = pdfsAlPuerto(puerto);
    try {
      await sobrePaquete(api, p.pedido, p.token, (armado) => generarPdfs({ reportes: armado.reportes, tipo: "zip", formato: p.formato }, generadores, lado.avisar, lado, armado.filas));
      hilo.enviar({ fin: true });
    } catch (e) {
      hilo.enviar({ error: textoDeFallo(e) });
    }
  },
};

export const trabajoLecturaPaquete: Trabajo<{ lecturaPaquete: LecturaPaquete }> = {
  clave: "lecturaPaquete",
  ejecutar: async ({ lecturaPaquete: l }, hilo) => {
    try {
      const resultado: ResultadoLectura = await conPaquete(l.pedido, l.token, hilo, async (a) => (l.previa === undefined ? a.datos : reporteEntero(a.reportes[l.previa], a.filas)));
      hilo.enviar({ resultado });
    } catch (e) {
      hilo.enviar({ error: textoDeFallo(e) });
    }
  },
};
