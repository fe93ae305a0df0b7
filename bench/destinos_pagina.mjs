// The destination section's work in the page: the monthly reconciliation map of a long history
// (the figures the tab derives once per map and origin period, and the link suggestion for a transfer
// of many pairs), and the period review of a large month (classifying every voucher once per
// load, then filtering on every keystroke of the search).
// Run: node bench/destinos_pagina.mjs [años] [filas por mes] [comprobantes] — the page's modules
// are loaded through Vite's module runner.
import { performance } from "node:perf_hooks";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const web = path.join(raiz, "web");
const anios = Number(process.argv[2] ?? 5);
const porMes = Number(process.argv[3] ?? 500);
const cantidad = Number(process.argv[4] ?? 5000);

const { createServer } = await import(pathToFileURL(path.join(web, "node_modules/vite/dist/node/index.js")).href);
const servidor = await createServer({ root: web, configFile: false, logLevel: "error", appType: "custom", server: { middlewareMode: true, hmr: false, ws: false, watch: null } });
const modulo = (relativo) => servidor.ssrLoadModule(path.join(web, relativo));
const mensual = await modulo("src/pantallas/destinos/mensual.ts");
const regularizar = await modulo("src/pantallas/destinos/regularizar.ts");
const { planPorCodigo } = await modulo("src/pantallas/comprobantes/destinos.ts");

let x = 4242;
const azar = () => ((x = (Math.imul(x, 1664525) + 1013904223) >>> 0) / 4294967296);
const importe = (c) => `${Math.floor(c / 100)}.${String(c % 100).padStart(2, "0")}`;
const medir = (f, veces = 5) => {
  const tiempos = [];
  let r;
  for (let i = 0; i < veces; i++) {
    const t = performance.now();
    r = f();
    tiempos.push(performance.now() - t);
  }
  tiempos.sort((a, b) => a - b);
  return { r, mediana: tiempos[Math.floor(tiempos.length / 2)], peor: tiempos[tiempos.length - 1] };
};
const ms = (v) => `${v.toFixed(2)} ms`;

// ---- The map: every month of the history, the last one active ----
const filas = [];
const ultimo = 2020 + anios - 1;
for (let a = 2020; a <= ultimo; a++) {
  for (let m = 1; m <= 12; m++) {
    for (let k = 0; k < porMes; k++) {
      const total = 100 + Math.floor(azar() * 200_000);
      const cubierto = azar() < 0.7 ? total : Math.floor(total * azar());
      const cargo = ["94", "95", "901", "902"][k % 4];
      filas.push({
        origen: `o${a}${m}${k}`, base: ["6311", "6321", "6341", "6361", "6011"][k % 5], cargo, abono: "791", centro: k % 3 === 0 ? "ADM" : "",
        inverso: k % 17 === 0, modo: ["asiento", "mensual", "manual"][k % 3], familia: "G", documento: k % 2 ? `01|F001|${k}` : null,
        fecha: `${a}-${String(m).padStart(2, "0")}-${String(1 + (k % 28)).padStart(2, "0")}`, numero: k + 1, subdiario: "Compras", glosa: `Gasto ${k}`,
        anterior: !(a === ultimo && m === 12), cerrado: a < ultimo, entrePeriodos: true, espera: null, revisar: false,
        importe: importe(total), interno: "0.00", automatico: importe(Math.floor(cubierto / 2)), manual: "0.00", mensual: "0.00",
        pendiente: importe(total - Math.floor(cubierto / 2)), exceso: "0.00",
      });
    }
  }
}
const sueltos = Array.from({ length: 20 }, (_, k) => ({ id: "t", cargo: ["94", "95"][k % 2], abono: "791", centro: k % 3 === 0 ? "ADM" : "", inverso: false, familia: "G", importe: importe(500_000 + k * 1000), documento: k % 4 === 0 ? `01|F001|${k * 2 + 1}` : null }));
const mapa = { filas, sueltos, problemas: [], futuros: [], sinVincular: [], vinculos: [], firma: "f" };
const bytes = Buffer.byteLength(JSON.stringify(mapa));
console.log(`Mapa: ${anios} años × 12 meses × ${porMes} filas = ${filas.length} filas, ${(bytes / 1048576).toFixed(1)} MB de JSON`);
for (const [nombre, periodo] of [["mes activo", ""], ["acumulado", "*"]]) {
  const r = medir(() => {
    const indices = mensual.filasDelPeriodo(filas, periodo);
    return [mensual.resumenPorCuenta(filas, indices), mensual.mensajeBloqueo(mapa), mensual.pendienteDelMes(filas, "asiento"), mensual.pendienteDelMes(filas, "mensual"),
      indices.filter((i) => mensual.conDiferencia(filas[i])), sueltos.map((s) => mensual.excesoDelPar(s, filas)), indices.filter((i) => mensual.elegible(filas[i]))];
  });
  console.log(`Cifras de la pestaña al cargar el mapa o cambiar de período (${nombre}): mediana ${ms(r.mediana)}, peor ${ms(r.peor)}`);
}
const sugerencia = medir(() => mensual.sugerirVinculo(filas, sueltos, "t"));
console.log(`Sugerir vínculos de un traslado de ${sueltos.length} pares: mediana ${ms(sugerencia.mediana)}, peor ${ms(sugerencia.peor)}, ${sugerencia.r.length} asignaciones`);
const revision = medir(() => mensual.revisarAsignaciones("vincular", sugerencia.r, mapa, "t"), 20);
console.log(`Revisar esas asignaciones: mediana ${ms(revision.mediana)}, peor ${ms(revision.peor)}`);

