import { describe, expect, it } from "vitest";

import type { ArchivoPle, Parametros } from "./formatos";
import { BALANCE_317, cambiar, DIARIO, PARAMETROS, VALIDAS } from "./prueba";
import { MAXIMO_MENSAJES, puntosDeCodigo, revisarArchivo } from "./revisar";

const revisar = (codigo: string, filas: string[][], cambios: Partial<Parametros> = {}, extra: Partial<ArchivoPle> = {}) =>
  revisarArchivo({ codigo, filas, ...extra }, { ...PARAMETROS, ...cambios });

const PDF = new TextEncoder().encode("%PDF-1.4 notas");

describe("one file", () => {
  it.each(Object.keys(VALIDAS))("a valid %s passes every check", (codigo) => expect(revisar(codigo, VALIDAS[codigo])).toEqual([]));

  // Each numbered check: a file spoiled in one place and the message it must give.
  const [d1, d2] = DIARIO;
  const [b1, b2] = BALANCE_317;
  const v = (codigo: string) => VALIDAS[codigo][0];
  it.each<[string, string, string[][], Partial<Parametros>, Partial<ArchivoPle>, string]>([
    ["1 RUC", "050100", DIARIO, { ruc: "2010007097" }, {}, "RUC o período inválido."],
    ["1 year", "050100", DIARIO, { year: 1999 }, {}, "RUC o período inválido."],
    ["1 currency", "050100", DIARIO, { moneda: "EUR" }, {}, "Revisa la moneda y el indicador de operaciones."],
    ["1 operation", "050100", DIARIO, { operacion: "3" }, {}, "Revisa la moneda y el indicador de operaciones."],
    ["2 annual close in January", "031700", BALANCE_317, { month: 1, oportunidad: "01" }, {}, "La fecha de corte no coincide con la oportunidad elegida."],
    ["2 annual close on the 15th", "031700", BALANCE_317, { month: 12, oportunidad: "01", dia: 15 }, {}, "La fecha de corte no coincide con la oportunidad elegida."],
    ["2 month-end change in June", "031700", BALANCE_317, { month: 6, oportunidad: "04" }, {}, "La fecha de corte no coincide con la oportunidad elegida."],
    ["2 unknown opportunity", "031700", BALANCE_317, { oportunidad: "08" }, {}, "La fecha de corte no coincide con la oportunidad elegida."],
    ["3 notes without PDF", "032300", [], {}, {}, "Falta el PDF de notas a los estados financieros."],
    ["3 notes with an empty PDF", "032300", [], {}, { pdf: new Uint8Array() }, "Falta el PDF de notas a los estados financieros."],
    ["4 PDF on a text format", "050100", DIARIO, {}, { pdf: PDF }, "Este formato requiere filas de texto."],
    ["4 no rows", "050100", [], {}, {}, "Faltan datos. Si corresponde, confirma el archivo sin información."],
    ["4 chart in January", "050300", [], { month: 1 }, { sinDatos: true }, "En enero es obligatorio informar el plan contable."],
    ["4 rows declared empty", "050100", DIARIO, {}, { sinDatos: true }, "Un archivo con filas no puede marcarse vacío."],
    ["5 field count", "050100", [d1.slice(1)], {}, {}, "Fila 1 · Se necesitan 21 campos."],
    ["5 invalid field", "050100", [cambiar(d1, { 7: "SOLES" }), d2], {}, {}, "Fila 1 · Campo 7 · Moneda inválido."],
    ["5 required field", "050100", [d1, cambiar(d2, { 16: "" })], {}, {}, "Fila 2 · Campo 16 · Glosa obligatorio."],
    ["5 repeated key", "050100", [d1, cambiar(d1, { 18: "0.00", 19: "100.00" }), d2, cambiar(d2, { 18: "100.00", 19: "0.00" })], {}, {}, "Fila 2 · Clave repetida."],
    ["6 later period", "050100", [cambiar(d1, { 1: "20260400" }), cambiar(d2, { 1: "20260400" })], {}, {}, "Fila 1 · Período y estado incompatibles."],
    ["6 earlier period with state 1", "050100", [cambiar(d1, { 1: "20260200" }), cambiar(d2, { 1: "20260200" })], {}, {}, "Fila 1 · Período y estado incompatibles."],
    ["6 purchase in state 8", "080100", [cambiar(v("080100"), { 42: "8" })], {}, {}, "Fila 1 · Período y estado incompatibles."],
    ["7 inventory date", "030200", [cambiar(v("030200"), { 1: "20260332" })], {}, {}, "Fila 1 · Fecha del inventario inválida."],
    ["7 chart date", "050300", [cambiar(v("050300"), { 1: "20260345" })], {}, {}, "Fila 1 · Fecha de vigencia inválida."],
    ["7 chart level", "050300", [cambiar(v("050300"), { 2: "10" })], {}, {}, "Fila 1 · Revisa el nivel de la cuenta y el plan declarado."],
    ["7 chart 99 without name", "050300", [cambiar(v("050300"), { 4: "99" })], {}, {}, "Fila 1 · Revisa el nivel de la cuenta y el plan declarado."],
    ["7 chart half corporate", "050300", [cambiar(v("050300"), { 6: "1011" })], {}, {}, "Fila 1 · Revisa el nivel de la cuenta y el plan declarado."],
    ["7 month form", "050100", [cambiar(d1, { 1: "20260013" }), cambiar(d2, { 1: "20260013" })], {}, {}, "Fila 1 · Período mal formado."],
    ["8 cash with a bank account", "030200", [cambiar(v("030200"), { 4: "123" })], {}, {}, "Fila 1 · Banco, cuenta o saldo de efectivo inválido."],
    ["8 both sides", "030200", [cambiar(v("030200"), { 7: "1.00" })], {}, {}, "Fila 1 · Banco, cuenta o saldo de efectivo inválido."],
    ["9 item correlative", "030300", [cambiar(v("030300"), { 3: "X2" })], {}, {}, "Fila 1 · Correlativo de la partida inválido."],
    ["9 identity", "030300", [cambiar(v("030300"), { 5: "12345678" })], {}, {}, "Fila 1 · Identificación del tercero inválida."],
    ["9 operation after the cut", "031200", [cambiar(v("031200"), { 6: "01/04/2026" })], {}, {}, "Fila 1 · La operación es posterior al corte."],
    ["9 doubtful date after the cut", "030600", [cambiar(v("030600"), { 10: "01/04/2026" })], {}, {}, "Fila 1 · La operación es posterior al corte."],
    ["9 positive provision", "030600", [cambiar(v("030600"), { 11: "50.00" })], {}, {}, "Fila 1 · La provisión debe informarse con signo negativo o cero."],
    ["10 paid over subscribed", "031601", [cambiar(v("031601"), { 5: "101.00" })], {}, {}, "Fila 1 · Revisa el capital, el valor nominal y las acciones suscritas y pagadas."],
    ["10 no capital", "031601", [cambiar(v("031601"), { 2: "0.00" })], {}, {}, "Fila 1 · Revisa el capital, el valor nominal y las acciones suscritas y pagadas."],
    ["10 percentage", "031602", [cambiar(v("031602"), { 7: "100.5" })], {}, {}, "Fila 1 · Revisa la cantidad y el porcentaje de participación."],
    ["10 quantity", "031602", [cambiar(v("031602"), { 6: "0" })], {}, {}, "Fila 1 · Revisa la cantidad y el porcentaje de participación."],
    ["11 purchase total", "080100", [cambiar(v("080100"), { 24: "118.01" })], {}, {}, "Fila 1 · El total de la compra no coincide con sus importes."],
    ["11 simplified purchase total", "080300", [cambiar(v("080300"), { 16: "1.00" })], {}, {}, "Fila 1 · El total de la compra no coincide con sus importes."],
    ["12 sale without issue date", "140100", [cambiar(v("140100"), { 4: "" })], {}, {}, "Fila 1 · Falta la fecha de emisión de la venta."],
    ["12 register correlative", "080100", [cambiar(v("080100"), { 3: "M-RUS" })], {}, {}, "Fila 1 · Correlativo inválido."],
    ["12 purchase note", "080100", [cambiar(v("080100"), { 6: "07", 27: "01/03/2026", 28: "01" })], {}, {}, "Fila 1 · Falta el comprobante modificado por la nota."],
    ["12 sales note", "140100", [cambiar(v("140100"), { 6: "08", 28: "01/03/2026", 29: "01", 30: "F001" })], {}, {}, "Fila 1 · Falta el comprobante modificado por la nota."],
    ["13 cash both sides", "010100", [cambiar(v("010100"), { 17: "1.00" })], {}, {}, "Fila 1 · Importes de caja y bancos incompatibles."],
    ["13 bank negative", "010200", [cambiar(v("010200"), { 13: "-1.00" })], {}, {}, "Fila 1 · Importes de caja y bancos incompatibles."],
    ["14 correlative", "050100", [cambiar(d1, { 3: "Z1" }), d2], {}, {}, "Fila 1 · Correlativo inválido."],
    ["14 issuer without type", "050100", [d1, cambiar(d2, { 8: "" })], {}, {}, "Fila 2 · Identidad del emisor incompleta."],
    ["14 issuer of the wrong length", "050100", [d1, cambiar(d2, { 8: "1" })], {}, {}, "Fila 2 · Identidad del emisor incompleta."],
    ["14 currency in lower case", "050100", [cambiar(d1, { 7: "pen" }), d2], {}, {}, "Fila 1 · Moneda de origen inválida."],
    ["14 invoice series of three", "050100", [d1, cambiar(d2, { 11: "F01" })], {}, {}, "Fila 2 · Revisa serie y número del comprobante."],
    ["14 invoice number zero", "050100", [d1, cambiar(d2, { 12: "000" })], {}, {}, "Fila 2 · Revisa serie y número del comprobante."],
    ["14 link", "050100", [d1, cambiar(d2, { 20: "080100&2026030" })], {}, {}, "Fila 2 · CAR o vínculo estructurado inválido."],
    ["14 later date", "050100", [d1, cambiar(d2, { 15: "01/04/2026" })], {}, {}, "Fila 2 · Fecha posterior al período."],
    ["14 debe and haber", "050100", [cambiar(d1, { 19: "100.00" }), cambiar(d2, { 18: "100.00" })], {}, {}, "Fila 1 · Debe y Haber incompatibles."],
    ["14 unbalanced", "050100", [d1, cambiar(d2, { 19: "99.00" })], {}, {}, "Asiento sin cuadrar · 20260300/C1"],
    ["15 negative side", "031700", [cambiar(b1, { 3: "-100.00", 7: "-50.00", 9: "0.00", 10: "70.00", 13: "0.00", 14: "70.00" })], {}, {}, "Fila 1 · Los saldos por lado deben ser positivos y excluyentes."],
    ["15 ledger sums", "031700", [cambiar(b1, { 7: "151.00" }), b2], {}, {}, "Fila 1 · Las sumas del Mayor o el saldo no cuadran."],
    ["15 distribution", "031700", [cambiar(b1, { 13: "120.00", 15: "5.00" }), b2], {}, {}, "Fila 1 · La distribución no corresponde al saldo ajustado."],
    ["15 totals", "031700", [b1], {}, {}, "El balance, las transferencias o el resultado por naturaleza no cuadran."],
    ["16 a character outside the code page", "050100", [cambiar(d1, { 16: "Cobro Ω" }), d2], {}, {}, "Fila 1 · Hay caracteres incompatibles con Windows-1252."],
  ])("check %s", (_caso, codigo, filas, cambios, extra, mensaje) => expect(revisar(codigo, filas, cambios, extra)).toContain(mensaje));

  it.each<[string, string, string[][], Partial<Parametros>, Partial<ArchivoPle>]>([
    ["the annual close on 31 December", "031700", BALANCE_317.map((f) => cambiar(f, { 1: "20261231" })), { month: 12, oportunidad: "01" }, {}],
    ["notes as a PDF", "032300", [], {}, { pdf: PDF }],
    ["a chart declared empty in March", "050300", [], {}, { sinDatos: true }],
    ["an earlier month's journal row in state 8", "050100", DIARIO.map((f) => cambiar(f, { 1: "20260200", 21: "8" })), {}, {}],
    ["ñ and € in a gloss", "050100", DIARIO.map((f) => cambiar(f, { 16: "Señal € 5" })), {}, {}],
    ["a CAR link", "050100", [d1, cambiar(d2, { 20: "20100070970" + "01" + "F00100000123X" + "1" })], {}, {}],
    ["a structured link", "050100", [d1, cambiar(d2, { 20: "080100&20260300&C9&M1" })], {}, {}],
  ])("passes %s", (_caso, codigo, filas, cambios, extra) => expect(revisar(codigo, filas, cambios, extra)).toEqual([]));

  it.each<[string, string[][], Map<string, string>, string[]]>([
    ["a row that fails a field still counts in its voucher's sums", [cambiar(d1, { 17: "IGV / IPM" }), d2], new Map(), ["Fila 1 · Campo 17 · Glosa adicional inválido."]],
    ["an unbalanced voucher named as the screens name it", [d1, cambiar(d2, { 19: "99.00" })], new Map([["C1", "01 · 7 del 15/03/2026"]]), ["Asiento sin cuadrar · 01 · 7 del 15/03/2026"]],
    ["a CUO the month does not hold keeps its period and CUO", [d1, cambiar(d2, { 19: "99.00" })], new Map([["C2", "01 · 8 del 15/03/2026"]]), ["Asiento sin cuadrar · 20260300/C1"]],
  ])("the journal's voucher sums: %s", (_caso, filas, asientos, mensajes) =>
    expect(revisarArchivo({ codigo: "050100", filas }, PARAMETROS, asientos)).toEqual(mensajes),
  );

  it("keeps at most 100 messages", () => {
    const filas = Array.from({ length: 300 }, () => d1.slice(1));
    expect(revisar("050100", filas)).toHaveLength(MAXIMO_MENSAJES);
  });
});

describe("puntosDeCodigo", () => {
  // As the spread of the text counts them: a lone surrogate is one.
  it.each(["", "Línea", "a😀b", "\uD83D", "x\uDE00", "\uD83D\uD83D\uDE00", "😀😀"])("%j", (t) => {
    expect(puntosDeCodigo(t)).toBe([...t].length);
  });
});
