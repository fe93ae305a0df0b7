// The checks of one electronic-book file: parameters, field rules, row keys, periods and states,
// and each format's own consistency rules. Amounts are compared in whole units of their decimals.
import { cabeEn1252 } from "./windows1252";
import {
  campoPeriodo,
  esAnual,
  esDiario,
  esFechaPeriodo,
  esInventario,
  esPlan,
  formato,
  leerFecha,
  NOTAS_PDF,
  ultimoDia,
  type ArchivoPle,
  type Parametros,
  type Regla,
} from "./formatos";

export const MAXIMO_MENSAJES = 100;

/** The vouchers' names as the screens show them, by their CUO. */
export type NombresAsientos = ReadonlyMap<string, string>;

const CONTROL = /[\u0000-\u001f\u007f-\u009f|]/;
const ALFANUMERICO = /^[A-Za-z0-9 (),.-]*$/;
export const CORRELATIVO = /^(M-RER|[AMC][A-Za-z0-9]{1,9})$/;
const CORRELATIVO_PARTIDA = /^[AMC][A-Za-z0-9]{1,9}$/;
const CAR = /^[A-Za-z0-9]{11}\d{2}[A-Za-z0-9]{14}$/;
const VINCULO = /^(080100|080200|140100)&\d{8}&[^&]{1,40}&(M-RER|[AMC][A-Za-z0-9]{1,9})$/;

// By rule: a key made of its length would be a text per field checked.
const DECIMALES = new WeakMap<Regla, RegExp>();
function decimal(r: Regla): RegExp {
  let patron = DECIMALES.get(r);
  if (!patron) DECIMALES.set(r, (patron = new RegExp(`^-?\\d{1,${r.largo}}(\\.\\d{1,${r.decimales}})?$`)));
  return patron;
}

/** The characters of `t` as the length rules count them, a pair of surrogates as one, with no array per field. */
export function puntosDeCodigo(t: string): number {
  let n = t.length;
  for (let i = 0; i + 1 < t.length; i++) {
    const c = t.charCodeAt(i);
    const d = t.charCodeAt(i + 1);
    if (c >= 0xd800 && c <= 0xdbff && d >= 0xdc00 && d <= 0xdfff) {
      n--;
      i++;
    }
  }
  return n;
}

/** Whether one field passes its rule; an empty field passes only when it is not required. */
export function campoValido(valor: string, r: Regla): boolean {
  if (valor === "") return !r.obligatorio;
  if (valor.trim() === "" || CONTROL.test(valor)) return false;
  if (r.letra === "d") return decimal(r).test(valor);
  if (r.letra === "f") return leerFecha(valor) !== null;
  const largo = puntosDeCodigo(valor);
  if (r.exacto ? largo !== r.largo : largo > r.largo) return false;
  if (r.letra === "n") return /^\d+$/.test(valor);
  if (r.letra === "a") return ALFANUMERICO.test(valor);
  return !/[/\\]/.test(valor);
}

/** A decimal text in units of 10^-decimales; empty and unreadable texts count 0. */
export function unidades(texto: string | undefined, decimales = 2): bigint {
  const m = /^(-?)(\d+)(?:\.(\d+))?$/.exec(texto ?? "");
  if (!m || (m[3] ?? "").length > decimales) return 0n;
  const v = BigInt(m[2] + (m[3] ?? "").padEnd(decimales, "0"));
  return m[1] ? -v : v;
}

function reglasDe(codigo: string): Regla[] {
  const reglas = [...formato(codigo).reglas_];
  // The issuer's identification of the journal and ledger is checked loosely, whatever its listed rule.
  if (esDiario(codigo)) reglas[8] = { ...reglas[8], letra: "a", largo: 15, exacto: false };
  return reglas;
}

function estadosPermitidos(codigo: string): [string[], string[]] {
  if (codigo === "080200") return [["0"], ["9"]];
  if (codigo.startsWith("08")) return [["0", "1"], ["6", "7", "9"]];
  if (codigo.startsWith("14")) return [["0", "1", "2"], ["8", "9"]];
  return [["1"], ["8", "9"]];
}

function largoComparado(codigo: string): number {
  if (codigo === "070100" || codigo === "100200") return 4;
  return esPlan(codigo) ? 6 : 8;
}

