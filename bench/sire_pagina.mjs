// The SIRE comparison screen's work on synthetic register panels of 5,000, 20,000 and 50,000
// purchases, each booked by a voucher of the month and found in the proposal (one in ten with
// another total): reading the panel, the comparison, one search keystroke over all rows, the
// totals, the replacement file and the comparison workbook. Time and the peak heap of each.
// Run: node --expose-gc bench/sire_pagina.mjs [sizes…] (SIN_EXCEL=1 leaves the workbook out) — the page's modules are loaded through
// Vite's module runner, in V8 as in the browser.
import { performance } from "node:perf_hooks";
import { servidorDeModulos } from "./modulos_pagina.mjs";

const tamanos = process.argv.slice(2).map(Number).filter((n) => n > 0);

const { servidor, modulo } = await servidorDeModulos();
const comparar = await modulo("src/lib/sire/comparar.ts");
const archivos = await modulo("src/lib/sire/archivos.ts");
const tabla = await modulo("src/pantallas/sire/tabla.ts");

const RUC = "20100070970";
const dos = (n) => String(n).padStart(2, "0");
const importe = (c) => `${Math.floor(c / 100)}.${dos(c % 100)}`;

/** The panel's JSON text as the command answers it. */
function panelTexto(n) {
  const locales = [];
  const documentos = [];
  for (let i = 0; i < n; i++) {
    const base = 1000 + ((i * 7919) % 900_000);
    const igv = Math.round(base * 0.18);
    const total = base + igv;
    const ruc = String(20_000_000_000 + (i % 3000));
    const doc = {
      tipoDocumento: "01", serieDocumento: `F${dos(i % 100).padStart(3, "0")}`, referencia: String(i + 1), fechaDocumento: `2024-03-${dos(1 + (i % 28))}`,
      rucTercero: ruc, tipoIdentidad: "6", razonSocial: `Proveedor ${ruc} SAC`, moneda: "PEN", base: importe(base), igv: importe(igv), total: importe(total),
    };
    const campos = [RUC, "EMPRESA", "202403", `CAR${i}`, `${dos(1 + (i % 28))}/03/2024`, "", "01", doc.serieDocumento, "", doc.referencia, "", "6", ruc, doc.razonSocial,
      doc.base, doc.igv, "", "", "", "", "", "", "", "", i % 10 ? doc.total : importe(total + 100), "PEN", "", ""];
    documentos.push({ ...doc, total: campos[24], car: `CAR${i}`, ticket: "900", camposRce: campos });
    locales.push({
      ...doc, id: `00000000-0000-4000-8000-${String(i).padStart(12, "0")}`, origen: "SIRE", periodo: "202403", especial: { original: null, control: null, xml: null, spot: null },
      asientos: [{
        id: `c${i}`, revision: 1, fecha: doc.fechaDocumento, subdiario: "11", numero: String(i + 1), glosa: `Compra ${i}`, moneda: "PEN", redondeo: null, tipoCambio: null, multiple: false,
        partidas: [["6011", doc.base, "0.00"], ["40111", doc.igv, "0.00"], ["4212", "0.00", doc.total]],
      }],
    });
  }
  return JSON.stringify({
    ruc: RUC, periodo: "202403", libro: "RCE", empresa: "Comercial Perú S.A.C.", moneda: "PEN", cerrado: false, version: "v", sincronizado: "2024-04-02T10:00:00Z",
    origen: "SUNAT", propuesta: { documentos, observaciones: [], rangos: [] }, cambios: {}, locales, sinMovimientoDefinitivo: null, firma: "f",
  });
}

async function medir(nombre, f) {
  globalThis.gc?.();
  const antes = process.memoryUsage().heapUsed;
  let pico = antes;
  const vigia = setInterval(() => (pico = Math.max(pico, process.memoryUsage().heapUsed)), 5);
  const t0 = performance.now();
  const r = await f();
  const ms = performance.now() - t0;
  clearInterval(vigia);
  pico = Math.max(pico, process.memoryUsage().heapUsed);
  console.log(`  ${nombre.padEnd(44)} ${ms.toFixed(1).padStart(9)} ms   peak heap +${((pico - antes) / 2 ** 20).toFixed(1).padStart(7)} MiB`);
  return r;
}

for (const n of tamanos.length ? tamanos : [5000, 20_000, 50_000]) {
  const texto = panelTexto(n);
  console.log(`${n.toLocaleString("en")} documents with vouchers and proposal rows · panel ${Buffer.byteLength(texto).toLocaleString("en")} bytes`);
  const panel = await medir("JSON.parse of the panel", () => JSON.parse(texto));
  const filas = await medir("compararRegistro", () => comparar.compararRegistro(panel));
  const textos = await medir("search texts (once per comparison)", () => new Map(filas.map((f) => [f, tabla.textoBusqueda(f)])));
  await medir("one search keystroke over all rows", () => tabla.filtrarFilas(filas, textos, "Comparativo", "Todos", "proveedor 2000000012"));
  await medir("totalesComparativo", () => comparar.totalesComparativo(filas));
  // One row in ten differs, so the file is refused; the refusal runs the whole comparison again.
  const listo = { ...panel, propuesta: { ...panel.propuesta, documentos: panel.locales.map((l) => ({ ...l, asientos: undefined })) } };
  await medir("archivoReemplazo (all rows conforming)", () => comparar.archivoReemplazo(listo).length);
  if (!process.env.SIN_EXCEL) {
    // Each piece is handed on and dropped, as the program's save takes them.
    const salida = { largo: 0, async escribir(b) { this.largo += b.length; } };
    await medir("excelSire", () => archivos.excelSire(panel, filas, salida));
    console.log(`  workbook ${salida.largo.toLocaleString("en")} bytes`);
  }
}
await servidor.close();
