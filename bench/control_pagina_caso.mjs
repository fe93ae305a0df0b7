// The body of the Control SIRE page benchmark, run the same in Node and in Chromium: the dossier
// ZIP of `mib` MiB of originals and attachments (SHA-256 of each entry, DEFLATE level 4), and the
// comparison of two definitive versions of `filas` documents. The page's modules come in as `m`.

function azar(semilla) {
  let x = semilla >>> 0;
  return () => ((x = (Math.imul(x, 1664525) + 1013904223) >>> 0) / 4294967296);
}
const RUC = "20100070970";
const importe = (c) => `${Math.floor(c / 100)}.${String(c % 100).padStart(2, "0")}`;

/** Text that compresses like a register: digits, pipes and names, not one repeated byte. */
function bytesRegistro(n, semilla) {
  const a = azar(semilla);
  const salida = new Uint8Array(n);
  const abc = "0123456789|ABCDEFGHIJKLMNOPQRSTUVWXYZ .-\n";
  for (let i = 0; i < n; i++) salida[i] = abc.charCodeAt(Math.floor(a() * abc.length));
  return salida;
}

function base64(bytes) {
  let b = "";
  for (let i = 0; i < bytes.length; i += 0x8000) b += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(b);
}

function panel(libro, locales) {
  return { ruc: RUC, empresa: "Comercial Andina SAC", periodo: "202403", libro, moneda: "PEN", cerrado: false, version: "v", sincronizado: null, origen: null,
    propuesta: null, cambios: {}, locales, sinMovimientoDefinitivo: null, firma: "f" };
}

export async function expediente(m, mib, ahora, memoria) {
  const MiB = 1024 * 1024;
  // Originals: the RCE register in two parts, the RVIE in one, a constancia; the rest attachments of 64 KiB.
  const partes = { r1: [bytesRegistro(40 * MiB, 1), bytesRegistro(40 * MiB, 2)], r2: [bytesRegistro(30 * MiB, 3)], c1: [bytesRegistro(1 * MiB, 4)] };
  const resto = Math.max(0, mib - 111) * MiB;
  const adjunto = bytesRegistro(64 * 1024, 5);
  const huellaAdjunto = await m.huellaSha256(adjunto);
  const cuantos = Math.floor(resto / adjunto.length);
  const locales = Array.from({ length: cuantos }, (_, i) => ({ id: `d${i}`, origen: "SIRE", periodo: "202403", tipoDocumento: "01", serieDocumento: "F001", referencia: String(i + 1),
    fechaDocumento: "2024-03-05", rucTercero: "20512345678", razonSocial: "Proveedor", moneda: "PEN", base: "100.00", igv: "18.00", total: "118.00", asientos: [] }));
  const archivo = (id) => ({ id, origen: "Archivo", autor: "Ana", fecha: "2024-04-02T10:00:00Z" });
  const reg = (r) => ({ ...r, propuestos: null, leidos: 0, contables: 0, pendientes: 0, cambios: 0, filas: [], alertas: [], avisos: [] });
  const datos = {
    mes: { RCE: { panel: panel("RCE", locales), final: null }, RVIE: { panel: panel("RVIE", []), final: null } },
    control: { mes: 3, estado: "Conciliado", moneda: "PEN", firma: "f", RCE: reg({ registro: archivo("r1"), constancia: archivo("c1") }), RVIE: reg({ registro: archivo("r2") }), historial: [] },
    carpeta: {
      revisiones: [], firma: "c",
      versiones: [["r1", "RCE", "registro"], ["c1", "RCE", "constancia"], ["r2", "RVIE", "registro"]].map(([id, libro, clase]) => ({ id, libro, clase, autor: "Ana", fecha: "x", origen: "Archivo" })),
      adjuntos: locales.map((l) => ({ documento: l.id, clase: "XML", huella: huellaAdjunto, estado: "Conforme", motivo: null, bytes: adjunto.length })),
    },
    cuentas: [],
  };
  const adjunto64 = base64(adjunto);
  // The commands' answers as the transport hands them over: base64 texts, made before the clock starts.
  const respuestas = Object.fromEntries(Object.entries(partes).map(([id, bs]) => [id, bs.map((b, i) => ({ nombre: `LE${RUC}_${id}_${i}.txt`, contenido: base64(b) }))]));
  const fuentes = {
    recuperar: async (_p, id) => respuestas[id],
    sustento: async () => adjunto64,
  };
  const total = [...Object.values(partes).flat()].reduce((s, b) => s + b.length, 0) + cuantos * adjunto.length;
  memoria.reiniciar();
  const antes = memoria.actual();
  const t = ahora();
  const zip = await m.zipExpediente(datos, { ruc: RUC, ejercicio: 2024, mes: 3 }, "Comercial Andina SAC", fuentes);
  const tiempo = ahora() - t;
  return [
    `zipExpediente: ${(total / MiB).toFixed(0)} MiB de originales y ${cuantos} adjuntos de 64 KiB → ZIP de ${(zip.size / MiB).toFixed(1)} MiB en ${(tiempo / 1000).toFixed(2)} s`,
    `  memoria (${memoria.nombre}): pico ${((memoria.pico() - antes) / MiB).toFixed(0)} MiB sobre ${(antes / MiB).toFixed(0)} MiB al empezar`,
    `  pausa más larga del hilo mientras tanto: ${memoria.pausa().toFixed(0)} ms`,
  ];
}

export function versiones(m, filas, ahora) {
  const a = azar(7);
  const doc = (i, cambio) => ({
    tipoDocumento: "01", serieDocumento: `F${String(1 + (i % 50)).padStart(3, "0")}`, referencia: String(i + 1), fechaDocumento: "2024-03-05",
    rucTercero: `20${String(100000000 + (i % 3000) * 7)}`, tipoIdentidad: "6", razonSocial: `Proveedor ${i % 3000}`, moneda: "PEN",
    base: importe(10000 + i), igv: importe(1800 + (cambio ? 1 : 0)), total: importe(11800 + i), car: `CAR${i}`,
  });
  const antes = { documentos: Array.from({ length: filas }, (_, i) => doc(i, false)), observaciones: [] };
  const despues = { documentos: antes.documentos.map((d, i) => (a() < 0.05 ? doc(i, true) : d)), observaciones: [] };
  const ctx = { ruc: RUC, empresa: "Comercial Andina SAC", periodo: "202403", libro: "RCE", moneda: "PEN" };
  const t = ahora();
  const lineas = m.compararVersiones(ctx, antes, despues);
  return [`compararVersiones: 2 versiones de ${filas} documentos, ${lineas.length} diferencias, ${(ahora() - t).toFixed(0)} ms`];
}
