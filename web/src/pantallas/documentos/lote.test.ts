import { describe, expect, it } from "vitest";
import { pieRedondeos, puedeAprobar, textoDiferencia, type LineaRedondeo } from "../../lib/redondeos/redondeos";
import type { DocumentoTributario } from "../../lib/modelo/documento";
import {
  cabeceraLote, cambiarAjuste, conExcel, conPlantilla, detalleXml, etiquetaTasa, filtrarLote, FILTROS_LOTE, lineaReversion, loteBloqueado, pendientesDelLote, piePagina,
  publicarLote, puedeDeshacer, resumenConfirmacion, seleccionarListos, tipoCambioLote, validarPegado,
} from "./lote";
import { documento, plantillaSimple, preparar, tasa } from "./prueba";
import { calcularFila, calcularFilas, type Ajuste, type FilaVista } from "./vistaPrevia";

const plantillas = [plantillaSimple("RCE")];
const asiento = { id: "x", subdiario: "11", numero: 1, fecha: "2024-03-02" };

describe("the pending list", () => {
  it("leaves out posted documents and vouchers' own, adds workbook rows, and sorts numbers as numbers", () => {
    const docs = [
      documento({ id: "a", referencia: "10" }),
      documento({ id: "b", referencia: "9" }),
      documento({ id: "c", asientos: [asiento] }),
      documento({ id: "d", origen: "Asiento" }),
      documento({ id: "e", fechaDocumento: "2024-03-01", serieDocumento: "F002" }),
    ];
    const nuevos = [documento({ id: "excel:1", serieDocumento: "E001" })];
    expect(pendientesDelLote(docs, nuevos).map((d) => d.id)).toEqual(["e", "excel:1", "b", "a"]);
  });
});

describe("pasting assignments", () => {
  const pendientes: DocumentoTributario[] = [
    documento({ id: "a", tipoDocumento: "01", serieDocumento: "F001", referencia: "12" }),
    documento({ id: "b", tipoDocumento: "03", serieDocumento: "B001", referencia: "5", rucTercero: "", identidad: "" }),
    documento({ id: "c1", tipoDocumento: "50", serieDocumento: "118", referencia: "77", anioDam: "2023", rucTercero: "" }),
    documento({ id: "c2", tipoDocumento: "50", serieDocumento: "118", referencia: "77", anioDam: "2024", rucTercero: "" }),
  ];
  const pegar = (texto: string, ajustes = new Map<string, Ajuste>()) => validarPegado(texto, pendientes, plantillas, ajustes);

  it("matches a type written 1 to 01 and a number 00012 to 12, with an optional gloss", () => {
    const previo = new Map<string, Ajuste>([["a", { aprobarRedondeo: "f", aprobarAmarre: "g", bases: { B4: "3" }, glosa: "vieja" }]]);
    const r = pegar("1\tf001\t00012\t20123456789\t6011101\tCompra de marzo\n\n3\tB001\t5\t\t6011101\r\n", previo);
    expect(r).toEqual({
      ids: ["a", "b"],
      ajustes: new Map([["a", { codigo: "6011101", bases: {}, glosa: "Compra de marzo" }], ["b", { codigo: "6011101", bases: {} }]]),
    });
  });

  it("reads an all-digit series as the document's identity does, without its padding zeros", () => {
    const cinta = documento({ id: "t", tipoDocumento: "12", serieDocumento: "0001", referencia: "9" });
    expect(validarPegado("12\t1\t9\t20123456789\t6011101", [cinta], plantillas, new Map())).toMatchObject({ ids: ["t"] });
  });

  it.each([
    { caso: "a key two documents share", texto: "50\t118\t77\t\t6011101", error: "Fila 1 · Coinciden varios documentos. Revisa el año y selecciona la plantilla en la fila correspondiente." },
    { caso: "no document", texto: "01\tF001\t13\t20123456789\t6011101", error: "Fila 1 · Documento repetido o sin coincidencia pendiente." },
    { caso: "a document named twice", texto: "01\tF001\t12\t20123456789\t6011101\n01\tF001\t012\t20123456789\t6011101", error: "Fila 2 · Documento repetido o sin coincidencia pendiente." },
    { caso: "an unknown template", texto: "01\tF001\t12\t20123456789\tnada", error: "Fila 1 · Plantilla desconocida." },
    { caso: "four columns", texto: "01\tF001\t12\t20123456789", error: "Fila 1 · Se esperan cinco columnas y una glosa opcional." },
    { caso: "nothing but blanks", texto: " \n\t\n", error: "Pega entre 1 y 1000 filas." },
    { caso: "1001 rows", texto: Array(1001).fill("01\tF001\t12\t20123456789\t6011101").join("\n"), error: "Pega entre 1 y 1000 filas." },
  ])("refuses $caso", ({ texto, error }) => {
    expect(pegar(texto)).toEqual({ error });
  });
});

