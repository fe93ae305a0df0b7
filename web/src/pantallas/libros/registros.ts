// The internal purchase and sales registers of selected months: one row per document, the
// month's observations, totals per month and currency, and grand totals per currency.
import { leerImporteLibreConSigno } from "../../lib/dinero";
import { SIN_MONEDA, type Fila, type Reporte } from "../../lib/reportes/registro";
import type { Empresa } from "./diario";

export interface DocumentoRegistro {
  tipoDocumento?: string | null;
  serieDocumento?: string | null;
  anioDam?: string | null;
  referencia?: string | null;
  fechaDocumento?: string | null;
  rucTercero?: string | null;
  identidad?: string | null;
  razonSocial?: string | null;
  moneda?: string | null;
  origen: string;
  base?: string | null;
  descuentoBase?: string | null;
  igv?: string | null;
  descuentoIgv?: string | null;
  total?: string | null;
  asientos?: { subdiario: string; numero: number }[] | null;
}

export interface RegistroMes {
  mes: number;
  moneda: string | null;
  abierto: boolean;
  pendientes: number;
  documentos: DocumentoRegistro[];
}

/** One month of `registros_meses`. */
export interface MesRegistros {
  compras: RegistroMes;
  ventas: RegistroMes;
}

export type TipoRegistro = "compras" | "ventas";

export const MESES_INVALIDOS = "Revisa los meses seleccionados.";

const COLUMNAS = (tipo: TipoRegistro) => ["Período", "Emisión", "Tipo · Documento", "RUC / DNI", tipo === "compras" ? "Proveedor" : "Cliente", "Asiento", "Origen", "Moneda", "Base neta", "IGV / IPM", "Otros¹", "Total"];
const ANCHOS = [16, 14, 22, 16, 30, 14, 14, 10, 16, 16, 16, 16];
const NOTA =
  "¹ Total menos base e IGV. Incluye conceptos no gravados, otros cargos y montos sin desglose fiscal. En asientos sin ficha fiscal se muestra el IGV de la cuenta 40111 y sus subcuentas. SIRE y diario en moneda contable. Los demás documentos se suman en su moneda de origen.";

const dos = (m: number) => String(m).padStart(2, "0");
const DEL_DIARIO = new Set(["Asiento", "MasterCont"]);

/** The selected months must be present, distinct and 1–12; they are listed in order. */
export function revisarMesesRegistro(meses: readonly number[]): number[] {
  const bien = meses.length > 0 && new Set(meses).size === meses.length && meses.every((m) => Number.isInteger(m) && m >= 1 && m <= 12);
  if (!bien) throw MESES_INVALIDOS;
  return [...meses].sort((a, b) => a - b);
}

/** The suffix every register file shares: RUC, year, months and the filter. */
export function baseArchivoRegistros(prefijo: string, ruc: string, ejercicio: number, meses: readonly number[], soloContabilizados: boolean): string {
  return [prefijo, ruc, String(ejercicio), ...meses.map(dos), soloContabilizados ? "contabilizados" : "todos"].join("-");
}

interface Sumas {
  docs: number;
  base: bigint;
  igv: bigint;
  otros: bigint;
  total: bigint;
}
const ceros = (): Sumas => ({ docs: 0, base: 0n, igv: 0n, otros: 0n, total: 0n });

function sumar(mapa: Map<string, Sumas>, moneda: string, s: Omit<Sumas, "docs">) {
  const t = mapa.get(moneda) ?? ceros();
  t.docs += 1;
  t.base += s.base;
  t.igv += s.igv;
  t.otros += s.otros;
  t.total += s.total;
  mapa.set(moneda, t);
}

const filaTotal = (titulo: string, moneda: string, s: Sumas, extra: Partial<Fila>): Fila => ({
  celdas: [titulo, `${s.docs} docs.`, "", "", "", "", "", moneda, s.base, s.igv, s.otros, s.total],
  total: true,
  ...extra,
});