/** The opportunity's cut-off rule, or null when the inventory cut-off fits. */
function revisarOportunidad(p: Parametros): boolean {
  const dia = p.dia ?? ultimoDia(p.year, p.month);
  if (!/^0[1-7]$/.test(p.oportunidad ?? "")) return false;
  if (!Number.isInteger(dia) || dia < 1 || dia > ultimoDia(p.year, p.month)) return false;
  const finDeMes = dia === ultimoDia(p.year, p.month);
  switch (p.oportunidad) {
    case "01":
      return p.month === 12 && finDeMes;
    case "02":
      return p.month === 1 && finDeMes;
    case "03":
      return p.month === 6 && finDeMes;
    case "04":
      return finDeMes && p.month !== 1 && p.month !== 6;
    default:
      return true;
  }
}

export function parametrosValidos(p: Parametros): string[] {
  const fallos: string[] = [];
  if (!/^\d{11}$/.test(p.ruc) || !/^20\d{2}$/.test(String(p.year)) || !Number.isInteger(p.month) || p.month < 1 || p.month > 12)
    fallos.push("RUC o período inválido.");
  if ((p.moneda !== "PEN" && p.moneda !== "USD") || !["0", "1", "2"].includes(p.operacion))
    fallos.push("Revisa la moneda y el indicador de operaciones.");
  return fallos;
}

// The earlier-month test of a date against the file's period YYYYMM.
function mesPosterior(fecha: string, periodo: string): boolean {
  const f = leerFecha(fecha);
  // As numbers: every journal row asks this twice, and a text per date is garbage to collect.
  return !!f && f.anio * 100 + f.mes > Number(periodo.slice(0, 6));
}

function fechaPosterior(fecha: string, corte: string): boolean {
  const f = leerFecha(fecha);
  if (!f) return false;
  return `${f.anio}${String(f.mes).padStart(2, "0")}${String(f.dia).padStart(2, "0")}` > corte;
}

const AUXILIARES: Record<string, number> = { "030300": 7, "030400": 7, "030500": 7, "030600": 10, "031200": 6, "031300": 6 };

