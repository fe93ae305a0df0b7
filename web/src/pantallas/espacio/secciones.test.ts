import { describe, expect, test } from "vitest";
import type { Rol } from "../../lib/comandos";
import { iniciales, inicialesEmpresa, seccionesVisibles } from "./secciones";

describe("the Administración group by role and computer", () => {
  test.each<[Rol, boolean, string[]]>([
    ["administrador", true, ["usuarios", "migracion", "respaldos"]],
    ["administrador", false, ["usuarios"]],
    ["jefe", true, ["usuarios"]],
    ["jefe", false, ["usuarios"]],
    ["asistente", true, []],
    ["asistente", false, []],
  ])("%s, server %s", (rol, servidor, administracion) => {
    const visibles = seccionesVisibles(rol, servidor);
    expect(visibles.filter((s) => s.grupo === "Administración").map((s) => s.clave)).toEqual(administracion);
    expect(visibles.filter((s) => s.grupo === "Trabajo contable")).toHaveLength(16);
  });
});

test.each([
  ["María Elena Quispe Huamán", "ME"],
  ["  ana   torres ", "AT"],
  ["Ñusta", "Ñ"],
  ["élida ñahui", "ÉÑ"],
  ["", ""],
])("initials of %j are %j", (nombre, esperado) => expect(iniciales(nombre)).toBe(esperado));

test.each([
  ["Comercial Perú S.A.C.", "CO"],
  ["  ñandú sac", "ÑA"],
  ["3M Perú", "3M"],
  ["A", "A"],
])("the folded tile of %j reads %j", (nombre, esperado) => expect(inicialesEmpresa(nombre)).toBe(esperado));
