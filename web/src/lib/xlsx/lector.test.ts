import { describe, expect, it } from "vitest";

import { enMemoria } from "../archivos/salida";
import { ZipDanado, ZipExcedido } from "../archivos/lectorZip";
import { zipEscrito } from "../zip.prueba";
import { leerLibroXlsx, LibroDanado, posicion, type FilaLeida } from "./lector";
import { libroPrueba, partesLibro, type PartesPrueba } from "./lector.prueba";
import { LibroXlsx } from "./libro";
import { LectorXml, XmlDanado } from "./xml";

// Each cell as "ref tipo valor", with "=" for a formula and "@" for a date style.
const mostrar = (f: FilaLeida) => [f.numero, ...f.celdas.map((c) => `${c.ref} ${c.tipo} ${c.valor}${c.formula ? " =" : ""}${c.fecha ? " @" : ""}`)];

function leer(bytes: Uint8Array, elegir = (_: string) => true, limite = 1 << 30) {
  const filas: (string | number)[][] = [];
  leerLibroXlsx(bytes, limite, elegir, (hoja, f) => filas.push([hoja, ...mostrar(f)]));
  return filas;
}

const FECHAS = '<numFmts count="1"><numFmt numFmtId="164" formatCode="DD/MM/YYYY"/><numFmt numFmtId="165" formatCode="&quot;S/&quot; #,##0.00"/></numFmts><cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs><cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="14"/><xf numFmtId="165"/><xf numFmtId="49"/></cellXfs>';

describe("the streaming workbook reader", () => {
  it.each<[string, PartesPrueba, (string | number)[][]]>([
    [
      "shared strings as LibreOffice saves them: rich runs, phonetic readings, spaces, entities and Excel's escapes",
      {
        hojas: { Datos: '<row r="1" spans="1:3"><c r="A1" s="0" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c></row><row r="3"><c r="B3" t="s"><v>3</v></c></row>' },
        compartidos: ["<t>Razón &amp; Cía</t>", '<r><rPr><b/></rPr><t xml:space="preserve">Dos </t></r><r><t>partes</t></r><rPh sb="0" eb="1"><t>fonética</t></rPh>', "<t/>", "<t>a_x000D_b &#233;&#x41;</t>"],
      },
      [["Datos", 1, "A1 texto Razón & Cía", "B1 texto Dos partes", "C1 texto "], ["Datos", 3, "B3 texto a\rb éA"]],
    ],
    [
      "numbers, dates by built-in and own formats, booleans, errors and formulas with their cached values",
      {
        hojas: { Datos: '<row r="2"><c r="A2"><v>100.5</v></c><c r="B2" s="1"><v>46096</v></c><c r="C2" s="2"><v>46096.5</v></c><c r="D2" s="3"><v>7</v></c><c r="E2" t="b"><v>1</v></c><c r="F2" t="e"><v>#DIV/0!</v></c><c r="G2"><f>A2*2</f><v>201</v></c><c r="H2" t="str"><f>"x"</f><v>x</v></c><c r="I2" s="4"/><c r="J2"><v></v></c><c r="K2"><f>""</f><v></v></c></row>' },
        estilos: FECHAS,
      },
      [["Datos", 2, "A2 numero 100.5", "B2 numero 46096 @", "C2 numero 46096.5 @", "D2 numero 7", "E2 logico 1", "F2 error #DIV/0!", "G2 numero 201 =", "H2 texto x =", "K2 numero  ="]],
    ],
    [
      "rows and cells without references, inline text and a namespace prefix",
      { hojas: { Datos: '<row><c t="inlineStr"><is><t>uno</t></is></c><c/><c t="inlineStr"><is><r><t>d</t></r><r><t>os</t></r></is></c></row><row><x:c xmlns:x="urn:x" x:t="inlineStr"><x:is><x:t>tres</x:t></x:is></x:c></row>' } },
      [["Datos", 1, "A1 texto uno", "C1 texto dos"], ["Datos", 2, "A2 texto tres"]],
    ],
    [
      "only the chosen sheets",
      { hojas: { Uno: '<row r="1"><c r="A1"><v>1</v></c></row>', Dos: '<row r="1"><c r="A1"><v>2</v></c></row>' } },
      [["Dos", 1, "A1 numero 2"]],
    ],
  ])("reads %s", (_caso, partes, esperado) => {
    expect(leer(libroPrueba(partes), (h) => h !== "Uno")).toEqual(esperado);
  });

  it("reads back this program's own workbooks, whose entries carry data descriptors", async () => {
    const bytes = await enMemoria(async (s) => {
      const libro = new LibroXlsx(s);
      const fecha = libro.estilo({ formato: "dd/mm/yyyy" });
      const hoja = libro.hoja("Hoja");
      await hoja.fila([{ v: "a\u0001b" }, { v: "" }, { v: null }, { v: 12 }, { v: true }, { v: new Date(Date.UTC(2026, 2, 15)), s: fecha }, { v: " sangría" }]);
      for (let i = 0; i < 3000; i++) await hoja.fila([{ v: `fila ${i} ${"x".repeat(i % 50)}` }, { v: i }]);
      await hoja.cerrar();
      await libro.terminar();
    });
    const filas = leer(bytes);
    expect(filas[0]).toEqual(["Hoja", 1, "A1 texto a\u0001b", "B1 texto ", "D1 numero 12", "E1 logico 1", "F1 numero 46096 @", "G1 texto  sangría"]);
    expect([filas.length, filas[3000]]).toEqual([3001, ["Hoja", 3001, `A3001 texto fila 2999 ${"x".repeat(49)}`, "B3001 numero 2999"]]);
  });

  it.each<[string, () => Uint8Array, new (...a: never[]) => Error]>([
    ["what is not a ZIP", () => new TextEncoder().encode("Período|CUO"), ZipDanado],
    ["a ZIP without a workbook part", () => zipEscrito([{ nombre: "hoja.xml", datos: new Uint8Array(10) }]), LibroDanado],
    ["a shared string that is not there", () => libroPrueba({ hojas: { Datos: '<row r="1"><c r="A1" t="s"><v>4</v></c></row>' }, compartidos: ["<t>a</t>"] }), LibroDanado],
    ["a cell reference that is not one", () => libroPrueba({ hojas: { Datos: '<row r="1"><c r="1A"><v>4</v></c></row>' } }), LibroDanado],
    ["a sheet with a broken tag", () => libroPrueba({ hojas: { Datos: '<row r="1"><c r="A1"><v>4</v></c></row><row r="2"><c r="A2"' } }), XmlDanado],
    ["a sheet that ends inside an element", () => libroPrueba({ hojas: { Datos: '<row r="1"><c r="A1"><v>4</v></c></row><row r="2">' } }), XmlDanado],
    ["a sheet that inflates past the limit while its directory declares little", () => zipEscrito([...partesLibro("Datos"), { nombre: "xl/worksheets/sheet1.xml", datos: new Uint8Array(2_000_000), declarado: 100 }]), ZipExcedido],
  ])("refuses %s", (_caso, hacer, clase) => {
    expect(() => leer(hacer(), () => true, 1_000_000)).toThrow(clase);
  });

  it("refuses a damaged entry and never reads an unchosen sheet's bytes", () => {
    const bytes = libroPrueba({ hojas: { Uno: '<row r="1"><c r="A1"><v>1</v></c></row>', Dos: '<row r="1"><c r="A1"><v>2</v></c></row>' } });
    const inicio = new DataView(bytes.buffer).getUint32(bytes.length - 22 + 16, true);
    const danado = bytes.slice();
    // The first sheet's compressed bytes, right after its local header and name.
    danado.fill(0xff, 30 + "xl/worksheets/sheet1.xml".length, 40 + "xl/worksheets/sheet1.xml".length);
    expect(inicio).toBeGreaterThan(0);
    expect(() => leer(danado)).toThrow(ZipDanado);
    expect(leer(danado, (h) => h === "Dos")).toEqual([["Dos", 1, "A1 numero 2"]]);
  });
});

