import { describe, expect, it, vi } from "vitest";
import { ejecutarEnWorker, prepararWorker, TareaExportacion, type Ejecucion, type PedidoArchivo } from "./exportar";
import type { Solicitud } from "./generar";
import type { Destino } from "./guardado";
import type { PedirFilas } from "./registro";
import { reporteDePrueba } from "./prueba";

/** A worker stand-in that the test finishes by hand, and a destination that records the file. */
function preparar(terminarGuardado: (nombre: string) => Promise<string> = async (nombre) => `Guardado en /tmp/${nombre}`) {
  const solicitudes: PedidoArchivo[] = [];
  const fuentes: (PedirFilas | undefined)[] = [];
  let terminar: (b: Uint8Array) => void = () => {};
  let fallar: (e: unknown) => void = () => {};
  let avanzar: (t: string) => void = () => {};
  let detenido = false;
  const guardados: string[] = [];
  const escritos: number[] = [];
  const abandonados: string[] = [];
  const destino = (nombre: string): Destino => ({
    escribir: async (b) => void escritos.push(b.length),
    terminar: () => (guardados.push(nombre), terminarGuardado(nombre)),
    abandonar: async () => void abandonados.push(nombre),
  });
  const tarea = new TareaExportacion({
    ejecutar(s, alAvanzar, salida, filas): Ejecucion {
      solicitudes.push(s);
      fuentes.push(filas);
      avanzar = alAvanzar;
      const hecho = new Promise<void>((res, rej) => {
        terminar = (b) => void salida.escribir(b).then(res);
        fallar = rej;
      });
      return { hecho, detener: () => (detenido = true) };
    },
    destino,
    preferencias: () => ({ formato: { tema: "azul", papel: "A3" }, usuario: "Ana Pérez" }),
  });
  const estados: string[] = [];
  tarea.suscribir(() => estados.push(tarea.leer().avance));
  return {
    tarea, solicitudes, fuentes, estados, guardados, escritos, abandonados,
    terminar: (b = new Uint8Array([1, 2, 3])) => terminar(b), fallar: (e: unknown) => fallar(e), avanzar: (t: string) => avanzar(t), detenido: () => detenido,
  };
}

const tick = () => new Promise((r) => setTimeout(r, 0));

type WorkerFalso = { onmessage?: (e: { data: object }) => void; mensajes: unknown[]; terminado: boolean };

/** Workers that keep their messages and whether they were ended, each in the list as it is made. */
function workersFalsos(): WorkerFalso[] {
  const workers: WorkerFalso[] = [];
  vi.stubGlobal(
    "Worker",
    class {
      onmessage?: (e: { data: object }) => void;
      mensajes: unknown[] = [];
      terminado = false;
      constructor() {
        workers.push(this);
      }
      postMessage(m: unknown) {
        this.mensajes.push(m);
      }
      terminate() {
        this.terminado = true;
      }
    },
  );
  return workers;
}
const reporte = reporteDePrueba(2, { archivo: "Diario Año 2025/03" });

