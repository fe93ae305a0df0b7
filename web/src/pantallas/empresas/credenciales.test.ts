import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { AVISO_GUARDADAS, AVISO_RETIRADAS, crearControlCredenciales, VISIBLES_MS, type Credenciales } from "./credenciales";

const MASCARA = "••••••••";
const VISTAS: Credenciales = { clientId: "cliente-1", clientSecret: MASCARA, usuario: "USUARIO1", clave: MASCARA };

// A server whose answers the test hands out one by one.
function preparar() {
  const pendientes: { accion: string; ruc: string; resolver: (v: unknown) => void; rechazar: (e: unknown) => void }[] = [];
  const pedir = (accion: string, ruc: string) =>
    new Promise<never>((resolver, rechazar) => pendientes.push({ accion, ruc, resolver: resolver as (v: unknown) => void, rechazar }));
  let foco = true;
  const control = crearControlCredenciales(
    {
      configurada: (ruc) => pedir("configurada", ruc),
      gestionar: (ruc, accion) => pedir(accion, ruc),
    },
    { tieneFoco: () => foco },
  );
  const responder = async (valor: unknown) => {
    pendientes.shift()!.resolver(valor);
    await vi.advanceTimersByTimeAsync(0);
  };
  return { control, pendientes, responder, ponerFoco: (v: boolean) => (foco = v) };
}

describe("the credentials view", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test("asks whether they are kept, and drops a late answer for another company", async () => {
    const { control, pendientes, responder } = preparar();
    control.abrir("20100070970");
    control.abrir("20601234567");
    expect(control.estado().guardadas).toBeNull();
    await responder(true);
    expect(control.estado().guardadas).toBeNull();
    expect(pendientes[0].ruc).toBe("20601234567");
    await responder(false);
    expect(control.estado().guardadas).toBe(false);
  });

  test("a view answered after the company changed shows nothing", async () => {
    const { control, responder } = preparar();
    control.abrir("20100070970");
    await responder(true);
    const viendo = control.ver();
    control.abrir("20601234567");
    await responder(VISTAS);
    await viendo;
    expect(control.estado().mostradas).toBeNull();
  });

  test("shown only while the window has the focus at the answer, for 30 s at most", async () => {
    const { control, responder, ponerFoco } = preparar();
    control.abrir("20100070970");
    await responder(true);

    ponerFoco(false);
    const enFondo = control.ver();
    await responder(VISTAS);
    await enFondo;
    expect(control.estado().mostradas).toBeNull();

    ponerFoco(true);
    const viendo = control.ver();
    await responder(VISTAS);
    await viendo;
    expect(control.estado().mostradas).toEqual(VISTAS);
    await vi.advanceTimersByTimeAsync(VISIBLES_MS - 1);
    expect(control.estado().mostradas).toEqual(VISTAS);
    await vi.advanceTimersByTimeAsync(1);
    expect(control.estado().mostradas).toBeNull();
  });

  test("losing the focus hides them at once, and so does every action", async () => {
    const { control, responder } = preparar();
    control.abrir("20100070970");
    await responder(true);
    const mostrar = async () => {
      const viendo = control.ver();
      await responder(VISTAS);
      await viendo;
      expect(control.estado().mostradas).toEqual(VISTAS);
    };
    await mostrar();
    control.perderFoco();
    expect(control.estado().mostradas).toBeNull();
    await mostrar();
    control.cambiarModo("editar");
    expect(control.estado().mostradas).toBeNull();
    // The hiding timer of an earlier view does not hide a later one early.
    await mostrar();
    await vi.advanceTimersByTimeAsync(VISIBLES_MS / 2);
    control.ocultar();
    await mostrar();
    await vi.advanceTimersByTimeAsync(VISIBLES_MS / 2 + 1);
    expect(control.estado().mostradas).toEqual(VISTAS);
  });

  test("saving and removing say so; a failure keeps the state and rejects", async () => {
    const { control, pendientes, responder } = preparar();
    control.abrir("20100070970");
    await responder(false);
    const guardando = control.guardar({ clientId: "a", clientSecret: "b", usuario: "c", clave: "d" });
    expect(pendientes[0].accion).toBe("guardar");
    await responder(null);
    await guardando;
    expect(control.estado()).toMatchObject({ guardadas: true, modo: "inicio", aviso: AVISO_GUARDADAS });

    control.cambiarModo("eliminar");
    expect(control.estado().aviso).toBeNull();
    const eliminando = control.eliminar();
    await responder(null);
    await eliminando;
    expect(control.estado()).toMatchObject({ guardadas: false, modo: "inicio", aviso: AVISO_RETIRADAS });

    control.cambiarModo("editar");
    const fallido = control.guardar({ clientId: "a", clientSecret: "b", usuario: "c", clave: "d" });
    pendientes.shift()!.rechazar("Espera a que termine la consulta de SUNAT en curso");
    await expect(fallido).rejects.toBe("Espera a que termine la consulta de SUNAT en curso");
    expect(control.estado()).toMatchObject({ guardadas: false, modo: "editar", aviso: null });
  });

  test("a failed question about the company is kept apart", async () => {
    const { control, pendientes } = preparar();
    control.abrir("20100070970");
    pendientes.shift()!.rechazar("Sin acceso a esta empresa");
    await vi.advanceTimersByTimeAsync(0);
    expect(control.estado()).toMatchObject({ guardadas: null, errorConsulta: "Sin acceso a esta empresa" });
  });
});
