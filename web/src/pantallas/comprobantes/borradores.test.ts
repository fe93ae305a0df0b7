import { describe, expect, it } from "vitest";
import type { Tercero } from "./api";
import {
  TEXTOS_BORRADOR, describirBorrador, eliminarBorrador, guardarBorrador, leerBorradores, misBorradores, prefijoEdicion, prefijoNuevos,
  type Almacen, type Borrador,
} from "./borradores";

// Local storage as the web view keeps it: keys in insertion order, optionally full or blocked.
class AlmacenFalso implements Almacen {
  datos = new Map<string, string>();
  lleno = false;
  bloqueado = false;
  get length() {
    if (this.bloqueado) throw new Error("SecurityError");
    return this.datos.size;
  }
  key(i: number) {
    return [...this.datos.keys()][i] ?? null;
  }
  getItem(k: string) {
    return this.datos.get(k) ?? null;
  }
  setItem(k: string, v: string) {
    if (this.lleno || this.bloqueado) throw new Error("QuotaExceededError");
    this.datos.set(k, v);
  }
  removeItem(k: string) {
    if (this.bloqueado) throw new Error("SecurityError");
    this.datos.delete(k);
  }
}

const ambito = { usuario: "7f1c", ruc: "20100000001", year: "2024", month: 3 };
const ID1 = "0b9e5a5e-1c2d-4e3f-8a9b-0c1d2e3f4a5b";
const ID2 = "1b9e5a5e-1c2d-4e3f-8a9b-0c1d2e3f4a5b";
const linea = (cuenta: string, debe: string, haber: string) => ({ cuenta, anexo: "", referencia: "", debe, haber, modoDocumento: "comun" as const });
const doc = { tipoDocumento: "", serieDocumento: "", referencia: "", fechaDocumento: "2024-03-01", rucTercero: "", razonSocial: "" };
const borrador = (id: string, extra: Partial<Borrador> = {}): Borrador => ({
  id, fecha: "2024-03-01", subdiario: "General", glosa: "Compra", documentoComun: doc,
  lineas: [linea("6011", "10.00", ""), linea("4212", "", "10.00")], ...extra,
});

describe("draft keys", () => {
  it.each([
    [prefijoNuevos(ambito), "zulk:borrador:v1:7f1c:20100000001:2024-03:"],
    [prefijoNuevos({ ...ambito, year: "999", month: 12 }), "zulk:borrador:v1:7f1c:20100000001:0999-12:"],
    [prefijoEdicion(ambito, ID1, 2), `zulk:edicion:${ID1}:2:7f1c:20100000001:2024-03:`],
  ])("%s", (clave, esperada) => {
    expect(clave).toBe(esperada);
  });
});

describe("reading and saving", () => {
  it("reads back what was saved, in storage order", () => {
    const a = new AlmacenFalso();
    const p = prefijoNuevos(ambito);
    expect(guardarBorrador(a, p, borrador(ID2))).toBe(true);
    expect(guardarBorrador(a, p, borrador(ID1, { monedaOperacion: "USD", modalidadCambio: "pactado", tasaPactada: "3.7" }))).toBe(true);
    const r = leerBorradores(a, p);
    expect(r.error).toBe("");
    expect(r.borradores).toEqual([borrador(ID2), borrador(ID1, { monedaOperacion: "USD", modalidadCambio: "pactado", tasaPactada: "3.7" })]);
  });

  it("keeps users, periods and revisions apart", () => {
    const a = new AlmacenFalso();
    guardarBorrador(a, prefijoNuevos(ambito), borrador(ID1));
    guardarBorrador(a, prefijoEdicion(ambito, ID2, 2), borrador(ID2));
    expect(leerBorradores(a, prefijoNuevos({ ...ambito, usuario: "7f1" })).borradores).toEqual([]);
    expect(leerBorradores(a, prefijoNuevos({ ...ambito, month: 4 })).borradores).toEqual([]);
    expect(leerBorradores(a, prefijoEdicion(ambito, ID2, 3)).borradores).toEqual([]);
    expect(leerBorradores(a, prefijoEdicion(ambito, ID2, 2)).borradores.map((b) => b.id)).toEqual([ID2]);
    expect(leerBorradores(a, prefijoNuevos(ambito)).borradores.map((b) => b.id)).toEqual([ID1]);
  });

  it.each([
    ["a key whose suffix is not the id", (p: string) => [p + ID2, JSON.stringify(borrador(ID1))]],
    ["text that is not JSON", (p: string) => [p + ID2, "{"]],
    ["a single line", (p: string) => [p + ID2, JSON.stringify({ ...borrador(ID2), lineas: [linea("6011", "1", "")] })]],
    ["an id that is not a UUID", (p: string) => [p + "x", JSON.stringify(borrador("x"))]],
    ["a line amount that is not text", (p: string) => [p + ID2, JSON.stringify({ ...borrador(ID2), lineas: [{ ...linea("6011", "1", ""), debe: 1 }, linea("4212", "", "1")] })]],
    ["an unknown currency", (p: string) => [p + ID2, JSON.stringify({ ...borrador(ID2), monedaOperacion: "EUR" })]],
  ] as const)("rejects %s and still loads the others", (_, malo) => {
    const a = new AlmacenFalso();
    const p = prefijoNuevos(ambito);
    const [clave, valor] = malo(p);
    a.datos.set(clave, valor);
    guardarBorrador(a, p, borrador(ID1));
    const r = leerBorradores(a, p);
    expect(r.error).toBe(TEXTOS_BORRADOR.lectura);
    expect(r.borradores.map((b) => b.id)).toEqual([ID1]);
  });

  it("drops a stored BCRP quote and keeps the others", () => {
    const a = new AlmacenFalso();
    const p = prefijoNuevos(ambito);
    const cotizacion = { fecha: "2024-03-01", compra: "3.7", venta: "3.8" };
    guardarBorrador(a, p, borrador(ID1, { cotizacionDia: { ...cotizacion, fuente: "BCRP" } }));
    guardarBorrador(a, p, borrador(ID2, { cotizacionDia: { ...cotizacion, fuente: "SUNAT" } }));
    const [b1, b2] = leerBorradores(a, p).borradores;
    expect(b1).not.toHaveProperty("cotizacionDia");
    expect(b2.cotizacionDia?.fuente).toBe("SUNAT");
  });

  it("fills defaults of older drafts: document mode and the name of the common document", () => {
    const a = new AlmacenFalso();
    const p = prefijoNuevos(ambito);
    const { razonSocial: _, ...sinNombre } = doc;
    const { modoDocumento: __, ...sinModo } = linea("6011", "1", "");
    a.datos.set(p + ID1, JSON.stringify({ ...borrador(ID1), documentoComun: sinNombre, lineas: [sinModo, linea("4212", "", "1")] }));
    const [b] = leerBorradores(a, p).borradores;
    expect(b.documentoComun.razonSocial).toBe("");
    expect(b.lineas[0].modoDocumento).toBe("comun");
  });
});

