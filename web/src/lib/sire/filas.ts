// One row shape for a document of a SIRE register, wherever it comes from: the proposal, the
// company's books or the preliminary register. Matching, comparing, checking and the replacement line.
import { centavosDe, convertir, escribirImporte, esTasaValida } from "../dinero";
import { esFechaValida } from "../fecha";
import { numeroComparable } from "../serieNumero";
import { CAMPOS, ETIQUETAS, type Campo, type FilaSire } from "./campos";
import type { ContextoSire, DocumentoSire, Libro, Redondeo } from "./panel";

export { CAMPOS, ETIQUETAS, type Campo, type FilaSire };

export const IMPORTES: Record<Libro, readonly Campo[]> = {
  RCE: ["base", "igv", "baseMixta", "igvMixto", "baseSin", "igvSin", "noGravado", "isc", "icbper", "otros", "total"],
  RVIE: ["exportacion", "base", "descuentoBase", "igv", "descuentoIgv", "exonerado", "inafecto", "isc", "baseIvap", "ivap", "icbper", "otros", "total"],
};

/** The register's columns from the fifth on (after RUC, company, period and the CAR); null stays empty. */
export const DISENO: Record<Libro, readonly (Campo | null)[]> = {
  RCE: [
    "emision", "vence", "tipo", "serie", "anioDam", "numero", null, "tipoId", "id", "nombre",
    "base", "igv", "baseMixta", "igvMixto", "baseSin", "igvSin", "noGravado", "isc", "icbper", "otros", "total",
    "moneda", "tc", "fechaRef", "tipoRef", "serieRef", "aduanaRef", "numeroRef",
    "clasificacion", "proyecto", "participacion", "beneficio", null,
  ],
  RVIE: [
    "emision", "vence", "tipo", "serie", "numero", null, "tipoId", "id", "nombre",
    "exportacion", "base", "descuentoBase", "igv", "descuentoIgv", "exonerado", "inafecto", "isc", "baseIvap", "ivap",
    "icbper", "otros", "total", "moneda", "tc", "fechaRef", "tipoRef", "serieRef", "numeroRef", "proyecto",
  ],
};

const NOMBRADOS: Record<Libro, readonly Campo[]> = {
  RCE: DISENO.RCE.filter((c): c is Campo => c !== null),
  RVIE: DISENO.RVIE.filter((c): c is Campo => c !== null),
};

/** The named fields of a register's layout, in column order. */
export function camposDiseno(libro: Libro): readonly Campo[] {
  return NOMBRADOS[libro];
}

export const ADUANEROS: ReadonlySet<string> = new Set(["50", "51", "52", "53", "54"]);
export const NOTAS: ReadonlySet<string> = new Set(["07", "08", "87", "88"]);
export const NOTAS_CREDITO: ReadonlySet<string> = new Set(["07", "87"]);
export const TIPOS_ADMITIDOS: ReadonlySet<string> = new Set(["01", "03", "07", "08", "12", "14", "30", "50", "51", "52", "53", "54", "87", "88"]);
export const ADUANAS: ReadonlySet<string> = new Set(
  ("000 019 028 037 046 055 064 073 082 091 109 118 127 136 145 154 163 172 181 190 217 226 235 244 253 262 271 " +
    "280 299 884 893 901 910 929 938 947 956 965 974").split(" "),
);

/** A vertical bar, slash, backslash, control character or DEL would break a line of the file. */
const PROHIBIDOS = /[|/\\\u0000-\u001f\u007f]/;
const IMPORTE = /^(-?)(\d+)(?:\.(\d{1,2}))?$/;

/** Signed cents of an amount text; an unparsable text counts as zero. */
export function centavos(texto: string | null | undefined): bigint {
  return centavosDe(texto) ?? 0n;
}

export type Grupo = "base" | "igv" | "total";

export function sumaGrupo(fila: FilaSire, grupo: Grupo): bigint {
  if (grupo === "total") return centavos(fila.total);
  if (grupo === "base") return centavos(fila.base) + centavos(fila.baseMixta) + centavos(fila.baseSin) + centavos(fila.descuentoBase);
  return centavos(fila.igv) + centavos(fila.igvMixto) + centavos(fila.igvSin) + centavos(fila.descuentoIgv);
}

