import { describe, expect, it } from "vitest";
import { ampliar, escalaVista, imprimirPaginas, leerPagina, reducir, type Impresora } from "./visor";

describe("page field", () => {
  it.each([
    ["1", 1],
    [" 10 ", 10],
    ["0", null],
    ["11", null],
    ["2.5", null],
    ["-1", null],
    ["", null],
    ["3a", null],
  ])("%j of 10 pages → %s", (texto, esperado) => {
    expect(leerPagina(texto, 10)).toBe(esperado);
  });
});

describe("zoom", () => {
  it("steps by 25 and stops at 75 and 200", () => {
    const subir: number[] = [];
    for (let z = 100, i = 0; i < 6; i++) subir.push((z = ampliar(z)));
    expect(subir).toEqual([125, 150, 175, 200, 200, 200]);
    expect([reducir(100), reducir(75)]).toEqual([75, 75]);
  });

  it("renders at twice the zoom", () => {
    expect([escalaVista(75), escalaVista(100), escalaVista(200)]).toEqual([1.5, 2, 4]);
  });
});

/** A print sheet stand-in that records what the run does to it. */
function hoja(opciones: { sinImagenEn?: number; alPreparar?: (pagina: number) => void; fallaImprimir?: boolean } = {}) {
  const estado = { estilo: "", imagenes: [] as string[], impreso: false, vivos: new Set<string>(), etiquetas: [] as string[] };
  let creados = 0;
  const d: Impresora = {
    async imagen(p) {
      opciones.alPreparar?.(p);
      return p === opciones.sinImagenEn ? null : { png: new Blob([`p${p}`]), ancho: 1190, alto: 1684 };
    },
    estilo: (css) => (estado.estilo = css),
    agregar: async (e) => void estado.imagenes.push(e),
    async imprimir() {
      if (opciones.fallaImprimir) throw new Error("sin impresora");
      estado.impreso = true;
    },
    vaciar: () => ((estado.imagenes = []), (estado.estilo = "")),
    crearEnlace: () => {
      const e = `blob:${++creados}`;
      estado.vivos.add(e);
      return e;
    },
    liberarEnlace: (e) => estado.vivos.delete(e),
  };
  return { d, estado, etiqueta: (t: string) => estado.etiquetas.push(t) };
}

describe("printing", () => {
  it("prepares every page at the PDF's own size, prints, then empties the sheet", async () => {
    const m = hoja();
    let imagenesAlImprimir = 0;
    const imprimir = m.d.imprimir;
    m.d.imprimir = async () => {
      imagenesAlImprimir = m.estado.imagenes.length;
      expect(m.estado.estilo).toContain("size: 595pt 842pt");
      await imprimir();
    };
    await imprimirPaginas(3, m.d, m.etiqueta, () => false);
    expect(imagenesAlImprimir).toBe(3);
    expect(m.estado.impreso).toBe(true);
    expect(m.estado.etiquetas).toEqual(["Preparando 1 / 3", "Preparando 2 / 3", "Preparando 3 / 3", "Impresión preparada", "Imprimir"]);
    expect([m.estado.imagenes, m.estado.vivos.size]).toEqual([[], 0]);
  });

  it("cancelled while the third of ten pages is prepared: nothing printed, sheet gone, label Imprimir", async () => {
    let cancelada = false;
    const m = hoja({ alPreparar: (p) => p === 3 && (cancelada = true) });
    await imprimirPaginas(10, m.d, m.etiqueta, () => cancelada);
    expect(m.estado.impreso).toBe(false);
    expect(m.estado.etiquetas.at(-1)).toBe("Imprimir");
    expect(m.estado.etiquetas).not.toContain("Preparando 4 / 10");
    expect([m.estado.imagenes, m.estado.vivos.size]).toEqual([[], 0]);
  });

  it.each([
    ["a page image cannot be made", { sinImagenEn: 2 }, "No se pudo imprimir. No se pudo preparar la impresión."],
    ["the print dialog fails", { fallaImprimir: true }, "No se pudo imprimir. sin impresora"],
  ])("%s: the sheet is emptied and the failure told", async (_caso, opciones, mensaje) => {
    const m = hoja(opciones);
    await expect(imprimirPaginas(3, m.d, m.etiqueta, () => false)).rejects.toBe(mensaje);
    expect([m.estado.imagenes, m.estado.vivos.size, m.estado.impreso]).toEqual([[], 0, false]);
    expect(m.estado.etiquetas.at(-1)).toBe("Imprimir");
  });
});
