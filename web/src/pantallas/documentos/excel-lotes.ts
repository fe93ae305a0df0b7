// The batch workbook: the preview taken out to a spreadsheet ("Documentos", "Plantillas",
// "Referencias") and read back as adjustments and as documents that exist only in the workbook.
// Loaded on demand; the workbook library only when a workbook is read.
import type { Cell } from "exceljs";
import { enMemoria } from "../../lib/archivos/salida";
import { escribirLibroLotes, FIJAS, identificacion, TASAS, type ContenidoLotes } from "../../lib/documentos/libroLotes";
import { esTasaValida, leerImporteLibreConSigno, type Periodo } from "../../lib/dinero";
import { numeroComparable } from "../../lib/serieNumero";
import { cabeInflado, revisarDirectorio } from "../../lib/zip";
import type { Plantilla } from "../comprobantes/apiLista";
import { etiquetaOrigen } from "../../lib/modelo/camposImporte";
import type { DocumentoTributario, Libro } from "../../lib/modelo/documento";
import { esAduana } from "./glosa";
import { esFechaValida } from "../../lib/fecha";
import type { Ajuste, FilaVista } from "./vistaPrevia";

export const MAXIMO_EXCEL = 5 * 1024 * 1024;
const MAXIMO_CONTENIDO = 32 * 1024 * 1024;

export const TEXTOS_EXCEL = {
  tamano: "El Excel supera 5 MB.",
  firma: "Se esperaba un libro .xlsx de Zulk.",
  estructura: "Estructura Excel inválida.",
  contenido: "El contenido del Excel supera 32 MB.",
  formato: "El Excel no corresponde al formato, RUC, período o registro activo.",
  dimensiones: "Se admiten hasta 1000 filas y 256 columnas.",
  cabeceras: "Se modificaron las cabeceras de Documentos.",
  importes: "Revisa base, IGV y total. Usa hasta dos decimales.",
  ajeno: "El documento no está en este período.",
  repetido: "Documento repetido o ya contabilizado.",
  modificado: "Se modificaron datos del comprobante original.",
  externo: "Revisa tipo, serie, número, nombre, moneda PEN o USD y fecha de emisión.",
  aduana: "Importa la declaración desde SIRE para conservar la aduana y el año.",
  identidad: "Se requiere RUC para compras. En ventas se admite DNI o cliente no identificado.",
  existe: "El comprobante ya existe en Zulk o se repite en el archivo.",
  vencimiento: "Vencimiento inválido.",
  fechaCambio: "Fecha de cambio inválida.",
  vacio: "No hay filas con datos en Documentos.",
} as const;

const numeroBase = (codigo: string) => Number(codigo.slice(1));

/** The manual base codes of the templates shown, by their number. */
export function basesManuales(plantillas: readonly Plantilla[]): string[] {
  const codigos = new Set(plantillas.flatMap((p) => p.bases.filter((b) => b.origen === "").map((b) => b.codigo)));
  return [...codigos].sort((a, b) => numeroBase(a) - numeroBase(b));
}

const numero = (texto: string | undefined) => (texto ? Number(leerImporteLibreConSigno(texto)) / 100 : null);

function origenTasa(f: FilaVista): string {
  if (f.aplicado) return "SIRE";
  if (f.convertir) return `${f.fuente === "PDF" ? "PDF" : "SUNAT"} · Venta`;
  if (f.referenciaTC) return `Ref. venta ${f.referenciaTC.fuente}`;
  return "";
}

