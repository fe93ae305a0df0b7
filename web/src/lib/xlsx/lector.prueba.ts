// Small workbooks written part by part for the tests, in the shapes Excel and LibreOffice save.
import { zipEscrito } from "../zip.prueba";

const bytes = (t: string) => new TextEncoder().encode(t);
const NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';

/** The workbook part and its relationships for sheets named `hojas`, sheet N in worksheets/sheetN.xml. */
export function partesLibro(...hojas: string[]) {
  return [
    { nombre: "xl/workbook.xml", datos: bytes(`<?xml version="1.0"?><workbook ${NS}><sheets>${hojas.map((h, i) => `<sheet name="${h}" sheetId="${i + 1}" r:id="rId${i + 1}"/>`).join("")}</sheets></workbook>`) },
    {
      nombre: "xl/_rels/workbook.xml.rels",
      datos: bytes(`<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${hojas.map((_, i) => `<Relationship Id="rId${i + 1}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet${i + 1}.xml"/>`).join("")}</Relationships>`),
    },
  ];
}

export interface PartesPrueba {
  /** Sheet name → what goes inside its <sheetData>. */
  hojas: Record<string, string>;
  /** The <si> items of the shared strings. */
  compartidos?: string[];
  /** What goes inside <styleSheet>. */
  estilos?: string;
}

export function libroPrueba({ hojas, compartidos, estilos }: PartesPrueba): Uint8Array {
  const nombres = Object.keys(hojas);
  return zipEscrito([
    ...nombres.map((n, i) => ({ nombre: `xl/worksheets/sheet${i + 1}.xml`, datos: bytes(`<?xml version="1.0" encoding="UTF-8"?>\n<worksheet ${NS}><sheetData>${hojas[n]}</sheetData></worksheet>`) })),
    ...(compartidos ? [{ nombre: "xl/sharedStrings.xml", datos: bytes(`<sst ${NS} count="${compartidos.length}">${compartidos.map((s) => `<si>${s}</si>`).join("")}</sst>`) }] : []),
    ...(estilos ? [{ nombre: "xl/styles.xml", datos: bytes(`<styleSheet ${NS}>${estilos}</styleSheet>`) }] : []),
    ...partesLibro(...nombres),
  ]);
}
