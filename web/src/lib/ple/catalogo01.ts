// The statement of financial position (3.1) and the income statement by function (3.20) in
// SUNAT's catalogue 01 (sector "diversas"): each rubro of the statements adds to its SUNAT rubro,
// then the catalogue's subtotals and totals are computed in their fixed order.
import { escribirImporte } from "../dinero";
import { DISTRIBUCION } from "../estados/clasificacion";
import type { EstadoFinanciero, Linea } from "../estados/estados";
import type { Avisos } from "./diario";
import { campoPeriodo, numeroFormato, type Parametros } from "./formatos";

const SITUACION: Record<string, string> = {
  A01: "1D0109", A02: "1D0114", A03: "1D0103", A04: "1D0104", A05: "1D0105", A06: "1D0105", A07: "1D0108", A08: "1D0107",
  A09: "1D0113", A10: "1D0119", A11: "1D0113", A20: "1D0217", A21: "1D0201", A22: "1D0211", A23: "1D0205", A24: "1D0205",
  A25: "1D0206", A26: "1D0216", A27: "1D0207", A28: "1D0208", P01: "1D0309", P02: "1D0302", P03: "1D0303", P04: "1D0304",
  P05: "1D0313", P06: "1D0317", P07: "1D0304", P08: "1D0310", P20: "1D0401", P21: "1D0407", P22: "1D0406", P23: "1D0404",
  P24: "1D0410", E01: "1D0701", E02: "1D0703", E03: "1D0702", E04: "1D0709", E05: "1D0709", E06: "1D0712", E07: "1D0707",
};

const FUNCION: Record<string, string> = {
  R01: "2D01ST", R02: "2D01ST", F01: "2D0201", F02: "2D0301", F03: "2D0302", F04: "2D0404", R03: "2D0403", R04: "2D0412",
  R05: "2D0401", R06: "2D0402", R07: "2D0502",
};

/** A computed rubro: the sum of the listed ones, or of every rubro present with the prefix. */
type Calculo = [string, { suma: string[] } | { prefijo: string }];

const TOTALES_SITUACION: Calculo[] = [
  ["1D01ST", { prefijo: "1D01" }], ["1D02ST", { prefijo: "1D02" }], ["1D03ST", { prefijo: "1D03" }], ["1D04ST", { prefijo: "1D04" }], ["1D07ST", { prefijo: "1D07" }],
  ["1D0121", { suma: ["1D0103", "1D0104", "1D0105", "1D0107"] }],
  ["1D0219", { suma: ["1D0201", "1D0202", "1D0203", "1D0220"] }],
  ["1D0318", { suma: ["1D0302", "1D0303", "1D0304"] }],
  ["1D0411", { suma: ["1D0407", "1D0408", "1D0402"] }],
  ["1D020T", { suma: ["1D01ST", "1D02ST"] }],
  ["1D040T", { suma: ["1D03ST", "1D04ST"] }],
  ["1D070T", { suma: ["1D040T", "1D07ST"] }],
];

const TOTALES_FUNCION: Calculo[] = [
  ["2D02ST", { suma: ["2D01ST", "2D0201"] }],
  ["2D03ST", { suma: ["2D02ST", "2D0301", "2D0302", "2D0404", "2D0403", "2D0412"] }],
  ["2D04ST", { suma: ["2D03ST", "2D0401", "2D0402"] }],
  ["2D0503", { suma: ["2D04ST", "2D0502"] }],
  ["2D07ST", { suma: ["2D0503"] }],
];

export const OBSERVACION_CATALOGO = "Los rubros de situación financiera y resultados se proponen para el catálogo 01 · sector diversas.";

const DEFINICION = {
  "030100": { lineas: (e: EstadoFinanciero) => e.balance, mapa: SITUACION, totales: TOTALES_SITUACION },
  "032000": { lineas: (e: EstadoFinanciero) => e.funcion.filter((l) => l.rubro !== DISTRIBUCION), mapa: FUNCION, totales: TOTALES_FUNCION },
} as const;

export type FormatoCatalogo = keyof typeof DEFINICION;

/** The rubros of the catalogue in the order first reached, with their amounts in cents. */
export function rubrosCatalogo(codigo: FormatoCatalogo, e: EstadoFinanciero): { rubros: Map<string, bigint>; sinRubro: string | null } {
  const { lineas, mapa, totales } = DEFINICION[codigo];
  const rubros = new Map<string, bigint>();
  const sumar = (r: string, v: bigint) => rubros.set(r, (rubros.get(r) ?? 0n) + v);
  let sinRubro: string | null = null;
  for (const l of lineas(e) as Linea[]) {
    if (!l.rubro) continue;
    const destino = mapa[l.rubro as keyof typeof mapa] as string | undefined;
    for (const a of l.aportes) {
      if (destino) sumar(destino, a.valor);
      else if (a.valor !== 0n && sinRubro === null) sinRubro = a.saldo.cuenta;
    }
  }
  if (codigo === "030100") sumar("1D0707", e.neto);
  for (const [rubro, c] of totales) {
    const valor = "suma" in c
      ? c.suma.reduce((t, r) => t + (rubros.get(r) ?? 0n), 0n)
      : [...rubros].reduce((t, [r, v]) => (r.startsWith(c.prefijo) ? t + v : t), 0n);
    rubros.set(rubro, valor);
  }
  return { rubros, sinRubro };
}

/** The text rows of 3.1 or 3.20; none when the cut-off has no accounts or a rubro has no mapping. */
export function filasCatalogo(codigo: FormatoCatalogo, e: EstadoFinanciero, p: Parametros, avisos: Avisos): string[][] {
  avisos.observaciones.push(OBSERVACION_CATALOGO);
  if (e.saldos.length === 0) return [];
  const { rubros, sinRubro } = rubrosCatalogo(codigo, e);
  if (sinRubro) {
    avisos.pendientes.push(`${numeroFormato(codigo)} · Revisa el rubro de ${sinRubro} en el catálogo.`);
    return [];
  }
  const periodo = campoPeriodo(codigo, p);
  return [...rubros].map(([rubro, v]) => [periodo, "01", rubro, escribirImporte(v), "1"]);
}