function filaDocumentos(f: FilaVista, a: Ajuste | undefined, manuales: readonly string[]): (string | number | null)[] {
  const d = f.doc;
  const externa = d.id.startsWith("excel:");
  const propias = new Set(f.plantilla?.bases.filter((b) => b.origen === "").map((b) => b.codigo) ?? []);
  const tasa = f.tasa || f.referenciaTC?.venta || "";
  return [
    externa ? "" : d.id, d.tipoDocumento, d.serieDocumento, d.referencia, d.fechaDocumento, d.rucTercero || d.identidad || "", d.razonSocial, d.moneda,
    numero(d.base), numero(d.igv), numero(d.total), f.codigo, f.glosa, f.fecha, a?.vencimiento ?? d.vencimiento ?? "", a?.centroCosto ?? "", a?.area ?? "",
    ...manuales.map((c) => (propias.has(c) && a?.bases?.[c] ? Number(a.bases[c]) : null)),
    f.convertir || d.origen === "SIRE" ? f.fechaCambio : "",
    f.origen,
    origenTasa(f),
    esTasaValida(tasa) ? Number(tasa) : null,
    f.destino,
    f.errores.length === 0 ? Number(f.debeContable - f.manual) / 100 : null,
  ];
}

/** What the batch workbook shows of the rows given (none for the empty format), ready for its writer. */
export function contenidoLotes(
  periodo: Pick<Periodo, "ruc" | "year" | "month">,
  libro: Libro,
  plantillas: readonly Plantilla[],
  filas: readonly FilaVista[],
  ajustes: ReadonlyMap<string, Ajuste>,
): ContenidoLotes {
  const manuales = basesManuales(plantillas);
  return {
    periodo: { ruc: periodo.ruc, year: periodo.year, month: periodo.month },
    libro,
    manuales,
    filas: filas.map((f) => filaDocumentos(f, ajustes.get(f.doc.id), manuales)),
    plantillas: plantillas.map((p) => ({
      codigo: p.codigo,
      nombre: p.nombre,
      moneda: p.moneda ?? "",
      bases: p.bases.map((b) => `${b.codigo} · ${b.concepto} (${b.origen === "" ? "manual" : etiquetaOrigen(b.origen)})`).join("\n"),
      lineas: p.lineas.map((l, i) => `L${i + 1} · ${l.cuenta} · ${l.lado} · ${l.formula || l.importe}`).join("\n"),
    })),
  };
}

/** The workbook written whole in memory, as the worker writes it into the save. */
export const crearExcel = (...a: Parameters<typeof contenidoLotes>): Promise<Uint8Array> => enMemoria((s) => escribirLibroLotes(contenidoLotes(...a), s));

// ---- Reading ----

class FalloExcel extends Error {}
const fallar = (texto: string): never => {
  throw new FalloExcel(texto);
};

/** A cell as text: "" empty, a date as its UTC day, a text or number as its trimmed text; anything else refused. */
function textoCelda(celda: Cell): string {
  const v = celda.value;
  if (v === null || v === undefined) return "";
  if (v instanceof Date) return v.toISOString().slice(0, 10);
  if (typeof v === "string" || typeof v === "number") return String(v).trim();
  return fallar(`Usa solo texto, fechas o importes en ${celda.address}. Pega las fórmulas como valores.`);
}

const AMOUNT = /^\d{1,12}(\.\d{1,2})?$/;
const conPunto = (t: string) => t.replace(",", ".");
const importeValido = (t: string) => AMOUNT.test(conPunto(t).replace(/^-/, ""));
const centavos = (t: string | undefined) => leerImporteLibreConSigno(conPunto(t ?? ""));
const BASE = /^B[1-9]\d{0,5}$/;

/** The identity under which a document may exist only once: RUC (purchases), type, series, number. */
function claveExterna(libro: Libro, ruc: string, tipo: string, serie: string, numeroDoc: string): string {
  return [libro === "RCE" ? ruc : "", tipo.padStart(2, "0"), numeroComparable(serie), numeroComparable(numeroDoc)].join("|");
}

export interface LecturaExcel {
  ajustes: Map<string, Ajuste>;
  nuevos: DocumentoTributario[];
}

/** Reads a batch workbook of this company, month and register; rejects with one text. */
export async function leerExcel(
  bytes: Uint8Array,
  periodo: Pick<Periodo, "ruc" | "year" | "month">,
  libro: Libro,
  plantillas: readonly Plantilla[],
  documentos: readonly DocumentoTributario[],
): Promise<LecturaExcel> {
  try {
    return await leer(bytes, periodo, libro, plantillas, documentos);
  } catch (e) {
    if (e instanceof FalloExcel) throw e.message;
    throw TEXTOS_EXCEL.firma;
  }
}

