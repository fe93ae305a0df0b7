// The body of the batch preview benchmark, run the same in Node and in Chromium: a month of pending
// purchases on the PCGE chart with destination rules, templates chosen by their rules, the whole
// preview, one adjustment edit, and a workbook of the rows written and read back. The page's
// modules come in as `m`; nothing here touches Node or the DOM.

// A fixed pseudo-random sequence: the same data on every run.
function azar(semilla) {
  let x = semilla >>> 0;
  return () => ((x = (Math.imul(x, 1664525) + 1013904223) >>> 0) / 4294967296);
}

const importe = (c) => `${Math.floor(c / 100)}.${String(c % 100).padStart(2, "0")}`;
const PERIODO = { ruc: "20100070970", year: "2024", month: 3 };
const SUBDIARIOS = [
  ["General", "50", "Diario general"], ["Compras", "11", "Registro de compras"], ["Ventas", "05", "Registro de ventas"], ["k12", "12", "Importaciones"],
].map(([clave, codigo, nombre]) => ({ clave, codigo, nombre, activo: true, version: "v1" }));
const NOMBRES = ["Comercial Andina S.A.C.", "Distribuidora Pérez E.I.R.L.", "Transportes Núñez S.A.", "Servicios Ícaro S.R.L.", "Agrícola Chavín S.A.C."];

/**
 * The company context: the PCGE chart (`pcge`: [code, name] rows) with title accounts closed to
 * posting, a destination rule on every purchase and expense account, suppliers with their annex,
 * `plantillas` three-line templates each chosen by one supplier's RUC (the first is the default
 * one), and the month's SUNAT rates.
 */
export function contexto(pcge, { plantillas = 200, proveedores = 500 } = {}) {
  const codigos = pcge.map(([c]) => c);
  const padres = new Set(codigos.flatMap((c) => Array.from({ length: c.length - 2 }, (_, i) => c.slice(0, i + 2))));
  const regla = (c) => (c.startsWith("60") ? [{ cargo: "20111", abono: "6111", puntos: 10000, centro: "" }] : [{ cargo: "9111", abono: "791", puntos: 10000, centro: "" }]);
  const gasto = (c) => (c.startsWith("60") || c.startsWith("63")) && !padres.has(c);
  const plan = pcge.map(([cuenta, descripcion]) => ({
    cuenta, descripcion, tipo: "",
    configuracion: padres.has(cuenta) ? { clase: "X" } : cuenta === "4212" ? { anexo: "P" } : gasto(cuenta) ? { clase: "V", reparto: regla(cuenta) } : null,
  }));
  const gastos = codigos.filter(gasto);
  const terceros = Array.from({ length: proveedores }, (_, i) => ({
    codigo: `P${String(i + 1).padStart(4, "0")}`, nombre: `${NOMBRES[i % NOMBRES.length]} ${i + 1}`, tipo: "Proveedor", persona: "Jurídica",
    documento: "RUC", numero: `20${String(100000000 + i * 7919)}`, direccion: "",
  }));
  const lineas = (c) => [
    { cuenta: "4212", concepto: "Por pagar", lado: "haber", formula: "B1", importe: "", centroCosto: "", area: "" },
    { cuenta: c, concepto: "Compra", lado: "debe", formula: "B2", importe: "", centroCosto: "", area: "" },
    { cuenta: "40111", concepto: "IGV", lado: "debe", formula: "B3", importe: "", centroCosto: "", area: "" },
  ];
  const lista = Array.from({ length: plantillas }, (_, k) => ({
    codigo: `P${String(k + 1).padStart(3, "0")}`,
    nombre: `Compras ${gastos[k % gastos.length]}`,
    version: `00000000-0000-4000-8000-${String(k).padStart(12, "0")}`,
    moneda: "PEN",
    subdiario: "Compras",
    predeterminada: k === 0,
    reglas: [k === 0 ? { libro: "RCE", tipo: "", serie: "", ruc: "", impuesto: "con" } : { libro: "RCE", tipo: "", serie: "", ruc: terceros[k % proveedores].numero, impuesto: "" }],
    bases: [
      { codigo: "B1", concepto: "Total del documento", origen: "total", defecto: "" },
      { codigo: "B2", concepto: "Base gravada", origen: "base", defecto: "" },
      { codigo: "B3", concepto: "IGV / IPM", origen: "igv", defecto: "" },
    ],
    lineas: lineas(gastos[k % gastos.length]),
  }));
  const cambios = new Map(Array.from({ length: 31 }, (_, i) => {
    const fecha = `2024-03-${String(i + 1).padStart(2, "0")}`;
    const venta = (3.7 + i / 1000).toFixed(3);
    return [fecha, { fecha, compra: venta, venta, fuente: "SUNAT", revision: 1 }];
  }));
  return { periodo: PERIODO, libro: "RCE", plan, terceros, subdiarios: SUBDIARIOS, moneda: "PEN", reservas: [], plantillas: lista, cambios, hoy: "2024-03-31" };
}

