import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Periodo } from "../../lib/dinero";
import { SIN_IMPORTACION } from "../cambios/importacion";
import type { Almacen } from "../comprobantes/borradores";
import {
  PAUSA_ALERTAS, RecolectorAlertas, abrirGrupo, contarBorradores, encabezadoAlertas, gruposDeRespuesta, insignia, nombreCampana, vistaCampana,
  type FilaGlobal, type GrupoAlerta, type RespuestaAlertas,
} from "./alertas";
import type { PedidoNavegacion } from "./navegacion";

const RUC = "20100070970";
const MARZO: Periodo = { ruc: RUC, nombre: "Comercial Perú S.A.C.", year: "2024", month: 3 };
const ABRIL: Periodo = { ...MARZO, month: 4 };

const fila = (ejercicio: number, mes: number, seccion: string, titulo: string, cantidad: number, ruc = RUC): FilaGlobal =>
  ({ ruc, ejercicio, mes, seccion, titulo, libro: seccion === "sire" ? "RCE" : null, cantidad, empresa: "Comercial Perú S.A.C." });

const COMPLETA: RespuestaAlertas = {
  globales: [fila(2024, 1, "pendientes", "Asientos por regularizar", 2), fila(2024, 3, "documentos", "Documentos sin asiento", 4), fila(2024, 2, "sire", "RCE · Filas de propuesta con observaciones", 1)],
  control: { cerrado: false, destinosPendientes: 3, RCE: { pendientes: 5, cambios: 0 }, RVIE: { pendientes: 0, cambios: 2 } },
  vencidas: 6,
  observadas: 0,
  plan: 1,
};

const titulos = (g: GrupoAlerta[]) => g.map((x) => x.titulo);

function almacen(claves: string[]): Almacen {
  return {
    get length() {
      return claves.length;
    },
    key: (i) => claves[i] ?? null,
    getItem: () => "{}",
    setItem: () => {},
    removeItem: () => {},
  };
}

describe("the groups of one answer", () => {
  it("keeps the chart group, the company's rows and the period's groups in order, dropping zeros", () => {
    const grupos = gruposDeRespuesta({ ...COMPLETA, globales: [...COMPLETA.globales, fila(2024, 3, "documentos", "Documentos sin asiento", 9, "20999999999")] }, { ruc: RUC, periodo: MARZO });
    expect(titulos(grupos)).toEqual([
      "Cuentas con varios destinos por revisar",
      "Asientos por regularizar",
      "Documentos sin asiento",
      "RCE · Filas de propuesta con observaciones",
      "RCE · Diferencias por revisar",
      "RVIE · Cambios frente a la propuesta",
      "Observaciones de destino",
      "Partidas vencidas al fin de mes",
    ]);
    expect(grupos[0]).toEqual({ seccion: "plan", titulo: "Cuentas con varios destinos por revisar", cantidad: 1, rucPlan: RUC });
    expect(grupos[1].destino).toEqual({ ruc: RUC, empresa: "Comercial Perú S.A.C.", ejercicio: 2024, mes: 1 });
    expect(grupos[4]).toMatchObject({ seccion: "controlSire", libro: "RCE", cantidad: 5, destino: { ejercicio: 2024, mes: 3 } });
  });

  it("adds no SIRE difference groups for a closed month, but keeps receivables", () => {
    const grupos = gruposDeRespuesta({ ...COMPLETA, control: { ...COMPLETA.control, cerrado: true } }, { ruc: RUC, periodo: MARZO });
    expect(titulos(grupos).filter((t) => /Diferencias|Cambios|destino$/.test(t))).toEqual([]);
    expect(titulos(grupos)).toContain("Partidas vencidas al fin de mes");
  });
});

