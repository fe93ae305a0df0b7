// The non-domiciled annex: 35 cells a line (up to ten free ones after), each line checked in
// a fixed order so that the first failure is the one named.
import { centavos } from "../../../lib/sire/filas";
import { numeroComparable } from "../../../lib/serieNumero";

export const COLUMNAS_EXTERIOR = [
  "Período", "CAR", "Emisión", "Tipo", "Serie", "Número", "Valor", "Otros", "Total", "Tipo CF", "Serie CF", "Año DAM",
  "Número CF", "Retención IGV", "Moneda", "TC", "País", "Proveedor", "Domicilio", "ID", "ID beneficiario", "Beneficiario",
  "País beneficiario", "Vínculo", "Renta bruta", "Deducción", "Renta neta", "Tasa", "Retención", "Convenio", "Exoneración",
  "Tipo renta", "Modalidad", "Art. 76", "CAR original",
] as const;

export interface FilaExterior {
  id: string;
  linea: string;
  fecha: string;
  documento: string;
  pais: string;
  proveedor: string;
  total: string;
  moneda: string;
  tc: string;
}

const IMPORTE = /^-?\d{1,12}(\.\d{1,2})?$/;
const CONTROL = /[\u0000-\u001f\u007f]/;

function fechaReal(t: string): { anio: number; mes: number; dia: number } | null {
  const m = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(t);
  if (!m) return null;
  const [dia, mes, anio] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const d = new Date(Date.UTC(anio, mes - 1, dia));
  return d.getUTCFullYear() === anio && d.getUTCMonth() === mes - 1 && d.getUTCDate() === dia ? { anio, mes, dia } : null;
}

/** The key that makes a line a duplicate: country, beneficiary or provider, kind, serie, number. */
export function claveExterior(c: readonly string[]): string {
  return [c[16], c[19] || c[17], c[3], numeroComparable(c[4]), numeroComparable(c[5])].join(":").toUpperCase();
}

/** One line's failure, or its row. */
function revisarLinea(c: string[], aaaamm: string, moneda: string): string | FilaExterior {
  if (c.length < 35 || c.length > 45 || c.some((x) => x.length > 200 || CONTROL.test(x))) return "Revisa las 35 columnas del anexo y los campos libres.";
  if (c[0] !== aaaamm) return "El período no coincide.";
  const f = fechaReal(c[2]);
  if (!f || f.anio * 100 + f.mes > Number(aaaamm)) return "Fecha de emisión inválida.";
  if (!["00", "91", "97", "98"].includes(c[3]) || c[5] === "" || c[4].length > 20 || c[5].length > 20) return "Revisa el documento del exterior.";
  if (c[17] === "" || c[17].length > 100 || !/^\d{4}$/.test(c[16]) || !/^\d{2}$/.test(c[29]) || !/^\d{2}$/.test(c[31])) {
    return "Falta país, proveedor, convenio o tipo de renta.";
  }
  const tc = /^\d\.\d{3}$/.test(c[15]) && /[1-9]/.test(c[15]);
  if (!/^[A-Z]{3}$/.test(c[14]) || ((c[14] !== moneda || c[15] !== "") && !tc)) return "Revisa moneda y TC.";
  if ([c[1], c[34]].some((x) => x !== "" && !/^[A-Za-z0-9]{27}$/.test(x))) return "CAR inválido.";
  const montos = [6, 7, 13, 24, 25, 26, 28];
  if (!IMPORTE.test(c[8]) || montos.some((i) => c[i] !== "" && !IMPORTE.test(c[i])) || centavos(c[6]) + centavos(c[7]) !== centavos(c[8])) {
    return "Valor y otros deben cuadrar con el total.";
  }
  return {
    id: claveExterior(c),
    linea: c.join("|"),
    fecha: `${c[2].slice(6)}-${c[2].slice(3, 5)}-${c[2].slice(0, 2)}`,
    documento: [c[3], c[4], c[5]].join("-"),
    pais: c[16],
    proveedor: c[17],
    total: c[8],
    moneda: c[14],
    tc: c[15],
  };
}

/** Every operation of an annex text; throws "Fila n · …" at the first wrong line. */
export function leerExterior(texto: string, aaaamm: string, moneda: string | null): FilaExterior[] {
  const filas: FilaExterior[] = [];
  const vistas = new Set<string>();
  const lineas = texto.replace(/^\uFEFF/, "").split(/\r?\n/);
  lineas.forEach((linea, i) => {
    if (linea.trim() === "") return;
    if (/^per[ií]odo[|\t]/i.test(linea.trim())) return;
    const c = linea.split(/[|\t]/).map((x) => x.trim());
    if (c.length > 35 && c[c.length - 1] === "") c.pop();
    const r = revisarLinea(c, aaaamm, moneda ?? "PEN");
    const fallo = typeof r === "string" ? r : vistas.has(r.id) ? "Documento duplicado." : null;
    if (fallo) throw `Fila ${i + 1} · ${fallo}`;
    const fila = r as FilaExterior;
    vistas.add(fila.id);
    filas.push(fila);
  });
  if (filas.length === 0) throw "Sin operaciones de no domiciliados.";
  return filas;
}