/** The messages of one row that passed its field rules (positions counted from 1). */
function revisarFila(codigo: string, f: string[], periodo: string): string[] {
  const m: string[] = [];
  const c = (posicion: number) => f[posicion - 1] ?? "";
  const estado = f[f.length - 1];
  const corto = largoComparado(codigo);
  const [mismo, anterior] = estadosPermitidos(codigo);
  const propio = f[0].slice(0, corto);
  const delArchivo = periodo.slice(0, corto);
  if (propio > delArchivo || !(propio === delArchivo ? mismo : anterior).includes(estado)) m.push("Período y estado incompatibles.");

  if (esInventario(codigo)) {
    if (!esFechaPeriodo(f[0])) m.push("Fecha del inventario inválida.");
  } else if (esPlan(codigo)) {
    if (f[0].slice(6) !== "00" && !esFechaPeriodo(f[0])) m.push("Fecha de vigencia inválida.");
    if (c(2).length < 3 || (c(4) === "99" && c(5) === "") || (c(6) === "") !== (c(7) === ""))
      m.push("Revisa el nivel de la cuenta y el plan declarado.");
  } else if (esAnual(codigo) && codigo !== "070100" && codigo !== "100200") {
    if (!/^\d{4}0000$/.test(f[0])) m.push("Período mal formado.");
  } else if (!/^20\d{2}(0[1-9]|1[0-2])00$/.test(f[0])) m.push("Período mal formado.");

  if (codigo === "030200") {
    const [deudor, acreedor] = [unidades(c(6)), unidades(c(7))];
    if ((c(3) === "99") !== (c(4) === "-") || deudor < 0n || acreedor < 0n || (deudor !== 0n && acreedor !== 0n))
      m.push("Banco, cuenta o saldo de efectivo inválido.");
  }

  if (codigo in AUXILIARES) {
    if (!CORRELATIVO_PARTIDA.test(c(3))) m.push("Correlativo de la partida inválido.");
    if ((c(4) === "6" && !/^\d{11}$/.test(c(5))) || (c(4) === "1" && !/^\d{8}$/.test(c(5)))) m.push("Identificación del tercero inválida.");
    if (fechaPosterior(c(AUXILIARES[codigo]), periodo)) m.push("La operación es posterior al corte.");
    if (codigo === "030600" && unidades(c(11)) > 0n) m.push("La provisión debe informarse con signo negativo o cero.");
  }

  if (codigo === "031601") {
    const [capital, valor, suscritas, pagadas] = [2, 3, 4, 5].map((i) => unidades(c(i)));
    if ([capital, valor, suscritas, pagadas].some((v) => v <= 0n) || pagadas > suscritas)
      m.push("Revisa el capital, el valor nominal y las acciones suscritas y pagadas.");
  }
  if (codigo === "031602") {
    const porcentaje = unidades(c(7), 8);
    if (/^0+$/.test(c(6)) || porcentaje < 0n || porcentaje > 100n * 10n ** 8n) m.push("Revisa la cantidad y el porcentaje de participación.");
  }

  if (codigo === "080100" || codigo === "080300") {
    const [desde, hasta, total] = codigo === "080100" ? [14, 23, 24] : [13, 16, 17];
    let suma = 0n;
    for (let i = desde; i <= hasta; i++) suma += unidades(c(i));
    if (suma !== unidades(c(total))) m.push("El total de la compra no coincide con sus importes.");
  }

  const registro = codigo === "080100" || codigo === "080300" || codigo.startsWith("14");
  if (registro) {
    if (codigo.startsWith("14") && estado !== "2" && c(4) === "") m.push("Falta la fecha de emisión de la venta.");
    if (!CORRELATIVO.test(c(3))) m.push("Correlativo inválido.");
    const desde = codigo === "080100" ? 27 : codigo === "140100" ? 28 : 20;
    const numero = desde + (codigo === "080100" ? 4 : 3);
    if ((c(6) === "07" || c(6) === "08") && estado !== "2" && (c(desde) === "" || c(desde + 1) === "" || c(numero) === ""))
      m.push("Falta el comprobante modificado por la nota.");
  }

  if (codigo === "010100" || codigo === "010200") {
    const [debe, haber] = codigo === "010100" ? [unidades(c(16)), unidades(c(17))] : [unidades(c(13)), unidades(c(14))];
    if (debe < 0n || haber < 0n || (debe !== 0n && haber !== 0n)) m.push("Importes de caja y bancos incompatibles.");
  }

  if (esDiario(codigo)) {
    if (!CORRELATIVO.test(c(3))) m.push("Correlativo inválido.");
    const [tipo, emisor] = [c(8), c(9)];
    if ((tipo === "") !== (emisor === "") || (tipo === "6" && !/^\d{11}$/.test(emisor)) || (tipo === "1" && !/^\d{8}$/.test(emisor)))
      m.push("Identidad del emisor incompleta.");
    if (!/^[A-Z]{3}$/.test(c(7))) m.push("Moneda de origen inválida.");
    if (["01", "03", "07", "08"].includes(c(10)) && (!/^[A-Za-z0-9]{4}$/.test(c(11)) || !/^\d{1,8}$/.test(c(12)) || /^0+$/.test(c(12))))
      m.push("Revisa serie y número del comprobante.");
    if (c(20) !== "" && !CAR.test(c(20)) && !VINCULO.test(c(20))) m.push("CAR o vínculo estructurado inválido.");
    if (mesPosterior(c(13), periodo) || mesPosterior(c(15), periodo)) m.push("Fecha posterior al período.");
    const [debe, haber] = [unidades(c(18)), unidades(c(19))];
    if (debe < 0n || haber < 0n || (debe !== 0n && haber !== 0n)) m.push("Debe y Haber incompatibles.");
  }

  if (codigo === "031700") {
    const v = (i: number) => unidades(c(i));
    const pares: [number, number][] = [[3, 4], [9, 10], [13, 14], [15, 16]];
    const montos = Array.from({ length: 14 }, (_, i) => v(i + 3));
    if (montos.some((x) => x < 0n) || pares.some(([a, b]) => v(a) !== 0n && v(b) !== 0n)) m.push("Los saldos por lado deben ser positivos y excluyentes.");
    if (v(3) + v(5) !== v(7) || v(4) + v(6) !== v(8) || v(7) - v(8) !== v(9) - v(10)) m.push("Las sumas del Mayor o el saldo no cuadran.");
    if ([13, 14, 15, 16].some((i) => v(i) !== 0n) && v(9) - v(10) + v(11) - v(12) !== v(13) - v(14) + v(15) - v(16))
      m.push("La distribución no corresponde al saldo ajustado.");
  }

  if (!f.every(cabeEn1252)) m.push("Hay caracteres incompatibles con Windows-1252.");
  return m;
}

