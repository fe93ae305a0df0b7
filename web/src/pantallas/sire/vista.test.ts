import { describe, expect, it } from "vitest";
import { compararRegistro, firmaFila } from "../../lib/sire/comparar";
import { local, panel, propuesto } from "../../lib/sire/prueba";
import { INICIO_ESPECIALES } from "./especiales";
import { FILAS_POR_PAGINA, TODOS } from "./tabla";
import { RegistroSire, vistaDelHilo, type PedidoVista } from "./vista";

const serie = (i: number) => `F${String(i).padStart(3, "0")}`;

/** n documents both booked and proposed, the last one in dollars; one proposed only. */
function mes(n: number) {
  const locales = Array.from({ length: n }, (_, i) => local({ id: `d${i}`, serieDocumento: serie(i), ...(i === n - 1 ? { moneda: "USD", tipoCambio: "3.750" } : {}) }));
  const documentos = [...Array.from({ length: n }, (_, i) => propuesto({ serieDocumento: serie(i) })), propuesto({ serieDocumento: "S999" })];
  return panel({ locales, propuesta: { documentos, observaciones: ["fila 7 ilegible"] } });
}

const pedido = (extra: Partial<PedidoVista> = {}): PedidoVista => ({ paso: "Comparativo", filtro: TODOS, busqueda: "", pagina: 1, especiales: INICIO_ESPECIALES, ...extra });

describe("the register the worker keeps", () => {
  const p = mes(45);
  const registro = new RegistroSire(p);

  it("sends the screen the panel's heading without its documents", () => {
    const { resumen } = registro.vista(pedido());
    expect(resumen).toMatchObject({ ruc: p.ruc, libro: "RCE", firma: p.firma, propuesta: { documentos: 46, observaciones: ["fila 7 ilegible"] }, movimiento: "" });
    expect(resumen).not.toHaveProperty("locales");
  });

  it.each([
    ["first page", pedido(), FILAS_POR_PAGINA, 47, 1],
    ["page past the end", pedido({ pagina: 9 }), 7, 47, 2],
    ["search", pedido({ busqueda: serie(3) }), 1, 1, 1],
    ["state filter", pedido({ filtro: "Sin asiento" }), 0, 0, 1],
  ])("the table's %s: one page of rows and the counts over all", (_, pedir, filas, mostradas, pagina) => {
    const { tabla, especiales } = registro.vista(pedir);
    expect(especiales).toBeNull();
    expect(tabla).toMatchObject({ mostradas, pagina, total: 47 });
    expect(tabla!.filas).toHaveLength(filas);
  });

  it("answers each step with its own part", () => {
    const especiales = registro.vista(pedido({ paso: "Operaciones especiales" }));
    expect(especiales.tabla).toBeNull();
    expect(especiales.especiales?.filas.map((o) => o.f.serie)).toEqual([serie(44)]);
    const generar = registro.vista(pedido({ paso: "Generar archivos" }));
    expect([generar.tabla, generar.especiales]).toEqual([null, null]);
    expect(generar.conteos.pendientes).toBe(compararRegistro(p).filter((f) => f.pendientes.length).length);
  });

  it("crosses to the page as a posted message does, each row keeping its fingerprint", () => {
    const original = new Map(compararRegistro(p).map((f) => [f.llave, firmaFila(f)]));
    const llegada = vistaDelHilo(structuredClone(registro.vista(pedido())));
    for (const f of llegada.tabla!.filas) expect(firmaFila(f)).toBe(original.get(f.llave));
    const ops = vistaDelHilo(structuredClone(registro.vista(pedido({ paso: "Operaciones especiales" })))).especiales!.filas;
    expect(firmaFila(ops[0].fila)).toBe(original.get(ops[0].fila.llave));
  });
});
