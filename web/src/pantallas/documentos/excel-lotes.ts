// The batch workbook: the preview taken out to a spreadsheet ("Documentos", "Plantillas",
// "Referencias") and read back as adjustments and as documents that exist only in the workbook.
// Loaded on demand; the workbook library only when a workbook is read.
import type { Cell } from "exceljs";
import { enMemoria } from "../../lib/archivos/salida";
import type { Estilo } from "../../lib/xlsx/estilos";
import { letras, LibroXlsx, type HojaXlsx, type Valor } from "../../lib/xlsx/libro";
import { clavePeriodo, esTasaValida, leerImporteLibreConSigno, type Periodo } from "../../lib/dinero";
import { numeroComparable } from "../../lib/serieNumero";
import { cabeInflado, revisarDirectorio } from "../../lib/zip";
import type { Plantilla } from "../comprobantes/apiLista";
import { etiquetaOrigen } from "../../lib/modelo/camposImporte";
import { TIPOS_DOCUMENTO } from "../../lib/tiposDocumento";
import type { DocumentoTributario, Libro } from "../../lib/modelo/documento";
import { esAduana } from "./glosa";
import { esFechaValida } from "../../lib/fecha";
import type { Ajuste, FilaVista } from "./vistaPrevia";

export const tipoExcel = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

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

const FIJAS = [
  ["ID Zulk", 38], ["Tipo", 15], ["Serie", 16], ["Número", 14], ["Emisión", 16], ["RUC o DNI", 18], ["Razón social", 42], ["Moneda", 12],
  ["Base gravada", 17], ["IGV", 15], ["Total", 16], ["Plantilla", 23], ["Glosa", 48], ["Fecha asiento", 18], ["Vencimiento", 18],
  ["Centro de costo", 20], ["Área", 16],
] as const;
const TASAS = ["Fecha TC", "Importes en", "Origen TC", "TC referencial", "Moneda contable", "Total contable"] as const;
const NUMERICAS = new Set([9, 10, 11]);
const IMPORTE = "#,##0.00";

const GRANATE = "FF803750";
const VERDE = "FF176153";
const PIZARRA = "FF475569";

const encabezado = (color: string): Estilo => ({ fuente: { negrita: true, color: "FFFFFFFF" }, relleno: color, alineacion: { horizontal: "center", vertical: "middle" } });

/** A sheet whose every cell takes its column's look, as a spreadsheet shows a typed cell. */
class HojaLotes {
  constructor(
    readonly hoja: HojaXlsx,
    private readonly estilos: readonly number[],
  ) {}

  estilo(columna: number): number {
    return this.estilos[columna] ?? 0;
  }

  fila(valores: readonly Valor[], o: { alto?: number; estilos?: readonly number[] } = {}) {
    return this.hoja.fila(valores.map((v, i) => ({ v, s: o.estilos?.[i] ?? this.estilos[i] ?? 0 })), o);
  }
}

function hojaLotes(libro: LibroXlsx, nombre: string, fijas: { filas: number; columnas: number }, columnas: readonly { ancho: number; estilo?: Estilo }[]): HojaLotes {
  const estilos = columnas.map((c) => (c.estilo ? libro.estilo(c.estilo) : 0));
  return new HojaLotes(libro.hoja(nombre, { congelar: fijas, columnas: columnas.map((c, i) => ({ ancho: c.ancho, estilo: estilos[i] || undefined })) }), estilos);
}

/** The header row: each title in its colour, over its column's look. */
const titulos = (libro: LibroXlsx, h: HojaLotes, textos: readonly string[], columnas: readonly { estilo?: Estilo }[], color: (columna: number) => string, alto?: number) =>
  h.fila(textos, { alto, estilos: textos.map((_, i) => libro.estilo({ ...columnas[i]?.estilo, ...encabezado(color(i + 1)) })) });

const identificacion = (p: Pick<Periodo, "ruc" | "year" | "month">, libro: Libro) => ["Zulk · Lotes 1", p.ruc, clavePeriodo(p), libro];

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

