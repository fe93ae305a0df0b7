import { afterEach, describe, expect, it, vi } from "vitest";
import { enMemoria, SalidaMemoria } from "../../lib/archivos/salida";
import { describir } from "../../lib/archivos/describir.prueba";
import { abrirPaqueteMeses } from "./paqueteMeses";
import { api, empresa, FORMATO, opciones } from "./paqueteMeses.prueba";
import { generadores } from "../../lib/reportes/generadores";
import { generar } from "../../lib/reportes/generar";
import { relojDetenido } from "../../lib/reportes/prueba";
import { reporteEntero, sinTandas } from "../../lib/reportes/tandas";
import { trabajoLecturaPaquete, trabajoPaquete, trabajoPdfsPaquete } from "./trabajosPaquete";

const pedido = { empresa, ejercicio: 2025, mes: 4, opciones: opciones({}), pdf: true };

/** The program answering the package's commands from the fixture, each call's token kept. */
function programa(falla?: number) {
  const { a, llamadas } = api(falla);
  const tokens: (string | undefined)[] = [];
  const comandos: Record<string, (x: { paquete: string; mes: number; meses: number[] }) => Promise<unknown>> = {
    abrir_paquete: (x) => a.abrir(x as never),
    mes_paquete: (x) => a.mes(x.paquete, x.mes),
    cerrar_paquete: (x) => a.cerrar(x.paquete),
  };
  vi.stubGlobal("fetch", async (ruta: string, o: { body: string; headers: Record<string, string> }) => {
    tokens.push(o.headers["X-Zulk-Token"]);
    // The program answers later than the call is made: a job that does not wait for its last call ends first.
    await new Promise((r) => setTimeout(r, 0));
    const linea = await comandos[ruta.replace("/invocar/", "")](JSON.parse(o.body)).then((ok) => ({ ok }), (error) => ({ error }));
    return new Response(`${JSON.stringify(linea)}\n`);
  });
  return { llamadas, tokens };
}

/** The job run with the page thread as a log of its messages; `llamadas` as they stood at the end message. */
async function correr(llamadas: string[]) {
  const mensajes: object[] = [];
  const salida = new SalidaMemoria();
  let alTerminar: string[] = [];
  const hilo = { enviar: (m: object) => (mensajes.push(m), "fin" in m || "error" in m ? (alTerminar = [...llamadas]) : null), salida: () => salida, filas: sinTandas };
  await trabajoPaquete.ejecutar({ paquete: { pedido, tipo: "ambos", formato: FORMATO, token: "ab12" } }, hilo);
  return { mensajes, bytes: salida.bytes(), alTerminar };
}

afterEach(() => void vi.unstubAllGlobals());

describe("the package's job in the worker", () => {
  it("writes the ZIP the package's months make, with the page's token, and lets its snapshot go before it ends", async () => {
    relojDetenido();
    const leido = (await abrirPaqueteMeses(api().a, pedido))!;
    const esperado = await enMemoria((s) => generar({ reportes: leido.reportes, tipo: "ambos", formato: FORMATO }, generadores, () => {}, s, leido.filas));
    leido.cerrar();
    const { llamadas, tokens } = programa();
    const { mensajes, bytes, alTerminar } = await correr(llamadas);
    expect(await describir("x.zip", bytes)).toEqual(await describir("x.zip", esperado));
    expect(mensajes[0]).toEqual({ retenido: { comando: "cerrar_paquete", argumentos: { paquete: "p1" } } });
    // The page is told that the snapshot is let go, so that it does not let it go again.
    expect(mensajes.slice(-2)).toEqual([{ retenido: null }, { fin: true }]);
    expect(mensajes.filter((m) => "avance" in m).map((m) => (m as { avance: string }).avance)).toContain("Preparando el libro de Excel…");
    expect([alTerminar.at(-1), new Set(tokens)]).toEqual(["cerrar p1", new Set(["ab12"])]);
  }, 60_000);

  it("ends with the failed month's message, its snapshot let go", async () => {
    const { llamadas } = programa(3);
    const { mensajes, alTerminar } = await correr(llamadas);
    expect(mensajes.at(-1)).toEqual({ error: "Sin acceso a esta empresa" });
    expect(alTerminar.at(-1)).toBe("cerrar p1");
  });
});