function monedaContable(ctx: ContextoSire): string {
  return ctx.moneda ?? "";
}

// One template per register, copied for each row: a month may hold tens of thousands of them.
const VACIAS: Record<Libro, FilaSire> = {
  RCE: plantilla("RCE"),
  RVIE: plantilla("RVIE"),
};

function plantilla(libro: Libro): FilaSire {
  const fila = Object.fromEntries(CAMPOS.map((c) => [c, ""])) as FilaSire;
  for (const c of IMPORTES[libro]) fila[c] = "0.00";
  fila.tipo = "01";
  fila.tipoId = "6";
  return fila;
}

export function filaVacia(ctx: ContextoSire): FilaSire {
  return { ...VACIAS[ctx.libro], moneda: monedaContable(ctx) || "PEN" };
}

function texto(valor: unknown): string {
  if (typeof valor === "string") return valor;
  if (typeof valor === "number" && Number.isFinite(valor)) return String(valor);
  return "";
}

/** DD/MM/YYYY becomes YYYY-MM-DD; anything else stays. */
function fechaIso(t: string): string {
  const m = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(t);
  return m ? `${m[3]}-${m[2]}-${m[1]}` : t;
}

const CAMPOS_FECHA: ReadonlySet<Campo> = new Set(["emision", "vence", "fechaRef"]);

function numeroTasa(t: string): number {
  const n = Number(t);
  return t.trim() === "" || !Number.isFinite(n) ? 0 : n;
}

export function normalizarFila(ctx: ContextoSire, doc: DocumentoSire, convertirImportes = false, tasa?: string | null): FilaSire {
  const fila = filaVacia(ctx);
  const crudos = (ctx.libro === "RCE" ? doc.camposRce : doc.camposRvie) ?? [];
  DISENO[ctx.libro].forEach((campo, i) => {
    if (!campo) return;
    const valor = texto(crudos[i + 4]) || texto(doc[campo]);
    if (valor !== "") fila[campo] = CAMPOS_FECHA.has(campo) ? fechaIso(valor) : valor;
  });
  const tipo = texto(doc.tipoDocumento);
  if (tipo) fila.tipo = tipo.padStart(2, "0");
  fila.serie = texto(doc.serieDocumento);
  fila.numero = texto(doc.referencia);
  fila.emision = fechaIso(texto(doc.fechaDocumento));
  fila.vence = fechaIso(texto(doc.vencimiento));
  const ruc = texto(doc.rucTercero);
  fila.id = texto(doc.identidad) || ruc;
  fila.tipoId = texto(doc.tipoIdentidad) || (ruc.length === 11 ? "6" : ruc.length === 8 ? "1" : "");
  const nombre = texto(doc.razonSocial);
  fila.nombre = nombre === "Cliente sin nombre informado" ? "" : nombre;
  fila.moneda = texto(doc.moneda);
  fila.tc = texto(tasa) || texto(doc.tipoCambio);

  if (!ADUANEROS.has(fila.tipo) && fila.anioDam === "0") fila.anioDam = "";
  const vacio = (t: string) => t === "" || t === "0" || t === "-";
  if (ctx.libro === "RVIE" && vacio(fila.id) && vacio(fila.tipoId)) {
    fila.id = "";
    fila.tipoId = "";
  }
  const contable = monedaContable(ctx);
  if (fila.moneda === contable && (numeroTasa(fila.tc) === 0 || numeroTasa(fila.tc) === 1)) fila.tc = "";
  if (/^\d\.\d{3}0+$/.test(fila.tc)) fila.tc = fila.tc.slice(0, 5);

  if (convertirImportes && contable !== "" && fila.moneda !== contable && esTasaValida(fila.tc)) {
    for (const c of IMPORTES[ctx.libro]) {
      const valor = centavos(fila[c]);
      const magnitud = convertir(valor < 0n ? -valor : valor, fila.tc, contable);
      fila[c] = escribirImporte(valor < 0n ? -magnitud : magnitud);
    }
  }
  return fila;
}

