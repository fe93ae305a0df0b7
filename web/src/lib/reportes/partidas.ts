// The journal's line-detail sheet: one row per voucher line, beside the printed journal rows.
import { IMPORTE_INVALIDO, leerImporte } from "../dinero";
import type { Celda, Reporte } from "./registro";

interface LineaPartida {
  cuenta?: string | null;
  centroCosto?: string | null;
  destinoAutomatico?: boolean;
  base?: string | null;
  tipoDocumento?: string | null;
  fechaDocumento?: string | null;
  vencimiento?: string | null;
  rucTercero?: string | null;
  razonSocial?: string | null;
  modoDocumento?: string | null;
  debeOriginal?: string | null;
  haberOriginal?: string | null;
}

interface Partida {
  moneda?: string | null;
  monedaOperacion?: string | null;
  tipoCambio?: string | null;
  fuenteCambio?: string | null;
  cambioSire?: { moneda?: string; tasa?: string } | null;
  amarre?: { lineas?: number[] } | null;
  consolidadoDestino?: unknown;
  documentoComun?: { tipoDocumento?: string | null; fechaDocumento?: string | null; rucTercero?: string | null; razonSocial?: string | null } | null;
  lineas?: LineaPartida[] | null;
}

const original = (texto: string | null | undefined): Celda => {
  if (texto === null || texto === undefined || texto === "") return "";
  try {
    return leerImporte(String(texto));
  } catch {
    throw new Error(IMPORTE_INVALIDO);
  }
};

export function reportePartidas(r: Reporte): Reporte {
  const diario = r.filas.filter((f) => !f.total && !f.seccion);
  let k = 0;
  const filas = ((r.partidas ?? []) as Partida[]).flatMap((p) =>
    (p.lineas ?? []).map((l, i) => {
      const fila = diario[k++]?.celdas ?? [];
      const comun = l.modoDocumento === "comun" ? p.documentoComun : null;
      const partida = l.destinoAutomatico ? `Destino de ${l.base ?? ""}` : p.amarre?.lineas?.includes(i + 1) ? "Amarre manual" : p.consolidadoDestino ? "Consolidado mensual" : "Original";
      const sire = p.cambioSire && p.cambioSire.tasa ? p.cambioSire : null;
      return {
        celdas: [
          fila[0] ?? "", fila[1] ?? "", String(i + 1), l.cuenta ?? "", l.centroCosto ?? "", partida,
          (comun?.tipoDocumento ?? l.tipoDocumento) ?? "", fila[6] ?? "", (comun?.fechaDocumento ?? l.fechaDocumento) ?? "", l.vencimiento ?? "",
          (comun?.rucTercero ?? l.rucTercero) ?? "", (comun?.razonSocial ?? l.razonSocial) ?? "",
          (sire ? p.moneda : p.monedaOperacion || p.moneda || r.moneda) ?? "", (sire ? sire.tasa : p.tipoCambio) ?? "",
          original(l.debeOriginal), original(l.haberOriginal), fila[7] ?? "", fila[8] ?? "", sire?.moneda ?? "", sire ? "SIRE" : (p.fuenteCambio ?? ""),
        ] as Celda[],
      };
    }),
  );
  return {
    ...r,
    titulo: "Libro Diario · Detalle de partidas",
    avisos: [],
    alcance: undefined,
    partidas: undefined,
    filtrable: true,
    columnasFijas: undefined,
    nota: "Importes originales según la partida registrada. En SIRE ya se recibieron en moneda contable. Los destinos automáticos se muestran solo en moneda contable.",
    columnas: ["Fecha", "Comprobante", "Línea", "Cuenta", "Centro de costo", "Partida", "Tipo", "Referencia", "Emisión", "Vencimiento", "RUC tercero", "Razón social", "Moneda original registrada", "Tipo de cambio", "Debe original", "Haber original", `Debe ${r.moneda}`, `Haber ${r.moneda}`, "Moneda documento SIRE", "Fuente TC"],
    anchos: [14, 25, 10, 12, 16, 23, 12, 22, 14, 14, 16, 38, 14, 14, 18, 18, 18, 18, 16, 18],
    filas,
  };
}
