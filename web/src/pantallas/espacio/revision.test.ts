// The deep review over March's answers as the database gives them (tests/datos/revision_respuestas.json,
// kept equal to the server's by the CTest RespuestasCampana): a purchase booked with its XML to
// review, a dollar purchase without rate and unbooked, a sale of zero marked "Anulado", the
// purchase register archived, and a MasterCont reference whose balance and results disagree.
import { describe, expect, it, vi } from "vitest";
import grabado from "../../../../tests/datos/revision_respuestas.json?raw";
import type { Periodo } from "../../lib/dinero";
import type { DatosEstados } from "../../lib/estados/datos";
import type { Libro, PanelSire } from "../../lib/sire/panel";
import type { Carpeta, FinalRegistro } from "../../lib/sire/expediente/datos";
import type { ControlMes, RespuestaAlertas } from "./alertas";
import { fuentesRevision, revisionProfunda, type FuentesRevision } from "./revision";

const invocar = vi.hoisted(() => vi.fn(async (_comando: string, _args: unknown) => null as unknown));
vi.mock("../../lib/invocar", async (original) => ({ ...(await original<object>()), invocar }));

interface Grabado {
  alertas: RespuestaAlertas;
  estados: DatosEstados;
  paneles: Record<Libro, PanelSire>;
  versiones: Record<"RCE", FinalRegistro>;
  expediente: Carpeta;
}
const R: Grabado = JSON.parse(grabado);
const CONTROL = R.alertas.control!;
const MARZO: Periodo = { ruc: R.paneles.RCE.ruc, nombre: R.paneles.RCE.empresa, year: "2024", month: 3 };

/** The recorded answers, each call noted; `falla` names the calls that fail. */
function grabadas(falla: string[] = []) {
  const llamadas: string[] = [];
  const responder = <T,>(llamada: string, valor: T): Promise<T> => {
    llamadas.push(llamada);
    return falla.includes(llamada) ? Promise.reject("No se pudo leer") : Promise.resolve(structuredClone(valor));
  };
  const fuentes: FuentesRevision = {
    estados: () => responder("estados", R.estados),
    panel: (p, libro) => responder(`panel ${libro} ${p.ejercicio}-${p.mes}`, R.paneles[libro]),
    version: (_p, libro, id) => responder(`version ${libro} ${id}`, R.versiones[libro as "RCE"]),
    carpeta: () => responder("carpeta", R.expediente),
  };
  return { fuentes, llamadas };
}

const vistos = (g: { titulo: string; cantidad: number }[]) => g.map((x) => `${x.titulo} · ${x.cantidad}`);

const ESTADOS = ["Conciliación financiera · Diferencias entre balance y resultados · 1", "Observaciones de estados financieros · 2"];
const ESPECIALES = "RCE · Operaciones especiales con alertas · 1";
const COMPARATIVO = ["RCE · Pendientes del comparativo · 2", "RVIE · Pendientes del comparativo · 1"];
const EXPEDIENTE = ["Sustentos con alertas · 3", "Observaciones del formulario 621 · 2"];

describe("the deep review of the recorded March", () => {
  it.each<[string, ControlMes, string[], string[], boolean]>([
    ["an open month: statements, then each register, then the dossier", CONTROL, [], [...ESTADOS, ESPECIALES, ...COMPARATIVO, ...EXPEDIENTE], false],
    ["a closed month keeps no pending comparison rows", { ...CONTROL, cerrado: true }, [], [...ESTADOS, ESPECIALES, ...EXPEDIENTE], false],
    ["the statements failed: the SIRE groups stand, incomplete", CONTROL, ["estados"], [ESPECIALES, ...COMPARATIVO, ...EXPEDIENTE], true],
    ["a panel failed: the statements stand, incomplete", CONTROL, ["panel RVIE 2024-3"], ESTADOS, true],
    ["the dossier failed: the statements stand, incomplete", CONTROL, ["carpeta"], ESTADOS, true],
  ])("%s", async (_caso, control, falla, esperado, incompleta) => {
    const { fuentes } = grabadas(falla);
    const r = await revisionProfunda(MARZO, control, fuentes);
    expect(vistos(r.grupos)).toEqual(esperado);
    expect(r.incompleta).toBe(incompleta);
  });

  it("each group opens its period, the SIRE ones their book or view", async () => {
    const { fuentes } = grabadas();
    const { grupos } = await revisionProfunda(MARZO, CONTROL, fuentes);
    expect(grupos.map((g) => [g.seccion, g.libro ?? "", g.vista ?? ""])).toEqual([
      ["reportes", "", "conciliacionFinanciera"], ["reportes", "", "estados"], ["sire", "RCE", "especiales"], ["sire", "RCE", ""], ["sire", "RVIE", ""],
      ["controlSire", "", "sustentos"], ["controlSire", "", "621"],
    ]);
    expect(new Set(grupos.map((g) => JSON.stringify(g.destino)))).toEqual(new Set([JSON.stringify({ ruc: MARZO.ruc, empresa: MARZO.nombre, ejercicio: 2024, mes: 3 })]));
  });

  it.each<[string, ControlMes, string[]]>([
    ["the archived purchase register is read for form 621", CONTROL, ["panel RCE 2024-3", "version RCE 1", "panel RVIE 2024-3", "carpeta"]],
    ["without an archived register no version is read", { ...CONTROL, RCE: { ...CONTROL.RCE, registro: null } }, ["panel RCE 2024-3", "panel RVIE 2024-3", "carpeta"]],
  ])("%s", async (_caso, control, esperado) => {
    const { fuentes, llamadas } = grabadas();
    await revisionProfunda(MARZO, control, fuentes);
    expect(llamadas.filter((l) => l !== "estados")).toEqual(esperado);
  });

  it("reads the panels read-only, so that the bell never creates a month's SIRE rows", async () => {
    await fuentesRevision.panel({ ruc: MARZO.ruc, ejercicio: 2024, mes: 3 }, "RVIE");
    expect(invocar).toHaveBeenCalledWith("panel_sire", { periodo: { ruc: MARZO.ruc, ejercicio: 2024, mes: 3 }, libro: "RVIE", soloLectura: true });
  });
});
