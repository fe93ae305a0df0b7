// The printed reports of the electronic books: the detail of any format's file for review, and the
// printed forms of 3.17 (by function), 3.1 and 3.20 (the statements at the cut-off) and 5.2.
import { DISTRIBUCION } from "../estados/clasificacion";
import { INFORMES, reporteEstado, type Empresa } from "../estados/informes";
import { encabezadoComun, type Celda, type Fila, type Reporte } from "../reportes/registro";
import type { Ajustes, CortePle } from "./corte";
import type { Avisos } from "./diario";
import { esAnual, esInventario, formato, ultimoDia, type ArchivoPle, type Parametros } from "./formatos";
import { cuentasInventario, type Inventario } from "./inventarios";
import { campoValido, unidades } from "./revisar";
import { reporteSimplificado, type Criterio52 } from "./simplificado";

const dos = (n: number) => String(n).padStart(2, "0");

/** "Al DD/MM/YYYY" of the cut-off day. */
export const periodoCorte = (p: Parametros) => `Al ${dos(p.dia ?? ultimoDia(p.year, p.month))}/${dos(p.month)}/${p.year}`;

const encabezado = (titulo: string, prefijo: string, empresa: Empresa, p: Parametros) =>
  encabezadoComun({ titulo, prefijo, empresa: empresa.nombre, ruc: empresa.ruc, ejercicio: p.year, mes: p.month, moneda: p.moneda });

/** The heading of a format's detail report, which also names its file. */
export function encabezadoDetalle(codigo: string, p: Parametros, empresa: Empresa) {
  const f = formato(codigo);
  return encabezado(`PLE ${f.numero} · ${f.titulo}`, `detalle-${codigo}`, empresa, p);
}

/** The detail report of one text file: its rows as they will be written, amounts as amounts. */
export function reporteDetalle(a: ArchivoPle, p: Parametros, empresa: Empresa, avisos: Avisos): Reporte {
  const f = formato(a.codigo);
  if (f.campos.length === 0) throw new Error("Las notas ya son un PDF.");
  const base = encabezadoDetalle(a.codigo, p, empresa);
  const importe = f.reglas_.map((r) => r.letra === "d" && r.largo === 12 && r.decimales === 2);
  return {
    ...base,
    periodo: esAnual(a.codigo) ? String(p.year) : esInventario(a.codigo) ? periodoCorte(p) : base.periodo,
    avisos: [...base.avisos, ...avisos.pendientes, ...avisos.observaciones],
    alcance: "Detalle del archivo electrónico · Para revisión",
    columnas: [...f.campos],
    anchos: f.campos.map((c, i) => Math.max(c.length + 5, f.reglas_[i].letra === "t" ? 32 : 16)),
    filtrable: true,
    filas: a.filas.map((fila) => ({
      celdas: fila.map((v, i): Celda => (importe[i] && v !== "" && campoValido(v, f.reglas_[i]) ? unidades(v) : v)),
    })),
  };
}

const lados = (neto: bigint): [bigint, bigint] => (neto >= 0n ? [neto, 0n] : [0n, -neto]);

export const NOTA_317 = "Resultado por función. El movimiento incluye transferencias y cancelaciones. Se excluyen los asientos identificados como cierre.";
export const REVISA_317 = "Revisa las cuentas sin distribución y el resultado por función del formato 3.17.";

