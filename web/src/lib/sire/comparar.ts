// The comparison of a register panel: one row per document key confronting SUNAT's proposal, the
// company's books and the user's decision, its totals and the replacement file drawn from it.
import { escribirImporte, mostrarImporteConSigno } from "../dinero";
import {
  NOTAS_CREDITO, camposDiseno, centavos, etiquetaDocumento, lineaReemplazo, llaveFila, mismoValor, normalizarFila,
  redondeoValido, revisarFila, sumaGrupo, ETIQUETAS, type FilaSire,
} from "./filas";
import type { AsientoSire, CambioSire, DocumentoSire, LocalSire, PanelSire, Redondeo } from "./panel";

export const ESTADOS = [
  "Conforme", "Redondeo revisado", "Falta contabilizar", "Solo en Zulk", "Diferencias", "Otro período", "Revisar", "Sin propuesta", "Añadido",
] as const;
export type EstadoComparado = (typeof ESTADOS)[number];

export const ESTADOS_DECISION = ["Pendiente", "Incluido", "Omitido"] as const;
export type EstadoDecision = (typeof ESTADOS_DECISION)[number];

export const ORIGEN_CAMBIO = "El origen cambió. Vuelve a revisar";
export const DUPLICADO = "Duplicado en el preliminar";

export interface FilaComparada {
  llave: string;
  localId: string | null;
  /** Raw column 37 of the first proposal document: its detraction indicator. */
  spotPropuesta: string;
  estado: EstadoComparado;
  asientos: readonly AsientoSire[];
  /** The voucher's rounding record when it may stand in the row. */
  redondeo: Redondeo | null;
  /** Whether the decision keeps the fiscal base over that usable rounding. */
  redondeoRevisado: boolean;
  origen: string | null;
  contabilizado: boolean;
  zulk: FilaSire | null;
  sunat: FilaSire | null;
  car: string;
  ticket: string;
  /** The row's fingerprint when it has a decision; else use firmaFila. */
  firma: string | null;
  calcularFirma: () => string;
  cambio: CambioSire | null;
  borrador: FilaSire | null;
  pendientes: string[];
  diferencias: string[];
  omitida: boolean;
  desactualizada: boolean;
  observacion: string | null;
  repetidas: FilaSire[];
  local: LocalSire | null;
}

/** A voucher's total (its debits, negated for credit notes) and its IGV (accounts 40111…, negated for sales). */
export function totalesAsiento(libro: PanelSire["libro"], tipo: string, a: Pick<AsientoSire, "partidas">): { total: bigint; igv: bigint } {
  let total = 0n;
  let igv = 0n;
  for (const p of a.partidas ?? []) {
    const debe = centavos(p[1]);
    total += debe;
    if (p[0].startsWith("40111")) igv += debe - centavos(p[2]);
  }
  return { total: NOTAS_CREDITO.has(tipo) ? -total : total, igv: libro === "RVIE" ? -igv : igv };
}

/** The fingerprint a decision on the row must carry. */
export function firmaFila(f: Pick<FilaComparada, "firma" | "calcularFirma">): string {
  return f.firma ?? f.calcularFirma();
}

/** The fingerprint of a row the user adds to the preliminary register. */
export function firmaNueva(panel: Pick<PanelSire, "moneda">): string {
  return JSON.stringify([panel.moneda, "nuevo"]);
}

export function estadoDecision(f: FilaComparada): EstadoDecision {
  if (f.omitida) return "Omitido";
  return f.pendientes.length ? "Pendiente" : "Incluido";
}

function texto(v: unknown): string {
  return typeof v === "string" ? v : typeof v === "number" ? String(v) : "";
}

interface Entrada {
  local: LocalSire | null;
  /** The local document's row as keyed, before any conversion. */
  filaLocal: FilaSire | null;
  propuestos: DocumentoSire[];
  /** The proposal documents' rows, normalised once. */
  filasPropuestas: FilaSire[];
  observacion: string | null;
}

const ORDEN = new Intl.Collator("es-PE");

function mesDe(fecha: string): string {
  return fecha.slice(0, 7).replace("-", "");
}

