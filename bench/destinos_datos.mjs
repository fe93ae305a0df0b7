// The destination benchmarks' data, the same for the page's modules in Node
// (destinos_pagina.mjs) and for the tabs drawn in Chromium (destinos_pestana.mjs): a monthly
// reconciliation map of a long history with one transfer of 20 pairs, and a month of vouchers for
// the period review. A fixed pseudo-random sequence: the same data on every run.

export function azar(semilla) {
  let x = semilla >>> 0;
  return () => ((x = (Math.imul(x, 1664525) + 1013904223) >>> 0) / 4294967296);
}

export const importe = (c) => `${Math.floor(c / 100)}.${String(c % 100).padStart(2, "0")}`;

/** Every month of `anios` years from 2020 with `porMes` rows, the last month active. */
export function mapaDeHistoria(azar, anios, porMes) {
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
  return { filas, sueltos, problemas: [], futuros: [], sinVincular: [], vinculos: [], pendientes: 0, firma: "f" };
}

/** The chart rows of the period review: four origins with an automatic rule, and their accounts. */
export function cuentasDeRevision() {
  const reglas = { "6011": ["20111", "6111"], "6311": ["94", "791"], "6321": ["95", "791"], "6361": ["94", "791"] };
  const cuentas = [...Object.keys(reglas), "6012", "6351", "4011", "4212", "1041", "20111", "6111", "94", "95", "791"];
  return cuentas.map((cuenta) => ({
    cuenta, descripcion: cuenta, tipo: "Detalle",
    configuracion: reglas[cuenta] ? { reparto: [{ cargo: reglas[cuenta][0], abono: reglas[cuenta][1], puntos: 10000, centro: "" }], modoDestino: "asiento" } : null,
  }));
}

/** March 2024 with `cantidad` vouchers of five expense lines and one payable. */
export function mesDeRevision(azar, cantidad) {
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
  return comprobantes;
}
