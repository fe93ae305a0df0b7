import { describe, expect, it } from "vitest";
import { propuesto, RCE } from "../prueba";
import { compararVersiones } from "./versiones";

const contenido = (...documentos: ReturnType<typeof propuesto>[]) => ({ documentos, observaciones: [] });

describe("comparing two definitive versions", () => {
  it("a change of CAR only gives one Modificar line", () => {
    const lineas = compararVersiones(RCE, contenido(propuesto({ car: "A" })), contenido(propuesto({ car: "B" })));
    expect(lineas).toEqual([{
      id: "20512345678:01:F001:123", libro: "RCE", documento: "01-F001-123", tercero: "20512345678", baseAntes: "100.00", baseDespues: "100.00",
      igvAntes: "18.00", igvDespues: "18.00", accion: "Modificar", car: "B", antes: "118.00", despues: "118.00", detalle: "car A → B",
    }]);
  });
  it("same documents with other leading zeros and amount spelling give no line", () => {
    expect(compararVersiones(RCE, contenido(propuesto()), contenido(propuesto({ referencia: "000123", base: "100.0" })))).toEqual([]);
  });
  it("a changed amount is named by its label; the register's own amount only when the layout did not list it", () => {
    expect(compararVersiones(RCE, contenido(propuesto()), contenido(propuesto({ igv: "18.01" })))[0].detalle).toBe("IGV 18.00 → 18.01");
    // The raw columns keep the total at 118.00 while the document's own total says 119.00.
    const crudos = Array(40).fill(null);
    crudos[24] = "118.00";
    const [l] = compararVersiones(RCE, contenido(propuesto({ camposRce: crudos })), contenido(propuesto({ camposRce: crudos, total: "119.00" })));
    expect(l.detalle).toBe("totalRegistro 118.00 → 119.00");
  });
  it("left out and added documents, earlier keys first", () => {
    const lineas = compararVersiones(RCE, contenido(propuesto({ referencia: "1" }), propuesto({ referencia: "2" })), contenido(propuesto({ referencia: "3" }), propuesto({ referencia: "2" })));
    expect(lineas.map((l) => [l.documento, l.accion, l.detalle, l.antes, l.despues])).toEqual([
      ["01-F001-1", "Excluir", "Ausente en versión posterior", "118.00", ""],
      ["01-F001-3", "Agregar", "Alta en versión posterior", "", "118.00"],
    ]);
  });
  it("a key met twice in one version", () => {
    expect(() => compararVersiones(RCE, contenido(propuesto(), propuesto({ referencia: "0123" })), contenido())).toThrow("Clave duplicada en el registro. Revisa 01-F001-0123");
  });
});
