// The period package of several months, read and written wholly in the worker: it opens the
// program's snapshot itself, reads each month, builds its rows and writes the file, so that no
// month's reply or rows pass through the page thread.
import type { PedidoMeses } from "../../../pantallas/libros/paqueteMeses";
import { fijarToken } from "../../invocar";
import type { FormatoExportacion } from "../formato";
import { generadores } from "../generadores";
import { generar } from "../generar";
import type { TipoExportacion } from "../registro";
import { escribirArchivo, type Trabajo } from "./trabajo";

export interface ExportacionPaquete {
  pedido: PedidoMeses;
  tipo: TipoExportacion;
  formato: FormatoExportacion;
  /** The page's token: the worker's calls to the program carry it. */
  token: string | null;
}

export const trabajoPaquete: Trabajo<{ paquete: ExportacionPaquete }> = {
  clave: "paquete",
  ejecutar: ({ paquete: p }, hilo) =>
    escribirArchivo(hilo, async (salida) => {
      fijarToken(p.token);
      const [{ abrirPaqueteMeses }, { apiPaquete }] = await Promise.all([import("../../../pantallas/libros/paqueteMeses"), import("../../../pantallas/libros/consultaPaquete")]);
      // Should the page stop this worker, it lets the snapshot go itself. The worker's own closing
      // is waited for: the page ends the worker, and its calls, once the file is written.
      let cierre: Promise<unknown> = Promise.resolve();
      const api: typeof apiPaquete = {
        ...apiPaquete,
        abrir: (q) => apiPaquete.abrir(q).then((r) => (hilo.enviar({ retenido: { comando: "cerrar_paquete", argumentos: { paquete: r.paquete } } }), r)),
        cerrar: (paquete) => (cierre = apiPaquete.cerrar(paquete).catch(() => {})),
      };
      try {
        // Nothing gives it up on the way: the page stops the worker instead.
        const armado = (await abrirPaqueteMeses(api, p.pedido))!;
        try {
          await generar({ reportes: armado.reportes, tipo: p.tipo, formato: p.formato }, generadores, (avance) => hilo.enviar({ avance }), salida, armado.filas);
        } finally {
          armado.cerrar();
        }
      } finally {
        await cierre;
      }
    }),
};
