import { describe, expect, it } from "vitest";
import { consultarPaquete, type ApiPaquete, type LibroMes, type PedidoPaquete } from "./consultaPaquete";
import type { DatosPaquete } from "./paquete";

const mesDe = { comprobantes: [], referencias: [], balance: { moneda: "PEN", cuentas: [], totales: {} }, fuente: { moneda: "PEN" } } as unknown as DatosPaquete;
const libro = (mes: number) => ({ mes, comprobantes: [], balance: { moneda: "PEN", mes } }) as unknown as LibroMes;
const pedido = (cambios: Partial<PedidoPaquete>): PedidoPaquete => ({ ruc: "20100070970", ejercicio: 2025, mes: 4, referencias: false, meses: null, soloBalances: false, ...cambios });

/** An API that logs each call; `falla` names the month whose reading fails. */
function api(falla?: number) {
  const llamadas: string[] = [];
  const a: ApiPaquete = {
    periodo: async (p) => (llamadas.push(`periodo ${JSON.stringify(p.meses)} ${p.soloBalances}`), mesDe),
    abrir: async (p) => (llamadas.push(`abrir ${JSON.stringify(p.meses)}`), { ...mesDe, paquete: "p1", meses: [...new Set(p.meses)].sort((x, y) => x - y) }),
    mes: async (id, m) => {
      llamadas.push(`mes ${id} ${m}`);
      if (m === falla) throw "Sin acceso a esta empresa";
      return libro(m);
    },
    cerrar: async (id) => (llamadas.push(`cerrar ${id}`), null),
  };
  return { a, llamadas };
}

describe("consultarPaquete", () => {
  it.each([
    ["the month alone", pedido({}), ["periodo null false"]],
    ["the months' trial balances", pedido({ meses: [1, 2], soloBalances: true }), ["periodo [1,2] true"]],
    ["the months' books", pedido({ meses: [3, 1] }), ["abrir [3,1]", "mes p1 1", "mes p1 3", "cerrar p1"]],
  ])("%s", async (_, p, esperadas) => {
    const { a, llamadas } = api();
    await consultarPaquete(a, p);
    expect(llamadas).toEqual(esperadas);
  });

  it("gives the books in the months' order beside the working month's data", async () => {
    const d = await consultarPaquete(api().a, pedido({ meses: [3, 1] }));
    expect(d).toEqual({ ...mesDe, libros: [libro(1), libro(3)] });
  });

  it("closes the snapshot when a month fails, with that month's message", async () => {
    const { a, llamadas } = api(3);
    await expect(consultarPaquete(a, pedido({ meses: [1, 3, 5] }))).rejects.toBe("Sin acceso a esta empresa");
    expect(llamadas).toEqual(["abrir [1,3,5]", "mes p1 1", "mes p1 3", "cerrar p1"]);
  });

  it("stops reading once the request is stale, and still closes", async () => {
    const { a, llamadas } = api();
    let vigente = true;
    const mes = a.mes;
    a.mes = async (id, m) => ((vigente = false), mes(id, m));
    expect(await consultarPaquete(a, pedido({ meses: [1, 2, 3] }), () => vigente)).toBeNull();
    expect(llamadas).toEqual(["abrir [1,2,3]", "mes p1 1", "cerrar p1"]);
  });
});
