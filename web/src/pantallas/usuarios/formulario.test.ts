import { expect, test } from "vitest";
import type { Usuario } from "../../lib/comandos";
import { alternarEmpresa, datosParaGuardar, formularioDe, formularioNuevo, rolesOfrecidos } from "./formulario";

const asistente: Usuario = { id: "9b1c", usuario: "lucia", nombre: "Lucía Ramos", rol: "asistente", activo: true, empresas: ["20100070970"] };

test.each([
  ["a new user sends id null, the typed password and the chosen companies", { ...formularioNuevo(), usuario: "p", nombre: "P", password: "x", empresas: ["20100070970"] },
    { id: null, usuario: "p", nombre: "P", rol: "asistente", activo: true, empresas: ["20100070970"], password: "x" }],
  ["an edit with an empty password keeps the old one", formularioDe(asistente),
    { id: "9b1c", usuario: "lucia", nombre: "Lucía Ramos", rol: "asistente", activo: true, empresas: ["20100070970"], password: null }],
  ["an assistant made jefe sends no companies", { ...formularioDe(asistente), rol: "jefe" as const },
    { id: "9b1c", usuario: "lucia", nombre: "Lucía Ramos", rol: "jefe", activo: true, empresas: [], password: null }],
  ["a blank password is a password, not a keep", { ...formularioDe(asistente), password: " " },
    { id: "9b1c", usuario: "lucia", nombre: "Lucía Ramos", rol: "asistente", activo: true, empresas: ["20100070970"], password: " " }],
])("%s", (_, formulario, datos) => expect(datosParaGuardar(formulario)).toEqual(datos));

test("a chosen row fills the form without a password and without sharing the list", () => {
  const f = formularioDe(asistente);
  expect(f.password).toBe("");
  f.empresas.push("x");
  expect(asistente.empresas).toEqual(["20100070970"]);
});

test.each([[true, ["administrador", "jefe", "asistente"]], [false, ["jefe", "asistente"]]])("roles offered to an admin: %s", (esAdmin, roles) =>
  expect(rolesOfrecidos(esAdmin)).toEqual(roles),
);

test.each([
  [[], "1", true, ["1"]], [["1"], "1", true, ["1"]], [["1", "2"], "1", false, ["2"]], [["2"], "1", false, ["2"]],
])("toggling %j, %s to %s", (antes, ruc, marcada, despues) => expect(alternarEmpresa(antes, ruc, marcada)).toEqual(despues));
