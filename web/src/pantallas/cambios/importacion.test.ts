import { describe, expect, it } from "vitest";
import { avisoImportacion, crearImportacion, type ResultadoImportacion } from "./importacion";

function diferido() {
  let resolver!: (r: ResultadoImportacion) => void, rechazar!: (f: unknown) => void;
  const promesa = new Promise<ResultadoImportacion>((a, b) => ((resolver = a), (rechazar = b)));
  return { promesa, resolver, rechazar };
}

describe("SUNAT import of the period", () => {
  const marzo = { ruc: "20100070970", year: "2025", month: 3 };

  it.each([
    [{ guardadas: 2, pendientes: 3 }, false, "Se guardaron 2 cotizaciones. Quedan 3 fechas pendientes. Reintenta la consulta o revisa el PDF de SUNAT."],
    [{ guardadas: 4, pendientes: 0 }, false, "Cotizaciones SUNAT incorporadas: 4."],
    [{ guardadas: 0, pendientes: 0 }, false, null],
    [{ guardadas: 0, pendientes: 0 }, true, "Sin cotizaciones nuevas para este mes."],
  ] as const)("%j asked %s", (r, pedida, aviso) => expect(avisoImportacion(r, pedida)).toBe(aviso));

  it("calls the program once for two quick changes to one month", async () => {
    const llamadas: [string, number, number][] = [];
    const d = diferido();
    const c = crearImportacion((ruc, a, m) => {
      llamadas.push([ruc, a, m]);
      return d.promesa;
    });
    const una = c.importar(marzo, false);
    expect(c.estado().enCurso).toBe(true);
    const otra = c.importar({ ...marzo }, false);
    d.resolver({ guardadas: 5, pendientes: 0 });
    await Promise.all([una, otra]);
    expect(llamadas).toEqual([["20100070970", 2025, 3]]);
    expect(c.estado()).toEqual({ enCurso: false, aviso: "Cotizaciones SUNAT incorporadas: 5.", pendientes: 0, error: null });
    // Finished: the next opening asks again.
    void c.importar(marzo, true);
    expect(llamadas).toHaveLength(2);
  });

  it("keeps the newest import's answer and shows a failure", async () => {
    const respuestas = [diferido(), diferido()];
    let n = 0;
    const c = crearImportacion(() => respuestas[n++].promesa);
    const vieja = c.importar(marzo, false);
    const nueva = c.importar({ ...marzo, month: 4 }, false);
    respuestas[1].rechazar("El servidor no tiene un navegador disponible Quedan 3 fechas pendientes.");
    await nueva;
    respuestas[0].resolver({ guardadas: 9, pendientes: 0 });
    await vieja;
    expect(c.estado()).toMatchObject({ enCurso: false, error: "El servidor no tiene un navegador disponible Quedan 3 fechas pendientes." });
  });

  it("replaces the notice unless a newer import started, and forgets a restored company", async () => {
    const d = diferido();
    const c = crearImportacion(() => d.promesa);
    const antes = c.vuelta();
    c.avisar("Se incorporaron 3 cotizaciones del PDF para esta empresa. El período está completo.", antes);
    expect(c.estado().aviso).toContain("del PDF");
    void c.importar(marzo, false);
    c.avisar("tarde", antes);
    expect(c.estado().aviso).toBeNull();
    c.olvidar(marzo.ruc);
    expect(c.estado().enCurso).toBe(false);
    d.resolver({ guardadas: 1, pendientes: 0 });
    await Promise.resolve();
    expect(c.estado().aviso).toBeNull();
  });
});
