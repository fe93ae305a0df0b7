// Two reviews saved one after the other in each tab that saves a class, against a folder kept as
// the database keeps it: a revision holds all the rows of its class, and only the newest of each
// class comes with its rows.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { local, panel, RCE, RVIE } from "../../../lib/sire/prueba";
import type { PeriodoSire } from "../../../lib/sire/control";
import { cargarExpediente, guardarRevision } from "./datos";
import { filasClase, filasVigentes, ponerFila, type ClaseRevision, type FilaRevision, type Revision } from "../../../lib/sire/expediente/datos";
import { aplicarCasillas } from "./Pestana621";
import { incluirAjuste } from "./PestanaAjustes";
import { incluirOperacion } from "./PestanaExterior";
import { cambiarCuenta } from "./PestanaPagos";
import { estadoConsultado } from "../../../lib/sire/expediente/sustentos";
import { estadosVigentes, tablaSustentos } from "../../../lib/sire/expediente/tablas";

const invocar = vi.hoisted(() => vi.fn(async (_comando: string, _args: Record<string, unknown>): Promise<unknown> => null));
vi.mock("../../../lib/invocar", async (original) => ({ ...(await original<object>()), invocar }));

const P: PeriodoSire = { ruc: RCE.ruc, ejercicio: 2024, mes: 3 };
const COMPRAS = [local(), local({ id: "d2", referencia: "124" })];

/** The saves as the server received them. */
let guardadas: { clase: string; filas: FilaRevision[] }[] = [];

beforeEach(() => {
  guardadas = [];
  const revisiones: Revision[] = [];
  invocar.mockImplementation(async (comando, a) => {
    switch (comando) {
      case "panel_sire":
        return a.libro === "RCE" ? panel({ locales: COMPRAS }) : panel({ ...RVIE });
      case "control_sire":
        return { mes: 3, estado: "Diferencias", moneda: "PEN", firma: "c" };
      case "cuentas_empresa":
        return ["4011", "4212", "1041"].map((cuenta) => ({ cuenta, descripcion: cuenta, tipo: "D", configuracion: null }));
      case "expediente_sire":
        return {
          revisiones: revisiones.map((r, i) => {
            const { filas, ...sin } = r;
            return revisiones.findIndex((x) => x.clase === r.clase) === i ? { ...sin, filas } : sin;
          }),
          versiones: [], adjuntos: [], firma: String(revisiones.length),
        };
      case "guardar_revision_sire": {
        if (a.anterior !== String(revisiones.length)) throw "Cambió el expediente. Actualiza y revisa la nueva versión";
        const filas = structuredClone(a.filas) as FilaRevision[];
        guardadas.push({ clase: String(a.clase), filas });
        revisiones.unshift({ id: String(revisiones.length + 1), clase: a.clase as ClaseRevision, autor: "Ana", fecha: "2024-04-03T10:00:00Z", motivo: String(a.motivo), filas });
        return null;
      }
    }
    throw `Sin respuesta para ${comando}`;
  });
});

/** One review as a tab makes it: its edit starts from the rows the frame hands it. */
async function revisar(clase: ClaseRevision, editar: (filas: readonly FilaRevision[]) => FilaRevision[]) {
  const datos = await cargarExpediente(P);
  await guardarRevision(P, datos, clase, editar(filasVigentes(datos, clase, null)), "Revisión de marzo");
}

function operacion(numero: string): string[] {
  const c = Array.from({ length: 35 }, () => "");
  Object.assign(c, { 0: "202403", 2: "15/03/2024", 3: "91", 4: "E001", 5: numero, 6: "100.00", 7: "0.00", 8: "100.00", 14: "PEN", 16: "9249", 17: "Ltd", 29: "00", 31: "17" });
  return c;
}
const ajuste = (id: string, documento: string): FilaRevision => ({ id, libro: "RCE", documento, tercero: "20512345678", accion: "Modificar", estado: "Pendiente", antes: "1.00", despues: "2.00", detalle: "Nota" });

describe("a second review of a tab keeps the first one's rows", () => {
  it.each<[ClaseRevision, (f: readonly FilaRevision[]) => FilaRevision[], (f: readonly FilaRevision[]) => FilaRevision[]]>([
    ["621", (f) => aplicarCasillas(f, [{ id: "107", sunat: "100.00", declarado: "101.00" }]), (f) => aplicarCasillas(f, [{ id: "108", sunat: "18.00", declarado: "18.00" }])],
    ["Ajustes", (f) => incluirAjuste(f, ajuste("a1", "01-F001-123")), (f) => incluirAjuste(f, ajuste("a2", "01-F001-124"))],
    ["Exterior", (f) => incluirOperacion(f, operacion("1"), null, "202403", "PEN"), (f) => incluirOperacion(f, operacion("2"), null, "202403", "PEN")],
    ["Estados", (f) => ponerFila(f, { ...estadoConsultado("d1", "2", new Date("2024-04-02T09:00:00Z")) }), (f) => ponerFila(f, { id: "d2", estado: "Vigente", fuente: "Revisión manual" })],
    ["Cuentas", (f) => cambiarCuenta(f, "RCE · Detracción", "4212", "1041"), (f) => cambiarCuenta(f, "RVIE · Retención", "4011", "1041")],
  ])("%s", async (clase, primera, segunda) => {
    await revisar(clase, primera);
    await revisar(clase, segunda);
    const [uno, dos] = guardadas;
    expect(dos.filas).toHaveLength(uno.filas.length + 1);
    expect(dos.filas).toEqual(expect.arrayContaining(uno.filas));
    expect(filasClase((await cargarExpediente(P)).carpeta, clase)).toEqual(dos.filas);
  });

  it("a purchase SUNAT answered as annulled stays so after another is set by hand", async () => {
    await revisar("Estados", (f) => ponerFila(f, { ...estadoConsultado("d1", "2", new Date("2024-04-02T09:00:00Z")) }));
    await revisar("Estados", (f) => ponerFila(f, { id: "d2", estado: "Vigente", fuente: "Revisión manual" }));
    const d = await cargarExpediente(P);
    expect(tablaSustentos(d, estadosVigentes(d, null)).map((f) => [f.id, f.estado])).toEqual([["d1", "Anulado"], ["d2", "Vigente"]]);
  });

  it("a review over data changed meanwhile is refused before it is sent", async () => {
    const viejos = await cargarExpediente(P);
    await revisar("Cuentas", (f) => cambiarCuenta(f, "RCE · Detracción", "4212", "1041"));
    await expect(guardarRevision(P, viejos, "Cuentas", [], "Revisión")).rejects.toBe("El período cambió en otro puesto. Actualiza y revisa antes de continuar.");
    expect(guardadas).toHaveLength(1);
  });
});
