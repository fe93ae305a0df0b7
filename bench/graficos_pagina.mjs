// The month's charts and one bell run at scale. In Node, through Vite's module runner: the month
// aggregation of 5,000 vouchers × 6 lines on the PCGE chart with its tables and the largest CSV,
// and one bell run (an answer of 60 periods' groups and the deep review over a statement of 3,000
// accounts × 24 months, the call answered at once). In Chromium against the real program: the same
// month served as the answer of `consulta_diario`, the time from choosing "Gráficos" until the
// five charts are drawn, and "Exportar todos (PNG)" until the download starts.
// Run: /work/tools/aislado node bench/graficos_pagina.mjs [vouchers] [accounts]
import { readFileSync } from "node:fs";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { fileURLToPath, pathToFileURL } from "node:url";
import { servidorDeModulos } from "./modulos_pagina.mjs";

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const web = path.join(raiz, "web");
const cantidad = Number(process.argv[2] ?? 5000);
const cuentasEstado = Number(process.argv[3] ?? 3000);
const RUC = "20100070970";

// A fixed pseudo-random sequence: the same data on every run.
let x = 36;
const azar = (n) => ((x = (Math.imul(x, 1664525) + 1013904223) >>> 0) % n);
const importe = (c) => `${Math.floor(c / 100)}.${String(c % 100).padStart(2, "0")}`;
const pcge = readFileSync(path.join(raiz, "sql/datos/pcge_2020.tsv"), "utf8").split("\n").slice(1).filter(Boolean).map((l) => l.split("\t"));
const detalle = pcge.filter(([codigo]) => codigo.length >= 4);
const plan = pcge.map(([cuenta, descripcion]) => ({ cuenta, descripcion, tipo: cuenta.length >= 4 ? "Detalle" : "Título", configuracion: null }));

/** A month of vouchers as `consulta_diario` lists them: 12 journals, three debit and three credit lines. */
function mes(subdiarios) {
  return Array.from({ length: cantidad }, (_, i) => {
    const s = subdiarios[azar(subdiarios.length)];
    const lineas = [];
    let total = 0;
    for (let k = 0; k < 3; k++) {
      const c = 100 + azar(5_000_000);
      total += c;
      const [cuenta, descripcion] = detalle[azar(detalle.length)];
      lineas.push({ cuenta, descripcion, debe: importe(c), haber: "0.00" });
    }
    for (let k = 0; k < 3; k++) {
      const c = k < 2 ? Math.floor(total / 3) : total - 2 * Math.floor(total / 3);
      const [cuenta, descripcion] = detalle[azar(detalle.length)];
      lineas.push({ cuenta, descripcion, debe: "0.00", haber: importe(c) });
    }
    return {
      id: crypto.randomUUID(), fecha: `2024-03-${String(1 + azar(31)).padStart(2, "0")}`, subdiario: s.clave, numero: i + 1,
      codigoSubdiario: s.codigo, etiquetaSubdiario: `${s.codigo} - ${s.nombre}`, glosa: `Operación ${i + 1}`, moneda: "PEN", lineas,
    };
  });
}

const medir = async (nombre, f) => {
  const t = performance.now();
  const r = await f();
  console.log(`  ${nombre.padEnd(64)} ${(performance.now() - t).toFixed(1).padStart(8)} ms`);
  return r;
};

const { servidor, modulo } = await servidorDeModulos();
const { agregarMes } = await modulo("src/pantallas/graficos/mes.ts");
const { describirGraficos, csvTabla } = await modulo("src/pantallas/graficos/graficos.ts");
const { gruposDeRespuesta } = await modulo("src/pantallas/espacio/alertas.ts");
const { revisionProfunda } = await modulo("src/pantallas/espacio/revision.ts");

const SUBDIARIOS = Array.from({ length: 12 }, (_, i) => ({ clave: `s${i}`, codigo: String(i + 1).padStart(2, "0"), nombre: `Subdiario ${i + 1}` }));
const comprobantes = mes(SUBDIARIOS);
const periodo = { ruc: RUC, nombre: "Comercial Perú S.A.C.", year: "2024", month: 3 };
console.log(`Node ${process.version}: ${cantidad} vouchers × 6 lines on the PCGE chart (${plan.length} accounts), 12 journals`);
const agregado = await medir("month aggregation in cents (days, journals, accounts)", () => agregarMes(comprobantes, periodo, plan));
const graficos = await medir("the five charts' texts and data tables", () => describirGraficos(agregado, "PEN"));
const csv = await medir(`CSV of the accounts table (${agregado.cuentas.length} rows)`, () => csvTabla(graficos[4].tabla));
console.log(`  accounts with movement ${agregado.cuentas.length}, CSV ${(csv.length / 1024).toFixed(0)} KiB`);

