import { expect, test } from "vitest";
import { filtrarEmpresas, normalizar } from "./texto";

const empresas = [
  { ruc: "20100070970", razon_social: "Supermercados PERÚANOS S.A." },
  { ruc: "20512345678", razon_social: "Ñandú Trading" },
  { ruc: "10456789012", razon_social: "Peru Agro" },
];

test.each([
  ["peru", ["20100070970", "10456789012"]],
  ["perú agro", ["10456789012"]],
  ["nandu", ["20512345678"]],
  ["  ", ["20100070970", "20512345678", "10456789012"]],
  ["0070", ["20100070970"]],
  ["205 trading", ["20512345678"]],
  // Both words must occur: name and RUC together.
  ["agro 2010", []],
  ["s.a. 20100", ["20100070970"]],
])("search %j finds %j", (consulta, rucs) => expect(filtrarEmpresas(empresas, consulta).map((e) => e.ruc)).toEqual(rucs));

test("normalizing drops combining marks and lower-cases", () => expect(normalizar("ÁRBOL Ñu Ü")).toBe("arbol nu u"));
