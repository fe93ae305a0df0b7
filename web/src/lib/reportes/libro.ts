// The report workbook: one main sheet per report (plus its line-detail sheet), styled alike,
// written row by row into its file.
import type { Salida } from "../archivos/salida";
import type { Estilo, Fuente, Linea } from "../xlsx/estilos";
import { letras, LibroXlsx, type Celda, type HojaXlsx } from "../xlsx/libro";
import { bandera, type FormatoExportacion } from "./formato";
import {
  anchosHoja,
  anchoTexto,
  CODIGO_PAPEL,
  colores,
  COLUMNAS_FECHA,
  columnasFijas,
  esDestacada,
  esFuerte,
  excedePrecision,
  horizontal,
  LIMITE_CELDA,
  lineaEmpresa,
  lineaEstado,
  lineaFecha,
  MARCA,
  nombresHojas,
  SEPARADOR,
  TEXTO_LARGO,
  textoCentavos,
  type Colores,
} from "./diseno";
import { reporteDetalle } from "./detalle";
import { reportePartidas } from "./partidas";
import { celdasDe, tieneDetalle, type PedirFilas, type Reporte } from "./registro";
import { filasEnTandas, sinTandas } from "./tandas";

const FORMATO_IMPORTE = "#,##0.00;[Red](#,##0.00);0.00";
const FORMATO_IMPORTE_DESTACADO = "#,##0.00;(#,##0.00);0.00";
const NOTA_PRECISION = "Las cifras que exceden la precisión de Excel se conservan como texto.";

const fuente = (color: string, extra: Partial<Fuente> = {}): Fuente => ({ nombre: "Calibri", tamano: 10, color: `FF${color}`, ...extra });

/** A YYYY-MM-DD text that is a real date from 1900-03-01 on, as a UTC date. */
export function fechaExcel(texto: string): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(texto);
  if (!m) return null;
  const [a, mes, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const fecha = new Date(Date.UTC(a, mes - 1, d));
  if (fecha.getUTCFullYear() !== a || fecha.getUTCMonth() !== mes - 1 || fecha.getUTCDate() !== d) return null;
  return texto < "1900-03-01" ? null : fecha;
}

export function esTipoCambio(texto: string): boolean {
  return /^\d{1,4}(\.\d{1,6})?$/.test(texto);
}

function altoEncabezado(texto: string, tamano: number, sumaAnchos: number): number {
  const lineas = Math.max(1, Math.ceil((texto.length * tamano) / 8 / Math.max(1, sumaAnchos)));
  return Math.min(405, 10 + lineas * tamano * 1.55);
}

async function filaCombinada(libro: LibroXlsx, hoja: HojaXlsx, columnas: number, texto: string, estilo: { fuente: Fuente; relleno: string }, sumaAnchos: number, tamano: number) {
  const s = libro.estilo({ fuente: estilo.fuente, relleno: estilo.relleno, alineacion: { vertical: "middle", ajustar: true, sangria: 1 } });
  await hoja.fila([{ v: texto, s }, ...Array.from({ length: columnas - 1 }, () => ({ v: null, s }))], { alto: altoEncabezado(texto, tamano, sumaAnchos) });
  if (columnas > 1) hoja.combinar(hoja.filas, 1, hoja.filas, columnas);
}

