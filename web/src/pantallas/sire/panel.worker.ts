// The SIRE screen's worker: it reads the register's panel, keeps it compared, answers the screen
// with one view at a time and writes the register's files from its own copy, piece by piece. The
// bell's review reads and compares both registers here too, and sends back only its groups.
import type { Periodo } from "../../lib/dinero";
import { fijarToken, textoDeFallo } from "../../lib/invocar";
import { SalidaAlHilo } from "../../lib/reportes/trabajos/salidaAlHilo";
import type { Libro } from "../../lib/sire/panel";
import type { ClaseSire } from "../../lib/sire/trabajo";
import type { ControlMes } from "../espacio/alertas";
import { revisarSire } from "../espacio/revision";
import { apiSire, type PeriodoSire } from "./api";
import { RegistroSire, type PedidoVista } from "./vista";

export type MensajeSire =
  | { id: number; leer: { periodo: PeriodoSire; libro: Libro; token: string | null; pedido: PedidoVista } }
  | { id: number; vista: PedidoVista }
  | { id: number; exportar: { clase: ClaseSire; confirmado: boolean; pedido: PedidoVista } }
  | { id: number; revisar: { periodo: Periodo; control: ControlMes; token: string | null } };

let registro: RegistroSire | null = null;
let leido: { periodo: PeriodoSire; libro: Libro } | null = null;
let salida: SalidaAlHilo | null = null;
// One message at a time, so a view asked for during a read is the new panel's.
let cola = Promise.resolve();

const responder = (mensaje: object, transferir: Transferable[] = []) => self.postMessage(mensaje, { transfer: transferir });

async function atender(m: MensajeSire): Promise<void> {
  if ("revisar" in m) {
    fijarToken(m.revisar.token);
    return responder({ id: m.id, grupos: await revisarSire(m.revisar.periodo, m.revisar.control) });
  }
  if ("leer" in m) {
    fijarToken(m.leer.token);
    // The old panel goes before the new one is read: two at once would double the peak.
    registro = null;
    leido = { periodo: m.leer.periodo, libro: m.leer.libro };
    registro = new RegistroSire(await apiSire.panel(leido.periodo, leido.libro));
    return responder({ id: m.id, vista: registro.vista(m.leer.pedido) });
  }
  if (!registro || !leido) throw new Error("El comparativo aún no se ha leído.");
  if ("vista" in m) return responder({ id: m.id, vista: registro.vista(m.vista) });
  const { clase, confirmado, pedido } = m.exportar;
  // The file goes out only if nobody changed the books or the preliminary since the screen's read.
  const fresco = await apiSire.panel(leido.periodo, leido.libro);
  if (fresco.firma !== registro.panel.firma) {
    registro = null;
    registro = new RegistroSire(fresco);
    return responder({ id: m.id, cambiada: registro.vista(pedido) });
  }
  if (clase !== "Excel" && !confirmado) return responder({ id: m.id, sinConfirmar: true });
  const archivos = await import("../../lib/sire/archivos");
  salida = new SalidaAlHilo((trozo, transferir) => responder({ id: m.id, ...(trozo as object) }, transferir));
  // Excel from the panel shown, the replacement from the one just read: equal fingerprints.
  if (clase === "Excel") await archivos.excelSire(registro.panel, registro.filas, salida);
  else await archivos.reemplazo(fresco, clase === "ZIP", salida);
  responder({ id: m.id, fin: true });
}

self.onmessage = (evento: MessageEvent<MensajeSire | { listo: true }>) => {
  const m = evento.data;
  // The file's pieces are paced outside the queue: the file being written is its head.
  if ("listo" in m) return salida?.listo();
  cola = cola.then(() => atender(m).catch((e) => responder({ id: m.id, error: textoDeFallo(e) })));
};
