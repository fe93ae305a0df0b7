import JSZip from "jszip";
import { describe, expect, it } from "vitest";
import { aBase64 } from "../../lib/bytes";
import { archivarRegistros, archivoDePartes, nombreConstancia } from "./archivos";

const p = { ruc: "20123456789", ejercicio: 2025, mes: 3 };

describe("expected constancia name", () => {
  it.each([
    ["RCE in soles with documents", "RCE", true, "PEN", "LE20123456789202503000804000111120.pdf"],
    ["RVIE in dollars without documents", "RVIE", false, "USD", "LE20123456789202503001404000110220.pdf"],
    ["no currency counts as soles", "RCE", false, null, "LE20123456789202503000804000110120.pdf"],
  ] as const)("%s", (_, libro, con, moneda, esperado) => expect(nombreConstancia(p, libro, con, moneda)).toBe(esperado));

  it("the March 2025 RCE in soles reads in its parts", () => {
    const n = nombreConstancia(p, "RCE", true, "PEN");
    const partes = ["LE", "20123456789", "2025", "03", "00", "080400", "011", "1", "1", "20.pdf"];
    expect(n).toBe(partes.join(""));
  });
});

describe("download of an original", () => {
  const parte = (nombre: string, texto: string) => ({ nombre, contenido: aBase64(new TextEncoder().encode(texto)) });
  it("one part keeps its own name and bytes", async () => {
    const a = await archivoDePartes([parte("LE2012.txt", "hola")], p, 5);
    expect([a.nombre, new TextDecoder().decode(a.bytes)]).toEqual(["LE2012.txt", "hola"]);
  });
  it("three parts go into one ZIP numbered from 1, the month not padded", async () => {
    const a = await archivoDePartes([parte("a.txt", "1"), parte("b (2).txt", "2"), parte("c.txt", "3")], p, 12);
    expect(a.nombre).toBe("Partes_20123456789_2025_3_12.zip");
    const zip = await JSZip.loadAsync(a.bytes);
    expect(Object.keys(zip.files)).toEqual(["1-a.txt", "2-b (2).txt", "3-c.txt"]);
    expect(await zip.files["3-c.txt"].async("string")).toBe("3");
  });
  it("no part at all", async () => expect(archivoDePartes([], p, 1)).rejects.toBe("Falta el archivo original."));
});

describe("archiving one register or both", () => {
  const falla = (libro: string) => async (l: string) => {
    if (l === libro) throw "SUNAT no respondió";
  };
  it("with both, a failing RVIE still stores the RCE and names its register", async () => {
    const vistos: string[] = [];
    expect(await archivarRegistros(["RCE", "RVIE"], false, falla("RVIE"), (l) => vistos.push(l))).toEqual({ aviso: "RCE · Registro guardado", error: "RVIE · SUNAT no respondió" });
    expect(vistos).toEqual(["RCE", "RVIE"]);
  });
  it("both failing are joined by a blank", async () => {
    const r = await archivarRegistros(["RCE", "RVIE"], true, async (l) => { throw `sin ${l}`; });
    expect(r).toEqual({ aviso: "", error: "RCE · sin RCE RVIE · sin RVIE" });
  });
  it("with one, its failure is the action's", async () => {
    await expect(archivarRegistros(["RVIE"], true, falla("RVIE"))).rejects.toBe("SUNAT no respondió");
    expect(await archivarRegistros(["RCE"], true, async () => {})).toEqual({ aviso: "RCE · Constancia guardada", error: "" });
  });
});
