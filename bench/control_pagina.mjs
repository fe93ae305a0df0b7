// Control SIRE in the page at a month's scale: the dossier ZIP of 150 MiB of originals and
// attachments (time and the most memory seen) and the comparison of two definitive versions of
// 20,000 rows, in Node through Vite's module runner and in Debian's Chromium on modules served by
// Vite; then the month view of a register with 10,000 control rows drawn with React's server
// renderer as a stand-in for the DOM.
// Run: node bench/control_pagina.mjs [MiB del expediente] [filas de versión] [filas de control]
import { createRequire } from "node:module";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { fileURLToPath } from "node:url";
import { expediente, versiones } from "./control_pagina_caso.mjs";
import { medir } from "./medida.mjs";
import { desdeChromium, memoriaDeNode, paginaEnChromium, servidorParaNavegador } from "./modulos_pagina.mjs";

const web = path.join(path.resolve(path.dirname(fileURLToPath(import.meta.url)), ".."), "web");
const mib = Number(process.argv[2] ?? 150);
const filasVersion = Number(process.argv[3] ?? 20000);
const filasControl = Number(process.argv[4] ?? 10000);
const MODULOS = ["src/pantallas/controlSire/expediente/exportar.ts", "src/pantallas/controlSire/expediente/versiones.ts", "src/lib/bytes.ts"];
const { servidor, modulo } = await servidorParaNavegador();

{
  const m = Object.assign({}, ...(await Promise.all(MODULOS.map(modulo))));
  const memoria = memoriaDeNode();
  console.log(`Node ${process.version}`);
  for (const l of versiones(m, filasVersion, () => performance.now())) console.log(`  ${l}`);
  for (const l of await expediente(m, mib, () => performance.now(), memoria)) console.log(`  ${l}`);
  memoria.detener();

  // The month view with its rows: the first page of 40 drawn, and filtering all rows by a search.
  const { VistaMes } = await modulo("src/pantallas/controlSire/VistaMes.tsx");
  const control = await modulo("src/pantallas/controlSire/control.ts");
  const desdeWeb = createRequire(path.join(web, "package.json"));
  const React = desdeWeb("react");
  const { renderToString } = desdeWeb("react-dom/server");
  const v = (c) => ({ base: `${c}.00`, igv: `${Math.floor(c * 0.18)}.00`, total: `${c + Math.floor(c * 0.18)}.00`, nombre: `Proveedor ${c % 900}`, tercero: `20${String(100000000 + c)}`, car: `CAR${c}` });
  const filas = Array.from({ length: filasControl }, (_, i) => ({
    clave: [`20${String(100000000 + i)}`, "01", "F001", String(i + 1)], propuesta: v(i), definitivo: v(i), zulk: v(i + (i % 17 === 0 ? 1 : 0)),
    cambio: i % 23 === 0, contabilizado: true, errores: i % 17 === 0 ? ["Total"] : [], asiento: { id: `a${i}`, codigo: "11", numero: i, fecha: "2024-03-05", total: "1.00", igv: "0.18", redondeo: null },
  }));
  const registro = { registro: { id: "1", origen: "Archivo", autor: "A", fecha: "2024-04-01T00:00:00Z" }, propuestos: filasControl, leidos: filasControl, contables: filasControl,
    pendientes: filas.filter((f) => f.errores.length).length, cambios: filas.filter((f) => f.cambio).length, filas, alertas: [], avisos: [] };
  const mes = { mes: 3, estado: "Diferencias", moneda: "PEN", firma: "f", RCE: registro, RVIE: { ...registro, filas: [] }, historial: [] };
  const acciones = { ocupado: false, gestionar: true, alArchivar() {}, alDescargar() {}, alExcel() {}, alCierre() {}, alIr() {} };
  const dibujar = () => renderToString(React.createElement(VistaMes, { control: mes, libro: "RCE", alElegirLibro() {}, acciones }));
  dibujar();
  const dibujo = medir(dibujar, 5);
  console.log(`  vista del mes con ${filasControl} filas de control (totales, filtros, 1.ª página): mediana ${dibujo.mediana.toFixed(1)} ms, peor ${dibujo.peor.toFixed(1)} ms`);
  const t = performance.now();
  const halladas = filas.filter((f) => control.cumpleBusqueda(f, "proveedor 12"));
  console.log(`  búsqueda sobre ${filasControl} filas: ${halladas.length} halladas en ${(performance.now() - t).toFixed(1)} ms`);
}

{
  const { navegador, pagina } = await paginaEnChromium(servidor);
  const lineas = await pagina.evaluate(
    async ({ modulos, caso, medida, mib, filasVersion }) => {
      const m = Object.assign({}, ...(await Promise.all(modulos.map((r) => import(`/${r}`)))));
      const { expediente, versiones } = await import(caso);
      const { muestrear } = await import(medida);
      const memoria = muestrear("montículo JS de Chromium, muestreado", () => performance.memory.usedJSHeapSize, gc);
      const fuera = [...versiones(m, filasVersion, () => performance.now()), ...(await expediente(m, mib, () => performance.now(), memoria))];
      memoria.detener();
      return fuera;
    },
    { modulos: MODULOS, caso: desdeChromium("control_pagina_caso.mjs"), medida: desdeChromium("medida.mjs"), mib, filasVersion },
  );
  console.log(`Chromium ${await navegador.version()}`);
  for (const l of lineas) console.log(`  ${l}`);
  await navegador.close();
}
await servidor.close();
