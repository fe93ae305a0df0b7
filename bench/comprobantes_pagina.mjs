// The voucher list of a month of 5,000 vouchers: preparing the search texts once per load, then
// filtering, paging and drawing one page on every keystroke of the search and every filter change.
// Then the editor's pickers: the whole PCGE chart of accounts and a company's journals, filtered on
// every keystroke.
// Run: node bench/comprobantes_pagina.mjs [cantidad] — the page's modules are loaded through
// Vite's module runner; one page is drawn with React's server renderer as a stand-in for the DOM.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { medir, ms } from "./medida.mjs";
import { servidorDeModulos } from "./modulos_pagina.mjs";

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const web = path.join(raiz, "web");
const cantidad = Number(process.argv[2] ?? 5000);

const { servidor, modulo } = await servidorDeModulos();
const lista = await modulo("src/pantallas/comprobantes/lista.ts");
const { paginar } = await modulo("src/lib/paginas.ts");
const { TablaComprobantes } = await modulo("src/pantallas/comprobantes/ListaComprobantes.tsx");
const selector = await modulo("src/pantallas/comprobantes/editorSelector.ts");
// The same React the runner externalises for the page's modules.
const desdeWeb = createRequire(path.join(web, "package.json"));
const React = desdeWeb("react");
const { renderToString } = desdeWeb("react-dom/server");

// A fixed pseudo-random sequence: the same data on every run.
let x = 12345;
const azar = () => ((x = (Math.imul(x, 1664525) + 1013904223) >>> 0) / 4294967296);
const importe = (c) => `${Math.floor(c / 100)}.${String(c % 100).padStart(2, "0")}`;
const nombres = ["Comercial Andina S.A.C.", "Distribuidora Pérez E.I.R.L.", "Transportes Núñez S.A.", "Servicios Ícaro S.R.L.", "Agrícola Chavín S.A.C."];
const cuentas = ["1011", "1041", "1212", "4011", "4212", "6011", "6012", "6311", "7011", "7012"];

function comprobantes(n) {
  const fuera = [];
  for (let k = 0; k < n; k++) {
    const ruc = `20${String(100000000 + Math.floor(azar() * 899999999))}`;
    const lineas = [];
    let total = 0;
    const partes = 2 + Math.floor(azar() * 5);
    for (let j = 0; j < partes - 1; j++) {
      const c = 100 + Math.floor(azar() * 5_000_000);
      total += c;
      lineas.push({ cuenta: cuentas[Math.floor(azar() * cuentas.length)], descripcion: "Mercaderías manufacturadas", debe: importe(c), haber: "0.00", modoDocumento: "comun", concepto: `Concepto ${k}` });
    }
    lineas.push({ cuenta: "4212", descripcion: "Facturas por pagar", debe: "0.00", haber: importe(total), modoDocumento: "propio", tipoDocumento: "01", serieDocumento: "F002", referencia: String(k), rucTercero: ruc, razonSocial: nombres[k % nombres.length] });
    const sd = ["Compras", "Ventas", "Diario", "Caja"][k % 4];
    fuera.push({
      id: `c${k}`, fecha: `2024-03-${String(1 + (k % 31)).padStart(2, "0")}`, subdiario: sd, codigoSubdiario: sd.slice(0, 2).toUpperCase(), etiquetaSubdiario: `${sd.slice(0, 2).toUpperCase()} - ${sd}`,
      numero: k + 1, glosa: `Operación ${k + 1} con ${nombres[k % nombres.length]}`, moneda: "PEN", monedaOperacion: k % 7 === 0 ? "USD" : "PEN",
      revision: 1, deLote: false, documentoComun: { tipoDocumento: "01", serieDocumento: "", referencia: `F001-${k}`, fechaDocumento: "2024-03-01", rucTercero: ruc, razonSocial: nombres[k % nombres.length] },
      lineas,
    });
  }
  return fuera;
}

const datos = comprobantes(cantidad);
const lineas = datos.reduce((s, c) => s + c.lineas.length, 0);
const bytes = Buffer.byteLength(JSON.stringify(datos));

const us = (v) => `${(v * 1000).toFixed(0)} µs`;