export function llaveFila(libro: Libro, fila: FilaSire): string {
  if (libro === "RCE" && ADUANEROS.has(fila.tipo)) {
    return ["ADUANA", fila.tipo, numeroComparable(fila.serie), numeroComparable(fila.numero), fila.anioDam].join(":");
  }
  return [libro === "RCE" ? fila.id : "RVIE", fila.tipo.padStart(2, "0"), numeroComparable(fila.serie), numeroComparable(fila.numero)].join(":");
}

const TODOS_IMPORTES: ReadonlySet<Campo> = new Set([...IMPORTES.RCE, ...IMPORTES.RVIE]);

export function mismoValor(campo: Campo, a: string, b: string): boolean {
  if (campo === "tc") return numeroTasa(a) === numeroTasa(b);
  if (TODOS_IMPORTES.has(campo)) return centavos(a) === centavos(b);
  if (campo === "serie" || campo === "numero") return numeroComparable(a) === numeroComparable(b);
  return a.trim().toUpperCase() === b.trim().toUpperCase();
}

export function etiquetaDocumento(fila: FilaSire | null | undefined): string {
  if (!fila) return "—";
  return [fila.tipo, fila.serie, fila.anioDam, fila.numero].filter((t) => t !== "").join("-");
}

export function redondeoValido(ctx: ContextoSire, fila: FilaSire, r: Redondeo | null | undefined): boolean {
  if (!r || (fila.tipo !== "01" && fila.tipo !== "03")) return false;
  if (!r.autor || !r.fecha || !r.cuenta) return false;
  const original = centavos(r.original);
  const ajustada = centavos(r.ajustada);
  const igv = centavos(r.igv);
  const diferencia = centavos(r.diferencia);
  if (original <= 0n || igv <= 0n || ajustada <= 0n) return false;
  if (centavos(fila.base) !== original || centavos(fila.igv) !== igv || centavos(fila.total) !== centavos(r.total)) return false;
  if (IMPORTES[ctx.libro].some((c) => c !== "base" && c !== "igv" && c !== "total" && centavos(fila[c]) !== 0n)) return false;
  return ajustada === centavos(fila.total) - igv && (diferencia === 1n || diferencia === -1n) && ajustada - original === diferencia;
}

/** YYYYMM of a YYYY-MM-DD date. */
function mesDe(fecha: string): string {
  return fecha.slice(0, 7).replace("-", "");
}

const IMPORTE_REGISTRO = /^-?\d{1,12}(\.\d{1,2})?$/;