describe("selection and footer", () => {
  const ctx = preparar({ plantillas });
  const listas = (n: number) => calcularFilas(ctx, Array.from({ length: n }, (_, i) => documento({ id: `d${i}`, referencia: String(i) })), new Map());

  it("refuses 1001 selected rows and takes the first 1000 ready ones of the filter", () => {
    const filas = listas(1001);
    expect(loteBloqueado(filas, false)).toBe(true);
    expect(piePagina(filas, "PEN")).toBe("Máximo 1000 por lote.");
    expect(seleccionarListos(filas).size).toBe(1000);
    expect(loteBloqueado(filas.slice(0, 1000), false)).toBe(false);
    expect(piePagina(filas.slice(0, 2), "PEN")).toBe("Debe y Haber · PEN 236.00");
  });

  it("holds back while rates load for a row that needs them, and a row with checks", () => {
    const sire = calcularFila(ctx, documento({ origen: "SIRE" }));
    expect([loteBloqueado([sire], true), loteBloqueado([sire], false)]).toEqual([true, false]);
    const mala = calcularFila(ctx, documento({ total: "0.00" }));
    expect(loteBloqueado([mala], false)).toBe(true);
    expect(piePagina([mala, sire], "PEN")).toBe("1 por revisar. Corrige o desmarca esas filas.");
  });

  it("filters by state, type and text", () => {
    const filas = [...listas(2), calcularFila(ctx, documento({ id: "n", tipoDocumento: "07", razonSocial: "Nota Uno SAC" }))];
    const sel = new Set(["d1"]);
    expect(filtrarLote(filas, { ...FILTROS_LOTE, estado: "revisar" }, sel).map((f) => f.doc.id)).toEqual(["n"]);
    expect(filtrarLote(filas, { ...FILTROS_LOTE, estado: "seleccion" }, sel).map((f) => f.doc.id)).toEqual(["d1"]);
    expect(filtrarLote(filas, { ...FILTROS_LOTE, tipo: "01", texto: " f001-0 " }, sel).map((f) => f.doc.id)).toEqual(["d0"]);
    expect(filtrarLote(filas, { ...FILTROS_LOTE, texto: "predeterminada" }, sel)).toHaveLength(2);
  });
});

describe("adjustments", () => {
  it("every edit drops the link approval; a template change also the rounding approval and manual bases", () => {
    const a: Ajuste = { codigo: "A", aprobarAmarre: "x", aprobarRedondeo: "y", bases: { B4: "1" }, glosa: "g" };
    expect(cambiarAjuste(a, { glosa: "h" })).toEqual({ codigo: "A", aprobarRedondeo: "y", bases: { B4: "1" }, glosa: "h" });
    expect(cambiarAjuste(a, { aprobarAmarre: "z" }).aprobarAmarre).toBe("z");
    expect(conPlantilla(a, "B")).toEqual({ codigo: "B", bases: {}, glosa: "g" });
    expect(conPlantilla(a, "")).toEqual({ bases: {}, glosa: "g" });
  });

  it("a second workbook replaces the first one's rows and the adjustments of its documents", () => {
    const antes = new Map<string, Ajuste>([["a", { glosa: "a" }], ["b", { glosa: "b" }], ["excel:1", { glosa: "x" }]]);
    const despues = conExcel(antes, new Map([["b", { glosa: "b2" }], ["excel:2", { glosa: "y" }]]));
    expect([...despues]).toEqual([["a", { glosa: "a" }], ["b", { glosa: "b2" }], ["excel:2", { glosa: "y" }]]);
  });
});

