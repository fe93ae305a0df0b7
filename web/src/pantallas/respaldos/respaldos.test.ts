import { describe, expect, it } from "vitest";
import { crearImportacion } from "../cambios";
import { trasRestaurarEmpresa } from "./PantallaRespaldos";
import { copias, tamano, tipoDeArchivo } from "./respaldos";

describe("tipoDeArchivo", () => {
  it.each([
    ["zulk-actualizacion-0.2.2-a-0.2.3-20240310-080000-ab.zulk", "Antes de actualizar · 0.2.2 → 0.2.3"],
    ["zulk-auto-empresa-20100000001-20240310-080000-ab.zulk", "Automático · RUC 20100000001"],
    ["zulk-auto-20240310-080000-ab.zulk", "Automático · Servidor"],
    ["zulk-previo-empresa-20240310-080000-ab.zulk", "Empresa · Copia previa"],
    ["zulk-previo-20240310-080000-ab.zulk", "Servidor · Copia previa"],
    ["zulk-manual-empresa-20240310-080000-ab.zulk", "Empresa"],
    ["zulk-manual-20240310-080000-ab.zulk", "Servidor"],
    ["copia.zulk", "Archivo"],
  ])("%s", (nombre, tipo) => expect(tipoDeArchivo(nombre)).toBe(tipo));
});

describe("tamano y copias", () => {
  it("MB from 1 MiB up, KB below, one decimal at most", () => {
    expect(tamano(1048576)).toBe("1 MB");
    expect(tamano(1572864)).toBe("1.5 MB");
    expect(tamano(1536)).toBe("1.5 KB");
  });
  it("one copy and several", () => {
    expect(copias(1)).toBe("1 copia");
    expect(copias(14)).toBe("14 copias");
  });
});

describe("trasRestaurarEmpresa", () => {
  const empresa = (ruc: string) => ({ ruc }) as NonNullable<Parameters<typeof trasRestaurarEmpresa>[0]["empresa"]>;
  const seleccion = (activa: string) => {
    const cambios = crearImportacion(() => new Promise(() => {}));
    const sel = {
      empresa: empresa(activa) as ReturnType<typeof empresa> | null,
      periodo: "abierto" as string | null,
      recargas: 0,
      cambios: { ...cambios, estado: cambios.estado() },
      setEmpresa: (e: ReturnType<typeof empresa> | null) => (sel.empresa = e),
      setPeriodo: (p: null) => (sel.periodo = p),
      recargar: () => sel.recargas++,
    };
    return { sel, cambios };
  };

  it.each([
    ["the active company", "20100000001", null, false],
    ["another company", "20100000002", "20100000001", true],
  ])("restoring %s", (_, restaurada, activaDespues, sigueImportando) => {
    const { sel, cambios } = seleccion("20100000001");
    void cambios.importar({ ruc: "20100000001", year: "2025", month: 3 }, false);
    trasRestaurarEmpresa(sel as unknown as Parameters<typeof trasRestaurarEmpresa>[0], restaurada);
    expect(sel.empresa?.ruc ?? null).toBe(activaDespues);
    expect(sel.recargas).toBe(1);
    expect(cambios.estado().enCurso).toBe(sigueImportando);
  });
});
