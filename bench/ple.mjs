// The electronic books in the report worker at scale: a month of 100,000 journal lines on the
// base chart (PCGE, 1,961 accounts), proposed as 5.1, 5.3, 6.1, 1.1, 1.2 and 3.17, checked as a
// set, and packed as the PLE ZIP; then the working workbook of 5.1 written and read back. Prints
// each step's time, the peak resident memory after the ZIP and after the workbook, and the sizes.
// Run: node bench/ple.mjs [lineas]. The page's modules are loaded through Vite's module runner.
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { servidorDeModulos } from "./modulos_pagina.mjs";

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const LINEAS = Number(process.argv[2] ?? 100_000);
const mb = (bytes) => `${(bytes / 1048576).toFixed(1)} MB`;

const { servidor, modulo } = await servidorDeModulos();
const { ejecutarPle, escribirPle } = await modulo("src/lib/ple/trabajo.ts");
const { SesionPle } = await modulo("src/lib/ple/sesion.ts");
const { enMemoria } = await modulo("src/lib/archivos/salida.ts");

// A fixed pseudo-random sequence: the same data on every run.
let x = 7;
const azar = () => ((x = (Math.imul(x, 1664525) + 1013904223) >>> 0) / 4294967296);

const plan = readFileSync(path.join(raiz, "sql/datos/pcge_2020.tsv"), "utf8").trim().split("\n").slice(1).map((l) => l.split("\t"))
  .map(([cuenta, descripcion]) => ({ cuenta, descripcion, clase: null, registro: null }));
const detalle = plan.filter((c) => c.cuenta.length >= 4 && !c.cuenta.startsWith("0") && !c.cuenta.startsWith("9"));
const importe = (c) => `${Math.floor(c / 100)}.${String(c % 100).padStart(2, "0")}`;
const comprobantes = [];
const porCuenta = new Map();
for (let n = 0; n < LINEAS / 4; n++) {
  const dia = String(1 + (n % 28)).padStart(2, "0");
  const lineas = [];
  for (let k = 0; k < 2; k++) {
    const monto = 100 + Math.floor(azar() * 500_000);
    const [a, b] = [detalle[Math.floor(azar() * detalle.length)].cuenta, detalle[Math.floor(azar() * detalle.length)].cuenta];
    lineas.push({ cuenta: a, debe: importe(monto), haber: "0.00", concepto: "Línea de prueba" }, { cuenta: b, debe: "0.00", haber: importe(monto) });
    porCuenta.set(a, (porCuenta.get(a) ?? 0) + monto);
    porCuenta.set(b, (porCuenta.get(b) ?? 0) - monto);
  }
  comprobantes.push({ id: `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`, fecha: `2024-03-${dia}`, subdiario: "05", etiquetaSubdiario: "05 Diario", numero: n + 1, glosa: "Operación del mes", moneda: "PEN", lineas });
}
const cero = "0.00";
const corte = {
  comprobantes, referencias: [], compras: [], ventas: [], anteriores: [], plan, cartera: null,
  balance: { moneda: "PEN", cuentas: [], totales: { inicial_deudor: cero, inicial_acreedor: cero, debe: cero, haber: cero, final_deudor: cero, final_acreedor: cero } },
  fuente: { moneda: "PEN", inicial: null, intereses373: {}, origenFinanciero: null, conciliaciones: [],
    cuentas: plan.map((c) => ({ cuenta: c.cuenta, descripcion: c.descripcion, configuracion: null, ausente: false, meses: porCuenta.has(c.cuenta) ? [{ anio: 2024, mes: 3, debe: "1.00", haber: "0.00" }] : [] })) },
};
const parametros = { ruc: "20100070970", year: 2024, month: 3, moneda: "PEN", operacion: "1", oportunidad: "07" };
const seleccion = ["050100", "050300", "060100", "010100", "010200", "031700"];

const reloj = (inicio) => `${((performance.now() - inicio) / 1000).toFixed(2)} s`;
// The screen's worker is handed the month once, as the command's answer.
const sesion = new SesionPle();
let t = performance.now();
await ejecutarPle(sesion, { accion: "cargar", respuesta: new TextEncoder().encode(`{"ok":${JSON.stringify(corte)}}\n`) });
console.log(`month read from its answer: ${reloj(t)}`);
t = performance.now();
const revision = await ejecutarPle(sesion, { accion: "revisar", parametros, seleccion, ajustes: { clases: {}, consolidados: new Set() } });
const filas = revision.archivos.reduce((s, a) => s + a.filas, 0);
console.log(`proposals and checks: ${reloj(t)} · ${revision.archivos.map((a) => `${a.codigo} ${a.filas}`).join(", ")} · ${filas} rows · ${revision.pendientes.length} pending`);
const delDiario = sesion.exportacion().filter((a) => ["050100", "050300", "060100"].includes(a.codigo));
t = performance.now();
const zip = await enMemoria((s) => escribirPle({ accion: "zip", parametros }, delDiario, s));
console.log(`ZIP of 5.1, 5.3 and 6.1: ${reloj(t)} · ${mb(zip.length)}`);
console.log(`data: ${comprobantes.length} vouchers, ${LINEAS} lines, chart of ${plan.length} accounts · peak resident memory ${mb(process.resourceUsage().maxRSS * 1024)}`);
const diario = sesion.exportacion().filter((a) => a.codigo === "050100");
t = performance.now();
const libro = await enMemoria((s) => escribirPle({ accion: "excel", parametros, empresa: "Bench S.A.C." }, diario, s));
console.log(`working workbook of 5.1 (${diario[0].filas.length} rows): written in ${reloj(t)} · ${mb(libro.length)}`);
t = performance.now();
const leidos = await ejecutarPle(sesion, { accion: "leerExcel", archivo: new File([libro], "trabajo.xlsx"), seleccion: ["050100"], parametros });
console.log(`read back and compared in ${reloj(t)} (inflated-size check included) · ${leidos.mensaje} · peak resident memory ${mb(process.resourceUsage().maxRSS * 1024)}`);
await servidor.close();