describe("posting", () => {
  it("a failed post changes nothing, and the retry is another batch", async () => {
    const filas = [calcularFila(preparar({ plantillas }), documento())];
    const lotes: string[] = [];
    const enviar = async (lote: string) => {
      lotes.push(lote);
      if (lotes.length === 1) throw "No se pudo comunicar con Zulk.";
      return 1;
    };
    await expect(publicarLote(filas, enviar)).rejects.toBe("No se pudo comunicar con Zulk.");
    expect(await publicarLote(filas, enviar)).toBe(1);
    expect(lotes[0]).not.toBe(lotes[1]);
    expect(lotes.every((l) => /^[0-9a-f-]{36}$/.test(l))).toBe(true);
  });

  it("the confirmation names roundings, references and purchases without destination", () => {
    const redondeo = { original: "100.00", ajustada: "100.01", igv: "18.01", total: "118.02", diferencia: "0.01" };
    const ctx = preparar({ plantillas, cambios: new Map([["2024-03-10", tasa("2024-03-10", "3.7")]]) });
    const base = calcularFila(ctx, documento({ origen: "SIRE", base: "100.00", igv: "18.01", total: "118.02", redondeoPosible: redondeo }));
    const aprobada = calcularFila(ctx, documento({ origen: "SIRE", base: "100.00", igv: "18.01", total: "118.02", redondeoPosible: redondeo }), { aprobarRedondeo: base.redondeo?.firma });
    const negativa = { ...aprobada, redondeo: { ...aprobada.redondeo!, propuesta: { ...redondeo, diferencia: "-0.01" } } } as FilaVista;
    const sinReferencia = calcularFila(preparar({ plantillas }), documento({ origen: "SIRE" }));
    expect(resumenConfirmacion([aprobada, negativa, sinReferencia], "PEN")).toEqual([
      "Hay compras sin destino automático. Revisa las reglas en Asientos de destino. También podrás regularizarlas después de contabilizar.",
      "2 ajustes de base · Neto PEN 0.00. El IGV y el total se conservan. Revisa el preliminar por separado.",
      "Hay cotizaciones de referencia ausentes o distintas del TC de SIRE. Revisa las fechas. Se conservarán los importes de SIRE.",
    ]);
  });

  it.each([
    { caso: "a PDF rate", cotizacion: tasa("2024-03-10", "3.712000", "PDF"), fuente: "PDF" },
    // A date SUNAT did not publish names the publication it carries.
    { caso: "a carried SUNAT rate", cotizacion: { ...tasa("2024-03-10", "3.712000"), publicado: "2024-03-08" }, fuente: "SUNAT · publicado el 08/03/2024" },
  ])("labels the rate of converted and SIRE rows: $caso", ({ cotizacion, fuente }) => {
    const ctx = preparar({ plantillas: [{ ...plantillas[0], moneda: "USD" }], cambios: new Map([["2024-03-10", cotizacion]]) });
    expect(etiquetaTasa(calcularFila(ctx, documento({ moneda: "USD" }))).map((p) => p.texto)).toEqual([`${fuente} · Venta · 3.712`, "2024-03-10"]);
    const sire = calcularFila(ctx, documento({ origen: "SIRE", moneda: "USD", tipoCambio: "3.700" }));
    expect(etiquetaTasa(sire)).toEqual([
      { texto: "SIRE · 3.700" },
      { texto: `Ref. venta ${fuente} · 3.712`, resaltado: true },
      { texto: "2024-03-10 · Revisar diferencia" },
    ]);
  });

  it("a conversion without a usable rate is pending", () => {
    const ctx = preparar({ plantillas: [{ ...plantillas[0], moneda: "USD" }], cambios: new Map() });
    expect(etiquetaTasa(calcularFila(ctx, documento({ moneda: "USD" }))).map((p) => p.texto)).toEqual(["SUNAT · Venta · TC pendiente", "2024-03-10"]);
  });
});