async function escribirHoja(libro: LibroXlsx, r: Reporte, nombre: string, f: FormatoExportacion, c: Colores, pedir: PedirFilas, principal = true) {
  const n = r.columnas.length;
  const simplificado = r.criterio52 !== undefined;
  const fijas = columnasFijas(r);
  const filasEncabezado = r.grupos?.length ? 5 : 4;
  const marca = bandera(f, "marca");
  const compacto = bandera(f, "compacto");
  const alternar = bandera(f, "alternar");
  const autoAncho = bandera(f, "autoAncho");
  const paginasAncho = simplificado ? Math.max(1, Math.ceil((n - 3) / 8)) : 1;
  const anchos = anchosHoja(r, f);
  const hoja = libro.hoja(nombre, {
    pestana: `FF${principal ? c.tinta : c.linea}`,
    congelar: { filas: filasEncabezado, columnas: fijas },
    cuadricula: false,
    columnas: anchos.map((ancho) => ({ ancho })),
    impresion: {
      horizontal: horizontal(f, n),
      papel: CODIGO_PAPEL[f.papel ?? "A4"],
      ajustar: { ancho: paginasAncho, alto: 0 },
      centrado: true,
      filasTitulo: `1:${filasEncabezado}`,
      ...(simplificado ? { columnasTitulo: "A:C" } : {}),
      margenes: { left: 0.32, right: 0.32, top: 0.46, bottom: 0.55, header: 0.2, footer: 0.22 },
    },
    pie: `&L${marca ? `${MARCA}     ${r.ruc}` : r.ruc}&RPágina &P de &N`,
  });
  const suma = anchos.reduce((s, a) => s + a, 0);

  const provisional = r.avisos.length > 0;
  const estiloAviso = { fuente: fuente("983A15"), relleno: "FFFFF2DF" };
  await filaCombinada(libro, hoja, n, r.titulo, { fuente: fuente("FFFFFF", { negrita: true, tamano: 15 }), relleno: `FF${c.tinta}` }, suma, 15);
  await filaCombinada(libro, hoja, n, lineaEmpresa(r), { fuente: fuente(c.tinta, { negrita: true, tamano: 11 }), relleno: `FF${c.suave}` }, suma, 11);
  const linea3 = [lineaEstado(r), r.alcance ?? "", lineaFecha(f)].filter((t) => t !== "").join(SEPARADOR);
  await filaCombinada(libro, hoja, n, linea3, provisional ? estiloAviso : { fuente: fuente("504654"), relleno: "FFFAF8FA" }, suma, 10);

  if (r.grupos?.length) {
    const s = libro.estilo({ fuente: fuente("FFFFFF", { negrita: true }), relleno: `FF${c.tinta}`, alineacion: { horizontal: "center", vertical: "middle", ajustar: true } });
    const celdas: (Celda | null)[] = [];
    const combinar: [number, number][] = [];
    for (const g of r.grupos) {
      celdas.push({ v: g.titulo, s });
      if (g.columnas > 1) combinar.push([celdas.length, celdas.length + g.columnas - 1]);
      for (let k = 1; k < g.columnas; k++) celdas.push({ v: null, s });
    }
    await hoja.fila(celdas, { alto: 27 });
    for (const [desde, hasta] of combinar) hoja.combinar(hoja.filas, desde, hoja.filas, hasta);
  }
  const lado: Estilo["borde"] = { izquierda: { estilo: "thin", color: `FF${c.linea}` }, derecha: { estilo: "thin", color: `FF${c.linea}` } };
  const titulo = (centrado: boolean) =>
    libro.estilo({
      fuente: fuente("FFFFFF", { negrita: true }),
      relleno: `FF${c.tinta}`,
      alineacion: { ...(centrado ? { horizontal: "center" as const } : {}), vertical: "middle", ajustar: true },
      ...(simplificado ? { borde: lado } : {}),
    });
  await hoja.fila(r.columnas.map((t, i) => ({ v: t, s: titulo(simplificado && i >= 3) })), { alto: compacto ? 25 : 32 });
  const filaTitulos = hoja.filas;

  let precision = false;
  let ultimaDatos = 0;
  // One style number per look, found by a key of its parts.
  const estilos = new Map<string, number>();
  const linea: Linea = { estilo: "thin", color: `FF${c.linea}` };
  let posicion = -1;
  for await (const tanda of filasEnTandas(r, pedir)) for (const fila of tanda) {
    posicion++;
    const destacada = esDestacada(fila, r);
    const fuerte = esFuerte(fila);
    const color = destacada ? c.tinta : fila.totalAsiento || fila.seccion ? c.suave : fila.total ? c.total : alternar && posicion % 2 === 1 ? "F9F9FA" : null;
    const letra = destacada ? "FFFFFF" : fuerte ? c.tinta : "2C2530";
    const negrita = !destacada && fuerte;
    const total = !!fila.total;
    let envuelve = false;
    const todas = celdasDe(fila);
    const celdas = todas.map((valor, i): Celda => {
      const tituloColumna = r.columnas[i] ?? "";
      let v: Celda["v"];
      let numFmt: string | undefined;
      // The alignment as flags, part of the style key.
      let derecha = false;
      let encoger = false;
      let envolver = false;
      if (typeof valor === "bigint") {
        if (excedePrecision(valor)) {
          v = textoCentavos(valor);
          precision = true;
        } else {
          v = Number(valor) / 100;
          numFmt = destacada ? FORMATO_IMPORTE_DESTACADO : FORMATO_IMPORTE;
        }
        derecha = true;
        encoger = true;
      } else {
        if (valor.length > LIMITE_CELDA) throw new Error(TEXTO_LARGO);
        const fecha = COLUMNAS_FECHA.has(tituloColumna) ? fechaExcel(valor) : null;
        if (fecha) {
          v = fecha;
          numFmt = "dd/mm/yyyy";
        } else if (tituloColumna === "Tipo de cambio" && esTipoCambio(valor)) {
          v = Number(valor);
          numFmt = "0.000###";
        } else {
          // Written as a string cell, which Excel shows as text and never evaluates: no guard needed.
          v = valor;
          const ancho = anchos[i] ?? 10;
          if (valor.includes("\n") || anchoTexto(valor) > ancho * (simplificado ? 1 : 1.3) || !autoAncho) {
            envolver = true;
            envuelve = true;
          } else encoger = true;
          if (fila.total && r.partidas && i === todas.length - 3) derecha = true;
        }
      }
      const italica = !!fila.carCalculado && i === 1;
      const clave = `${typeof valor}|${numFmt}|${derecha}|${encoger}|${envolver}|${italica}|${letra}|${negrita}|${color}|${total}`;
      let s = estilos.get(clave);
      if (s === undefined) {
        const alineacion: NonNullable<Estilo["alineacion"]> = { vertical: "middle" };
        if (typeof valor === "bigint") {
          alineacion.horizontal = "right";
          alineacion.encoger = true;
        } else {
          if (envolver) alineacion.ajustar = true;
          if (encoger) alineacion.encoger = true;
          if (derecha) alineacion.horizontal = "right";
        }
        const estilo: Estilo = { alineacion, fuente: fuente(letra, { negrita, cursiva: italica }) };
        if (numFmt) estilo.formato = numFmt;
        if (color) estilo.relleno = `FF${color}`;
        const arriba = total ? { arriba: linea } : {};
        if (simplificado) estilo.borde = { ...lado, ...arriba };
        else if (total) estilo.borde = arriba;
        s = libro.estilo(estilo);
        estilos.set(clave, s);
      }
      return { v, s };
    });
    await hoja.fila(celdas, envuelve ? {} : { alto: compacto ? 15 : 21 });
    if (!fila.total && !fila.seccion) ultimaDatos = hoja.filas;
  }
  if (r.filtrable && ultimaDatos > 0) hoja.filtro(`A${filaTitulos}:${letras(n)}${ultimaDatos}`);

  const cierre = (texto: string, letraCierre: string, fondo: string) => filaCombinada(libro, hoja, n, texto, { fuente: fuente(letraCierre), relleno: `FF${fondo}` }, suma, 10);
  if (r.nota) await cierre(r.nota, "544B56", "F9F8FA");
  if (precision) await cierre(NOTA_PRECISION, "804812", "FFF5E6");
  if (principal) for (const aviso of r.avisos) await cierre(aviso, "983A15", "FFF2DF");
  if (principal && bandera(f, "firmas")) {
    const mitad = Math.max(1, Math.floor(n / 2));
    const bloques: [number, number, string][] = [[1, mitad, "Elaborado por"], [Math.min(n, mitad + 1), n, "Revisado por"]];
    const s = libro.estilo({ fuente: fuente(c.tinta, { negrita: true }), alineacion: { horizontal: "center", vertical: "bottom", ajustar: true } });
    const celdas: (Celda | null)[] = [];
    const usados = n > 1 ? bloques : bloques.slice(0, 1);
    for (const [desde, hasta, texto] of usados) for (let k = desde; k <= hasta; k++) celdas[k - 1] = { v: k === desde ? `${"_".repeat(24)}\n${texto}` : null, s };
    await hoja.fila(Array.from({ length: celdas.length }, (_, i) => celdas[i] ?? null), { alto: 66 });
    for (const [desde, hasta] of usados) if (hasta > desde) hoja.combinar(hoja.filas, desde, hoja.filas, hasta);
  }
  hoja.area = `A1:${letras(n)}${hoja.filas}`;
  await hoja.cerrar();
}

/** The workbook of the reports, written into `salida`; `pedir` hands the batches of reports whose rows come in batches. */
export async function escribirLibro(reportes: readonly Reporte[], f: FormatoExportacion, salida: Salida, pedir: PedirFilas = sinTandas): Promise<void> {
  const marca = bandera(f, "marca");
  const libro = new LibroXlsx(salida, {
    creador: marca ? MARCA : "",
    creado: f.emision ? new Date(f.emision) : new Date(),
    titulo: reportes.length === 1 ? reportes[0].titulo : "Reportes contables",
  });
  const c = colores(f);
  const nombres = nombresHojas(reportes);
  for (const [i, r] of reportes.entries()) {
    await escribirHoja(libro, r, nombres[i].principal, f, c, pedir);
    if (r.partidas) await escribirHoja(libro, { ...reportePartidas(r), tandas: r.tandasPartidas }, reportes.length === 1 ? "Partidas" : nombres[i].detalle, f, c, pedir, false);
    if (tieneDetalle(r)) await escribirHoja(libro, reporteDetalle(r), nombres[i].detalle, f, c, pedir, false);
  }
  await libro.terminar();
}
