// The formula language of entry templates: exact fractions while evaluating, evaluated while
// parsing in one pass; only each line's final amount is rounded to cents.

export const LARGO_FORMULA = 256;

export interface ResultadoFormula {
  importe: string;
  error?: string;
  falta?: string;
}

export interface LineaFormula {
  formula?: string;
  importe?: string;
}

export interface BaseFormula {
  codigo: string;
  defecto?: string;
}

// A value: a fraction with positive denominator (never reduced), or the first missing input.
type Fraccion = { n: bigint; d: bigint };
type Valor = Fraccion | { falta: string };

class ErrorFormula extends Error {}
const fallar = (mensaje: string): never => {
  throw new ErrorFormula(mensaje);
};

const CERO: Fraccion = { n: 0n, d: 1n };
const falta = (v: Valor): v is { falta: string } => "falta" in v;
const VALOR_BASE = /^\d{1,12}(\.\d{1,2})?$/;

export function esValorBase(texto: string): boolean {
  return VALOR_BASE.test(texto);
}

function leerNumero(texto: string): Fraccion {
  const [entero, decimales = ""] = texto.replace(",", ".").split(".");
  return { n: BigInt((entero || "0") + decimales), d: 10n ** BigInt(decimales.length) };
}

const suma = (a: Fraccion, b: Fraccion): Fraccion => ({ n: a.n * b.d + b.n * a.d, d: a.d * b.d });
const resta = (a: Fraccion, b: Fraccion): Fraccion => ({ n: a.n * b.d - b.n * a.d, d: a.d * b.d });
const producto = (a: Fraccion, b: Fraccion): Fraccion => ({ n: a.n * b.n, d: a.d * b.d });
function cociente(a: Fraccion, b: Fraccion): Fraccion {
  if (b.n === 0n) fallar("No se puede dividir entre cero.");
  return b.n < 0n ? { n: -a.n * b.d, d: a.d * -b.n } : { n: a.n * b.d, d: a.d * b.n };
}
const comparar = (a: Fraccion, b: Fraccion) => {
  const x = a.n * b.d;
  const y = b.n * a.d;
  return x < y ? -1 : x > y ? 1 : 0;
};
const abs = (a: Fraccion): Fraccion => ({ n: a.n < 0n ? -a.n : a.n, d: a.d });

type Redondeo = "mitad" | "arriba" | "abajo";
/** To a whole number: halves away from zero, any remainder away from zero, or toward zero. */
function entero(a: Fraccion, modo: Redondeo): bigint {
  const m = a.n < 0n ? -a.n : a.n;
  const q = modo === "mitad" ? (2n * m + a.d) / (2n * a.d) : modo === "arriba" ? (m + a.d - 1n) / a.d : m / a.d;
  return a.n < 0n ? -q : q;
}
function piso(a: Fraccion): bigint {
  const q = a.n / a.d;
  return a.n < 0n && q * a.d !== a.n ? q - 1n : q;
}
function redondear(a: Fraccion, decimales: number, modo: Redondeo): Fraccion {
  if (decimales >= 0) {
    const escala = 10n ** BigInt(decimales);
    return { n: entero(producto(a, { n: escala, d: 1n }), modo), d: escala };
  }
  const escala = 10n ** BigInt(-decimales);
  return { n: entero(cociente(a, { n: escala, d: 1n }), modo) * escala, d: 1n };
}

// ---- Tokens ----

type Token = { tipo: "numero" | "base" | "linea" | "palabra" | "simbolo"; texto: string };
const PATRONES: [Token["tipo"], RegExp][] = [
  ["numero", /^(\d+([.,]\d+)?|[.,]\d+)/],
  ["base", /^B[1-9]\d*/],
  ["linea", /^L\d+/],
  ["palabra", /^[A-Z]+(\.[A-Z]+)?/],
  ["simbolo", /^(<=|>=|<>|!=)/],
];

function normalizar(formula: string): string {
  return formula
    .trim()
    .replace(/^=/, "")
    .replace(/−/g, "-")
    .replace(/×/g, "*")
    .replace(/÷/g, "/")
    .toUpperCase()
    .replace(/Á/g, "A")
    .replace(/≥/g, ">=")
    .replace(/≤/g, "<=")
    .replace(/≠/g, "<>");
}

