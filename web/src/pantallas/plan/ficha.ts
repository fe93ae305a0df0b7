// The account sheet: its choices, the rubro tables, the start values and the sheet sent on saving.

export type Ficha = Record<string, unknown> & {
  clase?: string;
  nivel?: string;
  registro?: string;
  anexo?: string;
  anexoRef?: string;
  tasa?: string;
  moneda?: string;
  cargo?: string;
  abono?: string;
  centroCosto?: boolean;
  /** Migrated sheets may hold the flags as the text "true". */
  documento?: boolean | string;
  area?: boolean;
  mastercont?: Record<string, unknown>;
};

export interface FilaCuenta {
  cuenta: string;
  descripcion: string;
  tipo: string;
  configuracion: Ficha | null;
}

export type Modo = "Crear" | "Modificar" | "Consultar";

export const CLASES = [
  ["A", "Activo"], ["P", "Pasivo y patrimonio"], ["G", "Ganancias y pérdidas por función"],
  ["X", "Título"], ["V", "Gestión por naturaleza"], ["O", "Orden"],
] as const;
export const NIVELES = [["1", "Por cuenta"], ["2", "Por cuenta y anexo"], ["3", "Por cuenta, anexo y documento"]] as const;
export const REGISTROS = [["M", "Manual"], ["A", "Automático"]] as const;
export const ANEXOS = [["0", "Banco"], ["C", "Cliente"], ["T", "Trabajador"], ["H", "Honorarios"], ["P", "Proveedor"], ["V", "Otro"]] as const;
export const TASAS = [["1", "Detracción"], ["2", "Percepción"]] as const;
export const MONEDAS_REFERENCIA = [["PEN", "Soles"], ["USD", "Dólares"]] as const;
export const INDICADORES = [
  ["centroCosto", "Centro de costo"], ["documento", "Documento de referencia"], ["vencimiento", "Fecha de vencimiento"],
  ["area", "Área"], ["ajuste", "Cuenta de ajuste ACM"], ["conciliacion", "Conciliación bancaria"],
  ["documento2", "Segundo documento de referencia"], ["medioPago", "Tipo de medio de pago"],
] as const;

export function nombreClase(clase: string | undefined): string | undefined {
  return CLASES.find(([c]) => c === clase)?.[1];
}

export function etiquetaDe(lista: readonly (readonly [string, string])[], valor: unknown): string {
  return lista.find(([v]) => v === valor)?.[1] ?? "—";
}

// ---- Rubros ----

export const TITULOS_RUBRO: Record<string, string> = {
  A01: "Efectivo y equivalentes de efectivo", A02: "Inversiones financieras", A03: "Cuentas por cobrar comerciales",
  A04: "Cuentas por cobrar a relacionadas", A05: "Otras cuentas por cobrar", A06: "Créditos tributarios", A07: "Inventarios",
  A08: "Anticipos a proveedores", A09: "Servicios contratados por anticipado", A10: "Activos mantenidos para la venta",
  A11: "Otros activos corrientes", A20: "Inversiones mobiliarias", A21: "Cuentas por cobrar a largo plazo",
  A22: "Propiedades de inversión", A23: "Activos por derecho de uso", A24: "Propiedad, planta y equipo", A25: "Intangibles",
  A26: "Activos biológicos", A27: "Activo diferido", A28: "Otros activos no corrientes", A29: "Deterioro y depreciación sin distribuir",
  P01: "Obligaciones financieras", P02: "Cuentas por pagar comerciales", P03: "Cuentas por pagar a relacionadas",
  P04: "Tributos y aportes por pagar", P05: "Remuneraciones y participaciones por pagar", P06: "Anticipos de clientes",
  P07: "Otras cuentas por pagar", P08: "Provisiones corrientes", P20: "Obligaciones financieras a largo plazo",
  P21: "Cuentas por pagar a largo plazo", P22: "Provisiones no corrientes", P23: "Pasivo diferido", P24: "Otros pasivos no corrientes",
  E01: "Capital", E02: "Acciones de inversión", E03: "Capital adicional", E04: "Resultados no realizados",
  E05: "Excedente de revaluación", E06: "Reservas", E07: "Resultados acumulados",
  R01: "Ventas y servicios", R02: "Devoluciones, descuentos y rebajas", R03: "Otros ingresos de gestión",
  R04: "Medición al valor razonable", R05: "Ingresos financieros", R06: "Gastos financieros", R07: "Impuesto a la renta contabilizado",
  N01: "Variación de la producción almacenada", N02: "Producción de activo inmovilizado", N03: "Compras",
  N04: "Variación de inventarios", N05: "Costo de ventas sin transferir", N06: "Servicios prestados por terceros",
  N07: "Gastos de personal y directores", N08: "Tributos", N09: "Otros gastos de gestión", N10: "Valuación, deterioro y provisiones",
  F01: "Costo de ventas", F02: "Gastos de administración", F03: "Gastos de ventas", F04: "Otros gastos operativos",
};