/** Pending hand-typed purchases of the month from those suppliers; one in eight in dollars. */
export function documentos(c, n) {
  const r = azar(20240301);
  return Array.from({ length: n }, (_, k) => {
    const t = c.terceros[Math.floor(r() * c.terceros.length)];
    const base = 1000 + Math.floor(r() * 2_000_000);
    const igv = Math.round(base * 0.18);
    return {
      id: `00000000-0000-4000-9000-${String(k).padStart(12, "0")}`,
      origen: "Manual", libro: "RCE", tipoDocumento: "01", serieDocumento: `F${String(1 + (k % 30)).padStart(3, "0")}`, referencia: String(1000 + k),
      fechaDocumento: `2024-03-${String(1 + (k % 28)).padStart(2, "0")}`, rucTercero: t.numero, razonSocial: t.nombre,
      moneda: k % 8 === 0 ? "USD" : "PEN", base: importe(base), igv: importe(igv), total: importe(base + igv), asientos: [],
    };
  });
}

const mediana = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (v) => `${v.toFixed(1)} ms`;

/** The preview of `n` documents, whole and after one edit; the figures as lines of text. */
export function vistaPrevia(m, pcge, n, ahora) {
  const c = contexto(pcge);
  const docs = documentos(c, n);
  const vacios = new Map();
  const enteras = [];
  let filas;
  for (let i = 0; i < 5; i++) {
    const t = ahora();
    const p = m.prepararLote(c);
    m.fechasDeCambio(docs, vacios, c.moneda);
    filas = m.calcularFilas(p, docs, vacios);
    enteras.push(ahora() - t);
  }
  const p = m.prepararLote(c);
  m.calcularFilas(p, docs, vacios);
  const ediciones = [];
  let ajustes = vacios;
  for (let i = 0; i < 20; i++) {
    const id = docs[(i * 131) % n].id;
    ajustes = new Map(ajustes).set(id, { ...ajustes.get(id), glosa: `Glosa editada ${i}` });
    const t = ahora();
    m.fechasDeCambio(docs, ajustes, c.moneda);
    m.calcularFilas(p, docs, ajustes);
    ediciones.push(ahora() - t);
  }
  const listas = filas.filter((f) => f.errores.length === 0).length;
  const destinos = filas.reduce((s, f) => s + f.destinos.length, 0);
  const elegidas = new Set(filas.map((f) => f.codigo)).size;
  return [
    `Datos: ${n} documentos pendientes (${listas} listos, ${elegidas} plantillas elegidas, ${destinos} líneas de destino), ${c.plantillas.length} plantillas de 3 líneas, plan PCGE de ${c.plan.length} cuentas, ${c.terceros.length} proveedores`,
    `Vista previa entera (preparar, fechas de cambio, ${n} filas): mediana ${ms(mediana(enteras))}, peor ${ms(Math.max(...enteras))}`,
    `Una edición de ajuste (20 ediciones de glosa): mediana ${ms(mediana(ediciones))}, peor ${ms(Math.max(...ediciones))}`,
  ];
}

/**
 * A workbook of `n` preview rows written and read back. `memoria` gives the bytes in use now and
 * the most seen since it was last reset (taken before each half).
 */
export async function libro(m, pcge, n, ahora, memoria) {
  const c = contexto(pcge);
  const docs = documentos(c, n);
  const filas = m.calcularFilas(m.prepararLote(c), docs, new Map());
  const ajustes = new Map(docs.slice(0, 50).map((d, i) => [d.id, { glosa: `Glosa ${i}`, codigo: c.plantillas[(i + 1) % c.plantillas.length].codigo }]));
  const mb = (b) => `${(b / 1048576).toFixed(1)} MB`;

  memoria.reiniciar();
  const base1 = memoria.actual();
  let t = ahora();
  const bytes = await m.crearExcel(c.periodo, c.libro, c.plantillas, filas, ajustes);
  const escribir = ahora() - t;
  const pico1 = memoria.pico() - base1;

  memoria.reiniciar();
  const base2 = memoria.actual();
  t = ahora();
  const leido = await m.leerExcel(bytes, c.periodo, c.libro, c.plantillas, docs);
  const leer = ahora() - t;
  const pico2 = memoria.pico() - base2;
  return [
    `Libro de ${n} filas y ${c.plantillas.length} plantillas: ${(bytes.length / 1024).toFixed(0)} KB de XLSX; ${leido.ajustes.size} ajustes leídos`,
    `Escribir: ${ms(escribir)}, memoria máxima +${mb(pico1)} (${memoria.nombre})`,
    `Leer: ${ms(leer)}, memoria máxima +${mb(pico2)} (${memoria.nombre})`,
  ];
}
