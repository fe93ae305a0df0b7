// The voucher detail table as the journal blocks and the source-voucher dialog draw it.
import { leerImporte, mostrarPorcentaje, mostrarTasa } from "../../lib/dinero";
import type { Comprobante, LineaComprobante } from "./api";

export interface FilaDetalle {
  celdas: (string | bigint)[];
  /** Lines of the line's own document fields, shown under its reference. */
  extras: string[];
  destino: boolean;
}

export interface DetalleComprobante {
  notas: string[];
  columnas: string[];
  filas: FilaDetalle[];
  /** Amounts fill the last columns of the table. */
  pie: { titulo: string; importes: bigint[] }[];
}

const CAMPOS: [keyof LineaComprobante, string, keyof NonNullable<Comprobante["documentoComun"]> | null][] = [
  ["concepto", "Concepto", null],
  ["tipoDocumento", "Tipo de documento", "tipoDocumento"],
  ["fechaDocumento", "Fecha de emisión", "fechaDocumento"],
  ["rucTercero", "RUC del tercero", "rucTercero"],
  ["razonSocial", "Razón social", "razonSocial"],
  ["vencimiento", "Fecha de vencimiento", null],
  ["centroCosto", "Centro de costo", null],
];

const monedaOperacion = (c: Comprobante, contable: string) => c.monedaOperacion || c.moneda || contable;

export function detalleComprobante(c: Comprobante, contable: string, nombrarEnTotal?: string): DetalleComprobante {
  const operacion = monedaOperacion(c, contable);
  const dosMonedas = operacion !== contable;
  const amarre = new Set(c.amarre?.lineas ?? []);
  const comun = c.documentoComun ?? {};
  const notas: string[] = [];
  if (c.cambioSire) notas.push(`Documento ${c.cambioSire.moneda} · TC aplicado por SIRE ${mostrarTasa(c.cambioSire.tasa)} · Importes recibidos en ${contable}`);
  if (c.tipoCambio) {
    const inicio = dosMonedas ? `Operación en ${operacion} · Tipo de cambio ${c.modalidadCambio ?? ""}`.trimEnd() : "Tipo de cambio de referencia";
    notas.push([inicio, `S/ ${mostrarTasa(c.tipoCambio)} por US$ 1`, c.fuenteCambio ?? ""].filter(Boolean).join(" · "));
  }
  const serieNumero = [comun.serieDocumento, comun.referencia].filter(Boolean).join("-");
  const bloqueComun = [comun.tipoDocumento, serieNumero, comun.fechaDocumento, comun.rucTercero ? `RUC ${comun.rucTercero}` : "", comun.razonSocial].filter(Boolean);
  if (bloqueComun.length > 0) notas.push(`Documento de sustento común · ${bloqueComun.join(" · ")}`);

  const sumas = { op: [0n, 0n], contable: [0n, 0n], original: [0n, 0n] };
  let separadas = false;
  const filas = (c.lineas ?? []).map((l, i): FilaDetalle => {
    const destino = !!l.destinoAutomatico;
    const manual = amarre.has(i + 1);
    const debe = leerImporte(l.debe);
    const haber = leerImporte(l.haber);
    // Destination lines exist only in the accounting currency: no amount in the operation's.
    const od = destino ? 0n : leerImporte(l.debeOriginal ?? l.debe);
    const oh = destino ? 0n : leerImporte(l.haberOriginal ?? l.haber);
    sumas.op[0] += od;
    sumas.op[1] += oh;
    sumas.contable[0] += debe;
    sumas.contable[1] += haber;
    if (destino || manual) separadas = true;
    else {
      sumas.original[0] += debe;
      sumas.original[1] += haber;
    }
    const descripcion = [
      l.descripcion ?? "",
      destino ? `Destino de ${l.base ?? ""} · Línea ${l.origen ?? ""} · Regla ${mostrarPorcentaje(l.puntos ?? 0)}` : "",
      manual ? "Amarre manual" : "",
    ].filter(Boolean).join(" · ");
    const usaComun = l.modoDocumento === "comun";
    const extras = CAMPOS.flatMap(([campo, titulo, enComun]) => {
      const valor = l[campo];
      if (valor == null || valor === "" || typeof valor === "boolean") return [];
      if (enComun && comun[enComun] === valor) return [];
      return [`${titulo} · ${String(valor)}`];
    });
    return {
      celdas: [l.cuenta, descripcion, l.anexo || "—", usaComun ? "Documento común" : l.referencia || "—", ...(dosMonedas ? (destino ? ["", ""] : [od, oh]) : []), debe, haber],
      extras,
      destino,
    };
  });
  const pie: DetalleComprobante["pie"] = [];
  if (separadas) pie.push({ titulo: `Original sin destinos · ${contable}`, importes: sumas.original });
  pie.push({ titulo: nombrarEnTotal ? `${nombrarEnTotal} · TOTAL` : "Total", importes: [...(dosMonedas ? sumas.op : []), ...sumas.contable] });
  return {
    notas,
    columnas: ["Cuenta", "Descripción", "Anexo", "Referencia", ...(dosMonedas ? [`Debe ${operacion}`, `Haber ${operacion}`] : []), `Debe ${contable}`, `Haber ${contable}`],
    filas,
    pie,
  };
}
