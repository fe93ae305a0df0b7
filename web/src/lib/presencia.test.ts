import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { cicloPresencia, cifrasPresencia, descripcionPresencia, leerPresencia, type EstadoPresencia } from "./presencia";

test.each<[EstadoPresencia, boolean, string, [string, string]]>([
  [{ fase: "consultando" }, false, "Consultando usuarios en línea", ["—", "—"]],
  [{ fase: "fallo" }, true, "No se pudo consultar la conexión de los usuarios", ["—", "—"]],
  [{ fase: "listo", sistema: 3, empresa: 1 }, false, "3 en línea en Zulk", ["3", "1"]],
  [{ fase: "listo", sistema: 3, empresa: 1 }, true, "3 en línea en Zulk, 1 en esta empresa", ["3", "1"]],
])("%o with company %s", (estado, conEmpresa, descripcion, cifras) => {
  expect(descripcionPresencia(estado, conEmpresa)).toBe(descripcion);
  expect(cifrasPresencia(estado)).toEqual(cifras);
});

test.each<[unknown, EstadoPresencia]>([
  [[2, 0], { fase: "listo", sistema: 2, empresa: 0 }],
  [[2], { fase: "fallo" }],
  [[2, "1"], { fase: "fallo" }],
  [null, { fase: "fallo" }],
])("reading %j", (valor, esperado) => expect(leerPresencia(valor)).toEqual(esperado));

describe("the presence cycle", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function preparar() {
    const pendientes: { resolver: (v: unknown) => void; rechazar: (e: unknown) => void }[] = [];
    const consultar = vi.fn(() => new Promise((resolver, rechazar) => pendientes.push({ resolver, rechazar })));
    const respuestas: unknown[] = [];
    const ciclo = cicloPresencia(consultar, (r) => respuestas.push(r));
    return { pendientes, consultar, respuestas, ciclo };
  }

  test("calls at once, then 15 s after each answer, never two in flight", async () => {
    const { pendientes, consultar, respuestas, ciclo } = preparar();
    expect(consultar).toHaveBeenCalledTimes(1);
    ciclo.ahora();
    expect(consultar).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(consultar).toHaveBeenCalledTimes(1);
    pendientes[0].resolver([1, 0]);
    await vi.advanceTimersByTimeAsync(14_999);
    expect(consultar).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(consultar).toHaveBeenCalledTimes(2);
    pendientes[1].rechazar("Sesión inactiva");
    await vi.advanceTimersByTimeAsync(15_000);
    expect(consultar).toHaveBeenCalledTimes(3);
    expect(respuestas).toEqual([{ ok: [1, 0] }, { fallo: "Sesión inactiva" }]);
    ciclo.detener();
  });

  test("a focus call restarts the wait", async () => {
    const { pendientes, consultar, ciclo } = preparar();
    pendientes[0].resolver([1, 0]);
    await vi.advanceTimersByTimeAsync(10_000);
    ciclo.ahora();
    expect(consultar).toHaveBeenCalledTimes(2);
    pendientes[1].resolver([1, 0]);
    await vi.advanceTimersByTimeAsync(14_000);
    expect(consultar).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(consultar).toHaveBeenCalledTimes(3);
    ciclo.detener();
  });

  test("after stopping, a late answer is dropped and nothing more is called", async () => {
    const { pendientes, consultar, respuestas, ciclo } = preparar();
    ciclo.detener();
    pendientes[0].resolver([3, 1]);
    await vi.advanceTimersByTimeAsync(60_000);
    ciclo.ahora();
    expect(respuestas).toEqual([]);
    expect(consultar).toHaveBeenCalledTimes(1);
  });
});
