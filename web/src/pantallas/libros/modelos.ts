// SUNAT's journal and ledger models 5.1 and 6.1, for review before the electronic books: built on
// the month's journal and ledger of all accounts, whose checks and observations they keep.
import { leerImporte } from "../../lib/dinero";
import type { Fila, Reporte } from "../../lib/reportes/registro";
import { type ComprobanteDiario, etiquetaComprobante } from "../../lib/modelo/comprobante";
import type { Balance } from "../../lib/modelo/balance";
import { documentosDelAsiento, elegirCar, esConsolidado, origenAsiento, type DocumentoCar, type Referencia } from "../../lib/ple/car";
import { referenciaLinea, reporteDiario, textoLinea, type Empresa } from "./diario";
import { reporteMayorTodas } from "./mayor";

export const ALCANCE_MODELO = "Modelo SUNAT para revisión · No es un archivo PLE";

const NOTA_51 =
  "Libro según tabla 8 (1 Caja y Bancos, 8 Compras, 14 Ventas). Correlativo registro indica el CUO de Zulk o el código original de MasterCont. El CAR de compras y ventas individuales se toma de SIRE o se calcula con los datos del comprobante. Los asientos consolidados no llevan CAR.";
const NOTA_61 = "El correlativo identifica el subdiario y el asiento del Diario. Saldos por cuenta al cierre del mes.";

const comoDocumento = (r: Referencia): DocumentoCar => ({ libro: r.libro, tipo: r.tipo ?? "", serie: r.serie ?? "", numero: r.documento ?? "", emisor: r.emisor });

export function reporteDiario51(o: {
  empresa: Empresa;
  ejercicio: number;
  mes: number;
  moneda: string | null;
  comprobantes: readonly ComprobanteDiario[];
  referencias: readonly Referencia[];
}): Reporte {
  const diario = reporteDiario({ empresa: o.empresa, ejercicio: o.ejercicio, mes: o.mes, moneda: o.moneda, comprobantes: o.comprobantes });
  const avisos = [...diario.avisos];
  const porAsiento = new Map<string, Referencia[]>();
  for (const r of o.referencias) porAsiento.set(r.asiento, [...(porAsiento.get(r.asiento) ?? []), r]);
  const filas: Fila[] = [];
  let calculados = 0;
  let sinCar = 0;
  for (const c of o.comprobantes) {
    const etiqueta = etiquetaComprobante(c);
    const propias = porAsiento.get(c.id) ?? [];
    const origen = origenAsiento(c, propias);
    const registro = origen?.libro === "8" || origen?.libro === "14";
    const documentos = propias.length > 0 ? propias.map(comoDocumento) : origen && registro ? documentosDelAsiento(c, origen.libro) : [];
    const consolidado = esConsolidado(c);
    const unico = documentos.length === 1 && !consolidado ? documentos[0] : null;
    if (documentos.length > 1 && !consolidado) avisos.push(`${etiqueta} · Varios documentos. Se omiten el CAR y el correlativo de registro.`);
    if (propias.some((r) => r.carAmbiguo)) avisos.push(`${etiqueta} · Documento repetido en SIRE. Revisa el CAR.`);
    let car = "";
    let calculado = false;
    if (registro && unico) {
      const elegido = elegirCar(o.empresa.ruc, propias.length === 1 ? propias[0].car : null, unico);
      ({ car, calculado } = elegido);
      if (elegido.difiere) avisos.push(`${etiqueta} · El CAR de SIRE difiere del calculado. Se conserva el de SIRE.`);
    }
    if (calculado) calculados += 1;
    if (registro && !car) sinCar += 1;
    const documentoUnico = unico ? [unico.serie, unico.numero].filter((p) => p).join("-") : "";
    (c.lineas ?? []).forEach((l, i) => {
      filas.push({
        celdas: [etiqueta, car, c.fecha, textoLinea(c, l, i), origen?.libro ?? "", documentos.length > 1 ? "" : (origen?.correlativo ?? ""), referenciaLinea(c, l) || documentoUnico, l.cuenta, l.descripcion ?? "", leerImporte(l.debe), leerImporte(l.haber)],
        ...(calculado ? { carCalculado: true } : {}),
      });
    });
  }
  if (calculados) avisos.push(`Asientos con CAR calculado a partir del comprobante (${calculados}). Los códigos en cursiva requieren cotejo con SIRE.`);
  if (sinCar) avisos.push(`Compras o ventas sin datos suficientes para determinar el CAR (${sinCar}). Revisa el tipo, emisor, serie y número del comprobante.`);
  const total = diario.filas[diario.filas.length - 1].celdas;
  filas.push({ celdas: ["Total general", "", "", "", "", "", "", "", "", total[7], total[8]], total: true, totalGeneral: true });
  return {
    ...diario,
    titulo: "Formato 5.1 · Libro Diario",
    archivo: diario.archivo.replace(/^diario/, "diario-5-1"),
    avisos,
    alcance: ALCANCE_MODELO,
    nota: NOTA_51,
    columnas: ["Correlativo Diario", "CAR RVIE / RCE", "Fecha", "Glosa", "Libro (tabla 8)", "Correlativo registro", "Documento", "Cuenta", "Denominación", "Debe", "Haber"],
    anchos: [22, 32, 16, 28, 11, 24, 20, 13, 24, 18, 18],
    filas,
    filtrable: true,
  };
}

const partir = (saldo: bigint): [bigint, bigint] => (saldo >= 0n ? [saldo, 0n] : [0n, -saldo]);

export function reporteMayor61(o: { empresa: Empresa; ejercicio: number; mes: number; comprobantes: readonly ComprobanteDiario[]; balance: Balance }): Reporte {
  const mayor = reporteMayorTodas(o);
  const filas: Fila[] = [];
  let descripcion = "";
  for (const f of mayor.filas) {
    const [cuenta, fecha, comprobante, glosa, debe, haber, saldo] = f.celdas as [string, string, string, string, bigint | string, bigint | string, bigint];
    if (f.seccion) {
      descripcion = glosa;
      filas.push({ celdas: ["", "", cuenta, descripcion, "Saldo inicial", "", "", ...partir(saldo)], seccion: true });
    } else if (f.total) {
      filas.push({ celdas: ["", "", cuenta, descripcion, "Total y saldo final", debe, haber, ...partir(saldo)], total: true });
    } else {
      filas.push({ celdas: [fecha, comprobante, cuenta, descripcion, glosa, debe, haber, ...partir(saldo)] });
    }
  }
  const t = o.balance.totales;
  filas.push({ celdas: ["Total", "", "", "", "", leerImporte(t.debe), leerImporte(t.haber), leerImporte(t.final_deudor), leerImporte(t.final_acreedor)], total: true, totalGeneral: true });
  return {
    ...mayor,
    titulo: "Formato 6.1 · Libro Mayor",
    archivo: mayor.archivo.replace(/^mayor/, "mayor-6-1"),
    alcance: ALCANCE_MODELO,
    nota: NOTA_61,
    columnas: ["Fecha", "Correlativo Diario", "Cuenta", "Denominación", "Glosa", "Debe", "Haber", "Saldo deudor", "Saldo acreedor"],
    anchos: [16, 22, 12, 24, 28, 17, 17, 17, 17],
    filas,
  };
}
