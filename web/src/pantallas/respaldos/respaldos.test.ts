import { describe, expect, it } from "vitest";
import { crearImportacion } from "../cambios";
import { trasRestaurarEmpresa } from "./PantallaRespaldos";
import { copias, esPrevioActualizacion, filtrarEmpresas, marcar, rucsAusentes, tamano, tipoDeArchivo } from "./respaldos";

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

describe("esPrevioActualizacion", () => {
  it.each([
    ["/datos/Respaldos/zulk-actualizacion-0.2.2-a-0.2.3-20240310-080000-ab.zulk", true],
    ["C:\\Zulk\\Respaldos\\zulk-actualizacion-0.2.2-a-0.2.3-20240310-080000-ab.zulk", true],
    // Only the file's own name counts, not a folder that happens to begin the same way.
    ["/zulk-actualizacion-viejos/zulk-manual-20240310-080000-ab.zulk", false],
    ["/datos/copia-zulk-actualizacion-0.2.2.zulk", false],
  ])("%s", (ruta, previo) => expect(esPrevioActualizacion(ruta)).toBe(previo));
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

describe("the company chooser", () => {
  const empresas = [
    { ruc: "20100000001", razon_social: "Ñandú Comercial SAC" },
    { ruc: "20100000002", razon_social: "ÍNDIGO PERÚ SRL" },
    { ruc: "10456789012", razon_social: "Rosa Quispe" },
  ];
  it.each([
    ["", ["20100000001", "20100000002", "10456789012"]],
    ["  2010 ", ["20100000001", "20100000002"]],
    ["ñandú", ["20100000001"]],
    ["índigo perú", ["20100000002"]],
    ["quispe", ["10456789012"]],
    ["nada", []],
  ])("the query %j offers %j", (consulta, rucs) => {
    expect(filtrarEmpresas(empresas, consulta).map((e) => e.ruc)).toEqual(rucs);
  });

  it("marks the filtered companies once and lists the chosen RUCs no longer on the server", () => {
    expect(marcar(["20100000002", "20999999999"], empresas)).toEqual(["20100000002", "20999999999", "20100000001", "10456789012"]);
    expect(rucsAusentes(["20100000002", "20999999999"], empresas)).toEqual(["20999999999"]);
  });
});
