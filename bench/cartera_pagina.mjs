// The receivables screen's computations on a cut of five years: items at the cut with their
// balances, the tiles, the ageing, the reconciliation by account and the state filter, then the
// same after moving the cut to another day of the month.
// Run: node bench/cartera_pagina.mjs [lines] — the page's modules are loaded through Vite's
// module runner, in V8 as in the browser.
import { performance } from "node:perf_hooks";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { servidorDeModulos } from "./modulos_pagina.mjs";

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const web = path.join(raiz, "web");
const cantidad = Number(process.argv[2] ?? 200_000);

const { servidor, modulo } = await servidorDeModulos();
const c = await modulo("src/pantallas/cartera/cartera.ts");

// As the benchmark of the database builds them: an invoice or purchase, then its collection or
// payment the day after, one of 1,000 parties, each second line applied.
let x = 12345;
const azar = () => ((x = (Math.imul(x, 1664525) + 1013904223) >>> 0) / 4294967296);
const dos = (n) => String(n).padStart(2, "0");
const movimientos = [];
const aplicaciones = [];
for (let i = 0; i < cantidad; i++) {
  const k = Math.floor(i / 2);
  const cobrar = k % 2 === 0;
  const fecha = `${2020 + Math.floor((k * 5) / (cantidad / 2))}-${dos(1 + (k % 12))}-${dos(1 + (k % 27) + (i % 2))}`;
  const centavos = 1 + Math.floor(azar() * 500_000);
  const importe = `${i % 2 ? "-" : ""}${Math.floor(centavos / 100)}.${dos(centavos % 100)}`;
  const tercero = String(20_000_000_000 + (k % 1000));
  movimientos.push({
    asiento: `v${i}`, linea: 1, revision: 1, version: null, fecha, moneda: "PEN", divisa: "PEN", glosa: `Operación ${i}`, cuenta: cobrar ? "1212" : "4212",
    anexo: `T${k % 1000}`, comprobante: `50-${i}`, clase: cobrar ? "cobrar" : "pagar", importe, tercero, nombre: `Tercero ${tercero}`, tipo_id: "6", tipo: "01",
    serie: "F001", numero: String(k), emision: fecha, vence: i % 2 ? "" : fecha, centro: "", area: "", documento_id: null, referencia_nota: null,
    conflicto: false, emision_original: true,
  });
  if (i % 2 === 1) {
    aplicaciones.push({
      id: `a${i}`, lote: `l${i}`, fecha, origen: `v${i - 1}`, partida: 1, pago: `v${i}`, contrapartida: 1, importe: importe.slice(1),
      detalle: { accion: "aplicar", tercero, nombre: "", cuenta: cobrar ? "1212" : "4212", clase: cobrar ? "cobrar" : "pagar", documento: `F001-${k}`, asiento: `50-${i - 1}`, referencia: `50-${i}` },
      autor: { id: "u", nombre: "admin" }, creado: `${fecha}T10:00:00Z`, anulada: null, motivo: null, anulado_por: null,
    });
  }
}
const datos = { movimientos, aplicaciones };

function medir(nombre, f) {
  const tiempos = [];
  let r;
  for (let k = 0; k < 5; k++) {
    const t = performance.now();
    r = f();
    tiempos.push(performance.now() - t);
  }
  tiempos.sort((a, b) => a - b);
  console.log(`${nombre.padEnd(58)} ${tiempos[2].toFixed(1).padStart(8)} ms`);
  return r;
}

console.log(`${movimientos.length.toLocaleString("en")} items, ${aplicaciones.length.toLocaleString("en")} applications; median of five runs.`);
for (const corte of ["2024-12-31", "2024-12-15"]) {
  const partidas = medir(`items and balances at ${corte}`, () => c.partidasAlCorte(datos, corte));
  const s = { clase: "cobrar", vista: "detalle", busqueda: "", cuenta: "", estado: "abiertos" };
  const deClase = partidas.filter((p) => p.clase === "cobrar");
  medir("  tiles of the class", () => c.resumen(deClase));
  medir("  state filter \"Con saldo\", sorted by due date", () => c.filtrarPartidas(partidas, s));
  medir("  ageing by party", () => c.antiguedad(c.filtrarPartidas(partidas, { ...s, vista: "edad" })));
  medir("  reconciliation by account", () => c.cuadre(c.filtrarPartidas(partidas, { ...s, vista: "cuadre" })));
}
await servidor.close();
