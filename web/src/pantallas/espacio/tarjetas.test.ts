import { describe, expect, test } from "vitest";
import { TARJETAS, casoSinPeriodo, muestraPrimerIngreso, type CasoSinPeriodo, type EstadoEmpresas } from "./tarjetas";

const base: EstadoEmpresas = { cargando: false, error: null, empresas: 0, conEmpresa: false, esAdmin: false };

describe("the placeholder of a section bound to a period", () => {
  test.each<[string, Partial<EstadoEmpresas>, CasoSinPeriodo, string | null, "empresa" | "periodo" | null]>([
    ["loading", { cargando: true, esAdmin: true }, "cargando", "Cargando empresas…", null],
    // A reload while a company is chosen still says the list is loading.
    ["loading again with a company", { cargando: true, empresas: 2, conEmpresa: true }, "cargando", "Cargando empresas…", null],
    ["no companies, administrator", { esAdmin: true }, "primera", "Registra tu primera empresa", "empresa"],
    ["no companies, another role", {}, "sinAsignar", "Sin empresas asignadas", "empresa"],
    ["companies but none chosen, administrator", { empresas: 3, esAdmin: true }, "empresa", "Selecciona una empresa", "empresa"],
    ["companies but none chosen, assistant", { empresas: 1 }, "empresa", "Selecciona una empresa", "empresa"],
    ["a company but no period", { empresas: 1, conEmpresa: true }, "periodo", "Elige el período de trabajo", "periodo"],
    ["a failed first load, administrator", { error: "Inicia sesión", esAdmin: true }, "fallo", null, null],
    ["a failed first load, assistant", { error: "Inicia sesión" }, "fallo", null, null],
    // A failed reload keeps the list it had: the companies are still known.
    ["a failed reload with companies", { error: "Inicia sesión", empresas: 2 }, "empresa", "Selecciona una empresa", "empresa"],
    ["a failed reload with a company chosen", { error: "Inicia sesión", empresas: 2, conEmpresa: true }, "periodo", "Elige el período de trabajo", "periodo"],
  ])("%s", (_caso, estado, caso, titulo, boton) => {
    const elegido = casoSinPeriodo({ ...base, ...estado });
    expect(elegido).toBe(caso);
    expect(TARJETAS[elegido].titulo).toBe(titulo);
    expect(TARJETAS[elegido].boton).toBe(boton);
  });

  test.each<[CasoSinPeriodo, string | null]>([
    ["cargando", null],
    ["periodo", "Selecciona el mes y el año de los registros que deseas abrir."],
    ["empresa", "Elige la empresa con la que vas a trabajar para abrir sus registros contables."],
    ["primera", "Elige la empresa con la que vas a trabajar para abrir sus registros contables."],
    ["sinAsignar", "Pide al administrador que te asigne una empresa para empezar."],
  ])("the line of %s", (caso, linea) => expect(TARJETAS[caso].linea).toBe(linea));
});

describe("the first-login card", () => {
  const primer: Parameters<typeof muestraPrimerIngreso>[0] = { primerIngreso: true, servidor: true, soloLectura: false, cargando: false, empresas: 0, error: null };
  test.each<[string, Partial<typeof primer>, boolean]>([
    ["first login on the server, no companies", {}, true],
    ["a later login", { primerIngreso: false }, false],
    ["on a workstation", { servidor: false }, false],
    ["read-only", { soloLectura: true }, false],
    ["while the list loads", { cargando: true }, false],
    ["the list failed", { error: "Inicia sesión" }, false],
    ["a company exists", { empresas: 1 }, false],
  ])("%s: %s", (_caso, cambio, visible) => expect(muestraPrimerIngreso({ ...primer, ...cambio })).toBe(visible));
});
