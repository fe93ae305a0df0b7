// Report files at scale: the journal of a month of 5,000 vouchers, the trial balance of a year
// of 1,000,000 voucher lines, and the year's period package of 5,000 vouchers a month (journal,
// ledger and trial balance of twelve months), built into a workbook and a PDF by the report
// worker's own builders (the package's PDFs only with ZULK_BENCH_PDF=1: they take many minutes).
// Run: node bench/reportes.mjs [diario|balance|anio] — each case builds its workbook and its PDF in two
// processes of their own, so that each file's peak resident memory is its own. The page's modules
// are loaded through Vite's module runner.
import { spawnSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { servidorDeModulos } from "./modulos_pagina.mjs";

const CASOS = ["diario", "balance", "anio"];
const archivos = (caso) => (caso === "anio" && !process.env.ZULK_BENCH_PDF ? ["xlsx"] : ["xlsx", "pdf"]);

const mb = (bytes) => `${(bytes / 1048576).toFixed(1)} MB`;
const s = (ms) => `${(ms / 1000).toFixed(2)} s`;

async function cargar() {
  // Only the module loader, which keeps the builders' lazy imports working.
  const { servidor, modulo } = await servidorDeModulos();
  const [generar, generadores, diario, mayor] = await Promise.all([
    modulo("src/lib/reportes/generar.ts"),
    modulo("src/lib/reportes/generadores.ts"),
    modulo("src/pantallas/libros/diario.ts"),
    modulo("src/pantallas/libros/mayor.ts"),
  ]);
  return {
    cerrar: () => servidor.close(), generar: generar.generar, generadores: generadores.generadores, reporteDiario: diario.reporteDiario, reporteDiarioMeses: diario.reporteDiarioMeses,
    reporteBalanceMeses: mayor.reporteBalanceMeses, reporteMayorTodasMeses: mayor.reporteMayorTodasMeses,
  };
}

// A fixed pseudo-random sequence: the same data on every run.
function azar(semilla) {
  let x = semilla >>> 0;
  return () => ((x = (Math.imul(x, 1664525) + 1013904223) >>> 0) / 4294967296);
}

const importe = (centavos) => `${centavos / 100n}.${String(centavos % 100n).padStart(2, "0")}`;
const empresa = { ruc: "20100070970", nombre: "Comercializadora Andina del Sur S.A.C." };

function cuentasPlan(n) {
  const clases = ["10", "12", "16", "20", "33", "40", "42", "46", "50", "60", "63", "65", "70", "75", "94", "95"];
  return Array.from({ length: n }, (_, i) => `${clases[i % clases.length]}${String(1000 + Math.floor(i / clases.length)).slice(1)}`);
}

/** Vouchers of one month: balanced, two to six lines each. */
function comprobantesMes(mes, cantidad, cuentas, r, primeroNumero = 1) {
  const lista = [];
  let lineas = 0;
  for (let k = 0; k < cantidad; k++) {
    const n = 2 + Math.floor(r() * 5);
    const ls = [];
    let resto = 0n;
    for (let j = 0; j < n - 1; j++) {
      const c = BigInt(100 + Math.floor(r() * 5_000_000));
      resto += c;
      ls.push({ cuenta: cuentas[Math.floor(r() * cuentas.length)], descripcion: "Cuenta de prueba", debe: importe(c), haber: "0.00", referencia: `F001-${k}` });
    }
    ls.push({ cuenta: cuentas[Math.floor(r() * cuentas.length)], descripcion: "Cuenta de prueba", debe: "0.00", haber: importe(resto) });
    lineas += n;
    const dia = String(1 + (k % 28)).padStart(2, "0");
    lista.push({ id: `cuo-${mes}-${k}`, fecha: `2025-${String(mes).padStart(2, "0")}-${dia}`, subdiario: "05", etiquetaSubdiario: "05 - Diario", numero: primeroNumero + k, glosa: `Operación ${k + 1} del mes`, moneda: "PEN", lineas: ls });
  }
  return { lista, lineas };
}

/** The month's trial balance as the program sends it: opening balances carried in `saldos`, the month's sums from its lines. */
function balanceMes(cuentas, saldos, lineas) {
  const movimientos = new Map();
  for (const l of lineas) {
    const mv = movimientos.get(l.cuenta) ?? [0n, 0n];
    mv[0] += BigInt(l.debe.replace(".", ""));
    mv[1] += BigInt(l.haber.replace(".", ""));
    movimientos.set(l.cuenta, mv);
  }
  const filas = cuentas.map((cuenta) => {
    const ini = saldos.get(cuenta);
    const [d, h] = movimientos.get(cuenta) ?? [0n, 0n];
    const fin = ini + d - h;
    saldos.set(cuenta, fin);
    const lado = (v) => [importe(v > 0n ? v : 0n), importe(v < 0n ? -v : 0n)];
    const [id, ia] = lado(ini);
    const [fd, fa] = lado(fin);
    return { cuenta, descripcion: `Cuenta ${cuenta}`, inicial_deudor: id, inicial_acreedor: ia, debe: importe(d), haber: importe(h), final_deudor: fd, final_acreedor: fa };
  });
  const suma = (clave) => importe(filas.reduce((a, f) => a + BigInt(f[clave].replace(".", "")), 0n));
  const totales = Object.fromEntries(["inicial_deudor", "inicial_acreedor", "debe", "haber", "final_deudor", "final_acreedor"].map((k) => [k, suma(k)]));
  return { moneda: "PEN", cuentas: filas, totales };
}

async function medir(nombre, f) {
  const t = performance.now();
  const valor = await f();
  return [valor, { nombre, ms: performance.now() - t }];
}

async function caso(cual, tipo) {
  const m = await cargar();
  const formato = { usuario: "Ana Pérez", emision: "2025-03-31T15:04:05Z" };
  const tiempos = [];
  const datos = {};
  let reportes;
  if (cual === "diario") {
    const r = azar(7);
    const { lista, lineas } = comprobantesMes(3, 5_000, cuentasPlan(400), r);
    datos.comprobantes = lista.length;
    datos.lineas = lineas;
    let t;
    [reportes, t] = await medir("registro del Diario", () => [m.reporteDiario({ empresa, ejercicio: 2025, mes: 3, moneda: "PEN", comprobantes: lista })]);
    tiempos.push(t);
  } else if (cual === "anio") {
    // What reportes_periodo answers for twelve months: each month's vouchers and trial balance.
    const r = azar(13);
    const cuentas = cuentasPlan(400);
    const saldos = new Map(cuentas.map((c) => [c, 0n]));
    const cortes = [];
    datos.comprobantes = 0;
    datos.lineas = 0;
    for (let mes = 1; mes <= 12; mes++) {
      const { lista, lineas } = comprobantesMes(mes, 5_000, cuentas, r);
      cortes.push({ mes, comprobantes: lista, balance: balanceMes(cuentas, saldos, lista.flatMap((c) => c.lineas)) });
      datos.comprobantes += lista.length;
      datos.lineas += lineas;
    }
    datos.meses = 12;
    const o = { empresa, ejercicio: 2025, meses: cortes.map((c) => c.mes), cortes };
    let t;
    [reportes, t] = await medir("registros del paquete", () => [m.reporteDiarioMeses(o), m.reporteMayorTodasMeses(o), m.reporteBalanceMeses({ ...o, soloActivas: true }).reporte]);
    tiempos.push(t);
  } else {
    // The program sends the page one balance per month, summed from the lines; the sums are not timed.
    const r = azar(11);
    const cuentas = cuentasPlan(3_000);
    const saldos = new Map(cuentas.map((c) => [c, 0n]));
    const cortes = [];
    let lineas = 0;
    for (let mes = 1; mes <= 12; mes++) {
      const objetivo = Math.round(((mes * 1_000_000) / 12) - lineas);
      const delMes = [];
      let hechas = 0;
      for (let k = 0; hechas < objetivo; k++) {
        const { lista, lineas: n } = comprobantesMes(mes, 1, cuentas, r, k + 1);
        hechas += n;
        delMes.push(...lista[0].lineas);
      }
      lineas += hechas;
      cortes.push({ mes, balance: balanceMes(cuentas, saldos, delMes) });
    }
    datos.lineas = lineas;
    datos.cuentas = cuentas.length;
    datos.meses = 12;
    let t;
    [reportes, t] = await medir("registro del Balance", () => [m.reporteBalanceMeses({ empresa, ejercicio: 2025, meses: cortes.map((c) => c.mes), cortes }).reporte]);
    tiempos.push(t);
  }
  datos.filas = reportes.reduce((n, r) => n + r.filas.length, 0);
  datos.columnas = Math.max(...reportes.map((r) => r.columnas.length));
  const antes = process.memoryUsage().rss;
  // The file's pieces are counted as they come, as the save would take them.
  let largo = 0;
  // The package's PDFs go into their ZIP, as the screen's "PDF en ZIP" writes them.
  const pedido = tipo === "pdf" && reportes.length > 1 ? "zip" : tipo;
  const [, tg] = await medir(tipo === "xlsx" ? "libro de Excel" : "PDF", () => m.generar({ reportes, tipo: pedido, formato }, m.generadores, () => {}, { escribir: async (b) => void (largo += b.length) }));
  tiempos.push(tg);
  datos.bytes = largo;
  await m.cerrar();
  const memoria = process.memoryUsage();
  // maxRSS is in kilobytes.
  process.stdout.write(JSON.stringify({ cual, tipo, tiempos, datos, antes, maxRss: process.resourceUsage().maxRSS * 1024, heap: memoria.heapUsed, rss: memoria.rss }) + "\n");
}

// The report's own build is timed in both processes; the workbook's process reports it.
function informe(libro, pdf) {
  const d = libro.datos;
  const titulo =
    libro.cual === "diario"
      ? `Diario de un mes: ${d.comprobantes.toLocaleString("en")} comprobantes, ${d.lineas.toLocaleString("en")} líneas`
      : libro.cual === "anio"
        ? `Paquete de un año (Diario, Mayor y Balance de comprobación de ${d.meses} meses): ${d.comprobantes.toLocaleString("en")} comprobantes, ${d.lineas.toLocaleString("en")} líneas`
        : `Balance de comprobación de un año: ${d.lineas.toLocaleString("en")} líneas, ${d.cuentas.toLocaleString("en")} cuentas × ${d.meses} meses`;
  console.log(titulo);
  console.log(`  reporte: ${d.filas.toLocaleString("en")} filas × ${d.columnas} columnas; rss con el registro armado ${mb(libro.antes)}`);
  const [registro, tl] = libro.tiempos;
  console.log(`  ${registro.nombre.padEnd(22)} ${s(registro.ms).padStart(9)}`);
  for (const [r, t] of [[libro, tl], ...(pdf ? [[pdf, pdf.tiempos[1]]] : [])]) {
    console.log(`  ${t.nombre.padEnd(22)} ${s(t.ms).padStart(9)}   pico (maxRSS) ${mb(r.maxRss).padStart(9)}; al terminar: heap ${mb(r.heap)}, rss ${mb(r.rss)}`);
  }
  console.log(`  archivos: xlsx ${mb(d.bytes)}${pdf ? `, pdf ${mb(pdf.datos.bytes)}` : ""}`);
}

const pedido = process.argv[2];
if (process.env.ZULK_BENCH_HIJO) {
  await caso(pedido, process.argv[3]);
} else {
  const lista = pedido ? [pedido] : CASOS;
  if (lista.some((c) => !CASOS.includes(c))) {
    console.error(`Caso desconocido. Casos: ${CASOS.join(", ")}`);
    process.exit(2);
  }
  console.log(`node ${process.version} · ${new Date().toISOString()}`);
  for (const c of lista) {
    const resultados = archivos(c).map((tipo) => {
      const hijo = spawnSync(process.execPath, ["--max-old-space-size=8192", fileURLToPath(import.meta.url), c, tipo], { env: { ...process.env, ZULK_BENCH_HIJO: "1" }, encoding: "utf8", maxBuffer: 1 << 24 });
      const linea = hijo.stdout.trim().split("\n").at(-1);
      if (hijo.status !== 0 || !linea?.startsWith("{")) {
        console.error(`El caso ${c} (${tipo}) falló:\n${hijo.stderr}`);
        process.exit(1);
      }
      return JSON.parse(linea);
    });
    informe(...resultados);
  }
}