// ---- The period review of one month ----
const reglas = { "6011": ["20111", "6111"], "6311": ["94", "791"], "6321": ["95", "791"], "6361": ["94", "791"] };
const cuentas = [...Object.keys(reglas), "6012", "6351", "4011", "4212", "1041", "20111", "6111", "94", "95", "791"];
const plan = planPorCodigo(cuentas.map((cuenta) => ({
  cuenta, descripcion: cuenta, tipo: "Detalle",
  configuracion: reglas[cuenta] ? { reparto: [{ cargo: reglas[cuenta][0], abono: reglas[cuenta][1], puntos: 10000, centro: "" }], modoDestino: "asiento" } : null,
})));
const comprobantes = [];
for (let k = 0; k < cantidad; k++) {
  const lineas = [];
  let total = 0;
  for (let j = 0; j < 5; j++) {
    const c = 100 + Math.floor(azar() * 500_000);
    total += c;
    lineas.push({ cuenta: ["6011", "6311", "6321", "6361", "6012", "6351", "4011"][Math.floor(azar() * 7)], debe: importe(c), haber: "0.00", centroCosto: "" });
  }
  lineas.push({ cuenta: "4212", debe: "0.00", haber: importe(total) });
  comprobantes.push({
    id: `c${k}`, fecha: `2024-03-${String(1 + (k % 31)).padStart(2, "0")}`, subdiario: "Compras", etiquetaSubdiario: "11 - Compras", numero: k + 1,
    glosa: `Compra ${k + 1} de mercadería y servicios`, moneda: "PEN", revision: 1, documentoComun: { referencia: `F001-${k}`, serieDocumento: "F001", rucTercero: "20100000001" }, lineas,
  });
}
const lineasMes = comprobantes.reduce((s, c) => s + c.lineas.length, 0);
console.log(`Regularizar: ${cantidad} comprobantes, ${lineasMes} partidas, ${(Buffer.byteLength(JSON.stringify(comprobantes)) / 1048576).toFixed(1)} MB de JSON`);
const clasificacion = medir(() => regularizar.clasificar({ comprobantes, plan, reservas: [], hoy: "2024-03-31", operacion: "aplicar" }), 3);
console.log(`Clasificar (una vez por carga u operación): mediana ${ms(clasificacion.mediana)}, peor ${ms(clasificacion.peor)}, ${clasificacion.r.length} elementos`);
const frase = "compra 4999";
let peor = 0;
let suma = 0;
for (let i = 1; i <= frase.length; i++) {
  const m = medir(() => regularizar.filtrarRevision(clasificacion.r, frase.slice(0, i), ""), 10);
  peor = Math.max(peor, m.peor);
  suma += m.mediana;
}
console.log(`Filtrar por pulsación (${frase.length} pulsaciones × 10): mediana media ${ms(suma / frase.length)}, peor ${ms(peor)}`);
await servidor.close();