describe("TareaExportacion", () => {
  it("sends the stored preferences with the user and extra keys, then saves under the sanitised name", async () => {
    const t = preparar();
    const fin = t.tarea.exportar({ builder: () => [reporte], tipo: "xlsx", formato: { papel: "LETTER" } });
    await tick();
    expect(t.tarea.leer().avance).toBe("Generando Excel…");
    expect((t.solicitudes[0] as Solicitud).formato).toMatchObject({ tema: "azul", papel: "LETTER", usuario: "Ana Pérez" });
    t.avanzar("Preparando…");
    expect(t.tarea.leer().avance).toBe("Preparando…");
    t.terminar();
    await fin;
    expect(t.guardados).toEqual(["Diario-Ano-2025-03.xlsx"]);
    expect(t.escritos).toEqual([3]);
    expect(t.estados).toContain("Guardando archivo…");
    expect(t.tarea.leer()).toEqual({ avance: "", mensaje: "Guardado en /tmp/Diario-Ano-2025-03.xlsx", error: "" });
  });

  it.each([
    ["builder", () => { throw new Error("El Mayor y el balance difieren en la cuenta 1011. Actualiza el período."); }, "No se pudo exportar. El Mayor y el balance difieren en la cuenta 1011. Actualiza el período."],
    ["worker", () => [reporte], "No se pudo exportar. Un texto supera el límite de una celda de Excel."],
  ])("a %s failure becomes the failure text and nothing is saved", async (_caso, builder, esperado) => {
    const t = preparar();
    const fin = t.tarea.exportar({ builder, tipo: "xlsx" });
    await tick();
    t.fallar("Un texto supera el límite de una celda de Excel.");
    await fin;
    expect(t.tarea.leer()).toEqual({ avance: "", mensaje: "", error: esperado });
    expect(t.guardados).toEqual([]);
    expect(t.abandonados.length).toBeLessThanOrEqual(1);
  });

  it("a saving failure is shown the same way", async () => {
    const t = preparar(async () => { throw "Nombre de archivo inválido."; });
    const fin = t.tarea.exportar({ builder: () => [reporte], tipo: "pdf" });
    await tick();
    t.terminar();
    await fin;
    expect(t.tarea.leer().error).toBe("No se pudo exportar. Nombre de archivo inválido.");
  });

  it("cancelling while generating stops the worker and leaves no message", async () => {
    const t = preparar();
    const fin = t.tarea.exportar({ builder: () => [reporte], tipo: "ambos" });
    await tick();
    expect(t.tarea.leer().avance).toBe("Generando paquete…");
    t.tarea.leer().cancelar!();
    await fin;
    expect(t.detenido()).toBe(true);
    expect(t.tarea.leer()).toEqual({ avance: "", mensaje: "", error: "" });
    expect(t.guardados).toEqual([]);
    // What was already written goes: the program removes its temporary file.
    expect(t.abandonados).toContain("Diario-Ano-2025-03.zip");
  });

  it("offers no cancel while saving, and ignores a second request meanwhile", async () => {
    let soltar: (s: string) => void = () => {};
    const t = preparar(() => new Promise((r) => (soltar = r)));
    const fin = t.tarea.exportar({ builder: () => [reporte], tipo: "xlsx" });
    await tick();
    t.terminar();
    await tick();
    expect(t.tarea.leer().avance).toBe("Guardando archivo…");
    expect(t.tarea.leer().cancelar).toBeUndefined();
    await t.tarea.exportar({ builder: () => [reporte], tipo: "pdf" });
    expect(t.solicitudes).toHaveLength(1);
    soltar("Guardado cancelado.");
    await fin;
    expect(t.tarea.leer().mensaje).toBe("Guardado cancelado.");
  });

  it("a file the worker builds itself goes to it whole, with the same progress, under the name given", async () => {
    const t = preparar();
    const trabajo = { lotes: { periodo: { ruc: "20100070970", year: "2026", month: 3 }, libro: "RCE" as const, manuales: [], filas: [], plantillas: [] } };
    const fin = t.tarea.exportar({ trabajo, tipo: "xlsx", nombre: "Zulk-20100070970-2026-03-RCE.xlsx" });
    await tick();
    expect([t.tarea.leer().avance, typeof t.tarea.leer().cancelar]).toEqual(["Generando Excel…", "function"]);
    expect(t.solicitudes).toEqual([{ archivo: trabajo }]);
    t.terminar();
    await fin;
    expect(t.guardados).toEqual(["Zulk-20100070970-2026-03-RCE.xlsx"]);
  });

  it("reports the worker reads itself are asked for with the export's format, and saved under the name given", async () => {
    const t = preparar();
    const fin = t.tarea.exportar({ enWorker: (formato) => ({ trabajador: () => ({}) as Worker, mensaje: { paquete: { formato } } }), tipo: "ambos", nombre: "Reportes-20100070970-2025-12" });
    await tick();
    expect(t.tarea.leer().avance).toBe("Generando paquete…");
    expect((t.solicitudes[0] as { mensaje: { paquete: { formato: object } } }).mensaje.paquete.formato).toMatchObject({ tema: "azul", papel: "A3", usuario: "Ana Pérez" });
    t.terminar();
    await fin;
    expect(t.guardados).toEqual(["Reportes-20100070970-2025-12.zip"]);
  });

  it("a ready file skips the worker and uses the given name", async () => {
    const t = preparar();
    await t.tarea.exportar({ builder: () => [reporte], tipo: "pdf", listo: new Blob(["%PDF-"]), nombre: "Vista" });
    expect(t.solicitudes).toEqual([]);
    expect(t.guardados).toEqual(["Vista.pdf"]);
    expect(t.escritos).toEqual([5]);
  });

  it.each([
    ["written", (t: ReturnType<typeof preparar>) => t.terminar(), ["cerrar"]],
    ["cancelled", (t: ReturnType<typeof preparar>) => t.tarea.leer().cancelar!(), ["cerrar"]],
  ])("a builder's batches go to the worker and their source is let go once the file is %s", async (_caso, acabar, esperado) => {
    const t = preparar();
    const hechos: string[] = [];
    const filas: PedirFilas = async () => [];
    const fin = t.tarea.exportar({ builder: async () => ({ reportes: [reporte], filas, cerrar: () => void hechos.push("cerrar") }), tipo: "xlsx" });
    await tick();
    expect(t.fuentes).toEqual([filas]);
    expect(hechos).toEqual([]);
    acabar(t);
    await fin;
    await tick();
    expect(hechos).toEqual(esperado);
  });

  it("lets the batches' source go when the export is cancelled before the builder ends", async () => {
    const t = preparar();
    const hechos: string[] = [];
    let soltar: () => void = () => {};
    const listo = new Promise<void>((r) => (soltar = r));
    const fin = t.tarea.exportar({ builder: async () => (await listo, { reportes: [reporte], filas: async () => [], cerrar: () => void hechos.push("cerrar") }), tipo: "xlsx" });
    await tick();
    t.tarea.leer().cancelar!();
    await fin;
    soltar();
    await tick();
    expect([t.solicitudes.length, hechos]).toEqual([0, ["cerrar"]]);
  });
});

