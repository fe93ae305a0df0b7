// The dossier of one month as the tests build it: an RCE original, a 621 revision and one attachment.
import { huellaSha256 } from "../../bytes";
import { local, panel, RCE, RVIE } from "../prueba";
import type { DatosExpediente } from "./datos";

export const P = { ruc: RCE.ruc, ejercicio: 2024, mes: 3 };
export const XML = new TextEncoder().encode("<Invoice/>");

/** The dossier with its one attachment's stored digest and size as given. */
export function expedienteDePrueba(adjunto: { huella: string; bytes: number }, cambios: Partial<DatosExpediente> = {}): DatosExpediente {
  const archivo = { id: "7", origen: "Archivo", autor: "Ana", fecha: "2024-04-02T10:00:00Z" };
  const registro = { registro: archivo, propuestos: 1, leidos: 1, contables: 1, pendientes: 0, cambios: 0, filas: [], alertas: [], avisos: [] };
  return {
    mes: { RCE: { panel: panel({ locales: [local()] }), final: null }, RVIE: { panel: panel({ ...RVIE }), final: null } },
    control: { mes: 3, estado: "Conciliado", moneda: "PEN", firma: "f", RCE: registro, RVIE: { ...registro, registro: null }, historial: [] },
    carpeta: {
      revisiones: [{ id: "3", clase: "621", autor: "Ana", fecha: "2024-04-03T10:00:00Z", motivo: "Abril", filas: [{ id: "107", sunat: "100.00", declarado: "101.00" }] }],
      versiones: [{ id: "7", libro: "RCE", autor: "Ana", fecha: archivo.fecha, clase: "registro", origen: "Archivo" }],
      adjuntos: [{ documento: "d1", clase: "XML", huella: adjunto.huella, estado: "Conforme", motivo: null, bytes: adjunto.bytes }],
      firma: "c",
    },
    cuentas: [],
    ...cambios,
  };
}

/** The dossier whose attachment is `XML`, as the commands would answer it. */
export const datosExpediente = async (cambios: Partial<DatosExpediente> = {}) => expedienteDePrueba({ huella: await huellaSha256(XML), bytes: XML.length }, cambios);