// One bell run: its answer read into groups, then the deep review's statement.
const prefijos = ["101", "104", "121", "142", "201", "331", "401", "421", "469", "501", "601", "621", "631", "681", "701", "771", "941", "951"];
const estados = {
  moneda: "PEN", inicial: 2023, origenFinanciero: null, intereses373: {},
  conciliaciones: [],
  cuentas: Array.from({ length: cuentasEstado }, (_, i) => {
    const cuenta = `${prefijos[i % prefijos.length]}${String(Math.floor(i / prefijos.length)).padStart(3, "0")}`;
    const meses = [];
    for (const anio of [2023, 2024]) for (let m = 1; m <= 12; m++) meses.push({ anio, mes: m, debe: importe(azar(50_000_000)), haber: importe(azar(50_000_000)) });
    return { cuenta, descripcion: `Cuenta ${cuenta}`, configuracion: null, ausente: false, meses };
  }).sort((a, b) => (a.cuenta < b.cuenta ? -1 : 1)),
};
const textoEstados = JSON.stringify({ ok: estados });
// The SIRE half reads March's recorded panels, archived register and dossier.
const sire = JSON.parse(readFileSync(path.join(raiz, "tests/datos/revision_respuestas.json"), "utf8"));
const respuestasSire = {
  panel_sire: (a) => sire.paneles[a.libro],
  version_sire: (a) => sire.versiones[a.clase],
  expediente_sire: () => sire.expediente,
};
globalThis.fetch = async (ruta, { body }) => {
  const comando = decodeURIComponent(String(ruta).split("/").pop());
  const texto = comando === "estados_financieros" ? textoEstados : JSON.stringify({ ok: respuestasSire[comando](JSON.parse(body)) });
  return new Response(`${texto}\n`, { status: 200 });
};
const respuesta = {
  globales: Array.from({ length: 60 }, (_, i) => ({ ruc: RUC, ejercicio: 2020 + Math.floor(i / 12), mes: 1 + (i % 12), seccion: "documentos", titulo: "Documentos sin asiento", libro: null, cantidad: 1 + i, empresa: periodo.nombre })),
  control: sire.alertas.control,
  vencidas: 4, observadas: 1, plan: 0,
};
console.log(`\none bell run: 60 periods of groups, a statement of ${cuentasEstado} accounts × 24 months (${(textoEstados.length / 1048576).toFixed(1)} MB)`);
await medir("groups of the answer", () => gruposDeRespuesta(respuesta, { ruc: RUC, periodo }));
const revision = await medir("deep review: the statement, both registers and the dossier", () => revisionProfunda(periodo, respuesta.control));
console.log(`  deep-review groups: ${revision.grupos.map((g) => `${g.titulo} (${g.cantidad})`).join(", ") || "none"}`);
await servidor.close();

// Chromium against the real program, the month served in place of the real answer.
const { iniciarPrograma, lanzarChromium } = await import(pathToFileURL(path.join(raiz, "tests/e2e/programa.mjs")).href);
const { crearEmpresa, elegirPeriodo, entrar, primerAdministrador, ordenar } = await import(pathToFileURL(path.join(raiz, "tests/e2e/pasos.mjs")).href);
const programa = await iniciarPrograma();
const navegador = await lanzarChromium();
try {
  const pagina = await (await navegador.newContext({ viewport: { width: 1440, height: 1000 } })).newPage();
  pagina.setDefaultTimeout(120_000);
  pagina.setDefaultNavigationTimeout(120_000);
  const clave = await primerAdministrador(pagina, programa);
  await entrar(pagina, "admin", clave);
  await pagina.getByRole("heading", { name: "Inicio", level: 1 }).waitFor();
  await crearEmpresa(pagina, { ruc: RUC, nombre: periodo.nombre });
  const reales = (await ordenar(programa, "listar_subdiarios", { empresa: RUC })).filter((s) => s.activo);
  const servido = mes(reales.slice(0, 12));
  await pagina.route("**/invocar/consulta_diario", async (ruta) => {
    const real = JSON.parse(JSON.parse((await (await ruta.fetch()).text()).trim().split("\n").at(-1)).ok);
    await ruta.fulfill({ status: 200, contentType: "application/x-ndjson", body: `${JSON.stringify({ ok: JSON.stringify({ ...real, comprobantes: servido }) })}\n` });
  });
  await elegirPeriodo(pagina, 2024, 3);
  await pagina.getByRole("button", { name: /^Comprobantes del mes/ }).getByText("5,000").waitFor({ timeout: 120_000 });
  const navegacion = pagina.getByRole("navigation", { name: "Navegación principal" });
  console.log(`\nChromium ${navegador.version()} against the real program, the same month served by consulta_diario`);
  await medir("choose Gráficos until the five charts are drawn (load included)", async () => {
    await navegacion.getByRole("button", { name: "Gráficos" }).click();
    await pagina.waitForFunction(() => document.querySelectorAll("[data-grafico] svg.recharts-surface").length >= 5, null, { timeout: 120_000, polling: 20 });
  });
  await medir("Exportar todos (PNG) until the download starts", async () => {
    await pagina.getByRole("button", { name: "Exportar todos (PNG)" }).click();
    await pagina.getByText(/^Descarga iniciada · /).waitFor({ timeout: 120_000 });
  });
} finally {
  await navegador.close();
  await programa.detener();
}