describe("older drafts without a common document", () => {
  const terceros: Tercero[] = [
    { codigo: "P1", nombre: "Proveedor", tipo: "Proveedor", persona: "Jurídica", documento: "RUC", numero: "20512345678" },
  ];
  const antiguo = (lineas: Record<string, string>[]) => {
    const { documentoComun: _, ...resto } = borrador(ID1);
    return JSON.stringify({ ...resto, lineas: lineas.map((l) => ({ modoDocumento: "comun", anexo: "", referencia: "", debe: "", haber: "", ...l })) });
  };
  const leer = (valor: string) => {
    const a = new AlmacenFalso();
    const p = prefijoNuevos(ambito);
    a.datos.set(p + ID1, valor);
    return leerBorradores(a, p, terceros).borradores[0];
  };
  const factura = { tipoDocumento: "01", serieDocumento: "F001", referencia: "12", fechaDocumento: "2024-03-02", razonSocial: "" };

  it("makes the document all lines share the common one; a line's RUC comes from its anexo", () => {
    const b = leer(antiguo([
      { cuenta: "6011", debe: "1", ...factura, anexo: "P1" },
      { cuenta: "4212", haber: "1", ...factura, rucTercero: "20512345678" },
    ]));
    expect(b.documentoComun).toEqual({ ...factura, rucTercero: "20512345678" });
    expect(b.lineas.map((l) => [l.modoDocumento, l.referencia, l.tipoDocumento])).toEqual([["comun", "", undefined], ["comun", "", undefined]]);
  });

  it("gives each line with a document its own when they differ", () => {
    const b = leer(antiguo([
      { cuenta: "6011", debe: "1", ...factura },
      { cuenta: "4212", haber: "1", ...factura, referencia: "13" },
      { cuenta: "1041", haber: "0" },
    ]));
    expect(b.documentoComun.serieDocumento).toBe("");
    expect(b.lineas.map((l) => [l.modoDocumento, l.referencia])).toEqual([["propio", "12"], ["propio", "13"], ["comun", ""]]);
  });
});

describe("storage that fails", () => {
  it("a full storage refuses the write without throwing", () => {
    const a = new AlmacenFalso();
    a.lleno = true;
    expect(guardarBorrador(a, prefijoNuevos(ambito), borrador(ID1))).toBe(false);
  });

  it.each([
    ["no storage", null],
    ["blocked storage", Object.assign(new AlmacenFalso(), { bloqueado: true })],
  ])("%s cannot be read, written or emptied", (_, a) => {
    expect(leerBorradores(a, prefijoNuevos(ambito))).toEqual({ borradores: [], error: TEXTOS_BORRADOR.acceso });
    expect(guardarBorrador(a, prefijoNuevos(ambito), borrador(ID1))).toBe(false);
    expect(eliminarBorrador(a, prefijoNuevos(ambito), ID1)).toBe(false);
  });

  it("deleting removes only that key", () => {
    const a = new AlmacenFalso();
    const p = prefijoNuevos(ambito);
    guardarBorrador(a, p, borrador(ID1));
    guardarBorrador(a, p, borrador(ID2));
    expect(eliminarBorrador(a, p, ID1)).toBe(true);
    expect([...a.datos.keys()]).toEqual([p + ID2]);
  });
});

describe("Mis borradores", () => {
  it("leaves out the voucher on screen and drafts already posted", () => {
    const lista = [borrador(ID1), borrador(ID2), borrador("2b9e5a5e-1c2d-4e3f-8a9b-0c1d2e3f4a5b")];
    expect(misBorradores(lista, ID1, new Set([ID2])).map((b) => b.id)).toEqual(["2b9e5a5e-1c2d-4e3f-8a9b-0c1d2e3f4a5b"]);
  });

  it.each([
    [borrador(ID1), { titulo: "Compra", detalle: "2024-03-01 · 01 - General · 2 partidas" }],
    [borrador(ID1, { glosa: "  ", fecha: "", subdiario: "Caja y bancos" }), { titulo: "Asiento sin glosa", detalle: "Sin fecha · Sin subdiario disponible · 2 partidas" }],
  ])("describes %#", (b, esperado) => {
    expect(describirBorrador(b, [{ clave: "General", codigo: "01", nombre: "General", activo: true, version: "v" }])).toEqual(esperado);
  });
});