function tokens(texto: string): Token[] {
  const salida: Token[] = [];
  let i = 0;
  while (i < texto.length) {
    if (/\s/.test(texto[i])) {
      i++;
      continue;
    }
    const resto = texto.slice(i);
    let token: Token = { tipo: "simbolo", texto: texto[i] };
    for (const [tipo, patron] of PATRONES) {
      const m = patron.exec(resto);
      if (m) {
        token = { tipo, texto: m[0] };
        break;
      }
    }
    salida.push(token);
    i += token.texto.length;
  }
  return salida;
}

// ---- Functions ----

const REDONDEOS: Record<string, { modo: Redondeo; decimales: number }> = {
  REDONDEAR: { modo: "mitad", decimales: 2 },
  "REDONDEAR.MAS": { modo: "arriba", decimales: 2 },
  "REDONDEAR.MENOS": { modo: "abajo", decimales: 2 },
  TRUNCAR: { modo: "abajo", decimales: 0 },
};
const UN_VALOR = ["ABS", "ENTERO"];
const DOS_VALORES = ["REDOND.MULT", "RESIDUO"];
const VARIOS = ["MIN", "MAX", "SUMA", "PROMEDIO"];

function contarArgumentos(nombre: string, n: number): void {
  if (nombre in REDONDEOS && n > 2) fallar(`${nombre} admite un importe y una cantidad de decimales.`);
  if (UN_VALOR.includes(nombre) && n !== 1) fallar(`${nombre} requiere un solo valor.`);
  if (DOS_VALORES.includes(nombre) && n !== 2) fallar(`${nombre} requiere dos valores separados por punto y coma.`);
}

function aplicar(nombre: string, args: Fraccion[]): Fraccion {
  const r = REDONDEOS[nombre];
  if (r) {
    let decimales = r.decimales;
    if (args.length === 2) {
      const d = args[1];
      if (d.n % d.d !== 0n) fallar("La cantidad de decimales debe ser entera.");
      const k = d.n / d.d;
      if (k < -12n || k > 12n) fallar("Usa entre −12 y 12 decimales.");
      decimales = Number(k);
    }
    return redondear(args[0], decimales, r.modo);
  }
  const [a, b] = args;
  switch (nombre) {
    case "ABS":
      return abs(a);
    case "ENTERO":
      return { n: piso(a), d: 1n };
    case "REDOND.MULT":
      if (b.n <= 0n) fallar("El múltiplo debe ser mayor que cero.");
      return producto(b, { n: entero(cociente(a, b), "mitad"), d: 1n });
    case "RESIDUO":
      return resta(a, producto(b, { n: piso(cociente(a, b)), d: 1n }));
    case "MIN":
      return args.reduce((m, x) => (comparar(x, m) < 0 ? x : m));
    case "MAX":
      return args.reduce((m, x) => (comparar(x, m) > 0 ? x : m));
    case "SUMA":
      return args.reduce(suma);
    default:
      return cociente(args.reduce(suma), { n: BigInt(args.length), d: 1n });
  }
}

// ---- Parser that evaluates ----

const COMPARACIONES = ["=", "!=", "<>", "<", "<=", ">", ">="];

class Evaluador {
  private pos = 0;
  constructor(
    private readonly t: Token[],
    private readonly bases: Readonly<Record<string, string>>,
    private readonly lineas: readonly (ResultadoFormula | undefined)[],
  ) {}

  private ver(): Token | undefined {
    return this.t[this.pos];
  }
  private es(texto: string): boolean {
    const x = this.t[this.pos];
    return x !== undefined && x.tipo === "simbolo" && x.texto === texto;
  }
  private tomar(): Token {
    return this.t[this.pos++];
  }

  formula(): Valor {
    const v = this.expresion(true);
    const sobra = this.ver();
    if (sobra) fallar(`Revisa la fórmula cerca de «${sobra.texto}».`);
    return v;
  }

  // `evaluar` false: a branch of SI that is not taken, parsed for its syntax only.
  private expresion(evaluar: boolean): Valor {
    let v = this.termino(evaluar);
    while (this.es("+") || this.es("-")) {
      const op = this.tomar().texto;
      const w = this.termino(evaluar);
      v = operar(v, w, op === "+" ? suma : resta);
    }
    return v;
  }