export function revisarFila(ctx: ContextoSire, f: FilaSire, redondeo?: Redondeo | null): string[] {
  const fuera = new Set<string>();
  const { libro, periodo } = ctx;
  const aduanero = ADUANEROS.has(f.tipo);
  const importes = IMPORTES[libro];

  const empresa = ctx.empresa ?? "";
  if (!/^\d{11}$/.test(ctx.ruc) || empresa.trim() === "" || empresa.length > 1500 || PROHIBIDOS.test(empresa)) {
    fuera.add("Revisa el RUC y la razón social de la empresa");
  }
  if (ctx.moneda !== "PEN" && ctx.moneda !== "USD") fuera.add("Configura la moneda contable");
  const campos = camposDiseno(libro);
  // One pass over the whole row first; the field-by-field search only when something is there.
  if (PROHIBIDOS.test(campos.map((c) => f[c]).join(""))) {
    for (const c of campos) if (PROHIBIDOS.test(f[c])) fuera.add(`Caracteres no admitidos en ${ETIQUETAS[c]}`);
  }
  if (!TIPOS_ADMITIDOS.has(f.tipo)) fuera.add("Tipo de comprobante fuera del alcance de esta versión");
  if (!esFechaValida(f.emision) || mesDe(f.emision) > periodo || (libro === "RVIE" && f.tipo !== "14" && mesDe(f.emision) !== periodo)) {
    fuera.add("Revisa la emisión y el período");
  }
  if ((f.vence !== "" && !esFechaValida(f.vence)) || (f.tipo === "14" && f.vence === "")) fuera.add("Revisa el vencimiento o pago");
  const codigo = /^[A-Z0-9]{1,20}$/;
  if (!codigo.test(f.serie) || !codigo.test(f.numero)) fuera.add("Revisa la serie y el número");
  if (["01", "03", "07", "08"].includes(f.tipo) && (!/^[A-Za-z0-9]{1,4}$/.test(f.serie) || !/^\d{1,8}$/.test(f.numero) || /^0+$/.test(f.numero))) {
    fuera.add("Para este CP usa serie de hasta 4 caracteres y número de hasta 8 dígitos");
  }
  if (f.moneda !== "PEN" && f.moneda !== "USD") fuera.add("Moneda no admitida");
  if ((f.moneda !== (ctx.moneda ?? "") || f.tc !== "") && (!/^\d(\.\d{1,3})?$/.test(f.tc) || !(Number(f.tc) > 0))) {
    fuera.add("Indica el tipo de cambio con hasta 3 decimales");
  }
  if (aduanero) {
    if (!esFechaValida(f.vence) || mesDe(f.vence) > periodo) fuera.add("Revisa la fecha de pago de aduana");
    const anio = Number(f.anioDam);
    if (libro === "RVIE" || !ADUANAS.has(f.serie) || !/^\d{4}$/.test(f.anioDam) || anio < 1982 || anio > Number(periodo.slice(0, 4))
      || !/^\d{1,20}$/.test(f.numero) || /^0+$/.test(f.numero)) {
      fuera.add("Revisa el registro de compras, el código de aduana, el año y el número");
    }
  } else if (f.anioDam !== "") {
    fuera.add("El año de aduana solo corresponde a documentos aduaneros");
  }
  if (libro === "RCE" && f.tipoId !== "6" && !(aduanero && f.tipoId === "0")) fuera.add("Para compras se requiere el RUC del proveedor");

  const total = centavos(f.total);
  const identificar = f.tipoId !== "" || f.id !== "" || libro === "RCE"
    || (f.tipo === "01" && centavos(f.exportacion) === 0n)
    || ((f.tipo === "03" || f.tipo === "12") && total >= 70000n);
  if (identificar) {
    const forma: Record<string, RegExp> = { "6": /^\d{11}$/, "1": /^\d{8}$/, "4": /^[A-Za-z0-9]{1,12}$/, "7": /^[A-Za-z0-9]{1,12}$/ };
    if (aduanero) forma["0"] = /^[A-Za-z0-9]{1,15}$/;
    const regla = forma[f.tipoId];
    if (!regla || !regla.test(f.id) || f.nombre.trim() === "") fuera.add("Revisa el tipo, número y nombre del tercero");
  }
  if (f.nombre.length > 1500 || f.proyecto.length > 50) fuera.add("Nombre o proyecto demasiado largo");

  if (NOTAS.has(f.tipo)) {
    if (numeroComparable(f.tipoRef) === numeroComparable(f.tipo) && numeroComparable(f.serieRef) === numeroComparable(f.serie) && numeroComparable(f.numeroRef) === numeroComparable(f.numero)) {
      fuera.add("La nota se refiere a sí misma");
    }
    const ref = /^[A-Za-z0-9]{1,20}$/;
    if (!esFechaValida(f.fechaRef) || f.fechaRef > f.emision || !/^\d{2}$/.test(f.tipoRef) || !ref.test(f.serieRef) || !ref.test(f.numeroRef)) {
      fuera.add("Completa la fecha, el tipo, la serie y el número del documento original");
    }
  } else if ([f.fechaRef, f.tipoRef, f.serieRef, f.numeroRef, f.aduanaRef].some((t) => t !== "")) {
    fuera.add("Hay una referencia original en un CP que no es nota");
  }
  if (libro === "RCE") {
    if (f.clasificacion !== "" && !/^[1-5]$/.test(f.clasificacion)) fuera.add("Clasificación de bienes y servicios inválida");
    if (f.participacion !== "" && !/^\d{1,2}(\.\d{1,2})?$/.test(f.participacion)) fuera.add("Porcentaje inválido");
    if (f.beneficio !== "" && !IMPORTE.test(f.beneficio)) fuera.add("Beneficio inválido");
  }

  if (importes.some((c) => !IMPORTE_REGISTRO.test(f[c]))) {
    fuera.add("Completa los importes con hasta 12 enteros y 2 decimales");
  } else {
    const valores = importes.map((c) => centavos(f[c]));
    const credito = NOTAS_CREDITO.has(f.tipo);
    if (valores.some((v) => (credito ? v > 0n : v < 0n))) fuera.add("Revisa el signo de los importes según el tipo de CP");
    if (total === 0n && (libro === "RCE" || valores.some((v) => v !== 0n))) fuera.add("Total en cero con operación no admitida");
    const anterior = credito && esFechaValida(f.fechaRef) && mesDe(f.fechaRef) < periodo;
    if (libro === "RVIE" && (centavos(f.descuentoBase) !== 0n || centavos(f.descuentoIgv) !== 0n) && !anterior) {
      fuera.add("Revisa los descuentos de notas de períodos anteriores");
    }
    const suma = importes.filter((c) => c !== "total").reduce((s, c) => s + centavos(f[c]), 0n);
    if (suma !== total && suma - centavos(f.isc) !== total && !redondeoValido(ctx, f, redondeo)) {
      fuera.add("El desglose no cuadra con el total");
    }
  }
  return [...fuera];
}

