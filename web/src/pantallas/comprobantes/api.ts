// The typed calls of the voucher screens; each function calls exactly one command.
import { invocar } from "../../lib/invocar";

// The voucher types live in lib; the books' workbook writers still import these two from here.
export type { ComprobanteDiario, LineaDiario } from "../../lib/modelo/comprobante";
import type { ComprobanteDiario, Cotizacion, MonedaContable } from "../../lib/modelo/comprobante";
import type { CuentaPlan } from "../../lib/modelo/cuentaPlan";

export interface Tercero {
  codigo: string;
  nombre: string;
  tipo: string;
  persona: string;
  documento: string;
  numero: string;
  direccion?: string | null;
}

export interface SubdiarioDiario {
  clave: string;
  codigo: string;
  nombre: string;
  activo: boolean;
  version: string;
}

/** The parsed answer of `consulta_diario`; an older server may lack some keys. */
export interface DiarioMes {
  conciliacionHistorica?: boolean;
  entrePeriodos?: boolean;
  conciliacionMensual?: boolean;
  amarresManuales?: boolean;
  reservasDestino?: string[];
  cerradoSire?: boolean;
  /** The server's date (YYYY-MM-DD), which waiting periods are counted against. */
  hoy?: string;
  terceros: Tercero[];
  subdiarios?: SubdiarioDiario[];
  comprobantes: ComprobanteDiario[];
}

export type { Configuracion, CuentaPlan } from "../../lib/modelo/cuentaPlan";

export interface FichaContable {
  domicilio: string | null;
  moneda: MonedaContable | null;
  ejercicio_inicial: number | null;
}

export interface CotizacionGuardada extends Cotizacion {
  revision: number;
}

/** A third party as the form sends it: every field a text, the address too. */
export type NuevoTercero = Required<{ [K in keyof Tercero]: string }>;

export const apiComprobantes = {
  /** The command answers the journal as JSON text. */
  diario: async (ruc: string, ejercicio: number, mes: number) =>
    JSON.parse(await invocar<string>("consulta_diario", { ruc, ejercicio, mes })) as DiarioMes,
  cuentas: (ruc: string) => invocar<CuentaPlan[]>("cuentas_empresa", { ruc }),
  ficha: (ruc: string) => invocar<FichaContable>("ficha_contable", { ruc }),
  contabilizar: (ruc: string, ejercicio: number, mes: number, datos: Record<string, unknown>) =>
    invocar<number>("contabilizar", { ruc, ejercicio, mes, datos }),
  razones: (empresa: string) => invocar<{ ruc: string; nombre: string }[]>("razones_asiento", { empresa }),
  /** The company's stored quotes of one month, newest first. */
  cambiosDelMes: (ruc: string, ejercicio: number, mes: number) =>
    invocar<CotizacionGuardada[]>("consultar_cambios", { ruc, ejercicio, mes }),
  /** The company's usable rate of a date; SUNAT's quote is imported first when the date lacks one. */
  cambioAsiento: (ruc: string, fecha: string) => invocar<CotizacionGuardada | null>("obtener_cambio_asiento", { ruc, fecha }),
  nuevoTercero: (ruc: string, datos: NuevoTercero) => invocar<null>("nuevo_tercero", { ruc, datos }),
};
