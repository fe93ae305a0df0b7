import { describe, expect, it, vi } from "vitest";
import { enMemoria } from "../../lib/archivos/salida";
import { datosDePrueba } from "../../lib/estados/prueba";
import type { Balance } from "../../lib/modelo/balance";
import type { ComprobanteDiario } from "../../lib/modelo/comprobante";
import { describir } from "../../lib/archivos/describir.prueba";
import { generadores } from "../../lib/reportes/generadores";
import { generar } from "../../lib/reportes/generar";
import { escribirLibro } from "../../lib/reportes/libro";
import { relojDetenido } from "../../lib/reportes/prueba";
import type { PedirFilas, Reporte } from "../../lib/reportes/registro";
import { consultarPaquete, type ApiPaquete, type LibroMes } from "./consultaPaquete";
import { armarPaquete, completarMeses, opcionesIniciales, type DatosPaquete, type OpcionesPaquete } from "./paquete";
import { abrirPaqueteMeses, librosPorMeses, VIGILIA_MS } from "./paqueteMeses";

const empresa = { ruc: "20100070970", nombre: "Sol SAC" };
const balance = (debe: string): Balance => ({
  moneda: "PEN",
  cuentas: [
    { cuenta: "1011", descripcion: "Caja", inicial_deudor: "0.00", inicial_acreedor: "0.00", debe, haber: "0.00", final_deudor: debe, final_acreedor: "0.00" },
    { cuenta: "7011", descripcion: "Ventas y servicios prestados a terceros no relacionados", inicial_deudor: "0.00", inicial_acreedor: "0.00", debe: "0.00", haber: debe, final_deudor: "0.00", final_acreedor: debe },
  ],
  totales: { inicial_deudor: "0.00", inicial_acreedor: "0.00", debe, haber: debe, final_deudor: debe, final_acreedor: debe },
});
const venta = (mes: number, importe: string, glosa = "Venta"): ComprobanteDiario => ({
  id: `v${mes}`, fecha: `2025-0${mes}-05`, subdiario: "k05", codigoSubdiario: "05", etiquetaSubdiario: "05 - Ventas", numero: mes, glosa, moneda: "PEN",
  lineas: [{ cuenta: "1011", debe: importe, haber: "0.00" }, { cuenta: "7011", debe: "0.00", haber: importe, razonSocial: "Cliente de nombre largo SAC" }],
});
// February's gloss is the widest text and March has no voucher: the widths and the empty month come from months other than the working one.
const LIBROS: Record<number, LibroMes> = {
  2: { mes: 2, comprobantes: [venta(2, "98765432.10", "Venta de mercaderías al contado según guía 0001-000123")], balance: balance("98765432.10") },
  3: { mes: 3, comprobantes: [], balance: balance("0.00") },
  4: { mes: 4, comprobantes: [venta(4, "100.00")], balance: balance("100.00") },
};
const propio = {
  comprobantes: LIBROS[4].comprobantes,
  referencias: [],
  balance: LIBROS[4].balance,
  fuente: datosDePrueba([["1011", null, [[2025, 4, "100.00", "0.00"]]], ["7011", null, [[2025, 4, "0.00", "100.00"]]]]),
} as DatosPaquete;

/** An API over the fixture that logs each call; `falla` names the month whose reading fails. */
function api(falla?: number) {
  const llamadas: string[] = [];
  const a: ApiPaquete = {
    periodo: async () => propio,
    abrir: async (p) => (llamadas.push(`abrir ${p.meses.join(",")}`), { ...propio, paquete: "p1", meses: [...p.meses].sort((x, y) => x - y) }),
    mes: async (_id, m) => {
      llamadas.push(`mes ${m}`);
      if (m === falla) throw "Sin acceso a esta empresa";
      return LIBROS[m];
    },
    cerrar: async (id) => (llamadas.push(`cerrar ${id}`), null),
  };
  return { a, llamadas };
}

const opciones = (cambios: Partial<OpcionesPaquete>): OpcionesPaquete => ({ ...opcionesIniciales(4), mesesLibros: [4, 2, 3], ...cambios });
const FORMATO = { emision: "2025-04-30T15:04:05Z" };