/** The printed 3.17: the trial balance at the cut-off with its results by function. */
export function reporte317({ cuentas }: Inventario, p: Parametros, empresa: Empresa, descripciones: ReadonlyMap<string, string>): Reporte {
  const sumas = Array<bigint>(10).fill(0n);
  const filas: Fila[] = cuentas.map((c) => {
    const debe = c.movDebe + c.trDebe;
    const haber = c.movHaber + c.trHaber;
    const final = lados(c.apertura + debe - haber);
    const enBalance = !!c.saldo?.balance;
    const porFuncion = !!c.saldo?.funcion && c.saldo.funcion !== DISTRIBUCION;
    const importes = [...lados(c.apertura), debe, haber, ...final, ...(enBalance ? final : [0n, 0n]), ...(porFuncion ? final : [0n, 0n])];
    importes.forEach((v, i) => (sumas[i] += v));
    return { celdas: [c.cuenta, c.saldo?.descripcion || descripciones.get(c.cuenta) || "", ...importes] };
  });
  const resultado = sumas[9] - sumas[8];
  // A profit balances under liabilities and losses; a loss under assets and gains.
  const ajuste = resultado >= 0n ? [0n, resultado, resultado, 0n] : [-resultado, 0n, 0n, -resultado];
  const ajustados = [...sumas.slice(0, 6), ...sumas.slice(6).map((v, i) => v + ajuste[i])];
  filas.push(
    { celdas: ["Totales", "", ...sumas], total: true },
    { celdas: ["", resultado < 0n ? "Pérdida del ejercicio" : "Utilidad del ejercicio", ...Array<Celda>(6).fill(""), ...ajuste] },
    { celdas: ["", "Totales", ...ajustados], total: true },
  );
  const descuadre = [0, 2, 4, 6, 8].some((i) => ajustados[i] !== ajustados[i + 1]);
  const base = encabezado("Formato 3.17 · Balance de comprobación", "inventarios-3-17", empresa, p);
  return {
    ...base,
    periodo: periodoCorte(p),
    alcance: "Libro de Inventarios y Balances · Valores históricos",
    avisos: [...base.avisos, ...(descuadre ? [REVISA_317] : [])],
    nota: NOTA_317,
    grupos: ["Cuenta", "Saldos iniciales", "Movimientos", "Saldos finales", "Balance general", "Resultados por función"].map((titulo) => ({ titulo, columnas: 2 })),
    columnas: ["Código", "Denominación", "Deudor", "Acreedor", "Debe", "Haber", "Deudor", "Acreedor", "Activo", "Pasivo y patrimonio", "Pérdidas", "Ganancias"],
    anchos: [14, 32, ...Array<number>(10).fill(17)],
    filas,
  };
}

/** The printed 3.1 or 3.20: the statement of the cut-off under the format's title. */
export function reporteCatalogo(codigo: "030100" | "032000", { estado }: Inventario, p: Parametros, empresa: Empresa): Reporte {
  const informe = codigo === "030100" ? "situacion" : "funcion";
  const r = reporteEstado({ empresa, informe, estado, moneda: p.moneda || null });
  const periodo = periodoCorte(p);
  return { ...r, titulo: `Formato ${formato(codigo).numero} · ${INFORMES[informe].titulo}`, archivo: `inventarios-${codigo}-${r.archivo}`, periodo, columnas: [r.columnas[0], periodo, ...r.columnas.slice(2)] };
}

/** The formats with a printed form of their own. */
export const IMPRESOS = new Set(["031700", "030100", "032000", "050200"]);

export interface Opciones52 {
  nivel: number;
  criterio: Criterio52;
}

/** The printed form of `codigo` for the loaded cut-off, built when the user asks for it. */
export function reporteImpreso(codigo: string, corte: CortePle, p: Parametros, ajustes: Ajustes, empresa: Empresa, opciones: Opciones52): Reporte {
  if (codigo === "050200")
    return reporteSimplificado({ empresa, ejercicio: p.year, cortes: [{ mes: p.month, balance: corte.balance, comprobantes: corte.comprobantes }], nivel52: opciones.nivel, criterio52: opciones.criterio });
  const inventario = cuentasInventario(corte, p, ajustes, { observaciones: [], pendientes: [] });
  if (codigo === "031700") return reporte317(inventario, p, empresa, new Map(corte.plan.map((c) => [c.cuenta, c.descripcion])));
  if (codigo === "030100" || codigo === "032000") return reporteCatalogo(codigo, inventario, p, empresa);
  throw new Error(`Formato sin impreso: ${codigo}`);
}
