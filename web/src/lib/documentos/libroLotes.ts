// The batch workbook's layout and its writer: "Documentos", "Plantillas" and "Referencias", from
// rows already turned into cell values, so that the report worker can write it.
import type { Salida } from "../archivos/salida";
import { clavePeriodo, type Periodo } from "../dinero";
import type { Libro } from "../modelo/documento";
import { TIPOS_DOCUMENTO } from "../tiposDocumento";
import type { Estilo } from "../xlsx/estilos";
import { letras, LibroXlsx, type HojaXlsx, type Valor } from "../xlsx/libro";

export const FIJAS = [
  ["ID Zulk", 38], ["Tipo", 15], ["Serie", 16], ["Número", 14], ["Emisión", 16], ["RUC o DNI", 18], ["Razón social", 42], ["Moneda", 12],
  ["Base gravada", 17], ["IGV", 15], ["Total", 16], ["Plantilla", 23], ["Glosa", 48], ["Fecha asiento", 18], ["Vencimiento", 18],
  ["Centro de costo", 20], ["Área", 16],
] as const;
export const TASAS = ["Fecha TC", "Importes en", "Origen TC", "TC referencial", "Moneda contable", "Total contable"] as const;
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

export const identificacion = (p: Pick<Periodo, "ruc" | "year" | "month">, libro: Libro) => ["Zulk · Lotes 1", p.ruc, clavePeriodo(p), libro];

/** A template as the "Plantillas" sheet lists it. */
export interface PlantillaLotes {
  codigo: string;
  nombre: string;
  moneda: string;
  /** One line per base, as "B1 · concept (origin)". */
  bases: string;
  /** One line per posting line, as "L1 · account · side · formula". */
  lineas: string;
}

export interface ContenidoLotes {
  periodo: Pick<Periodo, "ruc" | "year" | "month">;
  libro: Libro;
  /** The manual base codes, one column each after the fixed ones. */
  manuales: string[];
  /** The "Documentos" rows, one value per column. */
  filas: Valor[][];
  plantillas: PlantillaLotes[];
}

/** The batch workbook, written into `salida`. */
export async function escribirLibroLotes({ periodo, libro, manuales, filas, plantillas }: ContenidoLotes, salida: Salida): Promise<void> {
  const libroExcel = new LibroXlsx(salida);
  const cabeceras = [...FIJAS.map(([t]) => t), ...manuales, ...TASAS];
  const columnasDocs = cabeceras.map((_, i) => {
    const numerica = NUMERICAS.has(i + 1) || (i >= FIJAS.length && i < FIJAS.length + manuales.length) || i === cabeceras.length - 1;
    return { ancho: FIJAS[i]?.[1] ?? 20, estilo: { formato: numerica ? IMPORTE : i === cabeceras.length - 3 ? "0.000###" : "@" } };
  });
  const docs = hojaLotes(libroExcel, "Documentos", { filas: 2, columnas: 4 }, columnasDocs);
  await docs.fila(identificacion(periodo, libro));
  await titulos(libroExcel, docs, cabeceras, columnasDocs, (c) => (c <= 11 ? GRANATE : c > cabeceras.length - 5 ? PIZARRA : VERDE), 24);
  // Names, glosses and every other text go in as plain string cells, never as formulas.
  for (const fila of filas) await docs.fila(fila);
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
  for (const p of plantillas) await hoja.fila([p.codigo, p.nombre, p.moneda, p.bases, p.lineas]);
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
}
