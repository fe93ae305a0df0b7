// The screen's month in the worker: loaded once from the command's answer, proposed, compared
// with the user's files, and shown to the page only as counts and first rows.
import { describe, expect, it } from "vitest";

import grabado from "../../../../tests/datos/ple_mes.json?raw";
import { SIN_AJUSTES } from "./corte";
import type { Parametros } from "./formatos";
import { DIARIO } from "./prueba";
import { COINCIDEN, incorporar, MUESTRA, SesionPle, SIN_CORTE, type Incorporados, type Revision } from "./sesion";
import { ejecutarPle, escribirDeSesion, type TrabajoPle } from "./trabajo";
import { enMemoria } from "../archivos/salida";
import { decodificarFormato } from "../reportes/formato";
import { generadores } from "../reportes/generadores";
import { generar } from "../reportes/generar";
import { relojDetenido } from "../reportes/prueba";
import type { Reporte } from "../reportes/registro";

const P: Parametros = { ruc: "20100000001", year: 2024, month: 3, moneda: "PEN", operacion: "1", oportunidad: "07" };
// The command's answer is one line of JSON.
const MES = JSON.stringify(JSON.parse(grabado));
const respuesta = (ok: string) => new TextEncoder().encode(`{"avance":{"etapa":"Leyendo","hechos":1}}\n{"ok":${ok}}\n`);
const propuesta = { filas: { "050100": DIARIO, "050300": [] }, asientos: new Map(), observaciones: [], pendientes: [] };

describe("incorporating files", () => {
  it("keeps nothing when the rows equal the proposal", () => {
    expect(incorporar({}, [{ codigo: "050100", filas: DIARIO.map((f) => [...f]) }], propuesta)).toEqual({ locales: {}, mensaje: COINCIDEN, primero: null });
  });

  it("keeps changed rows and files declared empty, and names them", () => {
    const r = incorporar({}, [{ codigo: "050100", filas: [DIARIO[1], DIARIO[0]] }, { codigo: "050300", filas: [], sinDatos: true }], propuesta);
    expect(Object.keys(r.locales)).toEqual(["050100", "050300"]);
    expect(r.mensaje).toBe("Formatos incorporados a esta exportación · 5.1, 5.3");
    expect(r.primero).toBe("050100");
  });
});

describe("the month kept in the worker", () => {
  const sesion = new SesionPle();
  const pedir = <R>(t: TrabajoPle) => ejecutarPle(sesion, t) as Promise<R>;
  const revisar = () => pedir<Revision>({ accion: "revisar", parametros: P, seleccion: ["050100", "050300", "060100"], ajustes: SIN_AJUSTES });

  it("refuses every job on the month before it is loaded, and takes the command's own refusal as it came", async () => {
    await expect(revisar()).rejects.toThrow(SIN_CORTE);
    await expect(pedir({ accion: "cargar", respuesta: new TextEncoder().encode('{"error":"Período cerrado."}\n') })).rejects.toBe("Período cerrado.");
  });

  it("answers the vouchers to classify and the books' currency, and tells the same answer from a changed one", async () => {
    const visto = (await pedir({ accion: "cargar", respuesta: respuesta(MES) })) as Awaited<ReturnType<SesionPle["cargar"]>>;
    const corte = JSON.parse(grabado);
    expect(visto.moneda).toBe("PEN");
    expect(visto.comprobantes.map((c) => c.id)).toEqual(corte.comprobantes.map((c: { id: string }) => c.id));
    expect(Object.keys(visto.comprobantes[0]).sort()).toEqual(["etiquetaSubdiario", "fecha", "fijo", "glosa", "id", "numero", "subdiario"]);
    expect(await pedir({ accion: "comparar", respuesta: respuesta(MES) })).toBe(true);
    corte.comprobantes[0].glosa = "Otra glosa";
    expect(await pedir({ accion: "comparar", respuesta: respuesta(JSON.stringify(corte)) })).toBe(false);
  });

  it("shows each file's count and first rows, keeping the rows for the files", async () => {
    const r = await revisar();
    const diario = r.archivos.find((a) => a.codigo === "050100")!;
    expect(diario.filas).toBe(sesion.exportacion()[0].filas.length);
    expect(diario.muestra).toEqual(sesion.exportacion()[0].filas.slice(0, MUESTRA));
    expect(r.propuestos["050100"]).toBe(diario.filas);
    expect(r.pendientes).toEqual([]);
  });

  it("compares what the user brings with the proposal, and the next revision shows the local files' first rows", async () => {
    const filas = sesion.exportacion()[0].filas;
    const texto = (f: string[][]) => f.map((x) => x.join("|")).join("\n");
    expect(await pedir<Incorporados>({ accion: "pegar", codigo: "050100", texto: texto(filas) })).toEqual({ locales: {}, mensaje: COINCIDEN, primero: null });
    const cambiado = await pedir<Incorporados>({ accion: "pegar", codigo: "050100", texto: texto([...filas, ...filas, ...filas, ...filas, ...filas].slice(0, MUESTRA + 1)) });
    expect(cambiado).toEqual({ locales: { "050100": { sinDatos: false } }, mensaje: "Formatos incorporados a esta exportación · 5.1", primero: "050100" });
    const local = (await revisar()).archivos[0];
    expect([local.filas, local.muestra]).toEqual([MUESTRA + 1, sesion.exportacion()[0].filas.slice(0, MUESTRA)]);
    expect(await pedir({ accion: "declarar", codigo: "060100" })).toEqual({ "050100": { sinDatos: false }, "060100": { sinDatos: true } });
    expect(await pedir({ accion: "quitar", codigo: "050100" })).toEqual({ "060100": { sinDatos: true } });
    expect((await revisar()).archivos.map((a) => [a.codigo, a.sinDatos, a.contenido])).toEqual([["050100", false, true], ["050300", false, true], ["060100", true, false]]);
  });

  it.each(["xlsx", "pdf"] as const)("writes a format's detail %s in the worker as the page's export of its report wrote it", async (tipo) => {
    relojDetenido();
    await revisar();
    const empresa = { ruc: P.ruc, nombre: "Empresa de prueba" };
    const formato = { ...decodificarFormato(null), usuario: "Ana", emision: "2025-04-30T15:04:05.000Z" };
    const reporte = await pedir<Reporte>({ accion: "detalle", codigo: "050100", parametros: P, empresa });
    const esperado = await enMemoria((s) => generar({ reportes: [reporte], tipo, formato }, generadores, () => {}, s));
    expect(await enMemoria((s) => escribirDeSesion({ accion: "detalle", codigo: "050100", parametros: P, empresa, tipo, formato }, sesion, s))).toEqual(esperado);
    await expect(enMemoria((s) => escribirDeSesion({ accion: "detalle", codigo: "080100", parametros: P, empresa, tipo, formato }, sesion, s))).rejects.toThrow("Formato sin filas: 080100");
  });

  it("drops the local files with the cut-off they were made on", async () => {
    await pedir({ accion: "cargar", respuesta: respuesta(MES) });
    expect(await pedir({ accion: "quitar", codigo: "999999" })).toEqual({});
  });
});