export function reporteRegistro(o: {
  empresa: Empresa;
  ejercicio: number;
  tipo: TipoRegistro;
  meses: readonly number[];
  registros: readonly MesRegistros[];
  soloContabilizados: boolean;
}): Reporte {
  const meses = revisarMesesRegistro(o.meses);
  const porMes = new Map(o.registros.map((r) => [r[o.tipo].mes, r[o.tipo]]));
  if (porMes.size !== o.registros.length || meses.some((m) => !porMes.has(m)) || porMes.size !== meses.length) throw MESES_INVALIDOS;
  const filas: Fila[] = [];
  const avisos: string[] = [];
  const general = new Map<string, Sumas>();
  for (const m of meses) {
    const registro = porMes.get(m)!;
    const etiqueta = `${dos(m)}/${o.ejercicio}`;
    if (!registro.abierto) avisos.push(`${etiqueta} · Período sin abrir.`);
    if (registro.pendientes > 0) avisos.push(`${etiqueta} · Hay ${registro.pendientes} asientos de migración pendientes de revisión.`);
    const delMes = new Map<string, Sumas>();
    let sinAsiento = 0;
    let varios = 0;
    let sinImporte = 0;
    let delDiario = 0;
    for (const d of registro.documentos) {
      const asientos = d.asientos ?? [];
      if (asientos.length === 0) {
        sinAsiento += 1;
        if (o.soloContabilizados) continue;
      }
      if (asientos.length > 1) varios += 1;
      const diario = DEL_DIARIO.has(d.origen);
      const moneda = (diario || d.origen === "SIRE" ? registro.moneda : d.moneda) || SIN_MONEDA;
      const conTotal = d.total != null && d.total !== "";
      const documento = [d.serieDocumento, d.anioDam && d.anioDam !== "0" ? d.anioDam : "", d.referencia].filter((p) => p).join("-");
      const celdas: Fila["celdas"] = [
        etiqueta,
        d.fechaDocumento ?? "",
        [d.tipoDocumento ?? "", documento].filter((p) => p).join(" · "),
        d.rucTercero || d.identidad || "",
        d.razonSocial ?? "",
        asientos.length ? asientos.map((a) => `${a.subdiario}-${a.numero}`).join(", ") : "Pendiente",
        conTotal ? d.origen : "Revisar",
        moneda,
      ];
      if (conTotal) {
        const total = leerImporteLibreConSigno(d.total);
        const igv = leerImporteLibreConSigno(d.igv) + leerImporteLibreConSigno(d.descuentoIgv);
        const base = diario ? 0n : leerImporteLibreConSigno(d.base) + leerImporteLibreConSigno(d.descuentoBase);
        const otros = total - base - igv;
        celdas.push(diario ? "" : base, igv, otros, total);
        if (diario) delDiario += 1;
        sumar(delMes, moneda, { base, igv, otros, total });
      } else {
        sinImporte += 1;
        celdas.push("", "", "", "");
        sumar(delMes, moneda, { base: 0n, igv: 0n, otros: 0n, total: 0n });
      }
      filas.push({ celdas });
    }
    if (sinAsiento) avisos.push(`${etiqueta} · ${sinAsiento} sin asiento ${o.soloContabilizados ? "excluidos." : "incluidos."}`);
    if (varios) avisos.push(`${etiqueta} · ${varios} con varios asientos. Cada documento figura una sola vez.`);
    if (sinImporte) avisos.push(`${etiqueta} · ${sinImporte} sin importe atribuible. Sus importes se dejan en blanco y no se suman.`);
    if (delDiario) avisos.push(`${etiqueta} · ${delDiario} con importes del diario. Revisa el IGV y el importe sin desglose fiscal.`);
    if (delMes.size === 0) delMes.set(registro.moneda || SIN_MONEDA, ceros());
    for (const [moneda, s] of [...delMes].sort(([a], [b]) => a.localeCompare(b))) {
      filas.push(filaTotal(`Total ${etiqueta}`, moneda, s, {}));
      const g = general.get(moneda) ?? ceros();
      general.set(moneda, { docs: g.docs + s.docs, base: g.base + s.base, igv: g.igv + s.igv, otros: g.otros + s.otros, total: g.total + s.total });
    }
  }
  for (const [moneda, s] of [...general].sort(([a], [b]) => a.localeCompare(b))) filas.push(filaTotal("Total general", moneda, s, { totalGeneral: true }));
  return {
    titulo: o.tipo === "compras" ? "Registro de compras" : "Registro de ventas e ingresos",
    empresa: o.empresa.nombre,
    ruc: o.empresa.ruc,
    periodo: `${o.ejercicio} · Meses ${meses.map(dos).join(", ")}`,
    moneda: "por fila",
    archivo: baseArchivoRegistros(o.tipo, o.empresa.ruc, o.ejercicio, meses, o.soloContabilizados),
    avisos,
    alcance: o.soloContabilizados ? "Solo contabilizados" : "Incluye documentos sin asiento",
    nota: NOTA,
    columnas: COLUMNAS(o.tipo),
    anchos: ANCHOS,
    filas,
  };
}