async function leer(
  bytes: Uint8Array,
  periodo: Pick<Periodo, "ruc" | "year" | "month">,
  libro: Libro,
  plantillas: readonly Plantilla[],
  documentos: readonly DocumentoTributario[],
): Promise<LecturaExcel> {
  if (bytes.length > MAXIMO_EXCEL) fallar(TEXTOS_EXCEL.tamano);
  const directorio = revisarDirectorio(bytes, { entradas: 301, contenido: MAXIMO_CONTENIDO });
  if (directorio) fallar(TEXTOS_EXCEL[directorio]);
  // The sizes the directory declares may lie: count what every entry really inflates to.
  if (!(await cabeInflado(bytes, MAXIMO_CONTENIDO))) fallar(TEXTOS_EXCEL.contenido);

  const { default: ExcelJS } = await import("exceljs");
  const libroExcel = new ExcelJS.Workbook();
  await libroExcel.xlsx.load(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer);
  const hoja = libroExcel.getWorksheet("Documentos");
  if (!hoja) return fallar(TEXTOS_EXCEL.formato);
  const esperada = identificacion(periodo, libro);
  const primera = [1, 2, 3, 4].map((c) => {
    const v = hoja.getCell(1, c).value;
    return typeof v === "string" ? v : v === null || v === undefined ? "" : String(v);
  });
  if (primera.some((t, i) => t !== esperada[i])) fallar(TEXTOS_EXCEL.formato);
  if (hoja.columnCount > 256 || hoja.rowCount > 1002) fallar(TEXTOS_EXCEL.dimensiones);

  const titulos: string[] = [];
  for (let c = 1; c <= hoja.columnCount; c++) titulos.push(textoCelda(hoja.getCell(2, c)));
  while (titulos.length > 0 && titulos[titulos.length - 1] === "") titulos.pop();
  const conTasas = titulos.length >= FIJAS.length + TASAS.length && TASAS.every((t, i) => titulos[titulos.length - TASAS.length + i] === t);
  const fin = conTasas ? titulos.length - TASAS.length : titulos.length;
  const codigosBase = titulos.slice(FIJAS.length, fin);
  if (FIJAS.some(([t], i) => titulos[i] !== t) || codigosBase.some((c, i) => !BASE.test(c) || codigosBase.indexOf(c) !== i)) fallar(TEXTOS_EXCEL.cabeceras);
  const columnaTc = conTasas ? fin : -1;

  const porId = new Map(documentos.map((d) => [d.id, d]));
  const claves = new Set(documentos.map((d) => claveExterna(libro, d.rucTercero ?? "", d.tipoDocumento, d.serieDocumento, d.referencia)));
  const porCodigo = new Map(plantillas.map((p) => [p.codigo, p]));
  const vistos = new Set<string>();
  const ajustes = new Map<string, Ajuste>();
  const nuevos: DocumentoTributario[] = [];
  const ultimoDia = new Date(Date.UTC(Number(periodo.year), periodo.month, 0)).toISOString().slice(0, 10);

  for (let r = 3; r <= hoja.rowCount; r++) {
    const fila = (t: string): never => fallar(`Fila ${r} · ${t}`);
    const celda = (c: number) => {
      try {
        return textoCelda(hoja.getCell(r, c));
      } catch (e) {
        return fila((e as Error).message);
      }
    };
    const celdas: string[] = [];
    for (let c = 1; c <= fin; c++) celdas.push(celda(c));
    const fechaCambio = columnaTc >= 0 ? celda(columnaTc + 1) : "";
    if (celdas.every((t) => t === "")) continue;
    const [id, tipo, serie, numeroDoc, emision, identidad, razon, moneda, base, igv, total, plantilla, glosa, fecha, vence, centro, area] = celdas;
    const manuales = codigosBase.map((c, i) => [c, celdas[FIJAS.length + i]] as const);

    if (![base, igv, total].every(importeValido)) fila(TEXTOS_EXCEL.importes);
    let docId: string;
    if (id) {
      const d = porId.get(id);
      if (!d) return fila(TEXTOS_EXCEL.ajeno);
      if (d.asientos.length > 0 || vistos.has(id)) fila(TEXTOS_EXCEL.repetido);
      const igual =
        tipo === d.tipoDocumento && serie === d.serieDocumento && numeroDoc === d.referencia && emision === d.fechaDocumento &&
        identidad === (d.rucTercero || d.identidad || "") && razon === d.razonSocial.trim() && moneda === d.moneda &&
        centavos(total) === centavos(d.total) && centavos(base) === centavos(d.base) && centavos(igv) === centavos(d.igv);
      if (!igual) fila(TEXTOS_EXCEL.modificado);
      vistos.add(id);
      docId = id;
    } else {
      const bien =
        /^\d{1,2}$/.test(tipo) && /^[A-Za-z0-9]{1,20}$/.test(serie) && /^[A-Za-z0-9]{1,20}$/.test(numeroDoc) && razon !== "" &&
        (moneda === "PEN" || moneda === "USD") && esFechaValida(emision) && emision <= ultimoDia;
      if (!bien) fila(TEXTOS_EXCEL.externo);
      const tipoDoc = tipo.padStart(2, "0");
      if (esAduana({ tipoDocumento: tipoDoc })) fila(TEXTOS_EXCEL.aduana);
      const ruc = /^\d{11}$/.test(identidad) ? identidad : "";
      if (!ruc && (libro === "RCE" || !(identidad === "" || /^\d{8}$/.test(identidad)))) fila(TEXTOS_EXCEL.identidad);
      const clave = claveExterna(libro, ruc, tipoDoc, serie, numeroDoc);
      if (claves.has(clave)) fila(TEXTOS_EXCEL.existe);
      claves.add(clave);
      docId = `excel:${crypto.randomUUID()}`;
      nuevos.push({
        id: docId,
        origen: "Excel",
        libro,
        asientos: [],
        tipoDocumento: tipoDoc,
        serieDocumento: serie.toUpperCase(),
        referencia: numeroDoc,
        fechaDocumento: emision,
        identidad,
        tipoIdentidad: ruc ? "6" : identidad ? "1" : "",
        rucTercero: ruc,
        razonSocial: razon,
        moneda,
        base: conPunto(base),
        igv: conPunto(igv),
        total: conPunto(total),
        vencimiento: vence,
      });
    }

    const codigo = plantilla.toUpperCase();
    const elegida = codigo ? porCodigo.get(codigo) : undefined;
    if (codigo && !elegida) fila(`No existe la plantilla ${codigo} en esta empresa.`);
    const bases: Record<string, string> = {};
    for (const [c, valor] of manuales) {
      if (valor === "") continue;
      const v = conPunto(valor);
      if (!AMOUNT.test(v) || !elegida?.bases.some((b) => b.codigo === c && b.origen === "")) {
        fila(`Revisa ${c}. Solo se admiten importes de bases manuales de la plantilla elegida.`);
      }
      bases[c] = v;
    }
    if (vence && !esFechaValida(vence)) fila(TEXTOS_EXCEL.vencimiento);
    if (fechaCambio && !esFechaValida(fechaCambio)) fila(TEXTOS_EXCEL.fechaCambio);

    const ajuste: Ajuste = { centroCosto: centro, area, bases };
    if (codigo) ajuste.codigo = codigo;
    if (glosa) ajuste.glosa = glosa;
    if (fecha) ajuste.fecha = fecha;
    if (fechaCambio) ajuste.fechaCambio = fechaCambio;
    if (vence) ajuste.vencimiento = vence;
    ajustes.set(docId, ajuste);
  }
  if (ajustes.size === 0) fallar(TEXTOS_EXCEL.vacio);
  return { ajustes, nuevos };
}
