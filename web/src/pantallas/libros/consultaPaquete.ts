// The package's data as the program hands it. The month alone and the months' trial balances
// come in one reply; the books of several months come month by month from the snapshot the
// program holds for the package, so that no reply, on either side, holds the whole year.
import { invocar } from "../../lib/invocar";
import type { Balance } from "../../lib/modelo/balance";
import type { ComprobanteDiario } from "../../lib/modelo/comprobante";
import type { DatosPaquete } from "./paquete";

export interface PedidoPaquete {
  ruc: string;
  ejercicio: number;
  mes: number;
  referencias: boolean;
  /** The months besides the working one; null for the month alone. */
  meses: number[] | null;
  soloBalances: boolean;
}

export type LibroMes = { mes: number; comprobantes: ComprobanteDiario[]; balance: Balance };

export interface ApiPaquete {
  /** `reportes_periodo`. */
  periodo(p: PedidoPaquete): Promise<DatosPaquete>;
  /** `abrir_paquete`: the working month, the snapshot's id and the checked months. */
  abrir(p: PedidoPaquete & { meses: number[] }): Promise<DatosPaquete & { paquete: string; meses: number[] }>;
  /** `mes_paquete`. */
  mes(paquete: string, mes: number): Promise<LibroMes>;
  /** `cerrar_paquete`. */
  cerrar(paquete: string): Promise<unknown>;
}

export const apiPaquete: ApiPaquete = {
  periodo: (p) => invocar<DatosPaquete>("reportes_periodo", { ...p }),
  abrir: (p) => invocar("abrir_paquete", { ruc: p.ruc, ejercicio: p.ejercicio, mes: p.mes, referencias: p.referencias, meses: p.meses }),
  mes: (paquete, mes) => invocar("mes_paquete", { paquete, mes }),
  cerrar: (paquete) => invocar("cerrar_paquete", { paquete }),
};

/** The data of the request; null when `vigente` turned false on the way (the snapshot is closed all the same). */
export async function consultarPaquete(api: ApiPaquete, p: PedidoPaquete, vigente: () => boolean = () => true): Promise<DatosPaquete | null> {
  if (!p.meses || p.soloBalances) return api.periodo(p);
  const { paquete, meses, ...datos } = await api.abrir({ ...p, meses: p.meses });
  try {
    const libros: LibroMes[] = [];
    for (const m of meses) {
      if (!vigente()) return null;
      libros.push(await api.mes(paquete, m));
    }
    return vigente() ? { ...datos, libros } : null;
  } finally {
    // Ending the snapshot is the program's business once the months are read: a failure here loses nothing.
    api.cerrar(paquete).catch(() => {});
  }
}