/** The workbook of the rows given (none for the empty format). */
export function crearExcel(
  periodo: Pick<Periodo, "ruc" | "year" | "month">,
  libro: Libro,
  plantillas: readonly Plantilla[],
  filas: readonly FilaVista[],
  ajustes: ReadonlyMap<string, Ajuste>,
): Promise<Uint8Array> {
  return enMemoria(async (salida) => {
    const libroExcel = new LibroXlsx(salida);
    const manuales = basesManuales(plantillas);
    const cabeceras = [...FIJAS.map(([t]) => t), ...manuales, ...TASAS];
    const columnasDocs = cabeceras.map((_, i) => {
      const numerica = NUMERICAS.has(i + 1) || (i >= FIJAS.length && i < FIJAS.length + manuales.length) || i === cabeceras.length - 1;
      return { ancho: FIJAS[i]?.[1] ?? 20, estilo: { formato: numerica ? IMPORTE : i === cabeceras.length - 3 ? "0.000###" : "@" } };
    });
    const docs = hojaLotes(libroExcel, "Documentos", { filas: 2, columnas: 4 }, columnasDocs);
    await docs.fila(identificacion(periodo, libro));
    await titulos(libroExcel, docs, cabeceras, columnasDocs, (c) => (c <= 11 ? GRANATE : c > cabeceras.length - 5 ? PIZARRA : VERDE), 24);
    // Names, glosses and every other text go in as plain string cells, never as formulas.
    for (const f of filas) await docs.fila(filaDocumentos(f, ajustes.get(f.doc.id), manuales));
    docs.hoja.filtro(`A2:${letras(cabeceras.length)}${Math.max(3, filas.length + 2)}`);
    if (plantillas.length > 0) {
      libroExcel.nombrar("CodigosZulk", `Plantillas!$A$2:$A$${plantillas.length + 1}`);
      const hasta = Math.max(1002, filas.length + 2);
      docs.hoja.validar(`L3:L${hasta}`, { lista: "CodigosZulk", vacio: true, error: "Elige un código de Plantillas." });
      // The rows a user may still fill carry the template column's cell, as text.
      const vacia = [...Array<null>(11).fill(null), { v: null, s: docs.estilo(11) }];
      for (let r = filas.length + 3; r <= hasta; r++) await docs.hoja.fila(vacia);
    }
    await docs.hoja.cerrar();

    const arriba: Estilo = { alineacion: { ajustar: true, vertical: "top" } };
    const columnasPlantillas = [26, 48, 14, 60, 44].map((ancho) => ({ ancho, estilo: arriba }));
    const hoja = hojaLotes(libroExcel, "Plantillas", { filas: 1, columnas: 1 }, columnasPlantillas);
    await titulos(libroExcel, hoja, ["Código", "Plantilla", "Moneda", "Bases y orígenes", "Cuentas y movimientos"], columnasPlantillas, () => GRANATE);
    for (const p of plantillas) {
      await hoja.fila([
        p.codigo,
        p.nombre,
        p.moneda ?? "",
        p.bases.map((b) => `${b.codigo} · ${b.concepto} (${b.origen === "" ? "manual" : etiquetaOrigen(b.origen)})`).join("\n"),
        p.lineas.map((l, i) => `L${i + 1} · ${l.cuenta} · ${l.lado} · ${l.formula || l.importe}`).join("\n"),
      ]);
    }
    await hoja.hoja.cerrar();

    const columnasRefs = [{ ancho: 30 }, { ancho: 115, estilo: { alineacion: { ajustar: true } } }];
    const refs = hojaLotes(libroExcel, "Referencias", { filas: 1, columnas: 1 }, columnasRefs);
    await titulos(libroExcel, refs, ["Referencia", "Instrucciones"], columnasRefs, () => GRANATE);
    const mes = clavePeriodo(periodo);
    for (const fila of [
      ["Empresa y registro", `${periodo.ruc} · ${libro} · ${mes}. Conserva la primera fila y las cabeceras.`],
      ["Documentos de Zulk", "Conserva las columnas granate. Edita las verdes. Las bases vinculadas vienen del documento."],
      ["Documento externo", "Deja ID vacío. Usa importes originales en PEN o USD. Fechas AAAA-MM-DD. Zulk obtiene el TC de venta SUNAT."],
      ["SIRE", "Importes en moneda contable. Fecha TC consulta la referencia diaria. El TC aplicado por SIRE se conserva."],
      ["Tipo de cambio", "Fecha TC es opcional para conversiones. Las columnas grises son informativas y se recalculan en Zulk."],
      ["Plantillas", "Usa el código de la segunda hoja. En blanco se aplican las reglas. Las columnas B1, B2… solo admiten bases manuales."],
      ["Notas", "Requieren plantilla propia con el tipo de nota. Usa las partidas en el sentido de la nota."],
      ["Límite", "Hasta 1000 filas por archivo. Verifica los asientos en Zulk antes de confirmar."],
      ...TIPOS_DOCUMENTO.map((t) => [t.codigo, t.descripcion]),
    ]) await refs.fila(fila);
    await refs.hoja.cerrar();
    await libroExcel.terminar();
  });
}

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