export function compararRegistro(panel: PanelSire): FilaComparada[] {
  const entradas = new Map<string, Entrada>();
  const entrada = (llave: string) => {
    let e = entradas.get(llave);
    if (!e) entradas.set(llave, (e = { local: null, filaLocal: null, propuestos: [], filasPropuestas: [], observacion: null }));
    return e;
  };
  for (const l of panel.locales) {
    const fila = normalizarFila(panel, l);
    const e = entrada(llaveFila(panel.libro, fila));
    if (!e.local) {
      e.local = l;
      e.filaLocal = fila;
    }
  }
  for (const p of panel.propuesta?.documentos ?? []) {
    const fila = normalizarFila(panel, p);
    const e = entrada(llaveFila(panel.libro, fila));
    e.propuestos.push(p);
    e.filasPropuestas.push(fila);
  }
  (panel.propuesta?.observaciones ?? []).forEach((o, i) => (entrada(`obs-${i}`).observacion = o));
  for (const llave of Object.keys(panel.cambios)) entrada(llave);

  const contable = panel.moneda ?? "";
  const campos = camposDiseno(panel.libro);
  const valores = (f: FilaSire) => campos.map((c) => f[c]);
  const filas: FilaComparada[] = [];
  for (const [llave, { local: L, filaLocal, propuestos: P, filasPropuestas: S, observacion: O }] of entradas) {
    const V = L?.asientos ?? [];
    const F = V.length === 1 ? V[0] : null;
    const contabilizado = V.some((a) => mesDe(a.fecha) === panel.periodo);
    const diferencias: string[] = [];
    const tasaAsiento = F ? texto(F.tipoCambio) : "";
    // Without a voucher rate and with nothing to convert, the keyed row is the books row.
    const comoLlave = !tasaAsiento && (L?.origen === "SIRE" || (L?.moneda ?? "") === contable);
    let R = L ? (comoLlave ? filaLocal : normalizarFila(panel, L, L.origen !== "SIRE", tasaAsiento || undefined)) : null;
    if (F && R && L) {
      if (F.multiple) diferencias.push("Asiento con varios documentos. Repartir los importes");
      else {
        if ((F.moneda ?? "") !== contable) diferencias.push("Moneda contable distinta");
        if ((L.moneda ?? "") !== contable && L.origen !== "SIRE" && !tasaAsiento) diferencias.push("Sin tipo de cambio en el asiento");
        const { total, igv } = totalesAsiento(panel.libro, R.tipo, F);
        if (L.origen === "Asiento") {
          R = { ...R, total: escribirImporte(total), igv: escribirImporte(igv) };
          diferencias.push("Asiento sin desglose tributario. Completar bases");
        } else {
          if (total !== centavos(R.total)) diferencias.push(`Total del asiento ${mostrarImporteConSigno(total)} distinto del sustento`);
          if (igv !== sumaGrupo(R, "igv")) diferencias.push(`IGV en 40111 y subcuentas ${mostrarImporteConSigno(igv)} distinto del sustento`);
        }
      }
    }
    const S1 = S[0] ?? null;
    if (V.length > 1) diferencias.push("Varios asientos para el mismo CP");
    if (P.length > 1) diferencias.push(`Repetido en la propuesta (${P.length})`);
    if (O !== null) diferencias.push(O);
    if (R && S1) for (const c of campos) if (!mismoValor(c, R[c], S1[c])) diferencias.push(ETIQUETAS[c]);

    const D = panel.cambios[llave] ?? null;
    const anadida = llave.startsWith("nuevo-");
    const ausente = !anadida && O === null && !R && !S1;
    if (ausente) diferencias.push("El documento ya no figura en el origen. Revisa o descarta la decisión");

    // The fingerprint of what the row was decided on; rows without a decision compute it only when asked.
    const calcularFirma = () => anadida
      ? firmaNueva(panel)
      : JSON.stringify([
          panel.moneda,
          L?.id ?? null,
          V.map((a) => a.redondeo
            ? [a.id, a.revision, "baseFiscal", a.redondeo.original, a.redondeo.ajustada, a.redondeo.cuenta ?? null, a.redondeo.fecha ?? null]
            : [a.id, a.revision]),
          S.map(valores),
          O,
          R && valores(R),
          P.map((p) => p.car ?? null),
        ]);
    const firma = D ? calcularFirma() : null;
    const desactualizada = D !== null && D.firma !== firma;

    let estado: EstadoComparado;
    if (anadida) estado = "Añadido";
    else if (ausente || O !== null || P.length > 1 || V.length > 1 || F?.multiple) estado = "Revisar";
    else if (panel.propuesta) {
      if (L && !contabilizado && (F || L.periodo !== panel.periodo)) {
        estado = "Otro período";
        diferencias.push(`Registrado en ${F ? F.fecha.slice(0, 7) : `${L.periodo.slice(0, 4)}-${L.periodo.slice(4)}`}`);
      } else if (S1) estado = contabilizado ? (diferencias.length ? "Diferencias" : "Conforme") : "Falta contabilizar";
      else estado = "Solo en Zulk";
    } else estado = "Sin propuesta";

    if (L && V.length === 0) diferencias.push("Documento sin asiento");
    if (S1 && !L) diferencias.push("Sin documento en Zulk");
    if (estado === "Solo en Zulk") diferencias.push("Ausente en la propuesta");

    const T = F?.redondeo ?? null;
    const usable = T !== null && estado === "Conforme" && L?.origen === "SIRE" && F?.revision === 1 && R !== null
      && redondeoValido(panel, R, T) && revisarFila(panel, R, T).length === 0;
    if (T) {
      diferencias.push(`Redondeo en asiento · Base ${T.original} → ${T.ajustada}`);
      if (estado === "Conforme") estado = "Revisar";
    }

    const omitida = !desactualizada && D?.accion === "omitir";
    const borrador = D ? D.datos : (R ?? S1);
    const revisado = usable && !desactualizada && D?.accion === "incluir" && !!D.conservarBaseFiscal && (D.motivo ?? "").trim() !== ""
      && !!borrador && !!R && campos.every((c) => borrador[c] === R![c]);

    const pendientes: string[] = [];
    if (desactualizada) pendientes.push(ORIGEN_CAMBIO);
    if (!D && estado !== "Conforme") pendientes.push("Decide si incluir u omitir");
    if (!omitida && borrador) pendientes.push(...revisarFila(panel, borrador, revisado ? T : null));
    if (D?.conservarBaseFiscal && !revisado) pendientes.push("Vuelve a revisar la base fiscal original");
    // An omitted row goes into no file, so it needs no data for one.
    if (!borrador && !omitida) pendientes.push("Sin datos para el reemplazo");

    if (estado === "Conforme" && pendientes.length) estado = "Revisar";
    if (revisado && !pendientes.length) estado = "Redondeo revisado";

    filas.push({
      llave, localId: L?.id ?? null, spotPropuesta: texto(P[0]?.camposRce?.[37]), estado, asientos: V,
      redondeo: usable ? T : null, redondeoRevisado: revisado, origen: L?.origen ?? null, contabilizado, zulk: R, sunat: S1,
      car: texto(P[0]?.car), ticket: texto(P[0]?.ticket), firma, calcularFirma, cambio: D, borrador, pendientes: [...new Set(pendientes)],
      diferencias, omitida, desactualizada, observacion: O, repetidas: S.length > 1 ? S : [], local: L,
    });
  }

  const porLlave = new Map<string, FilaComparada[]>();
  for (const f of filas) {
    if (f.omitida || !f.borrador) continue;
    const k = llaveFila(panel.libro, f.borrador);
    const grupo = porLlave.get(k);
    if (grupo) grupo.push(f);
    else porLlave.set(k, [f]);
  }
  for (const grupo of porLlave.values()) {
    if (grupo.length < 2) continue;
    for (const f of grupo) {
      if (!f.pendientes.includes(DUPLICADO)) f.pendientes.push(DUPLICADO);
      if (f.estado === "Redondeo revisado" || f.estado === "Conforme") f.estado = "Revisar";
    }
  }

  const etiquetas = new Map(filas.map((f) => [f, etiquetaDocumento(f.borrador ?? f.sunat)]));
  return filas.sort((a, b) => {
    const pa = a.pendientes.length ? 0 : 1;
    const pb = b.pendientes.length ? 0 : 1;
    return pa - pb || ORDEN.compare(etiquetas.get(a)!, etiquetas.get(b)!);
  });
}

