// A company's few months for the package's tests: the API over them logs each call.
import { datosDePrueba } from "../../lib/estados/prueba";
import type { Balance } from "../../lib/modelo/balance";
import type { ComprobanteDiario } from "../../lib/modelo/comprobante";
import type { ApiPaquete, LibroMes } from "./consultaPaquete";
import { opcionesIniciales, type DatosPaquete, type OpcionesPaquete } from "./paquete";

export const empresa = { ruc: "20100070970", nombre: "Sol SAC" };
const balance = (debe: string): Balance => ({
  moneda: "PEN",
  cuentas: [
    { cuenta: "1011", descripcion: "Caja", inicial_deudor: "0.00", inicial_acreedor: "0.00", debe, haber: "0.00", final_deudor: debe, final_acreedor: "0.00" },
    { cuenta: "7011", descripcion: "Ventas y servicios prestados a terceros no relacionados", inicial_deudor: "0.00", inicial_acreedor: "0.00", debe: "0.00", haber: debe, final_deudor: "0.00", final_acreedor: debe },
  ],
  totales: { inicial_deudor: "0.00", inicial_acreedor: "0.00", debe, haber: debe, final_deudor: debe, final_acreedor: debe },
});
const venta = (mes: number, importe: string, glosa = "Venta"): ComprobanteDiario => ({
  id: `v${mes}`, fecha: `2025-0${mes}-05`, subdiario: "k05", codigoSubdiario: "05", etiquetaSubdiario: "05 - Ventas", numero: mes, glosa, moneda: "PEN",
  lineas: [{ cuenta: "1011", debe: importe, haber: "0.00" }, { cuenta: "7011", debe: "0.00", haber: importe, razonSocial: "Cliente de nombre largo SAC" }],
});
// February's gloss is the widest text and March has no voucher: the widths and the empty month come from months other than the working one.
export const LIBROS: Record<number, LibroMes> = {
  2: { mes: 2, comprobantes: [venta(2, "98765432.10", "Venta de mercaderías al contado según guía 0001-000123")], balance: balance("98765432.10") },
  3: { mes: 3, comprobantes: [], balance: balance("0.00") },
  4: { mes: 4, comprobantes: [venta(4, "100.00")], balance: balance("100.00") },
};
export const propio = {
  comprobantes: LIBROS[4].comprobantes,
  referencias: [],
  balance: LIBROS[4].balance,
  fuente: datosDePrueba([["1011", null, [[2025, 4, "100.00", "0.00"]]], ["7011", null, [[2025, 4, "0.00", "100.00"]]]]),
} as DatosPaquete;

/** An API over the fixture that logs each call; `falla` names the month whose reading fails. */
export function api(falla?: number) {
  const llamadas: string[] = [];
  const a: ApiPaquete = {
    periodo: async () => propio,
    abrir: async (p) => (llamadas.push(`abrir ${p.meses.join(",")}`), { ...propio, paquete: "p1", meses: [...p.meses].sort((x, y) => x - y) }),
    mes: async (_id, m) => {
      llamadas.push(`mes ${m}`);
      if (m === falla) throw "Sin acceso a esta empresa";
      return LIBROS[m];
    },
    cerrar: async (id) => (llamadas.push(`cerrar ${id}`), null),
  };
  return { a, llamadas };
}

export const opciones = (cambios: Partial<OpcionesPaquete>): OpcionesPaquete => ({ ...opcionesIniciales(4), mesesLibros: [4, 2, 3], ...cambios });
export const FORMATO = { emision: "2025-04-30T15:04:05Z" };