describe("local drafts", () => {
  it("counts only this user's new-voucher drafts of the company and month", () => {
    const propio = `zulk:borrador:v1:u1:${RUC}:2024-03:`;
    const claves = [
      `${propio}a`, `${propio}b`,
      `zulk:borrador:v1:u2:${RUC}:2024-03:c`,
      `zulk:borrador:v1:u1:${RUC}:2024-04:d`,
      `zulk:borrador:v1:u1:20999999999:2024-03:e`,
      `zulk:edicion:v9:1:u1:${RUC}:2024-03:`,
      "vite-ui-theme",
    ];
    expect(contarBorradores(almacen(claves), "u1", MARZO)).toBe(2);
    expect(contarBorradores(null, "u1", MARZO)).toBe(0);
  });
});

describe("what the bell shows", () => {
  it("shows 99+ over 120 groups while the heading keeps the real number", () => {
    const grupos = Array.from({ length: 120 }, (_, i) => ({ seccion: "documentos", titulo: `G${i}`, cantidad: 1 }));
    expect(insignia({ grupos, incompleta: false })).toBe("99+");
    expect(encabezadoAlertas(120)).toBe("Alertas · 120 grupos");
    expect(nombreCampana(RUC, { grupos: grupos.slice(0, 1), incompleta: true })).toBe("Alertas · 1 grupo · Consulta incompleta");
    expect(nombreCampana(null, { grupos: [], incompleta: false })).toBe("Elige una empresa para ver sus alertas");
    expect([insignia({ grupos: [], incompleta: false }), insignia({ grupos: [], incompleta: true }), insignia({ grupos: grupos.slice(0, 7), incompleta: false })]).toEqual([null, "!", "7"]);
  });

  it("adds the deep review and the quotes group of the open period after the list", () => {
    const estado = {
      publicada: { clave: `${RUC}:2024-03`, grupos: [{ seccion: "documentos", titulo: "A", cantidad: 1 }], incompleta: false },
      revision: { clave: `${RUC}:2024-03`, grupos: [{ seccion: "reportes", titulo: "B", cantidad: 2 }], incompleta: true },
      revisando: false,
    };
    const v = vistaCampana(estado, RUC, MARZO, { ...SIN_IMPORTACION, pendientes: 4 });
    expect(v.grupos.map((g) => [g.titulo, g.cantidad])).toEqual([["A", 1], ["B", 2], ["Cotizaciones pendientes", 4]]);
    expect(v.incompleta).toBe(true);
    expect(vistaCampana(estado, RUC, MARZO, { ...SIN_IMPORTACION, error: "x" }).grupos.at(-1)).toMatchObject({ titulo: "Reintentar consulta de cotizaciones", cantidad: 1, seccion: "cambios" });
    // Another month's list is not shown while this one loads.
    expect(vistaCampana(estado, RUC, ABRIL, SIN_IMPORTACION)).toEqual({ grupos: [], incompleta: false, cargando: false });
  });
});