/**
 * Every message of one file, at most 100; an empty list when it may be packed. `asientos` names
 * the vouchers behind the journal's CUOs, for the messages a person must find them by.
 */
export function revisarArchivo(a: ArchivoPle, p: Parametros, asientos: NombresAsientos = new Map()): string[] {
  const mensajes = parametrosValidos(p);
  const codigo = a.codigo;
  if (esInventario(codigo) && !revisarOportunidad(p)) mensajes.push("La fecha de corte no coincide con la oportunidad elegida.");
  if (codigo === NOTAS_PDF) {
    if (!a.pdf || a.pdf.length === 0 || a.filas.length > 0) mensajes.push("Falta el PDF de notas a los estados financieros.");
    return mensajes;
  }
  if (a.pdf) mensajes.push("Este formato requiere filas de texto.");
  if (a.filas.length === 0) {
    if (esPlan(codigo) && p.month === 1) mensajes.push("En enero es obligatorio informar el plan contable.");
    else if (!a.sinDatos) mensajes.push("Faltan datos. Si corresponde, confirma el archivo sin información.");
  } else if (a.sinDatos) mensajes.push("Un archivo con filas no puede marcarse vacío.");

  const f = formato(codigo);
  const reglas = reglasDe(codigo);
  const periodo = campoPeriodo(codigo, p);
  const claves = new Set<string>();
  const posicionesClave = reglas.flatMap((r, j) => (r.clave ? [j] : []));
  const sumas = new Map<string, { cuo: string; saldo: bigint }>();
  const totales = Array.from({ length: 17 }, () => 0n);
  let conTotales = false;
  const lleno = () => mensajes.length >= MAXIMO_MENSAJES;

  for (const [i, fila] of a.filas.entries()) {
    if (lleno()) break;
    const deFila = (texto: string) => mensajes.push(`Fila ${i + 1} · ${texto}`);
    if (fila.length !== reglas.length) {
      deFila(`Se necesitan ${reglas.length} campos.`);
      continue;
    }
    // A row that fails a field still counts in its voucher's sums, or a balanced voucher would be reported as not.
    if (esDiario(codigo)) {
      const asiento = `${fila[0]}/${fila[1]}`;
      const suma = sumas.get(asiento) ?? { cuo: fila[1], saldo: 0n };
      suma.saldo += unidades(fila[17]) - unidades(fila[18]);
      sumas.set(asiento, suma);
    }
    const malo = fila.findIndex((v, j) => !campoValido(v, reglas[j]));
    if (malo >= 0) {
      deFila(`Campo ${malo + 1} · ${f.campos[malo]} ${fila[malo] === "" ? "obligatorio." : "inválido."}`);
      continue;
    }
    const clave = posicionesClave.map((j) => fila[j]).join("\u0000");
    if (claves.has(clave)) deFila("Clave repetida.");
    claves.add(clave);
    for (const texto of revisarFila(codigo, fila, periodo)) deFila(texto);
    if (codigo === "031700" && fila[18] === "1") {
      conTotales = true;
      for (let j = 3; j <= 16; j++) totales[j] += unidades(fila[j - 1]);
    }
  }
  for (const [asiento, { cuo, saldo }] of sumas) if (saldo !== 0n) mensajes.push(`Asiento sin cuadrar · ${asientos.get(cuo) ?? asiento}`);
  if (conTotales) {
    const t = totales;
    if ([[3, 4], [5, 6], [7, 8], [9, 10], [11, 12]].some(([x, y]) => t[x] !== t[y]) || t[13] - t[14] !== t[16] - t[15])
      mensajes.push("El balance, las transferencias o el resultado por naturaleza no cuadran.");
  }
  return mensajes.slice(0, MAXIMO_MENSAJES);
}
