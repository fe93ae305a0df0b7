// The package with the internal Diario and Mayor of several months, read month by month from the
// program's snapshot: a first pass keeps only what the headings need (the observations, the
// totals, each column's widest cell, the PDF's measures and the months' trial balances), and each
// sheet and each pass of a PDF then asks for its rows one month at a time, read again and dropped
// once written.
import { maximosFilas } from "../../lib/reportes/diseno";
import type { ReportesEnTandas } from "../../lib/reportes/exportar";
import { reportePartidas } from "../../lib/reportes/partidas";
import { medidasPdf, medirFilasPdf } from "../../lib/reportes/pdf";
import type { Fila, MedidasPdf } from "../../lib/reportes/registro";
import { COLUMNAS_DIARIO, DiarioMeses, revisarCortes, type Empresa } from "./diario";
import type { ApiPaquete, LibroMes, PedidoPaquete } from "./consultaPaquete";
import { COLUMNAS_MAYOR_TODAS, MayorMeses } from "./mayor";
import { armarPaquete, type DatosPaquete, type LibrosMeses, type OpcionesPaquete } from "./paquete";

export interface PedidoMeses {
  empresa: Empresa;
  ejercicio: number;
  mes: number;
  opciones: OpcionesPaquete;
  /** The books' rows measured for their PDFs too, as a file that holds PDFs wants: the screen needs no measure. */
  pdf?: boolean;
}

/** Whether the package's books of several months are read month by month: the internal layouts' Diario and Mayor. */
export function librosPorMeses(o: Pick<OpcionesPaquete, "mesesLibros" | "modelos" | "incluir">): boolean {
  return !!o.mesesLibros?.length && o.modelos === false && (o.incluir.includes("diario") || o.incluir.includes("mayor"));
}

const COLUMNAS_PARTIDAS = 20;
// The program drops a snapshot left two minutes without a call, and a PDF of a long book can be
// written for that long between two readings: a month is read again after a minute without one.
export const VIGILIA_MS = 60_000;

/**
 * The package's reports with the months' Diario and Mayor in batches, one per month and one for
 * the closing row, over a snapshot that `cerrar` lets go; null when `vigente` turned false on the
 * way (the snapshot is closed all the same). Only the included books are built, as when the
 * year is read whole.
 */
export async function abrirPaqueteMeses(api: ApiPaquete, p: PedidoMeses, vigente: () => boolean = () => true): Promise<(ReportesEnTandas & { datos: DatosPaquete }) | null> {
  const { empresa, ejercicio, mes, opciones: op } = p;
  const elegidos = op.mesesLibros ?? [];
  const pedido: PedidoPaquete & { meses: number[] } = { ruc: empresa.ruc, ejercicio, mes, referencias: false, meses: elegidos.filter((m) => m !== mes), soloBalances: false };
  const { paquete, meses: otros, ...propio } = await api.abrir(pedido);
  let vigilia: ReturnType<typeof setInterval> | undefined;
  const cerrar = () => {
    clearInterval(vigilia);
    void api.cerrar(paquete).catch(() => {});
  };
  try {
    const leidos = elegidos.includes(mes) ? [...otros, mes] : otros;
    const { meses } = revisarCortes(elegidos, leidos.map((m) => ({ mes: m })));
    let ultima = Date.now();
    const leer = (m: number): Promise<LibroMes> => {
      if (m === mes) return Promise.resolve({ mes, comprobantes: propio.comprobantes, balance: propio.balance });
      ultima = Date.now();
      return api.mes(paquete, m).finally(() => (ultima = Date.now()));
    };
    const base = { empresa, ejercicio, meses };
    const nuevoDiario = () => new DiarioMeses({ ...base, agrupar: op.porSubdiario });
    const nuevoMayor = () => new MayorMeses(base);

    const conDiario = op.incluir.includes("diario");
    const conMayor = op.incluir.includes("mayor");
    const diario = nuevoDiario();
    const mayor = nuevoMayor();
    const anchos = { diario: maximosFilas([], COLUMNAS_DIARIO.length), partidas: maximosFilas([], COLUMNAS_PARTIDAS), mayor: maximosFilas([], COLUMNAS_MAYOR_TODAS.length) };
    // The books' columns, for the PDF's measures.
    const formas = { diario: diario.reporte([], []), mayor: mayor.reporte([]) };
    const medidas = { diario: medidasPdf(formas.diario), mayor: medidasPdf(formas.mayor) };
    const medir = (libro: "diario" | "mayor", filas: readonly Fila[]) => (p.pdf ? medirFilasPdf(formas[libro], filas, medidas[libro]) : undefined);
    const balances: NonNullable<DatosPaquete["balances"]> = [];
    for (const m of meses) {
      if (!vigente()) {
        cerrar();
        return null;
      }
      const corte = await leer(m);
      balances.push({ mes: m, balance: corte.balance });
      if (conDiario) {
        const filas = diario.mes(corte);
        maximosFilas(filas, COLUMNAS_DIARIO.length, anchos.diario);
        medir("diario", filas);
        maximosFilas(reportePartidas(diario.reporte(filas, corte.comprobantes)).filas, COLUMNAS_PARTIDAS, anchos.partidas);
      }
      if (conMayor) {
        const filas = mayor.mes(corte);
        maximosFilas(filas, COLUMNAS_MAYOR_TODAS.length, anchos.mayor);
        medir("mayor", filas);
      }
    }
    const tandas = (clave: string, cuantas: number, maximos: number[], medidas?: MedidasPdf) => ({ clave, cuantas, maximos, pdf: medidas });
    const librosMeses: LibrosMeses = {
      comprobantes: diario.comprobantes,
      ...(conDiario && {
        diario: {
          ...diario.reporte([], []),
          tandas: tandas("diario", meses.length + 1, maximosFilas([diario.cierre()], COLUMNAS_DIARIO.length, anchos.diario), medir("diario", [diario.cierre()])),
          tandasPartidas: tandas("partidas", meses.length, anchos.partidas),
        },
      }),
      ...(conMayor && {
        mayor: { ...mayor.reporte([]), tandas: tandas("mayor", meses.length + 1, maximosFilas([mayor.cierre()], COLUMNAS_MAYOR_TODAS.length, anchos.mayor), medir("mayor", [mayor.cierre()])) },
      }),
    };
    const datos: DatosPaquete = { ...propio, balances, librosMeses };
    const reportes = armarPaquete({ ...p, datos });

    // Each sheet reads the months in order: its first batch starts its sums again.
    let libroDiario = diario;
    let libroMayor = mayor;
    const filas = async (clave: string, indice: number): Promise<Fila[]> => {
      if (clave !== "diario" && clave !== "partidas" && clave !== "mayor") throw new Error(`No hay filas «${clave}» en el paquete.`);
      if (indice === 0 && clave === "mayor") libroMayor = nuevoMayor();
      else if (indice === 0) libroDiario = nuevoDiario();
      const libro = clave === "mayor" ? libroMayor : libroDiario;
      if (indice === meses.length) return clave === "partidas" ? [] : [libro.cierre()];
      const corte = await leer(meses[indice]);
      const filasMes = libro.mes(corte);
      return clave === "partidas" ? reportePartidas(libroDiario.reporte(filasMes, corte.comprobantes)).filas : filasMes;
    };
    if (otros.length) vigilia = setInterval(() => Date.now() - ultima >= VIGILIA_MS && leer(otros[0]).catch(() => {}), VIGILIA_MS / 2);
    return { reportes, filas, cerrar, datos };
  } catch (e) {
    cerrar();
    throw e;
  }
}
