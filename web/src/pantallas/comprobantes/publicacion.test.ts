import { describe, expect, it } from "vitest";
import type { SubdiarioDiario } from "./api";
import type { Borrador } from "./borradores";
import { avisoPublicado, duplicadoDe, nombresDe, siguienteBorrador } from "./publicacion";

const comun = { tipoDocumento: "01", serieDocumento: "F001", referencia: "00000041", fechaDocumento: "2025-03-10", rucTercero: "20100000001", razonSocial: " Proveedor SAC " };
const hecho = (extra: Partial<Borrador> = {}): Borrador => ({
  id: "hecho",
  fecha: "2025-03-10",
  subdiario: "Compras",
  glosa: "Compra de mercadería",
  documentoComun: comun,
  lineas: [{ cuenta: "6011", anexo: "", referencia: "", debe: "100.00", haber: "", modoDocumento: "comun" }],
  ...extra,
});
const nuevo: Borrador = { id: "nuevo", fecha: "2025-03-01", subdiario: "General", glosa: "", documentoComun: { ...comun, referencia: "", rucTercero: "", razonSocial: "" }, lineas: [] };

describe("the voucher after a post", () => {
  it.each<[string, Partial<Borrador>, Partial<Borrador>]>([
    ["keeps the date, the journal and the document with the next number", {}, { fecha: "2025-03-10", subdiario: "Compras", documentoComun: { ...comun, referencia: "00000042" } }],
    ["carries the numbering and the currency", { numeracion: "subir", monedaOperacion: "USD" }, { numeracion: "subir", monedaOperacion: "USD" }],
    ["carries the kind of rate but never the agreed rate", { modalidadCambio: "pactado", tasaPactada: "3.800" }, { modalidadCambio: "pactado", tasaPactada: undefined }],
    ["carries the exchange date of a voucher typed by hand", { fechaCambio: "2025-03-07" }, { fechaCambio: "2025-03-07" }],
    ["drops the exchange date that came from a tax document", { fechaCambio: "2025-03-07", documentoId: "5b1e7c2a-9d3f-4e8a-b6c1-2f4d8e9a0b7c" }, { fechaCambio: undefined, documentoId: undefined }],
  ])("%s", (_, de, esperado) => {
    const s = siguienteBorrador(hecho(de), nuevo, "00000042");
    expect(s).toMatchObject({ id: "nuevo", glosa: "", lineas: [] });
    for (const [k, v] of Object.entries(esperado)) expect(s[k as keyof Borrador]).toEqual(v);
  });

  it("offers the documents' names again, trimmed, and skips those without one", () => {
    const lineas = [
      { cuenta: "4212", anexo: "", referencia: "", debe: "", haber: "100.00", modoDocumento: "propio" as const, rucTercero: "20100000002", razonSocial: "Otro SRL" },
      { cuenta: "4011", anexo: "", referencia: "", debe: "", haber: "18.00", modoDocumento: "propio" as const, rucTercero: "20100000003", razonSocial: "" },
    ];
    expect(nombresDe(hecho({ lineas }))).toEqual([
      { ruc: "20100000001", nombre: "Proveedor SAC" },
      { ruc: "20100000002", nombre: "Otro SRL" },
    ]);
  });

  const compras: SubdiarioDiario = { clave: "Compras", codigo: "02", nombre: "Compras", activo: true, version: "1" };
  it.each([
    [compras, 7, "Comprobante guardado · 02 - Compras · 00007"],
    [undefined, 123456, "Comprobante guardado · Compras · 123456"],
  ])("notice %#", (subdiario, numero, texto) => expect(avisoPublicado(subdiario, "Compras", numero)).toBe(texto));

  it.each([
    ["El asiento duplicaría destinos ya registrados en marzo.", "independiente"],
    ["Es un duplicado del mismo documento ya contabilizado.", "cobertura"],
    ["La fecha está fuera del período.", null],
  ])("a refusal %s", (texto, caso) => expect(duplicadoDe(texto)).toBe(caso));
});
