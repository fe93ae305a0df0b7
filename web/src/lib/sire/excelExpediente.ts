// The dossier's review workbook: a summary, then one sheet per section of the stored revisions
// that has rows.
import type { Salida } from "../archivos/salida";
import { letras, LibroXlsx, type HojaXlsx } from "../xlsx/libro";
import type { PeriodoSire } from "./control";
import { filasClase, type DatosExpediente } from "./expediente/datos";
import { filas621 } from "./expediente/entradas621";
import { cuentasVigentes, estadosVigentes, tablaPagos, tablaRangos, tablaSustentos } from "./expediente/tablas";

type Fila = Record<string, unknown>;

const TITULOS: Record<string, string> = {
  zulk: "Zulk fiscal", sunat: "Reporte SUNAT", declarado: "FV 621", diferencia: "621 − Zulk en soles enteros", deltaSunat: "621 − reporte SUNAT",
  debe: "Cuenta Debe", haber: "Cuenta Haber",
};
const ANCHAS = new Set(["detalle", "nombre", "linea", "motivo", "alertas", "aviso"]);
const NUMERICAS = new Set(["zulk", "sunat", "definitivo", "propuesta", "declarado", "diferencia", "deltaSunat", "total", "importe", "antes", "despues", "cargo", "abono"]);
const NUMERO = /^-?\d{1,12}(\.\d{1,2})?$/;

const CABECERA = { fuente: { negrita: true, color: "FFFFFFFF" }, relleno: "FF813852" };

async function cabecera(libro: LibroXlsx, h: HojaXlsx, titulos: readonly string[]): Promise<void> {
  const s = libro.estilo(CABECERA);
  await h.fila(titulos.map((v) => ({ v, s })), { alto: 24 });
}

async function hoja(libro: LibroXlsx, nombre: string, filas: readonly Fila[]): Promise<void> {
  const claves: string[] = [];
  for (const f of filas) for (const k of Object.keys(f)) if (!claves.includes(k)) claves.push(k);
  const h = libro.hoja(nombre, { congelar: { filas: 1, columnas: 0 }, columnas: claves.map((k) => ({ ancho: ANCHAS.has(k) ? 62 : 22 })) });
  await cabecera(libro, h, claves.map((k) => TITULOS[k] ?? k));
  for (const f of filas) {
    await h.fila(claves.map((k) => {
      const v = f[k] === undefined || f[k] === null ? "" : String(f[k]);
      return NUMERICAS.has(k) && NUMERO.test(v) ? Number(v) : v;
    }));
  }
  h.filtro(`A1:${letras(Math.max(1, claves.length))}1`);
  await h.cerrar();
}

/** The sections of the dossier workbook, in order, from the stored revisions. */
export function seccionesExpediente(d: DatosExpediente): [string, Fila[]][] {
  const estimado = filas621({ datos: d, edicion: null });
  const pagos = tablaPagos(d, cuentasVigentes(d, null));
  const borrador: Fila[] = [];
  pagos.filter((p) => p.estado === "Propuesta").forEach((p, i) => {
    const glosa = `${p.regimen} · ${p.documento} · ${p.constancia}`;
    const comun = { asiento: String(i + 1), fecha: p.fecha, glosa, moneda: p.moneda };
    borrador.push({ ...comun, cuenta: p.debe, cargo: p.importe, abono: "0.00" }, { ...comun, cuenta: p.haber, cargo: "0.00", abono: p.importe });
  });
  return [
    ["Casillas 621", estimado.filas as unknown as Fila[]],
    ["Alertas 621", estimado.alertas.map((aviso) => ({ aviso }))],
    ["Ajustes", filasClase(d.carpeta, "Ajustes")],
    ["No domiciliados", filasClase(d.carpeta, "Exterior")],
    // A malformed range stops the export: a workbook without the ranges would pass for one without any.
    ["Rangos", tablaRangos(d) as unknown as Fila[]],
    ["Sustentos", tablaSustentos(d, estadosVigentes(d, null)) as unknown as Fila[]],
    ["Regímenes", pagos as unknown as Fila[]],
    ["Borrador de pagos", borrador],
    ["Revisiones", d.carpeta.revisiones.map((r) => ({ id: r.id, autor: r.autor, fecha: r.fecha, clase: r.clase, motivo: r.motivo }))],
    ["Archivos", d.carpeta.versiones as unknown as Fila[]],
  ];
}

/** The dossier workbook, written into `salida`. */
export async function excelExpediente(d: DatosExpediente, p: PeriodoSire, salida: Salida): Promise<void> {
  const aaaamm = `${p.ejercicio}${String(p.mes).padStart(2, "0")}`;
  const secciones = seccionesExpediente(d);
  const libro = new LibroXlsx(salida, { creador: "Zulk" });
  const resumen = libro.hoja("Resumen", { columnas: [{ ancho: 32 }, { ancho: 66 }] });
  await cabecera(libro, resumen, ["Zulk · Control interno", `RUC ${p.ruc} · ${aaaamm}`]);
  await resumen.fila(["Alcance", "Revisión local. No constituye una presentación."]);
  await resumen.fila(["Criterio 621", "La base es fiscal. La diferencia usa soles enteros por casilla."]);
  const negrita = libro.estilo({ fuente: { negrita: true } });
  await resumen.fila([{ v: "Sección", s: negrita }, { v: "Filas", s: negrita }]);
  for (const [nombre, filas] of secciones) await resumen.fila([nombre, filas.length]);
  await resumen.cerrar();
  for (const [nombre, filas] of secciones) if (filas.length > 0) await hoja(libro, nombre, filas);
  await libro.terminar();
}
