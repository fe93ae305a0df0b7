import { beforeAll, describe, expect, it } from "vitest";
import type { Reporte } from "../reportes/registro";
import { SIN_AJUSTES, type CortePle } from "./corte";
import { delMesAqui } from "./delMes";
import type { Opciones52 } from "./impresos";
import { PARAMETROS } from "./prueba";
import { SesionPle } from "./sesion";
import { ejecutarPle } from "./trabajo";

describe("printed forms, built from the copy of the loaded month that the worker hands over", () => {
  const empresa = { ruc: PARAMETROS.ruc, nombre: "Empresa SAC" };
  const totales = { inicial_deudor: "0.00", inicial_acreedor: "0.00", debe: "10.00", haber: "10.00", final_deudor: "0.00", final_acreedor: "0.00" };
  const corte = {
    comprobantes: [{ id: "V1", fecha: "2026-03-05", subdiario: "05", etiquetaSubdiario: "05 Diario", numero: 1, glosa: "Cobro", moneda: "PEN", lineas: [{ cuenta: "1011", debe: "10.00", haber: "0.00" }, { cuenta: "1212", debe: "0.00", haber: "10.00" }] }],
    referencias: [], compras: [], ventas: [], anteriores: [], plan: [],
    balance: { moneda: "PEN", cuentas: [{ cuenta: "1011", descripcion: "Caja", inicial_deudor: "0.00", inicial_acreedor: "0.00", debe: "10.00", haber: "0.00", final_deudor: "10.00", final_acreedor: "0.00" }, { cuenta: "1212", descripcion: "Facturas", inicial_deudor: "0.00", inicial_acreedor: "0.00", debe: "0.00", haber: "10.00", final_deudor: "0.00", final_acreedor: "10.00" }], totales },
    fuente: { moneda: "PEN", inicial: null, intereses373: {}, origenFinanciero: null, conciliaciones: [], cuentas: ["1011", "1212"].map((cuenta) => ({ cuenta, descripcion: cuenta, configuracion: null, ausente: false, meses: [] })) },
  } as unknown as CortePle;
  const sesion = new SesionPle();
  // As the command answers it: one line of JSON.
  beforeAll(() => sesion.cargar(new TextEncoder().encode(`${JSON.stringify({ ok: corte })}\n`)));
  const impreso = async (codigo: string, opciones: Opciones52) =>
    delMesAqui((await ejecutarPle(sesion, { accion: "corte" })) as Uint8Array, { accion: "impreso", codigo, parametros: PARAMETROS, ajustes: SIN_AJUSTES, empresa, opciones });

  it.each<[string, Opciones52, string]>([
    ["050200", { nivel: 2, criterio: "debe-haber" }, "Formato 5.2 · Libro Diario de formato simplificado"],
    ["031700", { nivel: 0, criterio: "naturaleza" }, "Formato 3.17 · Balance de comprobación"],
    ["030100", { nivel: 0, criterio: "naturaleza" }, "Formato 3.1 · Estado de Situación Financiera"],
    ["032000", { nivel: 0, criterio: "naturaleza" }, "Formato 3.20 · Estado de Resultados por función"],
  ])("%s is built from the loaded cut-off and crosses back to the page whole", async (codigo, opciones, titulo) => {
    const r = (await impreso(codigo, opciones)) as Reporte;
    expect(r.titulo).toBe(titulo);
    expect(structuredClone(r)).toEqual(r);
  });

  it("5.2 takes the screen's account level and sign criterion, and a format without one is refused", async () => {
    await expect(impreso("050100", { nivel: 0, criterio: "naturaleza" })).rejects.toThrow("Formato sin impreso: 050100");
    const r = (await impreso("050200", { nivel: 2, criterio: "debe-haber" })) as Reporte;
    expect(r.archivo).toMatch(/-2d-debe-haber$/);
    expect(r.columnas).toContain("10");
  });
});