describe("the worker started ahead", () => {
  it.each([
    ["stopped", (_w: { onmessage?: (e: { data: object }) => void }, e: Ejecucion) => (e.detener(), e.hecho), ["/invocar/cerrar_paquete {\"paquete\":\"p1\"}"]],
    ["failed", (w: { onmessage?: (e: { data: object }) => void }, e: Ejecucion) => (w.onmessage!({ data: { error: "Sin acceso" } }), e.hecho), ["/invocar/cerrar_paquete {\"paquete\":\"p1\"}"]],
  ])("lets go what the package's own worker held in the program when it is %s", async (_caso, acabar, llamadas) => {
    const workers = workersFalsos();
    const pedidos: string[] = [];
    vi.stubGlobal("fetch", async (ruta: string, o: { body: string }) => (pedidos.push(`${ruta} ${o.body}`), new Response('{"ok":null}\n')));
    try {
      const ejecucion = ejecutarEnWorker({ trabajador: () => new Worker("paquete.worker.js"), mensaje: { paquete: {} } }, () => {}, { escribir: async () => {} });
      workers[0].onmessage!({ data: { retenido: { comando: "cerrar_paquete", argumentos: { paquete: "p1" } } } });
      await acabar(workers[0], ejecucion).catch(() => {});
      await tick();
      // The screen's worker takes its own message, not the request that names it.
      expect(workers[0].mensajes).toEqual([{ paquete: {} }]);
      expect(pedidos).toEqual(llamadas);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("is started once, takes the next request, and another is started when that one is done", async () => {
    const workers = workersFalsos();
    try {
      prepararWorker();
      prepararWorker();
      expect(workers.map((w) => w.mensajes)).toEqual([[{ preparar: true }]]);
      const solicitud: Solicitud = { reportes: [reporteDePrueba(2)], tipo: "pdf", formato: {} };
      const { hecho } = ejecutarEnWorker(solicitud, () => {}, { escribir: async () => {} });
      expect(workers).toHaveLength(1);
      expect(workers[0].mensajes).toEqual([{ preparar: true }, solicitud]);
      workers[0].onmessage!({ data: { fin: true } });
      await hecho;
      expect(workers.map((w) => [w.terminado, w.mensajes.length])).toEqual([
        [true, 2],
        [false, 1],
      ]);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe("a package written by two workers", () => {
  // The ZIP's worker holds the snapshot; the helper ends alone once its part is handed over, and
  // any end of the file ends both and lets the snapshot go once.
  it.each([
    ["the helper hands its part over", (_z: WorkerFalso, a: WorkerFalso) => a.onmessage!({ data: { fin: true } }), [false, true], 0, null],
    ["the helper fails", (_z: WorkerFalso, a: WorkerFalso) => a.onmessage!({ data: { error: "Sin acceso" } }), [true, true], 1, "Sin acceso"],
    ["the ZIP's worker fails", (z: WorkerFalso) => z.onmessage!({ data: { error: "Disco lleno" } }), [true, true], 1, "Disco lleno"],
    ["the ZIP's worker fails once it let the snapshot go", (z: WorkerFalso) => (z.onmessage!({ data: { retenido: null } }), z.onmessage!({ data: { error: "Disco lleno" } })), [true, true], 0, "Disco lleno"],
    ["it is stopped", (_z: WorkerFalso, _a: WorkerFalso, e: Ejecucion) => e.detener(), [true, true], 1, "Exportación cancelada."],
  ] as const)("when %s", async (_caso, acabar, terminados, cierres, error) => {
    const workers = workersFalsos();
    const pedidos: string[] = [];
    vi.stubGlobal("fetch", async (ruta: string, o: { body: string }) => (pedidos.push(`${ruta} ${o.body}`), new Response('{"ok":null}\n')));
    try {
      const ejecucion = ejecutarEnWorker({ trabajador: () => new Worker("paquete.worker.js"), mensaje: { paquete: {} }, ayudante: { pdfsPaquete: {} } }, () => {}, { escribir: async () => {} });
      const [zip, ayudante] = workers;
      // Each takes its own message and one end of a channel between them.
      const [m1, m2] = [zip.mensajes[0], ayudante.mensajes[0]] as { puerto: MessagePort }[];
      expect([m1, m2]).toEqual([{ paquete: {}, puerto: expect.any(MessagePort) }, { pdfsPaquete: {}, puerto: expect.any(MessagePort) }]);
      expect(m1.puerto).not.toBe(m2.puerto);
      zip.onmessage!({ data: { retenido: { comando: "cerrar_paquete", argumentos: { paquete: "p1" } } } });
      acabar(zip, ayudante, ejecucion);
      const fallo = await Promise.race([ejecucion.hecho.then(() => null, (e) => e), new Promise((r) => setTimeout(() => r(null), 10))]);
      await tick();
      expect([workers.map((w) => w.terminado), pedidos.length, fallo]).toEqual([terminados, cierres, error]);
      m1.puerto.close();
      m2.puerto.close();
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