const serie = (letra: string, desde: number, hasta: number) =>
  Array.from({ length: hasta - desde + 1 }, (_, i) => `${letra}${String(desde + i).padStart(2, "0")}`);

export type RubroEstandar = "balance" | "funcion" | "naturaleza" | "costos";
export const NOMBRES_RUBRO: Record<RubroEstandar, string> = {
  balance: "Balance general", funcion: "Ganancias y pérdidas por función", naturaleza: "Ganancias y pérdidas por naturaleza", costos: "Costos",
};
export const RUBROS_ALTERNOS = [
  ["ingresosGastos", "Ingresos y gastos"], ["costosAlt", "Costos"], ["balanceAlt", "Balance general"],
  ["funcionAlt", "Ganancias y pérdidas por función"], ["naturalezaAlt", "Ganancias y pérdidas por naturaleza"],
] as const;

const LISTAS: Record<Exclude<RubroEstandar, "costos">, string[]> = {
  balance: [...serie("A", 1, 11), ...serie("A", 20, 29), ...serie("P", 1, 8), ...serie("P", 20, 24), ...serie("E", 1, 7)],
  naturaleza: ["R01", "R02", ...serie("N", 1, 10), ...serie("R", 3, 7), "DESTINO"],
  funcion: ["R01", "R02", ...serie("F", 1, 4), ...serie("R", 3, 7)],
};

/** The options of a standard rubro selector, keeping a stored value the tables no longer hold. */
export function opcionesRubro(clave: Exclude<RubroEstandar, "costos">, guardado: unknown): { valor: string; texto: string }[] {
  const texto = (c: string) => (c === "AUTO" ? "AUTO · Automático según PCGE" : c === "DESTINO" ? "DESTINO · Solo destino o enlace" : `${c} · ${TITULOS_RUBRO[c]}`);
  const opciones = ["AUTO", ...LISTAS[clave]].map((valor) => ({ valor, texto: texto(valor) }));
  if (typeof guardado === "string" && guardado.trim() !== "" && !opciones.some((o) => o.valor === guardado)) {
    opciones.push({ valor: guardado, texto: `${guardado} · Código anterior · revisar` });
  }
  return opciones;
}

const POR_PREFIJO: Record<string, string> = {
  10: "A01", 11: "A02", 12: "A03", 122: "P06", 13: "A04", 132: "P06", 14: "A05", 16: "A05", 167: "A06", 17: "A04", 18: "A09",
  19: "A05", 191: "A03", 192: "A04", 195: "A04", 20: "A07", 21: "A07", 22: "A07", 23: "A07", 24: "A07", 25: "A07", 26: "A07",
  27: "A10", 28: "A07", 29: "A07", 30: "A20", 31: "A22", 32: "A23", 33: "A24", 34: "A25", 35: "A26", 36: "A29", 361: "A22",
  362: "A23", 363: "A23", 364: "A24", 365: "A25", 366: "A26", 367: "A20", 37: "A27", 38: "A28", 39: "A29", 391: "A22",
  392: "A23", 393: "A23", 394: "A23", 395: "A24", 396: "A25", 398: "A26", 40: "P04", 41: "P05", 42: "P02", 422: "A08",
  43: "P03", 432: "A08", 44: "P07", 45: "P01", 46: "P07", 47: "P03", 48: "P08", 49: "P23", 50: "E01", 51: "E02", 52: "E03",
  56: "E04", 57: "E05", 58: "E06", 59: "E07", 60: "N03", 61: "N04", 62: "N07", 63: "N06", 64: "N08", 65: "N09", 66: "R04",
  67: "R06", 68: "N10", 69: "N05", 70: "R01", 709: "R02", 71: "N01", 72: "N02", 73: "R03", 74: "R02", 75: "R03", 76: "R04",
  77: "R05", 88: "R07", 94: "F02", 95: "F03", 97: "R06",
};

