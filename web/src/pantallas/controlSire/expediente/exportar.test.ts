import JSZip from "jszip";
import { describe, expect, it } from "vitest";
import { aBase64, huellaSha256 } from "../../../lib/bytes";
import { local, panel, RCE } from "../../../lib/sire/prueba";
import type { DatosExpediente } from "../../../lib/sire/expediente/datos";
import { datosExpediente as datos, P, XML } from "../../../lib/sire/expediente/prueba";
import { enMemoria } from "../../../lib/archivos/salida";
import { LIMITE_ZIP, nombreEntrada, zipExpediente, ZIP_GRANDE, type FuentesZip } from "./exportar";
import { excelExpediente } from "../../../lib/sire/excelExpediente";

const bytes = (t: string) => new TextEncoder().encode(t);
const zipEnMemoria = (d: DatosExpediente, f: FuentesZip, limite?: number) => enMemoria((s) => zipExpediente(d, P, "C", s, f, limite));

const fuentes = (partes: { nombre: string; contenido: string }[], sustento = XML): FuentesZip => ({
  recuperar: async () => partes,
  sustento: async () => aBase64(sustento),
});

describe("the dossier ZIP", () => {
  it("lists every entry's SHA-256 and keeps part names to safe characters", async () => {
    const partes = [{ nombre: "LE1 (copia).txt", contenido: aBase64(bytes("uno")) }, { nombre: "b.txt", contenido: aBase64(bytes("dos")) }];
    const zip = await JSZip.loadAsync(await zipEnMemoria(await datos(), fuentes(partes)));
    const nombres = Object.keys(zip.files);
    expect(nombres).toEqual([
      "RCE/Revision_local.json", "RCE/registro/1_LE1__copia_.txt", "RCE/registro/2_b.txt", "RVIE/Revision_local.json",
      "RCE/Sustentos/d1_XML.xml", "Revision.xlsx", "Control.xlsx", "Expediente.json", "SHA256.json",
    ]);
    const lista = JSON.parse(await zip.files["SHA256.json"].async("string"));
    for (const n of nombres.filter((x) => x !== "SHA256.json")) expect(lista[n]).toBe(await huellaSha256(await zip.files[n].async("uint8array")));
    expect(JSON.parse(await zip.files["Expediente.json"].async("string"))).toMatchObject({ ruc: RCE.ruc, periodo: "202403", estado: "Conciliado" });
  });
  it.each([
    ["an attachment whose bytes changed", async () => zipEnMemoria(await datos(), fuentes([{ nombre: "a.txt", contenido: "" }], bytes("<otro/>"))), "No coincide la huella del adjunto. Actualiza el expediente."],
    ["an attachment of another month", async () => {
      const d = await datos();
      d.carpeta.adjuntos[0].documento = "otro";
      return zipEnMemoria(d, fuentes([{ nombre: "a.txt", contenido: "" }]));
    }, "Adjunto fuera del expediente."],
    ["a latest file missing from the folder", async () => zipEnMemoria(await datos({ carpeta: { ...(await datos()).carpeta, versiones: [] } }), fuentes([])), "Actualiza el control antes de descargar."],
    ["an original without parts", async () => zipEnMemoria(await datos(), fuentes([])), "Falta el archivo original."],
    ["a panel of another company", async () => {
      const d = await datos();
      d.mes.RCE.panel = panel({ ruc: "20999999999" });
      return zipEnMemoria(d, fuentes([]));
    }, "Mezcla de empresas o períodos."],
  ])("%s is refused", async (_, exportar, mensaje) => expect(exportar()).rejects.toBe(mensaje));
  it("stops as soon as the bytes added pass the limit, before building anything", async () => {
    expect(LIMITE_ZIP).toBe(160 * 1024 * 1024);
    const d = await datos();
    const panelRce = new TextEncoder().encode(JSON.stringify(d.mes.RCE.panel)).length;
    const original = [{ nombre: "a.txt", contenido: aBase64(bytes("12345")) }];
    // The RCE panel and four of the original's five bytes fit; the fifth does not.
    await expect(zipEnMemoria(d, fuentes(original), panelRce + 4)).rejects.toBe(ZIP_GRANDE);
  });
  it.each([["a b(1).txt", "a_b_1_.txt"], ["../x.txt", ".._x.txt"], ["ñ.txt", "_.txt"]])("entry name %s → %s", (n, e) => expect(nombreEntrada(n)).toBe(e));
});

describe("a malformed range", () => {
  it.each([
    ["workbook", (d: DatosExpediente) => enMemoria((s) => excelExpediente(d, P, s))],
    ["ZIP", (d: DatosExpediente) => zipEnMemoria(d, fuentes([{ nombre: "a.txt", contenido: aBase64(bytes("uno")) }]))],
  ])("stops the %s with its register and row", async (_, exportar) => {
    const d = await datos();
    const rango = Array.from({ length: 30 }, () => "");
    Object.assign(rango, { 0: RCE.ruc, 2: "202403", 6: "03", 7: "B001", 9: "1", 10: "", 24: "10.00" });
    d.mes.RCE.panel = panel({ locales: [local()], propuesta: { documentos: [], observaciones: [], rangos: [rango] } });
    await expect(exportar(d)).rejects.toBe("Revisa el RUC, período y límites del rango. · RCE fila 1");
  });
});
