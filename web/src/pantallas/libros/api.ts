// The typed calls of the books screens; each function calls exactly one command.
import { invocar } from "../../lib/invocar";

export interface LineaComprobante {
  cuenta: string;
  descripcion?: string | null;
  anexo?: string | null;
  referencia?: string | null;
  debe: string;
  haber: string;
  debeOriginal?: string | null;
  haberOriginal?: string | null;
  modoDocumento?: string | null;
  serieDocumento?: string | null;
  numeroDocumento?: string | null;
  tipoDocumento?: string | null;
  fechaDocumento?: string | null;
  vencimiento?: string | null;
  rucTercero?: string | null;
  razonSocial?: string | null;
  concepto?: string | null;
  centroCosto?: string | null;
  destinoAutomatico?: boolean;
  base?: string | null;
  origen?: number | null;
  puntos?: number | null;
}

export interface Comprobante {
  id: string;
  fecha: string;
  subdiario: string;
  etiquetaSubdiario?: string | null;
  numero: number | string;
  glosa: string;
  moneda?: string | null;
  monedaOperacion?: string | null;
  tipoCambio?: string | null;
  modalidadCambio?: string | null;
  fuenteCambio?: string | null;
  cambioSire?: { moneda: string; tasa: string } | null;
  documentoComun?: { serieDocumento?: string | null; referencia?: string | null; tipoDocumento?: string | null; fechaDocumento?: string | null; rucTercero?: string | null; razonSocial?: string | null } | null;
  amarre?: { lineas?: number[] } | null;
  consolidadoDestino?: unknown;
  lineas: LineaComprobante[] | null;
}

export interface CuentaBalance {
  cuenta: string;
  descripcion: string;
  inicial_deudor: string;
  inicial_acreedor: string;
  debe: string;
  haber: string;
  final_deudor: string;
  final_acreedor: string;
}

export interface Balance {
  moneda: string | null;
  cuentas: CuentaBalance[];
  totales: Omit<CuentaBalance, "cuenta" | "descripcion">;
}

export interface Movimiento {
  id: string;
  secuencia: number;
  fecha: string;
  subdiario: string;
  etiquetaSubdiario?: string | null;
  numero: number | string;
  glosa: string;
  debe: string;
  haber: string;
  saldo: string;
}

export interface Mayor {
  moneda: string | null;
  inicial: string;
  debe: string;
  haber: string;
  final: string;
  movimientos: Movimiento[];
}

export type CorteMes =
  | { mes: number; comprobantes: Comprobante[]; balance: Balance }
  | { mes: number; mayor: Mayor }
  | { mes: number; balance: Balance };

export const apiLibros = {
  // The journal arrives as the database's JSON text: an object whose `comprobantes` are the month's.
  diario: async (ruc: string, ejercicio: number, mes: number): Promise<Comprobante[]> => {
    const r = await invocar<string | { comprobantes?: Comprobante[] } | null>("consulta_diario", { ruc, ejercicio, mes });
    const diario = typeof r === "string" ? (JSON.parse(r) as { comprobantes?: Comprobante[] } | null) : r;
    return diario?.comprobantes ?? [];
  },
  mayor: (ruc: string, cuenta: string, ejercicio: number, mes: number) => invocar<Mayor>("consulta_mayor", { ruc, cuenta, ejercicio, mes }),
  balance: (ruc: string, ejercicio: number, mes: number) => invocar<Balance>("balance_comprobacion", { ruc, ejercicio, mes }),
  /** The voucher behind a ledger line. */
  asientoOrigen: (ruc: string, id: string) => invocar<Comprobante>("asiento_origen", { ruc, id }),
  /** The months' cut-offs in one call, all from one snapshot of the books. */
  librosMeses: (ruc: string, ejercicio: number, meses: number[], cuenta: string | null, soloBalances = false) =>
    invocar<CorteMes[]>("libros_meses", { ruc, ejercicio, meses, cuenta, ...(soloBalances ? { soloBalances: true } : {}) }),
};
