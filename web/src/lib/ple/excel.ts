// The working workbook of the electronic books: one sheet per selected text format with its rows
// as text, and the same sheets read back as a stream, row by row.
import type { Salida } from "../archivos/salida";
import type { Fuente } from "../xlsx/estilos";
import { ZipDanado, ZipExcedido } from "../archivos/lectorZip";
import { leerLibroXlsx, LibroDanado, type CeldaLeida, type FilaLeida } from "../xlsx/lector";
import { letras, LibroXlsx } from "../xlsx/libro";
import { XmlDanado } from "../xlsx/xml";
import { revisarDirectorio } from "../zip";
import { campoPeriodo, formato, type ArchivoPle, type Parametros, type Regla } from "./formatos";
import { ARCHIVO_GRANDE, MAXIMO_ARCHIVO } from "./lectura";

/**
 * Most bytes the workbook's entries may inflate to. A month of 100,000 journal lines in "Diario y
 * Mayor", as this program writes it, is a 20 MB file whose sheets inflate to about 230 MB (5.1
 * alone: 8 MB and 115 MB), so the cap is sixteen times the largest file taken; it keeps a hostile
 * ZIP from holding the worker, which reads the sheets as they inflate.
 */
export const MAXIMO_INFLADO = 16 * MAXIMO_ARCHIVO;

export const EXCEL = {
  sinTexto: "Selecciona un formato de texto para preparar el Excel.",
  sinFilas: "No hay filas en las hojas de los formatos seleccionados.",
  noEsLibro: "El archivo no es un libro Excel (.xlsx) válido.",
  inflado: "El contenido del Excel supera 384 MB.",
} as const;

const GRANATE = "FF722544";
const GRIS = "FF596370";
const BLANCO = "FFFFFFFF";

const TIPOS: Record<Regla["letra"], string> = { a: "Alfanumérico", t: "Texto", n: "Numérico", f: "DD/MM/AAAA", d: "Decimal" };

export const nombreHoja = (codigo: string) => `PLE ${codigo}`;

/** Row 2 of a sheet: what the rows belong to. */
const identificacion = (codigo: string, p: Parametros) => [p.ruc, campoPeriodo(codigo, p), p.moneda, codigo].join(" · ");

function notaCampo(n: number, r: Regla): string {
  const largo = r.letra === "f" ? "" : ` ${r.letra === "d" ? `${r.largo}.${r.decimales}` : r.largo}`;
  return `Campo ${n} · ${r.obligatorio ? "Obligatorio" : "Condicional u opcional"} · ${TIPOS[r.letra]}${largo}`;
}

async function hojaFormato(libro: LibroXlsx, a: ArchivoPle, p: Parametros, empresa: string) {
  const f = formato(a.codigo);
  const n = f.campos.length;
  // Every cell is text, as its column is: codes keep their zeros when typed over.
  const texto = libro.estilo({ formato: "@" });
  const pintado = (fondo: string, fuente: Fuente) => libro.estilo({ relleno: fondo, fuente, alineacion: { vertical: "middle" }, formato: "@" });
  const hoja = libro.hoja(nombreHoja(a.codigo), {
    congelar: { filas: 3, columnas: 2 },
    columnas: f.campos.map((campo, i) => ({ ancho: Math.max(15, campo.length + 4, i === 1 ? 24 : 0), estilo: texto })),
  });
  const combinada = async (valor: string, s: number, alto: number) => {
    await hoja.fila(f.campos.map((_, i) => ({ v: i === 0 ? valor : null, s })), { alto });
    hoja.combinar(hoja.filas, 1, hoja.filas, n);
  };
  await combinada(`${f.numero} · ${f.titulo}   /   ${empresa}`, pintado(GRANATE, { negrita: true, tamano: 14, color: BLANCO }), 29);
  await combinada(identificacion(a.codigo, p), pintado("FFF6EAF0", { tamano: 11, color: "FF4F2638" }), 21);
  const obligatorio = pintado(GRANATE, { negrita: true, color: BLANCO });
  const opcional = pintado(GRIS, { negrita: true, color: BLANCO });
  await hoja.fila(f.campos.map((campo, i) => ({ v: campo, s: f.reglas_[i].obligatorio ? obligatorio : opcional })), { alto: 26 });
  f.campos.forEach((_, i) => hoja.nota(3, i + 1, notaCampo(i + 1, f.reglas_[i])));
  for (const fila of a.filas) await hoja.fila(fila, { estilo: texto });
  hoja.filtro(`A3:${letras(n)}${Math.max(4, 3 + a.filas.length)}`);
  await hoja.cerrar();
}

/** The workbook of the selected text formats, as their files stand now, written into `salida`. */
export async function escribirExcel(archivos: readonly ArchivoPle[], p: Parametros, empresa: string, salida: Salida): Promise<void> {
  const deTexto = archivos.filter((a) => formato(a.codigo).campos.length > 0);
  if (deTexto.length === 0) throw new Error(EXCEL.sinTexto);
  // Level 6: the workbook comes back through "Incorporar Excel", which takes files of up to 24 MB;
  // at level 1 a month of 100,000 lines in "Diario y Mayor" passes it.
  const libro = new LibroXlsx(salida, { creador: "Zulk", compresion: 6 });
  for (const a of deTexto) await hojaFormato(libro, a, p, empresa);
  await libro.terminar();
}

const dosDigitos = (n: number) => String(n).padStart(2, "0");