  private termino(evaluar: boolean): Valor {
    let v = this.factor(evaluar);
    while (this.es("*") || this.es("/")) {
      const op = this.tomar().texto;
      const w = this.factor(evaluar);
      v = evaluar ? operar(v, w, op === "*" ? producto : cociente) : CERO;
    }
    return v;
  }

  private factor(evaluar: boolean): Valor {
    if (this.es("+")) {
      this.tomar();
      return this.factor(evaluar);
    }
    if (this.es("-")) {
      this.tomar();
      const v = this.factor(evaluar);
      return falta(v) ? v : { n: -v.n, d: v.d };
    }
    const v = this.primario(evaluar);
    if (this.es("%")) {
      this.tomar();
      return falta(v) ? v : { n: v.n, d: v.d * 100n };
    }
    return v;
  }

  private primario(evaluar: boolean): Valor {
    const t = this.ver();
    if (!t) return fallar("Se esperaba un número, una base, una línea, una función o un paréntesis.");
    if (t.tipo === "palabra" && t.texto === "SI") {
      this.tomar();
      return this.si(evaluar);
    }
    if (t.tipo === "simbolo" && t.texto === "(") {
      this.tomar();
      const v = this.expresion(evaluar);
      if (!this.es(")")) fallar("Falta cerrar un paréntesis.");
      this.tomar();
      return v;
    }
    if (t.tipo === "linea") {
      this.tomar();
      return evaluar ? this.linea(t.texto) : CERO;
    }
    if (t.tipo === "base") {
      this.tomar();
      return evaluar ? this.base(t.texto) : CERO;
    }
    if (t.tipo === "numero") {
      this.tomar();
      return leerNumero(t.texto);
    }
    if (t.tipo === "palabra" && this.t[this.pos + 1]?.texto === "(") {
      this.pos += 2;
      return this.funcion(t.texto, evaluar);
    }
    return fallar("Se esperaba un número, una base, una línea, una función o un paréntesis.");
  }

  private linea(texto: string): Valor {
    const k = Number(texto.slice(1));
    if (k < 1 || texto[1] === "0" || k > this.lineas.length) fallar(`La línea ${texto} no existe.`);
    const r = this.lineas[k - 1];
    if (r?.error) fallar(`Revisa el cálculo de ${texto}.`);
    if (!r || !r.importe) return { falta: r?.falta || texto };
    return leerNumero(r.importe);
  }

  private base(codigo: string): Valor {
    if (!(codigo in this.bases)) fallar(`La base ${codigo} no existe.`);
    const valor = this.bases[codigo];
    if (valor === "") return { falta: codigo };
    if (!VALOR_BASE.test(valor)) fallar(`Revisa el valor de ${codigo}.`);
    return leerNumero(valor);
  }

  private si(evaluar: boolean): Valor {
    if (!this.es("(")) fallar("Usa SI(B1>100;100;B1).");
    this.tomar();
    const a = this.expresion(evaluar);
    const comparacion = this.ver();
    if (!comparacion || comparacion.tipo !== "simbolo" || !COMPARACIONES.includes(comparacion.texto)) {
      fallar("Se esperaba una comparación en SI.");
    }
    this.tomar();
    const b = this.expresion(evaluar);
    if (!this.es(";")) fallar("Separa los valores de SI con punto y coma.");
    this.tomar();
    let condicion: boolean | null = null;
    let faltante: Valor | null = null;
    if (evaluar) {
      if (falta(a)) faltante = a;
      else if (falta(b)) faltante = b;
      else {
        const c = comparar(a, b);
        const op = comparacion!.texto;
        condicion = op === "=" ? c === 0 : op === "!=" || op === "<>" ? c !== 0
          : op === "<" ? c < 0 : op === "<=" ? c <= 0 : op === ">" ? c > 0 : c >= 0;
      }
    }
    const si = this.expresion(condicion === true);
    if (this.es(")")) fallar("Falta el segundo valor de SI.");
    if (!this.es(";")) fallar("Separa los valores de SI con punto y coma.");
    this.tomar();
    const no = this.expresion(condicion === false);
    if (!this.es(")")) fallar("Falta cerrar SI.");
    this.tomar();
    if (!evaluar) return CERO;
    return faltante ?? (condicion ? si : no);
  }