/** What "AUTO" means for an account, by the PCGE: a 40 with a debit balance is a tax credit. */
export function rubroPorDefecto(cuenta: string, saldoDeudor: boolean): string | null {
  if (cuenta.startsWith("40") && saldoDeudor) return "A06";
  return POR_PREFIJO[cuenta.slice(0, 3)] ?? POR_PREFIJO[cuenta.slice(0, 2)] ?? null;
}

export function esBalance(ficha: Ficha): boolean {
  return ficha.clase === "A" || ficha.clase === "P";
}

export function rubrosAplicables(codigo: string, ficha: Ficha): Record<RubroEstandar, boolean> {
  return {
    balance: esBalance(ficha),
    funcion: ficha.clase === "G",
    naturaleza: /^[6-9]/.test(codigo),
    costos: ficha.centroCosto === true,
  };
}

// ---- Destination rule of the sheet ----

export interface Par {
  cargo: string;
  abono: string;
  puntos: number;
  centro: string;
}

/** The sheet's rule: its reparto, else the older pair at 100 %, else none. */
export function reglaDe(ficha: Ficha | null | undefined): Par[] {
  if (!ficha) return [];
  if (Array.isArray(ficha.reparto)) return ficha.reparto as Par[];
  if (typeof ficha.cargo === "string" && ficha.cargo !== "" && typeof ficha.abono === "string" && ficha.abono !== "") {
    return [{ cargo: ficha.cargo, abono: ficha.abono, puntos: 10000, centro: "" }];
  }
  return [];
}

export const MODOS_DESTINO: Record<string, string> = { asiento: "por asiento", mensual: "mensual", manual: "manual" };

const DATOS_ADICIONALES = ["documento", "vencimiento", "area", "documento2", "medioPago"] as const;

/** A sheet that asks its lines for extra data; migrated sheets write the flags as the text "true". */
export function exigeDatos(ficha: Ficha | null): boolean {
  return Boolean(ficha && (ficha.anexo || ficha.anexoRef || DATOS_ADICIONALES.some((k) => ficha[k] === true || ficha[k] === "true")));
}

/** The one rule check: the destination rules tab, the account sheet and the voucher editor. */
export function validarRegla(origen: string, regla: readonly Par[], plan: ReadonlyMap<string, Ficha | null>): string | null {
  if (regla.length > 50 || regla.some((p) => !Number.isInteger(p.puntos) || p.puntos <= 0) || regla.reduce((s, p) => s + p.puntos, 0) !== 10000) {
    return "Los porcentajes deben ser positivos y sumar 100 %.";
  }
  const vistos = new Set<string>();
  for (const par of regla) {
    if (!par.cargo || !par.abono || par.cargo === par.abono) return "Elige cuentas distintas para cargo y abono.";
    const clave = `${par.cargo}/${par.abono}/${(par.centro ?? "").trim()}`;
    if (vistos.has(clave)) return "Se repite un destino con el mismo centro de costo.";
    vistos.add(clave);
    for (const cuenta of [par.cargo, par.abono]) {
      const ficha = plan.get(cuenta);
      if (ficha === undefined || ficha?.clase === "X" || cuenta === origen || reglaDe(ficha).length > 0) {
        return `Destino inexistente, título o encadenado · ${cuenta}`;
      }
      if (exigeDatos(ficha ?? null)) {
        return `El destino ${cuenta} exige datos adicionales. Elige una cuenta compatible.`;
      }
    }
  }
  return null;
}