describe("the collector", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function montar(consultar: (ruc: string, ej: number | null, mes: number | null) => Promise<RespuestaAlertas>, borradores = 0) {
    const llamadas: [number | null, number | null][] = [];
    const r = new RecolectorAlertas({
      consultar: (ruc, ej, mes) => {
        llamadas.push([ej, mes]);
        return consultar(ruc, ej, mes);
      },
      borradores: () => borradores,
    });
    return { r, llamadas };
  }
  const llave = (periodo: Periodo | null) => ({ ruc: RUC, periodo, usuario: "u1", empresas: 0 });

  it("runs once per key, again on focus once idle, and 60 s after the previous run ended", async () => {
    let responder: (r: RespuestaAlertas) => void = () => {};
    const { r, llamadas } = montar(() => new Promise((ok) => (responder = ok)));
    r.fijar(llave(MARZO));
    r.enfocar();
    r.fijar(llave(MARZO));
    expect(llamadas).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(5_000);
    responder(COMPLETA);
    await vi.advanceTimersByTimeAsync(0);
    expect(r.leer().publicada?.clave).toBe(`${RUC}:2024-03`);
    await vi.advanceTimersByTimeAsync(PAUSA_ALERTAS - 1);
    expect(llamadas).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(llamadas).toHaveLength(2);
    responder(COMPLETA);
    await vi.advanceTimersByTimeAsync(0);
    r.enfocar();
    expect(llamadas).toHaveLength(3);
    r.detener();
  });

  it("drops an answer that arrives after the period changed", async () => {
    const pendientes: ((r: RespuestaAlertas) => void)[] = [];
    const { r, llamadas } = montar(() => new Promise((ok) => pendientes.push(ok)));
    r.fijar(llave(MARZO));
    r.fijar(llave(ABRIL));
    expect(llamadas).toEqual([[2024, 3], [2024, 4]]);
    pendientes[1]({ ...COMPLETA, globales: [] });
    await vi.advanceTimersByTimeAsync(0);
    pendientes[0](COMPLETA);
    await vi.advanceTimersByTimeAsync(0);
    expect(r.leer().publicada?.clave).toBe(`${RUC}:2024-04`);
    expect(titulos(r.leer().publicada!.grupos)).not.toContain("Asientos por regularizar");
    r.detener();
  });

  it("retries a failed call without period: chart group, globales and drafts, no period groups, incomplete", async () => {
    const { r, llamadas } = montar(async (_ruc, ej) => {
      if (ej !== null) throw "El período no está disponible";
      return { ...COMPLETA, control: null, vencidas: null, observadas: null };
    }, 2);
    r.fijar(llave(MARZO));
    await vi.advanceTimersByTimeAsync(0);
    expect(llamadas).toEqual([[2024, 3], [null, null]]);
    const vista = vistaCampana(r.leer(), RUC, MARZO, SIN_IMPORTACION);
    expect(vista.incompleta).toBe(true);
    expect(titulos(vista.grupos)).toEqual([
      "Cuentas con varios destinos por revisar", "Asientos por regularizar", "Documentos sin asiento", "RCE · Filas de propuesta con observaciones", "Borradores en este equipo",
    ]);
    expect(vista.grupos.at(-1)).toMatchObject({ seccion: "asientos", cantidad: 2, destino: { ejercicio: 2024, mes: 3 } });
    r.detener();
  });

  it("yields an empty, incomplete list when the fallback fails too", async () => {
    const { r } = montar(async () => {
      throw "Sin acceso a esta empresa";
    }, 3);
    r.fijar(llave(MARZO));
    await vi.advanceTimersByTimeAsync(0);
    expect(vistaCampana(r.leer(), RUC, MARZO, null)).toEqual({ grupos: [], incompleta: true, cargando: false });
    r.detener();
  });

  it("runs the deep review only with the menu open and a SIRE report, and a refresh drops it", async () => {
    const revisar = vi.fn(async () => ({ grupos: [{ seccion: "reportes", titulo: "Observaciones de estados financieros", cantidad: 2, vista: "estados" as const }], incompleta: false }));
    const r = new RecolectorAlertas({ consultar: async () => COMPLETA, borradores: () => 0, revisar });
    r.fijar(llave(MARZO));
    await vi.advanceTimersByTimeAsync(0);
    expect(revisar).not.toHaveBeenCalled();
    r.abrirMenu(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(revisar).toHaveBeenCalledTimes(1);
    expect(titulos(vistaCampana(r.leer(), RUC, MARZO, null).grupos).at(-1)).toBe("Observaciones de estados financieros");
    r.abrirMenu(false);
    r.refrescar();
    expect(r.leer().revision).toBeNull();
    r.detener();
  });

  it("is empty and idle without a company", async () => {
    const { r, llamadas } = montar(async () => COMPLETA);
    r.fijar({ ruc: null, periodo: null, usuario: "u1", empresas: 0 });
    await vi.advanceTimersByTimeAsync(PAUSA_ALERTAS * 2);
    expect(llamadas).toEqual([]);
    expect(vistaCampana(r.leer(), null, null, null)).toEqual({ grupos: [], incompleta: false, cargando: false });
  });
});

