// The calendar script the server runs in SUNAT's query page, in Chromium against a page built
// from the markup it reads: another month shown, the year stepped one click per evaluation, a
// month the picker disables, a cell whose class disagrees with its day, then the rows.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { test } from "node:test";
import { lanzarChromium } from "./programa.mjs";

const fuente = await readFile(new URL("../../src/cambios/calendario.cpp", import.meta.url), "utf8");
const guion = fuente.slice(fuente.indexOf('R"js(') + 5, fuente.indexOf(')js"'));
const llamada = (anio, mes) => `${guion}${anio},${mes})`;

// The query page: the month on show as day cells, a month picker and the search button that
// shows the chosen month a moment later. `deshabilitados`: months the picker does not offer;
// `clase`: the class of a cell by its day (to make one disagree).
function pagina({ anio, mes, deshabilitados = [], claseDe = (a, m, d) => `_${a}_${m}_${d}` }) {
  return `<!doctype html><html><body>
<div id="fecAsistenciaBusqDiv"><input><span class="input-group-addon">📅</span></div>
<button id="btnBuscarAsistencias">Buscar</button>
<table><tbody id="dias"></tbody></table>
<script>
  const deshabilitados = ${JSON.stringify(deshabilitados)};
  const claseDe = ${claseDe.toString()};
  window.clics = { abrir: 0, prev: 0, next: 0, mes: 0, buscar: 0 };
  let mostrado = { anio: ${anio}, mes: ${mes} }, elegido = null, anioPicker = ${anio};
  function dibujar() {
    const { anio, mes } = mostrado, n = new Date(anio, mes, 0).getDate();
    let html = '<tr><td class="calendar-day">30</td>';
    for (let d = 1; d <= n; d++) {
      const texto = d % 7 === 0 ? String(d) : d + '<br>Compra 3.' + (600 + d) + '<br>Venta 3.' + (700 + d);
      html += '<td class="calendar-day current ' + claseDe(anio, mes, d) + '">' + texto + '</td>';
    }
    document.getElementById('dias').innerHTML = html + '</tr>';
  }
  function meses() {
    const caja = document.querySelector('.datepicker-months');
    caja.innerHTML = '<span class="prev">‹</span><span class="picker-switch">' + anioPicker + '</span><span class="next">›</span>' +
      Array.from({ length: 12 }, (_, i) => '<span class="month' + (deshabilitados.includes(i + 1) ? ' disabled' : '') + '">' + (i + 1) + '</span>').join('');
    caja.querySelector('.prev').onclick = () => { clics.prev++; anioPicker--; meses(); };
    caja.querySelector('.next').onclick = () => { clics.next++; anioPicker++; meses(); };
    caja.querySelectorAll('.month').forEach((el, i) => (el.onclick = () => { clics.mes++; elegido = { anio: anioPicker, mes: i + 1 }; }));
  }
  document.querySelector('.input-group-addon').onclick = () => {
    clics.abrir++;
    const caja = document.createElement('div');
    caja.className = 'datepicker-months';
    document.getElementById('fecAsistenciaBusqDiv').appendChild(caja);
    meses();
  };
  document.getElementById('btnBuscarAsistencias').onclick = () => {
    clics.buscar++;
    if (elegido) setTimeout(() => { mostrado = elegido; dibujar(); }, 150);
  };
  dibujar();
</script></body></html>`;
}

test("the calendar script in the query page", { timeout: 120_000 }, async (t) => {
  const navegador = await lanzarChromium();
  t.after(() => navegador.close());
  const abrir = async (opciones) => {
    const p = await navegador.newPage();
    await p.setContent(pagina(opciones));
    return p;
  };
  // Evaluates the call until it returns rows, at most `veces` times, 200 ms apart.
  const hasta = async (p, texto, veces = 20) => {
    for (let i = 1; i <= veces; i++) {
      const r = await p.evaluate(texto);
      if (r !== null) return { filas: r, evaluaciones: i };
      await p.waitForTimeout(200);
    }
    return { filas: null, evaluaciones: veces };
  };

  await t.test("another month is sought once, one year per evaluation, then read", async () => {
    const p = await abrir({ anio: 2025, mes: 3 });
    const { filas, evaluaciones } = await hasta(p, llamada(2023, 11));
    assert.ok(filas, "rows of November 2023");
    assert.equal(filas.length, 30 - 4);
    assert.deepEqual(filas[0], [1, "3.601", "3.701"]);
    assert.ok(!filas.some(([d]) => d % 7 === 0), "days shown without quotes are skipped");
    // Open, two clicks back (2025 → 2023) on two evaluations, one month, one search.
    assert.deepEqual(await p.evaluate("window.clics"), { abrir: 1, prev: 2, next: 0, mes: 1, buscar: 1 });
    assert.ok(evaluaciones >= 4);
  });

  await t.test("the month on show is read at once", async () => {
    const p = await abrir({ anio: 2025, mes: 2 });
    const { filas, evaluaciones } = await hasta(p, llamada(2025, 2));
    assert.equal(evaluaciones, 1);
    assert.equal(filas.length, 28 - 4);
    assert.deepEqual(await p.evaluate("window.clics"), { abrir: 0, prev: 0, next: 0, mes: 0, buscar: 0 });
  });

  await t.test("a month the picker disables gives null every time", async () => {
    const p = await abrir({ anio: 2025, mes: 3, deshabilitados: [4] });
    const { filas } = await hasta(p, llamada(2025, 4), 6);
    assert.equal(filas, null);
    assert.equal((await p.evaluate("window.clics")).buscar, 0);
  });

  await t.test("a cell whose class disagrees with its day gives null", async () => {
    const p = await abrir({ anio: 2025, mes: 3, claseDe: (a, m, d) => `_${a}_${m}_${d === 5 ? 6 : d}` });
    const { filas } = await hasta(p, llamada(2025, 3), 4);
    assert.equal(filas, null);
  });
});