describe("the detail row's XML", () => {
  const items = [{ cantidad: "2", descripcion: "Cable", base: "10.00", igv: "1.80" }, { cantidad: "1", base: "5.00", igv: "0.90" }];
  it.each([
    { estado: "Coincide", motivo: undefined, titulo: "Detalle XML · 2 ítems · Coincide" },
    // An XML under review still lists its items, and counts them.
    { estado: "Revisar", motivo: "El total no coincide", titulo: "Detalle XML · 2 ítems · El total no coincide" },
  ])("$estado", ({ estado, motivo, titulo }) => {
    expect(detalleXml({ estado, motivo, moneda: "PEN", items })).toEqual({
      titulo,
      lineas: ["2 · Cable · 10.00 PEN + IGV 1.80", "1 · Sin descripción · 5.00 PEN + IGV 0.90"],
    });
  });
});

describe("batch history", () => {
  const lote = {
    id: "l1", creado: "2024-03-20T15:04:00Z", autor: "Ana Pérez", revertido: "2024-03-21T13:00:00Z", responsable: "Luis Soto", motivo: "Plantilla equivocada",
    detalle: [
      { numero: 3, subdiario: "11", plantilla: "P", documento: "F001-12", moneda: "PEN", origen: "USD", tasa: "3.712000", fuente: "SUNAT", referenciaTC: null, fechaCambio: "2024-03-10", total: "438.02" },
      { numero: 4, subdiario: "11", plantilla: "P", documento: "F001-13", moneda: "PEN", origen: "USD", tasa: "3.712", fuente: "SIRE", referenciaTC: { fecha: "2024-03-11", compra: "3.7", venta: "3.72", fuente: "SUNAT" }, fechaCambio: "2024-03-11", total: "1.00" },
      { numero: 5, subdiario: "11", plantilla: "P", documento: "F001-14", moneda: "PEN", origen: "PEN", tasa: null, fuente: null, referenciaTC: null, fechaCambio: null, total: "1.00" },
    ],
  };
  it("heads each batch with its Lima time, author, size and state", () => {
    expect(cabeceraLote(lote)).toBe("20/03/2024, 10:04 · Ana Pérez · 3 asientos · Deshecho");
    expect(lineaReversion(lote)).toBe("21/03/2024, 08:00 · Luis Soto · Plantilla equivocada");
    expect(lote.detalle.map(tipoCambioLote)).toEqual(["SUNAT · 3.712 · 2024-03-10", "SIRE · 3.712 · Ref. venta SUNAT · 3.720 · 2024-03-11", "—"]);
  });

  it("the undo reason needs five characters after trimming", () => {
    expect([puedeDeshacer("  abcd  "), puedeDeshacer(" abcde")]).toEqual([false, true]);
  });
});

describe("rounding review", () => {
  const linea = (id: string, diferencia: string): LineaRedondeo => ({ id, comprobante: id, tercero: "", ajuste: { original: "1.00", igv: "0.18", total: "1.19", diferencia, ajustada: "1.01" } });
  it("nets -0.01 and +0.01 to 0.00 and shows the sign", () => {
    const lineas = [linea("a", "-0.01"), linea("b", "0.01")];
    expect(pieRedondeos(lineas, new Set(["a", "b"]), "PEN")).toBe("2 de 2 · Ajuste neto PEN 0.00");
    expect(pieRedondeos(lineas, new Set(["a"]), "PEN")).toBe("1 de 2 · Ajuste neto PEN -0.01");
    expect([textoDiferencia("-0.01"), textoDiferencia("0.01")]).toEqual(["-0.01", "+0.01"]);
  });
  it("approves between 1 and 1000 marked lines, never while busy", () => {
    const mil = new Set(Array.from({ length: 1000 }, (_, i) => String(i)));
    expect([puedeAprobar(new Set(), false), puedeAprobar(mil, false), puedeAprobar(new Set([...mil, "x"]), false), puedeAprobar(mil, true)]).toEqual([false, true, false, false]);
  });
});
