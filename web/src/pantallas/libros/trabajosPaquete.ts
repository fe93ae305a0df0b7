// The period package of several months, read and written wholly in the package's worker: it opens the
// program's snapshot itself, reads each month, builds its rows and writes the file, so that no
// month's reply or rows pass through the page thread. The screen's own reading of the months is
// done here too, and only what the screen keeps goes back.
import { fijarToken, textoDeFallo } from "../../lib/invocar";
import type { ReportesEnTandas } from "../../lib/reportes/exportar";
import type { FormatoExportacion } from "../../lib/reportes/formato";
import { generadores } from "../../lib/reportes/generadores";
import { generar } from "../../lib/reportes/generar";
import type { Reporte, TipoExportacion } from "../../lib/reportes/registro";
import { reporteEntero } from "../../lib/reportes/tandas";
import { escribirArchivo, type Hilo, type Trabajo } from "../../lib/reportes/trabajos/trabajo";
import { apiPaquete } from "./consultaPaquete";
import type { DatosPaquete } from "./paquete";
import { abrirPaqueteMeses, type PedidoMeses } from "./paqueteMeses";

export interface ExportacionPaquete {
  pedido: PedidoMeses;
  tipo: TipoExportacion;
  formato: FormatoExportacion;
  /** The page's token: the worker's calls to the program carry it. */
  token: string | null;
}

/** The screen's reading: the package's data, or with `previa` the package's report of that index with all its rows. */
export interface LecturaPaquete {
  pedido: PedidoMeses;
  token: string | null;
  previa?: number;
}

/** What a reading answers: {resultado} with the data or the report, or {error}. */
export type ResultadoLectura = DatosPaquete | Reporte;

/** `usar` over the package's months read from a snapshot of the worker's own, let go before this resolves. */
async function conPaquete<T>(pedido: PedidoMeses, token: string | null, hilo: Hilo, usar: (armado: ReportesEnTandas & { datos: DatosPaquete }) => Promise<T>): Promise<T> {
  fijarToken(token);
  // Should the page stop this worker, it lets the snapshot go itself. The worker's own closing
  // is waited for: the page ends the worker, and its calls, once it has its answer.
  let cierre: Promise<unknown> = Promise.resolve();
  const api: typeof apiPaquete = {
    ...apiPaquete,
    abrir: (q) => apiPaquete.abrir(q).then((r) => (hilo.enviar({ retenido: { comando: "cerrar_paquete", argumentos: { paquete: r.paquete } } }), r)),
    // Let go, it is the page's to let go no more.
    cerrar: (paquete) => (cierre = apiPaquete.cerrar(paquete).then(() => hilo.enviar({ retenido: null }), () => {})),
  };
  try {
    // Nothing gives it up on the way: the page stops the worker instead.
    const armado = (await abrirPaqueteMeses(api, pedido))!;
    try {
      return await usar(armado);
    } finally {
      armado.cerrar();
    }
  } finally {
    await cierre;
  }
}

export const trabajoPaquete: Trabajo<{ paquete: ExportacionPaquete }> = {
  clave: "paquete",
  ejecutar: ({ paquete: p }, hilo) =>
    escribirArchivo(hilo, (salida) =>
      conPaquete(p.pedido, p.token, hilo, (armado) =>
        generar({ reportes: armado.reportes, tipo: p.tipo, formato: p.formato }, generadores, (avance) => hilo.enviar({ avance }), salida, armado.filas),
      ),
    ),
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
