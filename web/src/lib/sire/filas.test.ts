import { describe, expect, it } from "vitest";
import {
  avisoMovimiento, etiquetaDocumento, filaVacia, lineaReemplazo, llaveFila, mismoValor, nombreReemplazo, normalizarFila,
  redondeoValido, revisarFila, type FilaSire,
} from "./filas";
import type { Redondeo } from "./panel";
import { RCE, RVIE, compra, propuesto, venta } from "./prueba";

describe("llaveFila", () => {
  it.each([
    ["customs declaration, whatever its supplier", RCE, { tipo: "50", serie: "118", numero: "1234", anioDam: "2024", id: "999" }, "ADUANA:50:118:1234:2024"],
    ["purchase keyed by supplier", RCE, {}, "20512345678:01:F001:123"],
    ["lower case and a blank in the series", RCE, { serie: "f 001" }, "20512345678:01:F001:123"],
    ["zeros before a number", RCE, { numero: "00123" }, "20512345678:01:F001:123"],
    ["a series of digits", RCE, { serie: "0001" }, "20512345678:01:1:123"],
    ["a one-digit type", RCE, { tipo: "1" }, "20512345678:01:F001:123"],
    ["a sale, whatever its customer", RVIE, { id: "10101010" }, "RVIE:01:F001:123"],
  ])("%s", (_caso, ctx, cambio, llave) => {
    expect(llaveFila(ctx.libro, { ...compra(), ...cambio })).toBe(llave);
  });
  it("gives 0001 and 1 one key", () => {
    expect(llaveFila("RCE", compra({ serie: "0001" }))).toBe(llaveFila("RCE", compra({ serie: "1" })));
  });
});

describe("normalizarFila", () => {
  it("takes the raw columns first and the document's fields after", () => {
    const crudos = Array(38).fill("");
    crudos[4] = "01/03/2024"; // emision, overwritten by the document
    crudos[8] = "0"; // anioDam of a non-customs document
    crudos[16] = "5.00"; // baseMixta
    crudos[27] = "03/02/2024"; // fechaRef
    const f = normalizarFila(RCE, propuesto({ camposRce: crudos, fechaDocumento: "05/03/2024" }));
    expect(f).toMatchObject({ emision: "2024-03-05", anioDam: "", baseMixta: "5.00", fechaRef: "2024-02-03", tipoId: "6", id: "20512345678" });
  });
  it.each([
    ["a long rate is cut", { moneda: "USD", tipoCambio: "3.7500" }, "3.750"],
    ["a same-currency rate of one goes", { tipoCambio: "1.000" }, ""],
    ["a same-currency rate of zero goes", { tipoCambio: "0" }, ""],
    ["a foreign rate stays", { moneda: "USD", tipoCambio: "3.712" }, "3.712"],
  ])("tc: %s", (_caso, doc, tc) => {
    expect(normalizarFila(RCE, propuesto(doc)).tc).toBe(tc);
  });
  it.each([
    ["eleven digits", "20512345678", "6"],
    ["eight digits", "10101010", "1"],
    ["other", "ABC", ""],
  ])("guesses the identity type from a RUC of %s", (_caso, ruc, tipo) => {
    expect(normalizarFila(RCE, propuesto({ tipoIdentidad: null, rucTercero: ruc })).tipoId).toBe(tipo);
  });
  it("empties a sale's placeholder customer and its placeholder name", () => {
    const f = normalizarFila(RVIE, propuesto({ rucTercero: "-", tipoIdentidad: "0", razonSocial: "Cliente sin nombre informado" }));
    expect([f.id, f.tipoId, f.nombre]).toEqual(["", "", ""]);
  });
  it("converts a foreign document into the accounting currency at the given rate, half up, keeping signs", () => {
    const doc = propuesto({ moneda: "USD", tipoDocumento: "07", base: "-100.01", igv: "-18.00", total: "-118.01" });
    const f = normalizarFila(RCE, doc, true, "3.755");
    expect([f.base, f.igv, f.total, f.tc]).toEqual(["-375.54", "-67.59", "-443.13", "3.755"]);
    expect(normalizarFila({ ...RCE, moneda: "USD" }, propuesto({ total: "375.00" }), true, "3.75").total).toBe("100.00");
    expect(normalizarFila(RCE, doc, false, "3.755").total).toBe("-118.01");
  });
});