describe("the XML tokenizer", () => {
  it.each([
    ['<a x="1>2" y=\'3\'><b/>tex&lt;to</a>', "<a|x=\"1>2\" y='3'> <b/> </b> 'tex<to' </a>"],
    ["<?xml version='1.0'?><!-- <no/> --><a><![CDATA[<crudo>&amp;]]>ñandú €</a>", "<a|> '<crudo>&amp;ñandú €' </a>"],
  ])("gives the same tokens whole and byte by byte: %s", (xml, esperado) => {
    const tokens = (piezas: Uint8Array[]) => {
      const t: string[] = [];
      const lector = new LectorXml({
        recogiendo: true,
        abrir: (n, e, vacio) => t.push(vacio ? `<${n}/>` : `<${n}|${e.slice(n.length + 1).trim()}>`),
        cerrar: (n) => t.push(`</${n}>`),
        texto: (x) => t.push(`'${x}'`),
      });
      piezas.forEach((p, i) => lector.empujar(p, i === piezas.length - 1));
      return t.join(" ").replace(/' '/g, "");
    };
    const b = new TextEncoder().encode(xml);
    expect(tokens([b])).toBe(esperado);
    expect(tokens([...b].map((x) => new Uint8Array([x])))).toBe(esperado);
  });
});

describe("posicion", () => {
  it.each([
    ["A1", { columna: 1, fila: 1 }],
    ["T100003", { columna: 20, fila: 100_003 }],
    ["XFD7", { columna: 16_384, fila: 7 }],
    ["AB007", { columna: 28, fila: 7 }],
    ["ABCD1", null],
    ["A", null],
    ["12", null],
    ["a1", null],
    ["A1B", null],
    ["", null],
  ])("%s", (ref, esperado) => {
    expect(posicion(ref)).toEqual(esperado);
  });
});
