// The destination section's work in the page: the monthly reconciliation map of a long history
// (the figures the tab derives once per map and origin period, and the link suggestion for a transfer
// of many pairs), and the period review of a large month (classifying every voucher once per
// load, then filtering on every keystroke of the search).
// Run: node bench/destinos_pagina.mjs [años] [filas por mes] [comprobantes] — the page's modules
// are loaded through Vite's module runner; destinos_pestana.mjs draws the same data in Chromium.
import path from "node:path";
import { fileURLToPath } from "node:url";
import { azar as crearAzar, cuentasDeRevision, mapaDeHistoria, mesDeRevision } from "./destinos_datos.mjs";
import { medir, ms } from "./medida.mjs";
import { servidorDeModulos } from "./modulos_pagina.mjs";

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const web = path.join(raiz, "web");
const anios = Number(process.argv[2] ?? 5);
const porMes = Number(process.argv[3] ?? 500);
const cantidad = Number(process.argv[4] ?? 5000);

const { servidor, modulo } = await servidorDeModulos();
const mensual = await modulo("src/pantallas/destinos/mensual.ts");
const regularizar = await modulo("src/pantallas/destinos/regularizar.ts");
const { planPorCodigo } = await modulo("src/pantallas/comprobantes/destinos.ts");

const azar = crearAzar(4242);

// ---- The map: every month of the history, the last one active ----
const mapa = mapaDeHistoria(azar, anios, porMes);
const { filas, sueltos } = mapa;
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
const plan = planPorCodigo(cuentasDeRevision());
const comprobantes = mesDeRevision(azar, cantidad);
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