  private funcion(nombre: string, evaluar: boolean): Valor {
    const conocida = nombre in REDONDEOS || UN_VALOR.includes(nombre) || DOS_VALORES.includes(nombre) || VARIOS.includes(nombre);
    if (!conocida) fallar(`Función desconocida «${nombre}». Consulta los ejemplos en fx.`);
    if (this.es(")")) fallar(`${nombre} requiere al menos un valor.`);
    const args: Valor[] = [this.expresion(evaluar)];
    while (this.es(";")) {
      this.tomar();
      args.push(this.expresion(evaluar));
    }
    if (!this.es(")")) fallar(`Separa los argumentos de ${nombre} con punto y coma y cierra el paréntesis.`);
    this.tomar();
    contarArgumentos(nombre, args.length);
    if (!evaluar) return CERO;
    const faltante = args.find(falta);
    return faltante ?? aplicar(nombre, args as Fraccion[]);
  }
}

function operar(a: Valor, b: Valor, f: (x: Fraccion, y: Fraccion) => Fraccion): Valor {
  if (falta(a)) return a;
  if (falta(b)) return b;
  return f(a, b);
}

const TOPE = 10n ** 14n;

function escribir(centavos: bigint): string {
  return `${centavos / 100n}.${(centavos % 100n).toString().padStart(2, "0")}`;
}

/** One formula, given the base values and the results of the template's lines (entry k-1 is L<k>). */
export function evaluarFormula(
  formula: string,
  bases: Readonly<Record<string, string>>,
  lineas: readonly (ResultadoFormula | undefined)[],
): ResultadoFormula {
  if (formula.length > LARGO_FORMULA) return { importe: "", error: "La fórmula supera los 256 caracteres." };
  try {
    const v = new Evaluador(tokens(normalizar(formula)), bases, lineas).formula();
    if (falta(v)) return { importe: "", falta: v.falta };
    if (v.n < 0n) return { importe: "", error: "El importe es negativo. Revisa la fórmula y el movimiento." };
    const centavos = entero(producto(v, { n: 100n, d: 1n }), "mitad");
    if (centavos >= TOPE) return { importe: "", error: "El importe supera los 12 dígitos enteros." };
    return { importe: escribir(centavos) };
  } catch (e) {
    return { importe: "", error: e instanceof ErrorFormula ? e.message : "Revisa la fórmula." };
  }
}

/** Each base's given value, else its default. */
export function valoresDeBases(bases: readonly BaseFormula[], dados?: Readonly<Record<string, string>>): Record<string, string> {
  return Object.fromEntries(bases.map((b) => [b.codigo, dados?.[b.codigo] ?? b.defecto ?? ""]));
}

const REFERENCIA = /\b([Ll])([1-9]\d*)\b/g;

function referencias(formula: string, total: number): number[] {
  return [...formula.matchAll(REFERENCIA)].map((m) => Number(m[2])).filter((k) => k <= total);
}

const IMPORTE_FIJO = /^\d{1,12}(\.\d{1,2})?$/;

/** Every line of a template, each evaluated once its referenced lines are. */
export function evaluarLineas(lineas: readonly LineaFormula[], bases: Readonly<Record<string, string>>): ResultadoFormula[] {
  const total = lineas.length;
  const resultados: (ResultadoFormula | undefined)[] = new Array(total).fill(undefined);
  const refs = lineas.map((l) => referencias(l.formula ?? "", total));
  const pendientes = refs.map((r) => new Set(r));
  const dependientes: number[][] = lineas.map(() => []);
  refs.forEach((r, i) => new Set(r).forEach((k) => dependientes[k - 1].push(i)));

  const cola = pendientes.flatMap((p, i) => (p.size === 0 ? [i] : []));
  while (cola.length > 0) {
    const i = cola.shift()!;
    const l = lineas[i];
    if ((l.formula ?? "").trim() !== "") resultados[i] = evaluarFormula(l.formula!, bases, resultados);
    else {
      const fijo = l.importe ?? "";
      if (fijo === "") resultados[i] = { importe: "" };
      else if (!IMPORTE_FIJO.test(fijo)) resultados[i] = { importe: "", error: "Ingresa hasta 12 enteros y 2 decimales." };
      else {
        const [e, d = ""] = fijo.split(".");
        resultados[i] = { importe: `${BigInt(e)}.${d.padEnd(2, "0")}` };
      }
    }
    for (const j of dependientes[i]) {
      pendientes[j].delete(i + 1);
      if (pendientes[j].size === 0) cola.push(j);
    }
  }

  return resultados.map((r, i) => {
    if (r) return r;
    const k = i + 1;
    if (refs[i].includes(k)) return { importe: "", error: `Referencia circular. L${k} se refiere a sí misma.` };
    const m = refs[i].find((x) => pendientes[i].has(x));
    return { importe: "", error: `Referencia circular al calcular L${k}. Revisa su dependencia de L${m}.` };
  });
}