describe("mismoValor", () => {
  it.each([
    ["tc", "3.75", "3.750", true],
    ["tc", "", "0", true],
    ["total", "118", "118.00", true],
    ["exportacion", "1.5", "1.50", true],
    ["serie", "f001", "F001", true],
    ["numero", "00012", "12", true],
    ["nombre", " Proveedor sac ", "PROVEEDOR SAC", true],
    ["total", "118.00", "118.01", false],
  ] as const)("%s %s ~ %s", (campo, a, b, igual) => {
    expect(mismoValor(campo, a, b)).toBe(igual);
  });
});

it("etiquetaDocumento joins the filled parts", () => {
  expect(etiquetaDocumento(compra({ tipo: "50", serie: "118", anioDam: "2024", numero: "1234" }))).toBe("50-118-2024-1234");
  expect(etiquetaDocumento(compra())).toBe("01-F001-123");
  expect(etiquetaDocumento(null)).toBe("—");
});

describe("revisarFila", () => {
  it("passes the fixtures", () => {
    expect(revisarFila(RCE, compra())).toEqual([]);
    expect(revisarFila(RVIE, venta())).toEqual([]);
  });
  const aduana: Partial<FilaSire> = { tipo: "50", serie: "118", numero: "1234", anioDam: "2024", vence: "2024-03-10" };
  const nota: Partial<FilaSire> = {
    tipo: "07", base: "-100.00", igv: "-18.00", total: "-118.00", fechaRef: "2024-02-10", tipoRef: "01", serieRef: "F001", numeroRef: "99",
  };
  it.each<[string, typeof RCE, Partial<FilaSire>, string | string[]]>([
    ["company name with a bar", { ...RCE, empresa: "A|B" }, {}, "Revisa el RUC y la razón social de la empresa"],
    ["short RUC", { ...RCE, ruc: "2010007097" }, {}, "Revisa el RUC y la razón social de la empresa"],
    ["no accounting currency", { ...RCE, moneda: null }, {}, ["Configura la moneda contable", "Indica el tipo de cambio con hasta 3 decimales"]],
    ["a slash in the name", RCE, { nombre: "A/B SAC" }, "Caracteres no admitidos en Nombre o razón social"],
    ["a tab in the name", RCE, { nombre: "P\t1" }, "Caracteres no admitidos en Nombre o razón social"],
    ["DEL in the project", RCE, { proyecto: "P\u007f1" }, "Caracteres no admitidos en Contrato o proyecto"],
    ["a backslash in the name", RCE, { nombre: "A\\B" }, "Caracteres no admitidos en Nombre o razón social"],
    ["kind out of scope", RCE, { tipo: "02" }, "Tipo de comprobante fuera del alcance de esta versión"],
    ["emission after the period", RCE, { emision: "2024-04-01" }, "Revisa la emisión y el período"],
    ["emission not a date", RCE, { emision: "2024-02-30" }, "Revisa la emisión y el período"],
    ["sale of an earlier month", RVIE, { emision: "2024-02-28" }, "Revisa la emisión y el período"],
    ["due date not a date", RCE, { vence: "2024-13-01" }, "Revisa el vencimiento o pago"],
    ["receipt for services without payment date", RCE, { tipo: "14" }, "Revisa el vencimiento o pago"],
    ["lower-case series", RCE, { serie: "f001" }, "Revisa la serie y el número"],
    ["five-character invoice series", RCE, { serie: "F0012" }, "Para este CP usa serie de hasta 4 caracteres y número de hasta 8 dígitos"],
    ["invoice number zero", RCE, { numero: "0" }, "Para este CP usa serie de hasta 4 caracteres y número de hasta 8 dígitos"],
    ["currency", RCE, { moneda: "EUR", tc: "4.100" }, "Moneda no admitida"],
    ["foreign without rate", RCE, { moneda: "USD" }, "Indica el tipo de cambio con hasta 3 decimales"],
    ["four-decimal rate", RCE, { moneda: "USD", tc: "3.7512" }, "Indica el tipo de cambio con hasta 3 decimales"],
    ["customs paid after the period", RCE, { ...aduana, vence: "2024-04-02" }, "Revisa la fecha de pago de aduana"],
    ["unknown customs office", RCE, { ...aduana, serie: "117" }, "Revisa el registro de compras, el código de aduana, el año y el número"],
    ["customs year before 1982", RCE, { ...aduana, anioDam: "1981" }, "Revisa el registro de compras, el código de aduana, el año y el número"],
    ["customs year after the period", RCE, { ...aduana, anioDam: "2025" }, "Revisa el registro de compras, el código de aduana, el año y el número"],
    ["customs year on an invoice", RCE, { anioDam: "2024" }, "El año de aduana solo corresponde a documentos aduaneros"],
    ["purchase from a DNI", RCE, { tipoId: "1", id: "10101010" }, "Para compras se requiere el RUC del proveedor"],
    ["supplier without name", RCE, { nombre: " " }, "Revisa el tipo, número y nombre del tercero"],
    ["RUC of ten digits", RCE, { id: "2051234567" }, "Revisa el tipo, número y nombre del tercero"],
    ["name too long", RCE, { nombre: "N".repeat(1501) }, "Nombre o proyecto demasiado largo"],
    ["project too long", RCE, { proyecto: "P".repeat(51) }, "Nombre o proyecto demasiado largo"],
    ["note on itself", RCE, { ...nota, serieRef: "f001", numeroRef: "0123", tipoRef: "07" }, "La nota se refiere a sí misma"],
    ["note without original date", RCE, { ...nota, fechaRef: "" }, "Completa la fecha, el tipo, la serie y el número del documento original"],
    ["note of a later original", RCE, { ...nota, fechaRef: "2024-03-06" }, "Completa la fecha, el tipo, la serie y el número del documento original"],
    ["reference on an invoice", RCE, { aduanaRef: "118" }, "Hay una referencia original en un CP que no es nota"],
    ["classification", RCE, { clasificacion: "6" }, "Clasificación de bienes y servicios inválida"],
    ["participation", RCE, { participacion: "100" }, "Porcentaje inválido"],
    ["benefit", RCE, { beneficio: "diez" }, "Beneficio inválido"],
    ["thirteen integer digits", RCE, { base: "1000000000000.00" }, "Completa los importes con hasta 12 enteros y 2 decimales"],
    ["credit note with a positive amount", RCE, { ...nota, isc: "1.00", total: "-117.00" }, "Revisa el signo de los importes según el tipo de CP"],
    ["invoice with a negative amount", RCE, { otros: "-1.00", total: "117.00" }, "Revisa el signo de los importes según el tipo de CP"],
    ["purchase of total zero", RCE, { base: "0.00", igv: "0.00", total: "0.00" }, "Total en cero con operación no admitida"],
    ["sale discount without earlier note", RVIE, { emision: "2024-03-05", descuentoBase: "1.00", base: "99.00" }, "Revisa los descuentos de notas de períodos anteriores"],
    ["breakdown off by a cent", RCE, { total: "118.01" }, "El desglose no cuadra con el total"],
  ])("%s", (_caso, ctx, cambio, texto) => {
    const base = ctx.libro === "RCE" ? compra() : venta();
    expect(revisarFila(ctx, { ...base, ...cambio })).toEqual(typeof texto === "string" ? [texto] : texto);
  });
  it.each([
    ["customs with an admitted office", { ...aduana, id: "0001", tipoId: "0", nombre: "SUNAT" }, []],
    ["a purchase of an earlier month", { emision: "2024-02-28" }, []],
    ["customs with RUC", aduana, []],
    ["credit note of an earlier month", nota, []],
    ["breakdown that differs only by the ISC", { isc: "5.00", total: "118.00" }, []],
  ])("accepts %s", (_caso, cambio, esperado) => {
    expect(revisarFila(RCE, compra(cambio))).toEqual(esperado);
  });
  it.each([
    ["699.99 without a customer", "699.99", []],
    ["700.00 without a customer", "700.00", ["Revisa el tipo, número y nombre del tercero"]],
  ])("a sales ticket of %s", (_caso, total, esperado) => {
    const f = venta({ emision: "2024-03-05", tipo: "03", serie: "B001", tipoId: "", id: "", nombre: "", base: total, igv: "0.00", total });
    expect(revisarFila({ ...RVIE }, f)).toEqual(esperado);
  });
  it("a discount on a credit note of an earlier month's sale is allowed", () => {
    const f = venta({ ...nota, base: "0.00", igv: "0.00", descuentoBase: "-100.00", descuentoIgv: "-18.00", total: "-118.00" });
    expect(revisarFila(RVIE, f)).toEqual([]);
    expect(revisarFila(RVIE, { ...f, fechaRef: "2024-03-01" })).toEqual(["Revisa los descuentos de notas de períodos anteriores"]);
  });
});