export interface TotalComparado {
  cantidad: number;
  base: bigint;
  igv: bigint;
  total: bigint;
}

export interface Totales {
  propuesta: TotalComparado;
  contabilizado: TotalComparado;
  preliminar: TotalComparado;
  diferencia: TotalComparado;
}

function sumar(filas: readonly FilaSire[]): TotalComparado {
  const t: TotalComparado = { cantidad: filas.length, base: 0n, igv: 0n, total: 0n };
  for (const f of filas) {
    t.base += sumaGrupo(f, "base");
    t.igv += sumaGrupo(f, "igv");
    t.total += sumaGrupo(f, "total");
  }
  return t;
}

export function totalesComparativo(filas: readonly FilaComparada[]): Totales {
  const propuesta = sumar(filas.flatMap((f) => (f.repetidas.length ? f.repetidas : f.sunat ? [f.sunat] : [])));
  const contabilizado = sumar(filas.flatMap((f) => (f.contabilizado && f.zulk ? [f.zulk] : [])));
  const preliminar = sumar(filas.flatMap((f) => (!f.omitida && f.borrador && !f.pendientes.length ? [f.borrador] : [])));
  return {
    propuesta, contabilizado, preliminar,
    diferencia: {
      cantidad: propuesta.cantidad - contabilizado.cantidad,
      base: propuesta.base - contabilizado.base,
      igv: propuesta.igv - contabilizado.igv,
      total: propuesta.total - contabilizado.total,
    },
  };
}

export const PENDIENTES_EXPORTAR = "Resuelve todas las observaciones y duplicados antes de exportar.";
export const SIN_INCLUIDOS = "El preliminar no tiene comprobantes incluidos.";

/** The replacement TXT's text: one line per included row, in the comparison's order. */
export function archivoReemplazo(panel: PanelSire): string {
  const filas = compararRegistro(panel);
  if (filas.some((f) => f.pendientes.length)) throw new Error(PENDIENTES_EXPORTAR);
  const incluidas = filas.filter((f) => !f.omitida && f.borrador);
  if (!incluidas.length) throw new Error(SIN_INCLUIDOS);
  return incluidas.map((f) => lineaReemplazo(panel, f.borrador!, f.estado === "Redondeo revisado" ? f.redondeo : null) + "\r\n").join("");
}