describe("the package's PDFs in a second worker", () => {
  /** Both jobs at once over one channel, each with the page thread as a log of its messages. */
  async function correrAmbos(llamadas: string[]) {
    const { port1, port2 } = new MessageChannel();
    const log = () => {
      const mensajes: object[] = [];
      return { mensajes, hilo: { enviar: (m: object) => void mensajes.push(m), salida: () => salida, filas: sinTandas } };
    };
    const salida = new SalidaMemoria();
    const [zip, pdfs] = [log(), log()];
    let alTerminarPdfs: string[] = [];
    try {
      await Promise.all([
        trabajoPaquete.ejecutar({ paquete: { pedido: { ...pedido, pdf: false }, tipo: "ambos", formato: FORMATO, token: "ab12" }, puerto: port1 }, zip.hilo),
        trabajoPdfsPaquete.ejecutar({ pdfsPaquete: { pedido, formato: FORMATO, token: "ab12" }, puerto: port2 }, pdfs.hilo).then(() => (alTerminarPdfs = [...llamadas])),
      ]);
    } finally {
      port1.close();
      port2.close();
    }
    return { zip: zip.mensajes, pdfs: pdfs.mensajes, bytes: salida.bytes(), alTerminarPdfs };
  }

  it("makes with the first worker the ZIP one worker makes, over one snapshot that only the first lets go", async () => {
    relojDetenido();
    const { llamadas: solo } = programa();
    const esperado = (await correr(solo)).bytes;
    const { llamadas, tokens } = programa();
    const r = await correrAmbos(llamadas);
    expect(Buffer.from(r.bytes).equals(Buffer.from(esperado))).toBe(true);
    expect(r.pdfs).toEqual([{ fin: true }]);
    expect(r.zip[0]).toEqual({ retenido: { comando: "cerrar_paquete", argumentos: { paquete: "p1" } } });
    expect(r.zip.at(-1)).toEqual({ fin: true });
    expect([llamadas.filter((l) => l.startsWith("abrir") || l.startsWith("cerrar")), r.alTerminarPdfs.filter((l) => l.startsWith("cerrar")), new Set(tokens)]).toEqual([["abrir 2,3", "cerrar p1"], [], new Set(["ab12"])]);
  }, 60_000);

  it("tells the page the failed month's message from the PDFs' worker, which opens and lets go nothing", async () => {
    const { llamadas } = programa(3);
    const { port1, port2 } = new MessageChannel();
    const mensajes: object[] = [];
    try {
      // The other end stands for the ZIP's worker, which opened the snapshot.
      port1.postMessage({ abierto: await api().a.abrir({ ruc: empresa.ruc, ejercicio: 2025, mes: 4, referencias: false, meses: [2, 3], soloBalances: false }) });
      const hilo = { enviar: (m: object) => void mensajes.push(m), salida: () => new SalidaMemoria(), filas: sinTandas };
      await trabajoPdfsPaquete.ejecutar({ pdfsPaquete: { pedido, formato: FORMATO, token: "ab12" }, puerto: port2 }, hilo);
    } finally {
      port1.close();
      port2.close();
    }
    expect(mensajes).toEqual([{ error: "Sin acceso a esta empresa" }]);
    expect(llamadas).toEqual(["mes 2", "mes 3"]);
  });
});

describe("the screen's reading of the package in the worker", () => {
  /** The reading run with the page thread as a log of its messages; `llamadas` as they stood at its answer. */
  async function leer(llamadas: string[], previa?: number) {
    const mensajes: object[] = [];
    let alResponder: string[] = [];
    const hilo = { enviar: (m: object) => (mensajes.push(m), "resultado" in m || "error" in m ? (alResponder = [...llamadas]) : null), salida: () => new SalidaMemoria(), filas: sinTandas };
    await trabajoLecturaPaquete.ejecutar({ lecturaPaquete: { pedido, token: "ab12", previa } }, hilo);
    return { mensajes, alResponder };
  }

  // The Diario is the package's first report, in batches over the months.
  it.each([
    ["the package's data", undefined, async () => (await abrirPaqueteMeses(api().a, pedido))!.datos],
    ["a book whole for the preview", 0, async () => {
      const p = (await abrirPaqueteMeses(api().a, pedido))!;
      return reporteEntero(p.reportes[0], p.filas);
    }],
  ] as const)("answers %s alone, its snapshot let go first", async (_caso, previa, esperado) => {
    const { llamadas, tokens } = programa();
    const { mensajes, alResponder } = await leer(llamadas, previa);
    expect(mensajes[0]).toEqual({ retenido: { comando: "cerrar_paquete", argumentos: { paquete: "p1" } } });
    expect(mensajes.slice(1)).toEqual([{ retenido: null }, { resultado: await esperado() }]);
    expect([alResponder.at(-1), new Set(tokens)]).toEqual(["cerrar p1", new Set(["ab12"])]);
  });

  it("answers the failed month's message, its snapshot let go", async () => {
    const { llamadas } = programa(3);
    const { mensajes, alResponder } = await leer(llamadas);
    expect(mensajes.at(-1)).toEqual({ error: "Sin acceso a esta empresa" });
    expect(alResponder.at(-1)).toBe("cerrar p1");
  });
});
