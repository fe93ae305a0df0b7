import { expect, test } from "vitest";
import { avisoCopia, datosEliminar, datosGuardar, filtrarSubdiarios, motivoBloqueo, type Subdiario } from "./subdiarios";

const s = (codigo: string, nombre: string, activo = true, movimientos = false, plantillas = 0): Subdiario => ({
  clave: `k${codigo}`, codigo, nombre, activo, version: `v${codigo}`, movimientos, plantillas,
});
const lista = [s("01", "Caja"), s("05", "Registro de ventas"), s("56", "Diferencia de cambio", false), s("CB", "Depósitos y títulos", false)]; 

test.each([
  ["", "todos", ["01", "05", "56", "CB"]],
  ["DEPOSITOS", "todos", ["CB"]],
  ["05 - reg", "todos", ["05"]],
  [" cambio ", "activos", []],
  ["", "inactivos", ["56", "CB"]],
  ["", "activos", ["01", "05"]],
] as const)("search %j among %s", (busqueda, estado, codigos) =>
  expect(filtrarSubdiarios(lista, busqueda, estado).map((x) => x.codigo)).toEqual(codigos),
);

test.each([
  ["movements", s("01", "Caja", true, true, 2), { bloqueado: true, pista: "Tiene movimientos registrados" }],
  ["templates", s("01", "Caja", true, false, 1), { bloqueado: true, pista: "Tiene plantillas vinculadas" }],
  ["neither", s("01", "Caja"), { bloqueado: false, pista: "Eliminar subdiario" }],
])("delete lock with %s", (_, sub, motivo) => expect(motivoBloqueo(sub)).toEqual(motivo));

test("a new journal sends no key or version; an edit sends both and the upper-cased code", () => {
  expect(datosGuardar({ codigo: " 2a ", nombre: "Caja chica", activo: true }, null)).toEqual({ eliminar: false, codigo: "2A", nombre: "Caja chica", activo: true });
  expect(datosGuardar({ codigo: "01", nombre: "Caja", activo: false }, lista[0])).toEqual({ clave: "k01", version: "v01", eliminar: false, codigo: "01", nombre: "Caja", activo: false });
});

test("deleting sends the key and version, null code and name, activo false", () =>
  expect(datosEliminar(lista[0])).toEqual({ clave: "k01", version: "v01", eliminar: true, codigo: null, nombre: null, activo: false }));

test.each([[0, "Todos los códigos ya existían en esta empresa."], [3, "Subdiarios incorporados · 3"]])("copy of %i", (n, texto) =>
  expect(avisoCopia(n)).toBe(texto));