describe("a one-cent rounding", () => {
  const fila = compra({ total: "118.01" });
  const r: Redondeo = { original: "100.00", ajustada: "100.01", diferencia: "0.01", igv: "18.00", total: "118.01", cuenta: "6011", autor: "ana", fecha: "2024-03-06" };
  it("passes the breakdown rule with the record and fails without it", () => {
    expect(redondeoValido(RCE, fila, r)).toBe(true);
    expect(revisarFila(RCE, fila, r)).toEqual([]);
    expect(revisarFila(RCE, fila)).toEqual(["El desglose no cuadra con el total"]);
  });
  it.each<[string, Partial<Redondeo>, Partial<FilaSire>]>([
    ["without author", { autor: "" }, {}],
    ["with a two-cent difference", { diferencia: "0.02", ajustada: "100.02" }, {}],
    ["whose adjusted base does not close the total", { ajustada: "100.00", diferencia: "0.00" }, {}],
    ["on a row with another amount", {}, { otros: "1.00", total: "119.01" }],
    ["on a credit note", {}, { tipo: "07" }],
  ])("is refused %s", (_caso, cambio, enFila) => {
    expect(redondeoValido(RCE, { ...fila, ...enFila }, { ...r, ...cambio })).toBe(false);
  });
});

describe("the replacement file", () => {
  it("names the file by RUC, period, register and currency", () => {
    expect(nombreReemplazo(RCE)).toBe("LE2010007097020240300080400021112");
    expect(nombreReemplazo({ ...RVIE, moneda: "USD" })).toBe("LE2010007097020240300140400021122");
  });
  it("writes 37 columns for purchases and 33 for sales, ended by a bar", () => {
    const c = lineaReemplazo(RCE, compra({ moneda: "USD", tc: "3.75", vence: "2024-04-05" }));
    expect(c.endsWith("|")).toBe(true);
    const campos = c.slice(0, -1).split("|");
    expect(campos).toHaveLength(37);
    expect(campos.slice(0, 10)).toEqual(["20100070970", "Comercial Andina SAC", "202403", "", "05/03/2024", "05/04/2024", "01", "F001", "", "123"]);
    expect(campos.slice(14, 27)).toEqual(["100.00", "18.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "118.00", "USD", "3.750"]);
    const v = lineaReemplazo(RVIE, venta({ emision: "2024-03-05", base: "100", total: "118.0" })).slice(0, -1).split("|");
    expect(v).toHaveLength(33);
    expect(v.slice(8, 13)).toEqual(["45", "", "6", "20512345678", "Cliente SAC"]);
    expect(v[14]).toBe("100.00");
    expect(v[25]).toBe("118.00");
  });
  it("never writes a row that fails its checks", () => {
    expect(() => lineaReemplazo(RCE, compra({ nombre: "A|B", total: "118.01" }))).toThrow(
      "Caracteres no admitidos en Nombre o razón social · El desglose no cuadra con el total",
    );
  });
});

describe("avisoMovimiento", () => {
  const vacio = { locales: [], cambios: {}, propuesta: null, sinMovimientoDefinitivo: null };
  it.each([
    ["empty definitive with activity", { locales: [{}], sinMovimientoDefinitivo: true }, "El definitivo está vacío. Revisa la actividad local y la propuesta."],
    ["empty definitive, nothing else", { sinMovimientoDefinitivo: true }, "Sin movimiento confirmado por el definitivo archivado."],
    ["activity", { cambios: { k: {} } }, ""],
    ["a definitive with rows", { sinMovimientoDefinitivo: false }, ""],
    ["an empty proposal", { propuesta: { documentos: [], observaciones: [] } }, "Propuesta sin movimiento. Falta contrastar el definitivo."],
    ["nothing", {}, "Sin datos para confirmar movimiento. Carga la propuesta o el definitivo."],
  ])("%s", (_caso, cambio, texto) => {
    expect(avisoMovimiento({ ...vacio, ...cambio })).toBe(texto);
  });
});

it("filaVacia starts a row in the accounting currency, or soles", () => {
  expect(filaVacia(RVIE)).toMatchObject({ tipo: "01", tipoId: "6", moneda: "PEN", exportacion: "0.00", baseMixta: "" });
  expect(filaVacia({ ...RCE, moneda: "USD" }).moneda).toBe("USD");
  expect(filaVacia({ ...RCE, moneda: null }).moneda).toBe("PEN");
});