/** Removes line n (1-based) and renumbers the later references, unless another line uses it. */
export function quitarLinea<T extends LineaFormula>(lineas: readonly T[], n: number): { lineas: T[] } | { error: string } {
  const total = lineas.length;
  const usa = lineas.findIndex((l, i) => i !== n - 1 && referencias(l.formula ?? "", total).includes(n));
  if (usa >= 0) return { error: `Quita la referencia a L${n} en L${usa + 1} antes de eliminarla.` };
  return {
    lineas: lineas
      .filter((_, i) => i !== n - 1)
      .map((l) =>
        l.formula
          ? { ...l, formula: l.formula.replace(REFERENCIA, (todo, letra: string, k: string) => {
              const x = Number(k);
              return x > n && x <= total ? `${letra}${x - 1}` : todo;
            }) }
          : l,
      ),
  };
}

/** "Redondear" of the formula editor; null when there is nothing to wrap or it would not fit. */
export function redondearFormula(formula: string): string | null {
  const f = formula.trim().replace(/^=/, "").trim();
  if (f === "") return null;
  const envuelta = `REDONDEAR(${f};2)`;
  return envuelta.length > LARGO_FORMULA ? null : envuelta;
}

export interface EjemploFormula {
  grupo: string;
  etiqueta: string;
  formula: string;
}

/** The editor's examples over the first two bases (else sample numbers) and the other lines. */
export function ejemplosFormula(bases: readonly string[], otras: readonly number[]): EjemploFormula[] {
  const e = bases[0] ?? "100.45";
  const p = bases[1] ?? "10";
  const lista: [string, string, string][] = [
    ["Redondeo", "Al entero más cercano", `REDONDEAR(${e};0)`],
    ["Redondeo", "A dos decimales", `REDONDEAR(${e} / 3;2)`],
    ["Redondeo", "Hacia arriba", `REDONDEAR.MAS(${e} / 3;2)`],
    ["Redondeo", "Hacia abajo", `REDONDEAR.MENOS(${e} / 3;2)`],
    ["Redondeo", "Al múltiplo de 0,05", `REDOND.MULT(${e};0,05)`],
    ["Redondeo", "Cortar a un decimal", `TRUNCAR(${e};1)`],
    ["Redondeo", "Entero inferior", `ENTERO(${e})`],
    ["Repartos y ajustes", "Porcentaje", `${e} * 30%`],
    ["Repartos y ajustes", "Descuento del 10 %", `${e} * (1 - 10%)`],
    ["Repartos y ajustes", "Última de tres partes", `${e} - 2 * REDONDEAR(${e} / 3)`],
    ["Repartos y ajustes", "Diferencia absoluta", `ABS(${e} - ${p})`],
    ["Repartos y ajustes", "Resto de una división", `RESIDUO(${e};3)`],
    ["Condiciones y totales", "Aplicar 5 % desde 100", `SI(${e} >= 100;${e} * 5%;0)`],
    ["Condiciones y totales", "Limitar a 500", `MIN(${e};500)`],
    ["Condiciones y totales", "Evitar negativos", `MAX(${e} - ${p};0)`],
    ["Condiciones y totales", "Sumar valores", `SUMA(${e};${p})`],
    ["Condiciones y totales", "Calcular el promedio", `PROMEDIO(${e};${p})`],
  ];
  const ejemplos = lista.map(([grupo, etiqueta, formula]) => ({ grupo, etiqueta, formula }));
  if (otras.length >= 2) {
    ejemplos.unshift({ grupo: "Redondeo", etiqueta: "Sumar dos líneas", formula: `L${otras[0]} + L${otras[1]}` });
  }
  return ejemplos;
}
