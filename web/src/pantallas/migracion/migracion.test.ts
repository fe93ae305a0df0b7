import { describe, expect, it } from "vitest";
import type { Modalidad, VistaPrevia } from "./api";
import { alternarEjercicio, botonImportar, filtrarOrigen, lineaOrigen, puedeImportar, textoAcepto } from "./migracion";

const RUC = "20100070970";

function vista(p: Partial<VistaPrevia> = {}): VistaPrevia {
  return {
    nombre: "Empresa", huella: "h", cuentas: 1, terceros: 1, asientos: 1, partidas: 2, pendientes: 0, meses: {}, diarios: {},
    plan: { huella: "p", cuentas: 0, reglas: [], revision: {}, informativas: 0, conservadas: 0, ausentes: 0, tipos: {}, avisos: [] },
    formatos: [], plantillas: { huella: "t", compatibles: [], omitidas: [] }, bloqueos: {}, avisos: {}, observaciones: {}, ...p,
  };
}

describe("puedeImportar", () => {
  const estricta: Modalidad = { modo: "estricta" };
  const aceptada: Modalidad = { modo: "observaciones", acepto: true };
  const sinAceptar: Modalidad = { modo: "observaciones", acepto: false };
  const pendientes = vista({ pendientes: 2 });
  it.each([
    ["all set, no pending entries", vista(), true, RUC, estricta, true],
    ["no preview", null, true, RUC, estricta, false],
    ["a blocking case", vista({ bloqueos: { "Cuenta inexistente": { cantidad: 1, ejemplos: [] } } }), true, RUC, aceptada, false],
    ["totals not checked", vista(), false, RUC, estricta, false],
    ["RUC of 10 digits", vista(), true, RUC.slice(0, 10), estricta, false],
    ["RUC with a blank", vista(), true, `${RUC} `, estricta, false],
    ["pending entries, strict", pendientes, true, RUC, estricta, false],
    ["pending entries, observations not accepted", pendientes, true, RUC, sinAceptar, false],
    ["pending entries, observations accepted", pendientes, true, RUC, aceptada, true],
  ])("%s", (_, v, revisado, escrito, modalidad, esperado) => {
    expect(puedeImportar({ vista: v, revisado, ruc: RUC, escrito, modalidad })).toBe(esperado);
  });

  it("names the button by the modality only when there are pending entries", () => {
    expect(botonImportar(vista({ pendientes: 1 }), { modo: "observaciones", acepto: false })).toBe("Importar con observaciones");
    expect(botonImportar(vista({ pendientes: 1 }), { modo: "estricta" })).toBe("Crear empresa e importar");
    expect(botonImportar(vista(), { modo: "observaciones", acepto: true })).toBe("Crear empresa e importar");
  });

  it("accepts one or several pending entries", () => {
    expect(textoAcepto(1)).toMatch(/^Acepto importar con 1 asiento pendiente\. Asumo/);
    expect(textoAcepto(3)).toMatch(/^Acepto importar con 3 asientos pendientes\. Asumo/);
  });
});

describe("the companies of the copy", () => {
  const empresas = [
    { ruc: RUC, nombre: "Comercial Perú S.A.C.", ejercicios: [2023, 2024] },
    { ruc: "20512345678", nombre: "", ejercicios: [2024] },
    { ruc: "20600000001", nombre: "Inversiones Lima", ejercicios: [2022] },
  ];
  it.each([
    ["", [RUC, "20512345678", "20600000001"]],
    ["  COMERCIAL ", [RUC]],
    ["205", ["20512345678"]],
    ["lima", ["20600000001"]],
    ["nada", []],
  ])("filter %j", (q, rucs) => expect(filtrarOrigen(empresas, q).map((e) => e.ruc)).toEqual(rucs));

  it("a company missing from the catalogue cannot be chosen; a registered one offers the reviews", () => {
    const registradas = new Set(["20600000001"]);
    expect(lineaOrigen(empresas[0], registradas)).toEqual({ texto: `${RUC} · 2023, 2024`, elegible: true });
    expect(lineaOrigen(empresas[1], registradas)).toEqual({ texto: "20512345678 · Falta en el catálogo", elegible: false });
    expect(lineaOrigen(empresas[2], registradas)).toEqual({ texto: "20600000001 · En Zulk · Plan, conciliación y plantillas", elegible: true });
  });

  it("keeps the chosen years ascending", () => {
    expect(alternarEjercicio([2024], 2022, true)).toEqual([2022, 2024]);
    expect(alternarEjercicio([2022, 2023, 2024], 2023, false)).toEqual([2022, 2024]);
    expect(alternarEjercicio([2023], 2023, true)).toEqual([2023]);
  });
});
