// Small files of every kind the page writes, built by the same entry points the screens and the
// report worker call: the fixtures whose recorded contents the writers must keep.
import { reporteDiario } from "../../pantallas/libros/diario";
import { reporteSimplificado } from "../ple/simplificado";
import type { ComprobanteDiario, LineaDiario } from "../../pantallas/comprobantes/api";
import { excelExpediente } from "../sire/excelExpediente";
import { crearExcel as excelLotes } from "../../pantallas/documentos/excel-lotes";
import { contexto as contextoLote, documento, plantillaSimple, tasa } from "../../pantallas/documentos/prueba";
import { calcularFilas, prepararLote, type Ajuste } from "../../pantallas/documentos/vistaPrevia";
import { expedienteDePrueba } from "../sire/expediente/prueba";
import { leerFuente } from "../estados/datos";
import { estadoAlCorte, estadoComparativo, estadosMeses } from "../estados/estados";
import { reporteEstado, reporteMeses } from "../estados/informes";
import { d, datosDePrueba, h } from "../estados/prueba";
import { escribirExcel } from "../ple/excel";
import { reporteDetalle as detallePle } from "../ple/impresos";
import { empaquetarPle } from "../ple/paquete";
import { BALANCE_317, DIARIO, PARAMETROS, VALIDAS } from "../ple/prueba";
import { excelSire, reemplazo } from "../sire/archivos";
import { compararRegistro } from "../sire/comparar";
import { excelControl } from "../sire/excelControl";
import { CONTROL, local, panel, propuesto } from "../sire/prueba";
import type { FormatoExportacion } from "../reportes/formato";
import { generadores } from "../reportes/generadores";
import { generar, type Solicitud } from "../reportes/generar";
import { reporteDePrueba } from "../reportes/prueba";
import type { Fila, Reporte, TipoExportacion } from "../reportes/registro";
import { enMemoria, SalidaMemoria } from "./salida";

export interface Muestra {
  nombre: string;
  /** The file's extension: how it is described. */
  clase: "xlsx" | "pdf" | "zip";
  crear(): Promise<Uint8Array>;
}

const EMPRESA = { ruc: "20100070970", nombre: "Sol SAC" };
const FORMATO: FormatoExportacion = { usuario: "Ana Pérez", emision: "2025-03-31T15:04:05Z" };

const celdas = reporteDePrueba(4, {
  titulo: "Libro Diario",
  avisos: ["Asiento descuadrado · 05 · 00001"],
  alcance: "Selección",
  nota: "Nota final",
  columnas: ["Fecha", "Glosa", "Tipo de cambio", "Importe"],
  anchos: [12, 20, 12, 14],
  grupos: [{ titulo: "Operación", columnas: 2 }, { titulo: "Importes", columnas: 2 }],
  filtrable: true,
  filas: [
    { celdas: ["2025-03-14", "=1+1", "3.7215", 12345n] },
    { celdas: ["2025-02-30", "\t=cmd|' /C calc'!A0", "- Ajuste", -500n] },
    { celdas: ["", "Una glosa bastante larga que no cabe en la columna y se envuelve\nen dos líneas", "+51 1 555", 10n ** 15n], carCalculado: true },
    { celdas: ["", "Total", "", 11845n], total: true },
  ],
});

const ancho = reporteDePrueba(20, { grupos: [{ titulo: "Operación", columnas: 3 }, { titulo: "Activo", columnas: 17 }], avisos: ["Asiento descuadrado · 05 · 00001"], nota: "Nota" });

