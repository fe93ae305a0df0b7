// The package's file of several months as its workers write it: one worker writes the file, and
// for the workbook and the PDFs in one ZIP a second one writes the PDFs at the same time, each
// near the whole time alone.
import type { PedidoDeTrabajador } from "../../lib/reportes/exportar";
import type { FormatoExportacion } from "../../lib/reportes/formato";
import type { TipoExportacion } from "../../lib/reportes/registro";
import type { PedidoMeses } from "./paqueteMeses";
import type { MensajePaquete, MensajePdfsPaquete } from "./trabajosPaquete";

export const nuevoWorkerPaquete = () => new Worker(new URL("./paquete.worker.ts", import.meta.url), { type: "module", name: "paquete" });

/** The job of the package's file: the months measured for PDFs only by the worker that writes them. */
export function pedidoPaquete(pedido: PedidoMeses, tipo: TipoExportacion, formato: FormatoExportacion, token: string | null): PedidoDeTrabajador {
  const aparte = tipo === "ambos";
  const mensaje: Omit<MensajePaquete, "puerto"> = { paquete: { pedido: { ...pedido, pdf: tipo !== "xlsx" && !aparte }, tipo, formato, token } };
  if (!aparte) return { trabajador: nuevoWorkerPaquete, mensaje };
  const ayudante: Omit<MensajePdfsPaquete, "puerto"> = { pdfsPaquete: { pedido: { ...pedido, pdf: true }, formato, token } };
  return { trabajador: nuevoWorkerPaquete, mensaje, ayudante };
}
