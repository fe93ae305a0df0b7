// The month's control workbook (sheets Control, Observaciones, RCE, RVIE, Historial).
import type { Salida } from "../archivos/salida";
import { mostrarFechaHora } from "../fecha";
import {
  FUENTES, LIBROS, NOMBRE_FUENTE, centavos, diferenciaFila, etiquetaClave, representativo, resultadoControl, totalesControl, conDefinitivo,
  type ControlMes, type FilaControl,
} from "./control";
import { hojaSire, libroSire, type Celda } from "./hojaSire";

const COLUMNAS_FILAS = [
  "Comprobante", "Documento", "Nombre", "Resultado", "Cambió la propuesta", "Asiento", "Fecha contable",
  ...FUENTES.flatMap((f) => ["base", "igv", "total"].map((c) => `${NOMBRE_FUENTE[f]} · ${c}`)),
  "Δ base", "Δ IGV", "Δ total", "CAR definitivo", "IGV diario", "Total diario", "Partida contable ajustada", "Ajuste contable",
  "Cuenta ajustada", "Autorizó el ajuste", "Fecha de ajuste",
];
const ANCHOS_FILAS = [24, 18, 38, 38, 24, 18, 18, 22, 22, 22, 30, 30, 30, 22, 22, 22, 16, 16, 16, 32, 16, 16, 26, 20, 18, 28, 32];
const MONTOS_FILAS = [8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 23, 24];

function lineaFila(f: FilaControl, conDef: boolean): Celda[] {
  const r = representativo(f);
  const a = f.asiento;
  const red = a?.redondeo;
  const valores = FUENTES.flatMap((fuente) => {
    const v = fuente === "zulk" && !f.contabilizado ? null : f[fuente];
    return (["base", "igv", "total"] as const).map((c) => centavos(v?.[c]));
  });
  return [
    etiquetaClave(f.clave), r?.tercero ?? "", r?.nombre ?? "", resultadoControl(f, conDef), f.cambio ? "Sí" : "",
    a ? `${a.codigo ?? ""} · ${a.numero ?? ""}` : "", a?.fecha ?? "",
    ...valores,
    diferenciaFila(f, "base"), diferenciaFila(f, "igv"), diferenciaFila(f, "total"),
    f.definitivo?.car ?? "", centavos(a?.igv), centavos(a?.total), centavos(red?.ajustada), centavos(red?.diferencia), red?.cuenta ?? "", red?.autor ?? "",
    red?.fecha ? mostrarFechaHora(red.fecha) : "",
  ];
}

/** The control workbook of one month, written into `salida`. */
export async function excelControl(control: ControlMes, ruc: string, empresa: string, aaaamm: string, salida: Salida): Promise<void> {
  const libro = libroSire(salida);
  const resumen: Celda[][] = [];
  for (const l of LIBROS) {
    const r = control[l];
    if (!r) continue;
    const t = totalesControl(r);
    for (const f of FUENTES) {
      const x = t[f];
      resumen.push(x.cantidad === null ? [l, NOMBRE_FUENTE[f], "Sin cargar", null, null, null] : [l, NOMBRE_FUENTE[f], String(x.cantidad), x.base, x.igv, x.total]);
    }
  }
  resumen.push([], ["Empresa", empresa, ruc, aaaamm, control.moneda ?? "", control.estado], ["Diferencias", "Definitivo menos Zulk. Importes sin conciliar o desconocidos pueden quedar en blanco."]);
  await hojaSire(libro, "Control", ["Libro", "Origen", "Cantidad", "Base", "IGV", "Total"], resumen, { anchos: [18, 34, 16, 18, 18, 18], montos: [4, 5, 6] });

  const observaciones: Celda[][] = [];
  for (const l of LIBROS) {
    for (const t of control[l]?.alertas ?? []) observaciones.push([l, "Definitivo", t]);
    for (const t of control[l]?.avisos ?? []) observaciones.push([l, "Propuesta", t]);
  }
  await hojaSire(libro, "Observaciones", ["Libro", "Fuente", "Detalle"], observaciones, { anchos: [18, 24, 84] });

  for (const l of LIBROS) {
    const r = control[l];
    const conDef = conDefinitivo(r);
    const filas = r?.filas ?? [];
    await hojaSire(libro, l, COLUMNAS_FILAS, (function* () { for (const f of filas) yield lineaFila(f, conDef); })(), { anchos: ANCHOS_FILAS, fijas: 2, montos: MONTOS_FILAS });
  }

  const historial = (control.historial ?? []).map((h): Celda[] => [
    mostrarFechaHora(h.fecha), h.accion, h.autor, h.motivo ?? "", h.detalle?.firma ?? (h.detalle?.partes ?? []).map((p) => p.nombre).join(", "),
  ]);
  await hojaSire(libro, "Historial", ["Fecha", "Acción", "Responsable", "Motivo", "Archivo o revisión"], historial, { anchos: [28, 26, 28, 44, 74] });
  await libro.terminar();
}