const linea = (cuenta: string, debe: string, haber: string, extra: Partial<LineaDiario> = {}): LineaDiario => ({ cuenta, debe, haber, descripcion: `Cuenta ${cuenta}`, ...extra });
const comprobante = (numero: number, lineas: LineaDiario[], extra: Partial<ComprobanteDiario> = {}): ComprobanteDiario => ({
  id: `c${numero}`, fecha: "2025-03-10", subdiario: "k11", etiquetaSubdiario: "11 - Compras", numero, glosa: "Compra de mercadería", moneda: "PEN", lineas, ...extra,
});
const comprobantes = [
  comprobante(1, [linea("6011", "100.00", "0.00", { concepto: "Flete", centroCosto: "ADM" }), linea("40111", "18.00", "0.00"), linea("4212", "0.00", "118.00", { serieDocumento: "F001", numeroDocumento: "123", rucTercero: "20512345678", razonSocial: "Proveedor SAC", tipoDocumento: "01", fechaDocumento: "2025-03-09", vencimiento: "2025-04-09" })]),
  comprobante(2, [linea("9411", "60.00", "0.00", { destinoAutomatico: true, base: "6011", puntos: 6000 }), linea("7911", "0.00", "60.00")], { glosa: "Destino del mes", monedaOperacion: "USD", tipoCambio: "3.712", fuenteCambio: "SUNAT" }),
  comprobante(3, [linea("1011", "250.00", "0.00"), linea("1212", "0.00", "249.99")], { subdiario: "k5", etiquetaSubdiario: "05 - Ventas", glosa: "Cobro con una glosa\nde dos líneas", fecha: "2025-03-31" }),
];
const diario = reporteDiario({ empresa: EMPRESA, ejercicio: 2025, mes: 3, moneda: "PEN", comprobantes });

const simplificado = reporteSimplificado({
  empresa: EMPRESA,
  ejercicio: 2025,
  cortes: [{ mes: 3, comprobantes: [], balance: { moneda: "PEN", cuentas: [{ cuenta: "1011", descripcion: "Caja", inicial_deudor: "5.00", inicial_acreedor: "0.00", debe: "0.00", haber: "0.00", final_deudor: "5.00", final_acreedor: "0.00" }], totales: { inicial_deudor: "5.00", inicial_acreedor: "0.00", debe: "0.00", haber: "0.00", final_deudor: "5.00", final_acreedor: "0.00" } } }],
});

const fuente = leerFuente(datosDePrueba([
  ["1011", null, [d("300.00", 2), d("200.00")], "Caja"],
  ["4511", null, [h("120.00")], "Préstamo"],
  ["7011", null, [h("300.00", 2), h("80.00")], "Ventas"],
], {}));
const situacion = reporteEstado({ empresa: EMPRESA, informe: "situacion", estado: estadoAlCorte(fuente, { anio: 2025, mes: 3 }), comparativo: estadoComparativo(fuente, { anio: 2025, mes: 3 }, "previo", false), moneda: "PEN" });
const meses = reporteMeses({ empresa: EMPRESA, informe: "naturaleza", estados: estadosMeses(fuente, 2025, [1, 2, 3], false), mensual: false, moneda: "PEN" });

// Rows enough for several pages, a correlative column that keeps rows whole, and one row too
// tall to keep whole.
const largas: Reporte = {
  ...reporteDePrueba(5),
  titulo: "Libro Diario · Formato 5.1",
  empresa: "Comercializadora de Productos Agroindustriales y Servicios Logísticos del Sur Peruano Sociedad Anónima Cerrada",
  alcance: "Modelo SUNAT para revisión · No es un archivo PLE · con un alcance que no cabe en la línea de estado del encabezado de la página",
  columnas: ["Correlativo Diario", "Fecha", "Glosa", "Debe", "Haber"],
  anchos: [14, 12, 40, 16, 16],
  filas: Array.from({ length: 150 }, (_, i): Fila => ({
    celdas: [`M${i + 1}`, "2025-03-05", i === 70 ? Array.from({ length: 30 }, (_, k) => `Línea ${k + 1} de una glosa larga`).join("\n") : `Operación ${i + 1}`, BigInt(i * 1234), 0n],
  })),
};

const vacio: Reporte = { ...reporteDePrueba(3), filas: [], nota: "Sin datos" };

const detalle = detallePle({ codigo: "031700", filas: BALANCE_317 }, PARAMETROS, EMPRESA, { pendientes: ["Falta la cuenta 5011 en el plan."], observaciones: [] });


const sire = panel({ locales: [local(), local({ id: "d2", referencia: "124", total: "236.00", base: "200.00", igv: "36.00" })], propuesta: { documentos: [propuesto(), propuesto({ referencia: "125", car: "x125" })], observaciones: ["Fila 3 observada"] } });

const expediente = () => expedienteDePrueba({ huella: "ab12", bytes: 10 });