describe("abrirPaqueteMeses", () => {
  it.each([
    ["every report", {}, ["mes 2", "mes 3", "mes 2", "mes 3", "mes 2", "mes 3", "mes 2", "mes 3"]],
    ["the Diario by journal", { porSubdiario: true, incluir: ["diario" as const] }, ["mes 2", "mes 3", "mes 2", "mes 3", "mes 2", "mes 3"]],
    ["the Mayor and the statements", { incluir: ["mayor" as const, "comprobacion" as const, "balance" as const] }, ["mes 2", "mes 3", "mes 2", "mes 3"]],
  ])("writes the workbook of the year read whole, a month at a time: %s", async (_caso, cambios, lecturas) => {
    relojDetenido();
    const op = opciones(cambios);
    const p = { empresa, ejercicio: 2025, mes: 4, opciones: op };
    const entero = completarMeses((await consultarPaquete(api().a, { ruc: empresa.ruc, ejercicio: 2025, mes: 4, referencias: false, meses: [2, 3], soloBalances: false }))!, 4, op.mesesLibros);
    const esperado = await enMemoria((s) => escribirLibro(armarPaquete({ ...p, datos: entero }), FORMATO, s));
    const { a, llamadas } = api();
    const paquete = (await abrirPaqueteMeses(a, p))!;
    const escrito = await enMemoria((s) => escribirLibro(paquete.reportes, FORMATO, s, paquete.filas));
    paquete.cerrar();
    await Promise.resolve();
    expect(escrito).toEqual(esperado);
    expect(llamadas).toEqual(["abrir 2,3", ...lecturas, "cerrar p1"]);
  });

  it.each([
    ["every report", {}, true, 3],
    ["the Diario by journal and the Mayor", { porSubdiario: true, incluir: ["diario" as const, "mayor" as const] }, true, 3],
    ["the Diario alone", { incluir: ["diario" as const] }, true, 2],
    ["the Diario alone, its rows not measured ahead", { incluir: ["diario" as const] }, false, 3],
  ])("writes the PDFs of the year read whole, each reading the months again: %s", async (_caso, cambios, pdf, lecturas) => {
    const op = opciones(cambios);
    const p = { empresa, ejercicio: 2025, mes: 4, opciones: op, pdf };
    const entero = completarMeses((await consultarPaquete(api().a, { ruc: empresa.ruc, ejercicio: 2025, mes: 4, referencias: false, meses: [2, 3], soloBalances: false }))!, 4, op.mesesLibros);
    const zip = (reportes: Reporte[], pedir?: PedirFilas) => enMemoria((s) => generar({ reportes, tipo: "zip", formato: FORMATO }, generadores, () => {}, s, pedir));
    const esperado = await describir("x.zip", await zip(armarPaquete({ ...p, datos: entero })));
    const { a, llamadas } = api();
    const paquete = (await abrirPaqueteMeses(a, p))!;
    const escrito = await describir("x.zip", await zip(paquete.reportes, paquete.filas));
    paquete.cerrar();
    await Promise.resolve();
    expect(escrito).toEqual(esperado);
    // The first pass, then each book's PDF: one reading, after one that measures the rows unless the first pass did.
    expect(llamadas).toEqual(["abrir 2,3", ...Array<string[]>(lecturas).fill(["mes 2", "mes 3"]).flat(), "cerrar p1"]);
  }, 60_000);

  it("counts the months' vouchers and keeps their observations without holding their rows", async () => {
    const p = (await abrirPaqueteMeses(api().a, { empresa, ejercicio: 2025, mes: 4, opciones: opciones({}) }))!;
    expect(p.datos.librosMeses?.comprobantes).toBe(2);
    expect(p.reportes.slice(0, 2).map((r) => [r.titulo, r.filas.length, r.tandas?.cuantas])).toEqual([["Libro Diario", 0, 4], ["Libro Mayor", 0, 4]]);
    p.cerrar();
  });

  it("closes the snapshot when a month fails, with that month's message", async () => {
    const { a, llamadas } = api(3);
    await expect(abrirPaqueteMeses(a, { empresa, ejercicio: 2025, mes: 4, opciones: opciones({}) })).rejects.toBe("Sin acceso a esta empresa");
    expect(llamadas).toEqual(["abrir 2,3", "mes 2", "mes 3", "cerrar p1"]);
  });

  it("stops reading once the request is stale, and still closes", async () => {
    const { a, llamadas } = api();
    let vigente = true;
    const mes = a.mes;
    a.mes = async (id, m) => ((vigente = false), mes(id, m));
    expect(await abrirPaqueteMeses(a, { empresa, ejercicio: 2025, mes: 4, opciones: opciones({}) }, () => vigente)).toBeNull();
    expect(llamadas).toEqual(["abrir 2,3", "mes 2", "cerrar p1"]);
  });

  it("reads a month again after a minute without a reading, so that the program keeps the snapshot, until it is closed", async () => {
    vi.useFakeTimers();
    try {
      const { a, llamadas } = api();
      const p = (await abrirPaqueteMeses(a, { empresa, ejercicio: 2025, mes: 4, opciones: opciones({}) }))!;
      // The sheet's reading at half a minute, the one kept up a minute later, none half a minute after that.
      await vi.advanceTimersByTimeAsync(VIGILIA_MS / 2);
      await p.filas("diario", 0);
      await vi.advanceTimersByTimeAsync(VIGILIA_MS);
      expect(llamadas.slice(3)).toEqual(["mes 2", "mes 2"]);
      await vi.advanceTimersByTimeAsync(VIGILIA_MS / 2);
      expect(llamadas.slice(3)).toEqual(["mes 2", "mes 2"]);
      p.cerrar();
      await vi.advanceTimersByTimeAsync(3 * VIGILIA_MS);
      expect(llamadas.slice(3)).toEqual(["mes 2", "mes 2", "cerrar p1"]);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("librosPorMeses", () => {
  it.each([
    ["the month alone", { mesesLibros: null }, false],
    ["the internal books of several months", {}, true],
    ["only the trial balance", { incluir: ["comprobacion" as const] }, false],
    ["the SUNAT models", { modelos: true }, false],
    ["the 5.2 journal", { modelos: "simplificado" as const }, false],
  ])("%s → %s", (_caso, cambios, esperado) => {
    expect(librosPorMeses(opciones(cambios))).toBe(esperado);
  });
});