// ---- Start values and saving ----

export function fichaInicial(modo: Modo, guardada: Ficha | null): Ficha {
  const ficha: Ficha = structuredClone(guardada ?? {});
  if (modo !== "Consultar") {
    ficha.nivel ??= "1";
    ficha.registro ??= "M";
  }
  return ficha;
}

export type Guardado = { configuracion: Ficha } | { error: string; pestana: "principal" | "formatos" };

const CODIGO_NUEVO = /^\d{1,8}$/;
const CODIGO = /^\d{1,12}$/;

/** The sheet `guardar_cuenta` receives, or the page's own refusal with the tab to show. */
export function fichaParaGuardar(modo: Modo, codigo: string, descripcion: string, editada: Ficha, guardada: Ficha | null): Guardado {
  const titulo = editada.clase === "X";
  if (descripcion.trim() === "" || !editada.clase || !(modo === "Crear" ? CODIGO_NUEVO : CODIGO).test(codigo)) {
    return { error: "Completa el código, la descripción y el tipo de cuenta.", pestana: "principal" };
  }
  if (!titulo && (editada.nivel === "2" || editada.nivel === "3") && !editada.anexo) {
    return { error: "Selecciona un tipo de anexo para este nivel de saldo.", pestana: "principal" };
  }
  let ficha: Ficha;
  if (titulo) {
    ficha = { clase: "X" };
    if (editada.mastercont) ficha.mastercont = editada.mastercont;
  } else {
    ficha = structuredClone(editada);
    if (!esBalance(ficha)) delete ficha.moneda;
    if (!codigo.startsWith("10")) delete ficha.area;
    if (ficha.centroCosto) {
      delete ficha.cargo;
      delete ficha.abono;
    }
    if (ficha.nivel === "3") ficha.documento = true;
    const aplica = rubrosAplicables(codigo, ficha);
    for (const clave of ["balance", "funcion", "naturaleza", "costos"] as const) {
      if (!aplica[clave]) {
        delete ficha[clave];
      } else if (typeof ficha[clave] !== "string" || (ficha[clave] as string).trim() === "") {
        return { error: `Completa el formato estándar de ${NOMBRES_RUBRO[clave].toLowerCase()}.`, pestana: "formatos" };
      }
    }
  }
  const mc = ficha.mastercont;
  if (mc) {
    const tieneRegla = Array.isArray(editada.reparto);
    const tienePar = Boolean(editada.cargo) && !editada.centroCosto;
    const opciones = Array.isArray(mc.opciones) ? mc.opciones : [];
    if (titulo || tieneRegla || tienePar || opciones.length === 1) ficha.mastercont = { ...mc, pendiente: false, evaluado: true };
  }
  // The rule is edited elsewhere: its keys go back exactly as read.
  for (const clave of ["reparto", "modoDestino", "plazoDestino"] as const) {
    if (titulo) break;
    if (guardada && clave in guardada) ficha[clave] = guardada[clave];
    else delete ficha[clave];
  }
  return { configuracion: ficha };
}

/** Code prefix, or a word of the description. */
export function filtrarCuentas(filas: readonly FilaCuenta[], busqueda: string): FilaCuenta[] {
  const t = busqueda.trim().toLowerCase();
  if (t === "") return [...filas];
  return filas.filter((f) => f.cuenta.startsWith(t) || f.descripcion.toLowerCase().includes(t));
}

/** A migrated account left with several detected pairs, no pair and no rule. */
export function necesitaRevision(ficha: Ficha | null): boolean {
  const mc = ficha?.mastercont;
  if (!mc || mc.pendiente !== true) return false;
  const opciones = Array.isArray(mc.opciones) ? mc.opciones : [];
  return opciones.length > 1 && reglaDe(ficha).length === 0;
}
