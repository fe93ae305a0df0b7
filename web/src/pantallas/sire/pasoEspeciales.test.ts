import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { compararRegistro } from "../../lib/sire/comparar";
import { clasificarOperaciones } from "../../lib/sire/especiales";
import { local, panel } from "../../lib/sire/prueba";
import { filtrarEspeciales, filtrosEspeciales, INICIO_ESPECIALES, vistaEspeciales } from "./especiales";
import { PasoEspeciales } from "./PasoEspeciales";
import { resumenSire } from "./vista";

describe("the special operations' filter", () => {
  const p = panel({
    locales: [
      local(),
      local({ id: "d2", serieDocumento: "F002", moneda: "USD", tipoCambio: "3.750" }),
      local({ id: "d3", serieDocumento: "F003", especial: { spot: "1" } }),
    ],
    propuesta: null,
  });
  const ops = clasificarOperaciones(p, compararRegistro(p));
  it("counts the special rows, those with alerts and each kind, the regimes first", () => {
    expect(filtrosEspeciales(ops).map((o) => o.texto)).toEqual([
      "Especiales (2)", "Con alertas (2)", "Todos los documentos", "Detracción (1)", "Retención (0)", "Percepción (0)", "Moneda extranjera (1)",
    ]);
  });
  it.each([
    ["Especiales", "", ["F002", "F003"]],
    ["Todos los documentos", "", ["F001", "F002", "F003"]],
    ["Detracción", "", ["F003"]],
    ["Todos los documentos", "indicador rce", ["F003"]],
    ["Todos los documentos", "usd", ["F002"]],
  ])("%s, searching %j", (filtro, busqueda, series) => {
    expect(filtrarEspeciales(ops, filtro, busqueda).map((o) => o.f.serie)).toEqual(series);
  });
});

describe("the special operations' table", () => {
  it("shows each total in the amount format", () => {
    const p = panel({ locales: [local({ moneda: "USD", tipoCambio: "3.750", base: "1000.00", igv: "180.00", total: "1180.00" })], propuesta: null });
    const vista = vistaEspeciales(clasificarOperaciones(p, compararRegistro(p)), INICIO_ESPECIALES);
    const props = { panel: resumenSire(p), vista, pedido: INICIO_ESPECIALES, setPedido: () => {}, ocupado: false, alAbrir: () => {}, alGuardado: () => {} };
    const html = renderToStaticMarkup(createElement(PasoEspeciales, props));
    const celdas = [...html.split("<tbody")[1].matchAll(/<td class="px-2 py-1.5 text-right">(.*?)<\/td>/g)].map(([, c]) => c);
    expect(celdas).toEqual(["1,180.00"]);
  });
});