export function nombreReemplazo(ctx: ContextoSire): string {
  const codigo = ctx.libro === "RCE" ? "080400" : "140400";
  return `LE${ctx.ruc}${ctx.periodo}00${codigo}0211${ctx.moneda === "USD" ? "2" : "1"}2`;
}

function fechaArchivo(t: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(t);
  return m ? `${m[3]}/${m[2]}/${m[1]}` : t;
}

function tasaArchivo(t: string): string {
  const [entero, decimales = ""] = t.split(".");
  return `${entero}.${decimales.padEnd(3, "0").slice(0, 3)}`;
}

export function lineaReemplazo(ctx: ContextoSire, f: FilaSire, redondeo?: Redondeo | null): string {
  const problemas = revisarFila(ctx, f, redondeo);
  if (problemas.length) throw new Error(problemas.join(" · "));
  const importes = new Set(IMPORTES[ctx.libro]);
  const valores = DISENO[ctx.libro].map((c) => {
    if (!c) return "";
    if (CAMPOS_FECHA.has(c)) return fechaArchivo(f[c]);
    if (c === "tc") return f.tc === "" ? "" : tasaArchivo(f.tc);
    if (importes.has(c)) return escribirImporte(centavos(f[c]));
    return f[c];
  });
  return [ctx.ruc, ctx.empresa, ctx.periodo, "", ...valores].join("|") + "|";
}

/** What the panel says about the month's movement, to explain an empty register. */
export function avisoMovimiento(panel: {
  locales: readonly unknown[];
  cambios: Record<string, unknown>;
  propuesta: { documentos: readonly unknown[]; observaciones: readonly unknown[] } | null;
  sinMovimientoDefinitivo: boolean | null;
}): string {
  const actividad = panel.locales.length > 0 || Object.keys(panel.cambios).length > 0
    || (panel.propuesta?.documentos.length ?? 0) > 0 || (panel.propuesta?.observaciones.length ?? 0) > 0;
  if (panel.sinMovimientoDefinitivo === true) {
    return actividad ? "El definitivo está vacío. Revisa la actividad local y la propuesta." : "Sin movimiento confirmado por el definitivo archivado.";
  }
  if (actividad || panel.sinMovimientoDefinitivo === false) return "";
  return panel.propuesta ? "Propuesta sin movimiento. Falta contrastar el definitivo." : "Sin datos para confirmar movimiento. Carga la propuesta o el definitivo.";
}
