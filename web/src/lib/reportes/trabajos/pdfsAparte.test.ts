import { describe, expect, it } from "vitest";
import { enMemoria } from "../../archivos/salida";
import { generar, generarPdfs, type Generadores, type Solicitud } from "../generar";
import { reporteDePrueba, relojDetenido } from "../prueba";
import { PdfsDelPuerto, pdfsAlPuerto } from "./pdfsAparte";

const r = (titulo: string) => reporteDePrueba(2, { titulo, archivo: titulo });
const solicitud: Solicitud = { reportes: [r("Diario"), r("Mayor"), r("Diario")], tipo: "ambos", formato: { emision: "2025-04-30T15:04:05Z" } };

/** Bytes that tell a file from another, in pieces of several sizes: one larger than a ZIP's piece, one a view into a larger buffer. */
function piezas(semilla: number): Uint8Array[] {
  const grande = new Uint8Array((1 << 20) + 5).map((_, i) => (i * semilla) & 0xff);
  return [new Uint8Array([semilla, 1, 2]), grande, new Uint8Array(64).fill(semilla).subarray(8, 40)];
}

/** Writers whose workbook waits at its middle for `enMedio`. */
function generadores(enMedio: () => Promise<void> = async () => {}): Generadores {
  return {
    libro: async (_rs, _f, salida) => {
      await salida.escribir(new Uint8Array([7, 7]));
      await enMedio();
      await salida.escribir(new Uint8Array([8]));
    },
    pdf: async (rep, _f, salida) => {
      for (const p of piezas(rep.titulo.length)) await salida.escribir(p);
    },
  };
}

function deferido() {
  let resolver = () => {};
  const promesa = new Promise<void>((r) => (resolver = r));
  return { promesa, resolver };
}

describe("the package's PDFs written beside the workbook", () => {
  // The ZIP with PDFs from the other end of a channel is the ZIP of one worker, byte for byte,
  // whenever they arrive; its progress shows the PDF being written while the workbook is.
  it.each([
    ["before the workbook starts", "antes", []],
    ["while it is written", "durante", ["Preparando el libro de Excel… · PDF 1 de 3 · Diario"]],
    ["once it is done", "despues", ["PDF 1 de 3 · Diario", "PDF 2 de 3 · Mayor", "PDF 3 de 3 · Diario"]],
  ] as const)("adds the PDFs in their order when they arrive %s", async (_caso, cuando, vistos) => {
    relojDetenido();
    const esperado = await enMemoria((s) => generar(solicitud, generadores(), () => {}, s));
    const { port1, port2 } = new MessageChannel();
    try {
      const lado = pdfsAlPuerto(port2);
      const aparte = new PdfsDelPuerto(port1);
      const primero = deferido();
      port1.addEventListener("message", (e) => "fin" in e.data && primero.resolver());
      const libroHecho = deferido();
      const pdfs = () => generarPdfs(solicitud, generadores(), lado.avisar, lado);
      const avances: string[] = [];
      if (cuando === "antes") {
        await pdfs();
        await primero.promesa;
      }
      const enMedio = cuando === "durante" ? () => primero.promesa : async () => libroHecho.resolver();
      const zip = enMemoria((s) => generar(solicitud, generadores(enMedio), (a) => avances.push(a), s, undefined, aparte));
      if (cuando === "durante") await pdfs();
      if (cuando === "despues") await libroHecho.promesa.then(pdfs);
      // Compared whole: an element-wise comparison of megabytes takes seconds.
      expect(Buffer.from(await zip).equals(Buffer.from(esperado))).toBe(true);
      expect([avances[0], avances.at(-1)]).toEqual(["Preparando el libro de Excel…", "Creando paquete…"]);
      expect(avances).toEqual(expect.arrayContaining([...vistos]));
    } finally {
      port1.close();
      port2.close();
    }
  });

  it("hands each PDF's pieces over as they come, without copying those that own their buffer", async () => {
    const enviados: { mensaje: unknown; transferir?: Transferable[] }[] = [];
    const lado = pdfsAlPuerto({ postMessage: (mensaje, transferir) => void enviados.push({ mensaje, transferir }), onmessage: null });
    const [propia, vista] = [new Uint8Array([1, 2]), new Uint8Array(8).subarray(2, 4)];
    await lado.salida(0).escribir(propia);
    await lado.salida(0).escribir(vista);
    lado.terminado(0);
    const [a, b, fin] = enviados as { mensaje: { pieza: Uint8Array }; transferir: ArrayBuffer[] }[];
    expect(a).toEqual({ mensaje: { pdf: 0, pieza: propia }, transferir: [propia.buffer] });
    expect(a.mensaje.pieza).toBe(propia);
    expect([[...b.mensaje.pieza], b.mensaje.pieza.buffer.byteLength, b.transferir]).toEqual([[0, 0], 2, [b.mensaje.pieza.buffer]]);
    expect(fin.mensaje).toEqual({ pdf: 0, fin: true });
  });
});