// The batch workbook: a template with manual bases (their columns and the list of codes), a
// document in another currency with an adjustment, and a credit note.
const lotes = () => {
  const flete = { ...plantillaSimple("RCE", { codigo: "FLETE", predeterminada: false, version: "v-f" }) };
  flete.bases = [...flete.bases, { codigo: "B12", concepto: "Flete", origen: "", defecto: "" }, { codigo: "B4", concepto: "Otro", origen: "", defecto: "" }];
  const plantillas = [plantillaSimple("RCE"), flete];
  const docs = [
    documento({ id: "d1" }),
    documento({ id: "d2", serieDocumento: "F002", referencia: "0007", moneda: "USD", total: "-10.00", base: "-8.47", igv: "-1.53", tipoDocumento: "07" }),
  ];
  const ajustes = new Map<string, Ajuste>([["d1", { codigo: "FLETE", bases: { B12: "15.50" }, glosa: "Flete de marzo", centroCosto: "C01", vencimiento: "2024-04-15" }]]);
  const c = contextoLote({ plantillas, cambios: new Map([["2024-03-10", tasa("2024-03-10", "3.7")]]) });
  return excelLotes(c.periodo, "RCE", plantillas, calcularFilas(prepararLote(c), docs, ajustes), ajustes);
};

const informe = (reportes: Reporte[], tipo: TipoExportacion, formato: FormatoExportacion = {}) => async () => {
  const s: Solicitud = { reportes, tipo, formato: { ...FORMATO, ...formato } };
  const salida = new SalidaMemoria();
  await generar(s, generadores, () => {}, salida);
  return salida.bytes();
};

const cada = (nombre: string, reportes: Reporte[], formato: FormatoExportacion = {}): Muestra[] => [
  { nombre: `${nombre}-xlsx`, clase: "xlsx", crear: informe(reportes, "xlsx", formato) },
  ...(reportes.length === 1 ? [{ nombre: `${nombre}-pdf`, clase: "pdf" as const, crear: informe(reportes, "pdf", formato) }] : []),
];

export const MUESTRAS: Muestra[] = [
  ...cada("informe-celdas", [celdas], { firmas: true }),
  ...cada("informe-ancho", [ancho], { firmas: true, detallePDF: true }),
  ...cada("diario", [diario]),
  ...cada("simplificado", [simplificado]),
  ...cada("situacion", [situacion], { detallePDF: true }),
  ...cada("meses", [meses], { orientacion: "portrait" }),
  ...cada("largas", [largas], { tema: "azul", papel: "LETTER", compacto: false, alternar: false, marca: false, autoAncho: false, mostrarUsuario: false }),
  ...cada("vacio", [vacio], { tema: "gris", papel: "A3" }),
  ...cada("ple-detalle", [detalle]),
  ...cada("varios", [diario, situacion, meses, ancho], { tema: "verde" }),
  { nombre: "paquete-ambos", clase: "zip", crear: informe([diario, situacion, celdas], "ambos") },
  { nombre: "paquete-pdf", clase: "zip", crear: informe([situacion, situacion], "zip") },
  { nombre: "sire-comparativo", clase: "xlsx", crear: () => enMemoria((s) => excelSire(sire, compararRegistro(sire), s)) },
  { nombre: "sire-control", clase: "xlsx", crear: () => enMemoria((s) => excelControl(CONTROL, "20123456789", "Comercial SAC", "202503", s)) },
  { nombre: "sire-expediente", clase: "xlsx", crear: () => enMemoria((s) => excelExpediente(expediente(), { ruc: "20100070970", ejercicio: 2024, mes: 3 }, s)) },
  { nombre: "sire-reemplazo", clase: "zip", crear: () => enMemoria((s) => reemplazo(panel({ locales: [local()], propuesta: { documentos: [propuesto()], observaciones: [] } }), true, s)) },
  { nombre: "ple-trabajo", clase: "xlsx", crear: () => enMemoria((s) => escribirExcel([{ codigo: "050100", filas: DIARIO }, { codigo: "050300", filas: VALIDAS["050300"] }, { codigo: "060100", filas: [] }, { codigo: "032300", filas: [] }], PARAMETROS, "Empresa SAC", s)) },
  { nombre: "lotes", clase: "xlsx", crear: lotes },
  { nombre: "ple-zip", clase: "zip", crear: () => enMemoria((s) => empaquetarPle([{ codigo: "050100", filas: DIARIO }, { codigo: "050300", filas: [...VALIDAS["050300"], ["20260300", "1212", "Facturas por cobrar", "01", "", "", "", "1"]] }], PARAMETROS, s)) },
];