console.log(`Datos: ${cantidad} comprobantes, ${lineas} partidas, ${(bytes / 1048576).toFixed(1)} MB de JSON`);
const prep = medir(() => lista.prepararFilas(datos, []), 5);
console.log(`Preparar textos de búsqueda (una vez por carga): mediana ${ms(prep.mediana)}, peor ${ms(prep.peor)}`);
const filas = prep.r;

// Each keystroke of "f001 pérez" and a few filter changes.
const frase = "f001 pérez";
const consultas = [...Array.from({ length: frase.length }, (_, i) => ({ ...lista.FILTROS_VACIOS, busca: frase.slice(0, i + 1) })),
  { ...lista.FILTROS_VACIOS, subdiario: "Compras" },
  { ...lista.FILTROS_VACIOS, moneda: "USD", desde: "2024-03-10", hasta: "2024-03-20" },
  { ...lista.FILTROS_VACIOS, busca: "no existe en ningún comprobante" }];
let peorFiltro = 0;
let sumaFiltro = 0;
for (const f of consultas) {
  const m = medir(() => paginar(lista.filtrar(filas, f), 1, lista.POR_PAGINA), 20);
  peorFiltro = Math.max(peorFiltro, m.peor);
  sumaFiltro += m.mediana;
}
console.log(`Filtrar y paginar por pulsación (${consultas.length} consultas × 20): mediana media ${ms(sumaFiltro / consultas.length)}, peor ${ms(peorFiltro)}`);

// One page drawn with every row expanded: the worst a page of the list can cost.
const pagina = paginar(lista.filtrar(filas, { ...lista.FILTROS_VACIOS, busca: "f001" }), 2, lista.POR_PAGINA).filas;
const abiertos = new Set(pagina.map((r) => r.c.id));
const dibujo = medir(() => renderToString(React.createElement(TablaComprobantes, {
  filas: pagina, abiertos, alAlternar() {}, puedeEliminarLote: true, alEditar() {}, alEliminar() {},
})), 5);
console.log(`Dibujar una página de ${pagina.length} filas con su detalle abierto: mediana ${ms(dibujo.mediana)}, peor ${ms(dibujo.peor)}, ${(dibujo.r.length / 1024).toFixed(0)} KB de HTML`);

// The pickers, with the items the editor builds: "<cuenta> · <descripción>" and "<código> - <nombre>".
const pcge = readFileSync(path.join(raiz, "sql/datos/pcge_2020.tsv"), "utf8").split("\n").slice(1).filter(Boolean).map((l) => l.split("\t"));
const itemsCuentas = pcge.map(([cuenta, descripcion]) => ({ valor: cuenta, etiqueta: `${cuenta} · ${descripcion}` }));
const itemsSubdiarios = Array.from({ length: 99 }, (_, i) => ({ valor: `s${i}`, etiqueta: `${String(i + 1).padStart(2, "0")} - ${["Compras", "Ventas", "Caja y bancos", "Diario general", "Planillas"][i % 5]} ${i + 1}` }));
const frases = { cuentas: ["60111", "mercaderias", "cuentas por pagar comerciales", "zzz"], subdiarios: ["11", "caja", "diario general 4"] };
for (const [nombre, items, escritas] of [["cuentas", itemsCuentas, frases.cuentas], ["subdiarios", itemsSubdiarios, frases.subdiarios]]) {
  const kb = Buffer.byteLength(items.map((i) => i.etiqueta).join("\n")) / 1024;
  // A fresh array each time: the labels are normalised once per list, as when the chart loads.
  const normal = medir(() => selector.normalizadosDe(items.slice()), 5);
  const normalizados = normal.r;
  let peor = 0;
  let suma = 0;
  let pulsaciones = 0;
  for (const frase of escritas) {
    for (let i = 1; i <= frase.length; i++) {
      const m = medir(() => selector.filtrarItems(items, normalizados, frase.slice(0, i)), 20);
      peor = Math.max(peor, m.peor);
      suma += m.mediana;
      pulsaciones += 1;
    }
  }
  console.log(`Selector de ${nombre}: ${items.length} elementos, ${kb.toFixed(0)} KB de etiquetas; normalizar una vez por lista: mediana ${ms(normal.mediana)}; filtrar por pulsación (${pulsaciones} pulsaciones × 20): mediana media ${us(suma / pulsaciones)}, peor ${us(peor)}`);
}
await servidor.close();
