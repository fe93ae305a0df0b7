// The printed 5.2 of a month in the report worker's builders: about 100,000 journal lines on the
// leaves of the base chart (PCGE) that vouchers move, shaped as bench_periodo's "ple" month (2,000
// three-line purchases and sales, the rest 2 to 6 lines on random leaves), so that the grid has one
// column per leaf. Prints the data size, the report's build, and the file's time, size and peak memory.
// Run: node --max-old-space-size=8192 bench/impreso52.mjs [pdf|xlsx] [lineas] [nivel]
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { runInNewContext } from "node:vm";
import { memoriaDeNode, servidorDeModulos } from "./modulos_pagina.mjs";

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const tipo = process.argv[2] ?? "pdf";
const LINEAS = Number(process.argv[3] ?? 100_000);
const nivel = Number(process.argv[4] ?? 0);
const mb = (bytes) => `${(bytes / 1048576).toFixed(1)} MB`;
const s = (ms) => `${(ms / 1000).toFixed(2)} s`;

const { servidor, modulo } = await servidorDeModulos();
const { reporteSimplificado } = await modulo("src/lib/ple/simplificado.ts");
const { generar } = await modulo("src/lib/reportes/generar.ts");
const { generadores } = await modulo("src/lib/reportes/generadores.ts");

let x = 7;
const azar = () => ((x = (Math.imul(x, 1664525) + 1013904223) >>> 0) / 4294967296);
const codigos = readFileSync(path.join(raiz, "sql/datos/pcge_2020.tsv"), "utf8").trim().split("\n").slice(1).map((l) => l.split("\t")[0]);
// The leaves a voucher moves without a rule, as bench_periodo picks them.
const hojas = codigos.filter((c) => !/^(9|2[045689]|3[2-5]|61|7[289])/.test(c) && !codigos.some((h) => h !== c && h.startsWith(c)));
const importe = (c) => `${c / 100n}.${String(c % 100n).padStart(2, "0")}`;
const comprobantes = [];
const sumas = new Map();
const linea = (cuenta, debe, haber) => {
  const s = sumas.get(cuenta) ?? [0n, 0n];
  sumas.set(cuenta, [s[0] + debe, s[1] + haber]);
  return { cuenta, debe: importe(debe), haber: importe(haber) };
};
const documentos = Math.round((LINEAS * 2_000) / 100_000);
for (let n = 0, hechas = 0; hechas < LINEAS; n++) {
  const lineas = [];
  const base = BigInt(100 + Math.floor(azar() * 500_000));
  const igv = (base * 18n) / 100n;
  if (n < documentos / 2) lineas.push(linea("6011", base, 0n), linea("40111", igv, 0n), linea("4212", 0n, base + igv));
  else if (n < documentos) lineas.push(linea("1212", base + igv, 0n), linea("40111", 0n, igv), linea("7011", 0n, base));
  else {
    let total = 0n;
    for (let k = 2 + Math.floor(azar() * 5); k > 1; k--) {
      const c = BigInt(1 + Math.floor(azar() * 500_000));
      total += c;
      lineas.push(linea(hojas[Math.floor(azar() * hojas.length)], c, 0n));
    }
    lineas.unshift(linea(hojas[Math.floor(azar() * hojas.length)], 0n, total));
  }
  hechas += lineas.length;
  comprobantes.push({ id: `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`, fecha: `2024-12-${String(1 + (n % 28)).padStart(2, "0")}`, subdiario: "05", numero: n + 1, glosa: `Operación ${n + 1} del mes`, moneda: "PEN", lineas });
}
const cero = "0.00";
const lado = (v) => [importe(v > 0n ? v : 0n), importe(v < 0n ? -v : 0n)];
const cuentas = [...sumas].map(([cuenta, [d, h]]) => {
  const [fd, fa] = lado(d - h);
  return { cuenta, inicial_deudor: cero, inicial_acreedor: cero, debe: importe(d), haber: importe(h), final_deudor: fd, final_acreedor: fa };
});
const balance = { moneda: "PEN", cuentas, totales: {} };
const lineas = comprobantes.reduce((n, c) => n + c.lineas.length, 0);

// pdfkit dates the file as it makes it: a fixed clock makes two runs' files alike, byte for byte.
const EMISION = "2024-12-31T15:04:05Z";
globalThis.Date = class extends Date {
  constructor(...argumentos) {
    super(...(argumentos.length > 0 ? argumentos : [EMISION]));
  }
};
const memoria = memoriaDeNode();
let t = performance.now();
const reporte = reporteSimplificado({ empresa: { ruc: "20100070970", nombre: "Bench S.A.C." }, ejercicio: 2024, cortes: [{ mes: 12, balance, comprobantes }], nivel52: nivel });
const armado = performance.now() - t;
// What the report holds once built, garbage collected.
memoria.reiniciar();
const enRegistro = memoria.actual();
// What the writer holds as it goes on, without its garbage: collected and counted every half
// minute, each count printed, so that a run shows whether it stays bounded.
const recoger = runInNewContext("gc");
let vivoPico = 0;
const inicioEscritura = performance.now();
const vivo = setInterval(() => {
  recoger();
  const u = process.memoryUsage();
  vivoPico = Math.max(vivoPico, u.heapUsed + u.external);
  console.error(`  ${s(performance.now() - inicioEscritura)}: live ${mb(u.heapUsed + u.external)} · resident ${mb(u.rss)}`);
}, 30_000);
let largo = 0;
const huella = createHash("sha256");
// The PDF's page count, from its page tree: looked for in each piece after the end of the one before.
let paginas;
let cola = Buffer.alloc(0);
t = performance.now();
await generar({ reportes: [reporte], tipo, formato: { usuario: "Ana Pérez", emision: EMISION } }, generadores, () => {}, {
  escribir: async (b) => {
    largo += b.length;
    huella.update(b);
    if (tipo !== "pdf") return;
    const pieza = Buffer.concat([cola, Buffer.from(b.buffer, b.byteOffset, b.length)]);
    const i = paginas === undefined ? pieza.indexOf("/Type /Pages") : -1;
    if (i >= 0) paginas = /\/Type \/Pages\s*\/Count (\d+)/.exec(pieza.toString("latin1", i, i + 64))?.[1];
    cola = Buffer.from(pieza.subarray(-64));
  },
});
const escrito = performance.now() - t;
clearInterval(vivo);
memoria.detener();
console.log(`data: ${comprobantes.length} vouchers, ${lineas} lines, ${reporte.columnas.length - 3} account columns (level ${nivel}), ${reporte.filas.length} rows`);
console.log(`report built in ${s(armado)} · live heap and external holding it ${mb(enRegistro)}`);
console.log(`${tipo}: ${s(escrito)} · ${mb(largo)}${paginas ? ` · ${paginas} pages` : ""} · peak heap and external ${mb(memoria.pico())} (live at most ${mb(vivoPico)}) · peak resident ${mb(process.resourceUsage().maxRSS * 1024)}`);
// The file's digest, to tell a change of the writer that alters no byte.
console.log(`sha256 ${huella.digest("hex")}`);
await servidor.close();
