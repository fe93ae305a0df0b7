// The financial statements built in the page from one answer of `estados_financieros`: 3,000
// accounts with movements in each of 24 months (the year and the one before). Times reading the
// answer, the four statements of December with their report records, a comparison with the
// previous December and a twelve-month comparison, and the process's peak memory.
// Run: node --expose-gc bench/estados_pagina.mjs [accounts] — the page's modules are loaded
// through Vite's module runner.
import { performance } from "node:perf_hooks";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { servidorDeModulos } from "./modulos_pagina.mjs";

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const web = path.join(raiz, "web");
const cantidad = Number(process.argv[2] ?? 3000);

const { servidor, modulo } = await servidorDeModulos();
const { leerFuente } = await modulo("src/lib/estados/datos.ts");
const { estadoAlCorte, estadoComparativo, estadosMeses } = await modulo("src/lib/estados/estados.ts");
const { reporteEstado, reporteMeses } = await modulo("src/lib/estados/informes.ts");

// A fixed pseudo-random sequence: the same data on every run.
let x = 24;
const azar = (n) => ((x = (Math.imul(x, 1664525) + 1013904223) >>> 0) % n);
const importe = (c) => `${Math.floor(c / 100)}.${String(c % 100).padStart(2, "0")}`;
// Account codes over every element of the chart, as a company's detail accounts spread.
const prefijos = ["101", "104", "121", "122", "142", "201", "331", "373", "401", "411", "421", "451", "469", "501", "591", "601", "611", "621", "631", "641", "651", "671", "681", "701", "759", "771", "791", "881", "941", "951"];
const cuentas = Array.from({ length: cantidad }, (_, i) => {
  const codigo = `${prefijos[i % prefijos.length]}${String(Math.floor(i / prefijos.length)).padStart(3, "0")}`;
  const meses = [];
  for (const anio of [2024, 2025])
    for (let mes = 1; mes <= 12; mes++) meses.push({ anio, mes, debe: importe(azar(50_000_000)), haber: importe(azar(50_000_000)) });
  return { cuenta: codigo, descripcion: `Cuenta de detalle ${codigo}`, configuracion: i % 7 === 0 ? { clase: codigo[0] <= "5" ? "A" : "V", balance: "AUTO", naturaleza: "AUTO", funcion: "AUTO" } : null, ausente: false, meses };
}).sort((a, b) => (a.cuenta < b.cuenta ? -1 : 1));
const datos = {
  moneda: "PEN", inicial: 2024, origenFinanciero: null,
  intereses373: {},
  conciliaciones: Array.from({ length: 24 }, (_, i) => ({ anio: 2024 + Math.floor(i / 12), mes: 1 + (i % 12), pendientes: i % 5, ultimoAmarre: null })),
  cuentas,
};
const texto = JSON.stringify(datos);
const empresa = { ruc: "20100070970", nombre: "Comercial Perú S.A.C." };

const medir = (nombre, f) => {
  const t = performance.now();
  const r = f();
  console.log(`${nombre.padEnd(58)} ${(performance.now() - t).toFixed(1).padStart(8)} ms`);
  return r;
};

globalThis.gc?.();
const antes = process.memoryUsage();
console.log(`${cantidad} accounts × 24 months: ${(texto.length / 1048576).toFixed(1)} MB of JSON; heap before building ${(antes.heapUsed / 1048576).toFixed(0)} MB, resident ${(antes.rss / 1048576).toFixed(0)} MB\n`);
const fuente = medir("parse the answer and read its amounts", () => leerFuente(JSON.parse(texto)));
const corte = { anio: 2025, mes: 12 };
const diciembre = medir("classify and build every statement of December", () => estadoAlCorte(fuente, corte));
medir("the four report records of December", () => ["situacion", "naturaleza", "funcion", "ocho"].map((informe) => reporteEstado({ empresa, informe, estado: diciembre, moneda: "PEN" })));
medir("financial position against December of the year before", () => reporteEstado({ empresa, informe: "situacion", estado: diciembre, comparativo: estadoComparativo(fuente, corte, "anual"), moneda: "PEN" }));
const meses = medir("twelve statements for a months comparison", () => estadosMeses(fuente, 2025, Array.from({ length: 12 }, (_, i) => i + 1)));
const reportes = medir("its four report records (twelve columns)", () => ["situacion", "naturaleza", "funcion", "ocho"].map((informe) => reporteMeses({ empresa, informe, estados: meses, mensual: false, moneda: "PEN" })));
console.log(`\nworksheet over twelve months: ${reportes[3].filas.length} rows; observations of December: ${diciembre.avisos.length}`);
globalThis.gc?.();
console.log(`heap in use afterwards ${(process.memoryUsage().heapUsed / 1048576).toFixed(0)} MB (all statements still held); peak resident memory of the process ${(process.resourceUsage().maxRSS / 1024).toFixed(0)} MB`);
await servidor.close();
