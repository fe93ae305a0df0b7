// SUNAT's monthly exchange-rate PDF: one page whose text holds the month's header and then the
// table "Día Compra Venta" (possibly repeated side by side) up to "Notas:". Loaded on demand
// together with PDF.js.
import { pdfJs, type PdfJs } from "../../lib/pdfjs";

/** [day, buying, selling], sorted by day. */
export type FilaPdf = [number, string, string];

const MESES_SUNAT = ["ENERO", "FEBRERO", "MARZO", "ABRIL", "MAYO", "JUNIO", "JULIO", "AGOSTO", "SETIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"];
const CABECERA = /SUNAT TIPO DE CAMBIO ([A-ZÁÉÍÓÚÑ]+) ?- ?(\d{4}) TIPO DE CAMBIO PUBLICADO AL ?: ?(?:D[IÍ]A COMPRA VENTA ?)+/;
const INVALIDO = "El PDF contiene una fecha o cotización inválida, repetida o incompleta.";
const TOPE = 1_048_576;

function filasDelTexto(bruto: string, anio: number, mes: number): FilaPdf[] {
  const texto = bruto.toUpperCase().replace("SEPTIEMBRE", "SETIEMBRE").replace(/\s+/g, " ").trim();
  const cabecera = CABECERA.exec(texto);
  if (!cabecera) throw "Selecciona el PDF de tipo de cambio mensual descargado de SUNAT.";
  if (cabecera[1] !== MESES_SUNAT[mes - 1] || Number(cabecera[2]) !== anio) throw "El PDF no corresponde al período abierto.";
  const resto = texto.slice(cabecera.index + cabecera[0].length);
  const fin = /NOTAS ?:/.exec(resto);
  const palabras = (fin ? resto.slice(0, fin.index) : resto).trim().split(" ").filter((p) => p !== "");
  if (palabras.length === 0 || palabras.length % 3 !== 0) throw INVALIDO;
  const dias = new Date(Date.UTC(anio, mes, 0)).getUTCDate();
  const filas: FilaPdf[] = [];
  const vistos = new Set<number>();
  for (let i = 0; i < palabras.length; i += 3) {
    const [d, compra, venta] = palabras.slice(i, i + 3);
    const dia = Number(d);
    if (!/^\d{1,2}$/.test(d) || dia < 1 || dia > dias || vistos.has(dia)) throw INVALIDO;
    for (const t of [compra, venta]) if (!/^\d{1,4}\.\d{3}$/.test(t) || !/[1-9]/.test(t)) throw INVALIDO;
    vistos.add(dia);
    filas.push([dia, compra, venta]);
  }
  return filas.sort((a, b) => a[0] - b[0]);
}

/** The rows of SUNAT's PDF of the open month; rejects with the text to show. */
export async function leerPDF(archivo: Blob, anio: number, mes: number, cargar: () => Promise<PdfJs> = pdfJs): Promise<FilaPdf[]> {
  if (archivo.size > TOPE) throw "El PDF mensual supera 1 MB.";
  const pdfjs = await cargar();
  const tarea = pdfjs.getDocument({ data: new Uint8Array(await archivo.arrayBuffer()), isEvalSupported: false, stopAtErrors: true, useSystemFonts: true });
  try {
    const doc = await tarea.promise;
    if (doc.numPages !== 1) throw "Selecciona el PDF de un solo mes de SUNAT.";
    const pagina = await doc.getPage(1);
    const contenido = await pagina.getTextContent();
    const texto = contenido.items.map((item) => ("str" in item ? item.str : "")).join(" ");
    return filasDelTexto(texto, anio, mes);
  } catch (fallo) {
    if (typeof fallo === "string") throw fallo;
    throw "Selecciona el PDF de tipo de cambio mensual descargado de SUNAT.";
  } finally {
    await tarea.destroy();
  }
}