/** A cell as the field's text, or null when it is a formula, a code typed as a number or a lossy number. */
function valorCelda(c: CeldaLeida, r: Regla): string | null {
  if (c.formula || c.tipo === "error" || c.tipo === "logico") return null;
  if (c.tipo === "texto") return c.valor;
  const v = Number(c.valor);
  if (!Number.isFinite(v)) return null;
  if (c.fecha) {
    if (r.letra !== "f") return null;
    const d = new Date(Math.round((v - 25_569) * 86_400_000));
    return Number.isNaN(d.getTime()) ? null : `${dosDigitos(d.getUTCDate())}/${dosDigitos(d.getUTCMonth() + 1)}/${d.getUTCFullYear()}`;
  }
  if (r.letra === "d") {
    const s = String(v);
    if (/^-?\d+(\.\d+)?$/.test(s) && s.replace(/\D/g, "").length <= 15) return s;
  }
  return null;
}

const mismaFila = (a: readonly string[], b: readonly string[] | undefined) => b !== undefined && a.length === b.length && a.every((v, i) => v === b[i]);

/**
 * One sheet's rows as they arrive: rows 2 and 3 checked, the rest turned into field texts. While
 * they equal `referencia`'s (the proposal), they are counted instead of kept: a workbook taken
 * back unchanged holds no second copy of a large month.
 */
function lectorHoja(codigo: string, p: Parametros, referencia: readonly string[][]) {
  const f = formato(codigo);
  const n = f.campos.length;
  const nombre = nombreHoja(codigo);
  let iguales = 0;
  let propias: string[][] | null = null;
  const guardar = (valores: string[]) => {
    if (!propias && mismaFila(valores, referencia[iguales])) iguales++;
    else (propias ??= referencia.slice(0, iguales)).push(valores);
  };
  // Header rows checked so far; rows arrive in order, so a missing one shows as a later number.
  let revisadas = 1;
  const revisar = (numero: number, celdas: CeldaLeida[]) => {
    const texto = (columna: number) => {
      const c = celdas.find((x) => x.columna === columna);
      return c?.tipo === "texto" ? c.valor : null;
    };
    if (revisadas < 2 && numero >= 2) {
      if (numero !== 2 || texto(1) !== identificacion(codigo, p)) throw new Error(`${nombre} · El RUC, el corte, la moneda o el formato no coinciden.`);
      revisadas = 2;
    }
    if (revisadas < 3 && numero >= 3) {
      if (numero !== 3 || f.campos.some((campo, i) => texto(i + 1) !== campo) || texto(n + 1)) throw new Error(`${nombre} · Cambió el orden o el nombre de los campos.`);
      revisadas = 3;
    }
  };
  return {
    filas: () => propias ?? referencia.slice(0, iguales),
    fila({ numero, celdas }: FilaLeida) {
      revisar(numero, celdas);
      if (numero < 4) return;
      const valores = f.campos.map(() => "");
      for (const c of celdas) {
        if (c.columna > n) {
          if (c.valor !== "" || c.formula) throw new Error(`${nombre} · Campo adicional en ${c.ref}`);
          continue;
        }
        const v = valorCelda(c, f.reglas_[c.columna - 1]);
        if (v === null) throw new Error(`${nombre} · ${c.ref} · Usa valores de texto para los códigos y evita fórmulas o números con pérdida de precisión.`);
        valores[c.columna - 1] = v;
      }
      if (valores.some((v) => v !== "")) guardar(valores);
    },
    /** A sheet that ends before its header rows. */
    terminar() {
      revisar(3, []);
    },
  };
}

/** The rows of every selected text format whose sheet holds any, beside `propuesta`'s rows of each; refuses with one text. */
export async function leerExcel(bytes: Uint8Array, seleccion: readonly string[], p: Parametros, propuesta: Readonly<Record<string, readonly string[][]>> = {}): Promise<ArchivoPle[]> {
  if (bytes.length > MAXIMO_ARCHIVO) throw new Error(ARCHIVO_GRANDE);
  const directorio = revisarDirectorio(bytes, { entradas: 1000, contenido: MAXIMO_INFLADO });
  if (directorio === "contenido") throw new Error(EXCEL.inflado);
  if (directorio) throw new Error(EXCEL.noEsLibro);
  const codigos = new Map(seleccion.filter((c) => formato(c).campos.length > 0).map((c) => [nombreHoja(c), c]));
  const lectores = new Map<string, ReturnType<typeof lectorHoja>>();
  const lector = (hoja: string) => {
    let l = lectores.get(hoja);
    if (!l) {
      const codigo = codigos.get(hoja)!;
      lectores.set(hoja, (l = lectorHoja(codigo, p, propuesta[codigo] ?? [])));
    }
    return l;
  };
  try {
    leerLibroXlsx(bytes, MAXIMO_INFLADO, (hoja) => codigos.has(hoja) && (lector(hoja), true), (hoja, fila) => lector(hoja).fila(fila));
  } catch (e) {
    // The sizes a directory declares may lie: the reader counts what every part really inflates to.
    if (e instanceof ZipExcedido) throw new Error(EXCEL.inflado);
    if (e instanceof ZipDanado || e instanceof LibroDanado || e instanceof XmlDanado) throw new Error(EXCEL.noEsLibro);
    throw e;
  }
  const archivos: ArchivoPle[] = [];
  for (const [hoja, codigo] of codigos) {
    const l = lectores.get(hoja);
    if (!l) continue;
    l.terminar();
    const filas = l.filas();
    if (filas.length > 0) archivos.push({ codigo, filas });
  }
  if (archivos.length === 0) throw new Error(EXCEL.sinFilas);
  return archivos;
}