describe("opening a group", () => {
  function acciones(periodo: Periodo | null, abrir: () => Promise<void> = async () => {}) {
    const hechos: string[] = [];
    return {
      hechos,
      a: {
        ruc: RUC,
        periodo,
        ocupado: false,
        elegir: (s: string, _g: GrupoAlerta, pedido: PedidoNavegacion) =>
          hechos.push(`elegir ${s}${Object.keys(pedido).length > 0 ? ` ${JSON.stringify(pedido)}` : ""}`),
        pendientes: (d: { ejercicio: number; mes: number }) => hechos.push(`pendientes ${d.ejercicio}-${d.mes}`),
        abrirPeriodo: async (ej: number, mes: number) => {
          hechos.push(`abrir_periodo ${ej}-${mes}`);
          await abrir();
        },
        ocupar: (o: boolean) => hechos.push(o ? "ocupado" : "libre"),
        fallo: (t: string) => hechos.push(`fallo ${t}`),
      },
    };
  }
  const destino = (mes: number, ruc = RUC) => ({ ruc, empresa: "x", ejercicio: 2024, mes });

  it.each([
    ["another period: opened first, then the section", { seccion: "documentos", titulo: "", cantidad: 1, destino: destino(1) }, ["ocupado", "abrir_periodo 2024-1", "libre", "elegir documentos"]],
    ["the open period: the section at once", { seccion: "cartera", titulo: "", cantidad: 1, destino: destino(3) }, ["elegir cartera"]],
    ["migrated entries: the tray filtered on the month", { seccion: "pendientes", titulo: "", cantidad: 1, destino: destino(1) }, ["pendientes 2024-1"]],
    ["the chart group", { seccion: "plan", titulo: "", cantidad: 1, rucPlan: RUC }, ["elegir plan"]],
    ["another company's group", { seccion: "documentos", titulo: "", cantidad: 1, destino: destino(1, "20999999999") }, []],
    ["a SIRE difference of another month: the control on its book", { seccion: "controlSire", titulo: "", cantidad: 1, libro: "RVIE", destino: destino(2) },
      ["ocupado", "abrir_periodo 2024-2", "libre", 'elegir controlSire {"libro":"RVIE"}']],
    ["special operations: the book's special operations step", { seccion: "sire", titulo: "", cantidad: 1, libro: "RVIE", vista: "especiales", destino: destino(3) },
      ['elegir sire {"libro":"RVIE","paso":"Operaciones especiales"}']],
    ["the comparison's pending rows: the book's comparison", { seccion: "sire", titulo: "", cantidad: 1, libro: "RCE", destino: destino(3) }, ['elegir sire {"libro":"RCE"}']],
    ["form 621: the dossier on its tab", { seccion: "controlSire", titulo: "", cantidad: 1, vista: "621", destino: destino(3) }, ['elegir controlSire {"pestana":"621"}']],
    ["supporting documents: the dossier on its tab", { seccion: "controlSire", titulo: "", cantidad: 1, vista: "sustentos", destino: destino(3) }, ['elegir controlSire {"pestana":"sustentos"}']],
    ["the statements' observations: the reports, which read the target", { seccion: "reportes", titulo: "", cantidad: 1, vista: "estados", destino: destino(3) }, ["elegir reportes"]],
  ] as [string, GrupoAlerta, string[]][])("%s", async (_caso, grupo, esperado) => {
    const { a, hechos } = acciones(MARZO);
    await abrirGrupo(grupo, a);
    expect(hechos).toEqual(esperado);
  });

  it("shows a failed period opening and selects nothing", async () => {
    const { a, hechos } = acciones(MARZO, async () => {
      throw "Período cerrado";
    });
    await abrirGrupo({ seccion: "documentos", titulo: "", cantidad: 1, destino: destino(1) }, a);
    expect(hechos).toEqual(["ocupado", "abrir_periodo 2024-1", "fallo Período cerrado", "libre"]);
  });

  it("does nothing while busy", async () => {
    const { a, hechos } = acciones(null);
    await abrirGrupo({ seccion: "documentos", titulo: "", cantidad: 1, destino: destino(1) }, { ...a, ocupado: true });
    expect(hechos).toEqual([]);
  });
});
