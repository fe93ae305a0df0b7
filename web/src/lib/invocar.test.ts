import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type * as Modulo from "./invocar";

const FALLO = "No se pudo comunicar con Zulk.";
const codificador = new TextEncoder();

type Trozo = string | Uint8Array;
interface Peticion {
  url: string;
  cabeceras: Headers;
  cuerpo: unknown;
}

let peticiones: Peticion[];
let almacen: Map<string, string>;

function cuerpoEnTrozos(trozos: Trozo[]): ReadableStream<Uint8Array> {
  return new ReadableStream({
    start(c) {
      for (const t of trozos) c.enqueue(typeof t === "string" ? codificador.encode(t) : t);
      c.close();
    },
  });
}

// A fake fetch that answers every call with the next reply of the list.
function responder(...respuestas: (() => Response | Promise<Response>)[]) {
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit) => {
      peticiones.push({ url, cabeceras: new Headers(init.headers), cuerpo: init.body });
      const siguiente = respuestas.shift();
      if (!siguiente) throw new Error("llamada no esperada");
      return siguiente();
    }),
  );
}

const ndjson = (trozos: Trozo[], status = 200) => () =>
  new Response(cuerpoEnTrozos(trozos), { status, headers: { "Content-Type": "application/x-ndjson" } });

// Each test gets a fresh module, as a fresh page load would.
async function cargar(hash = ""): Promise<typeof Modulo> {
  const ubicacion = { protocol: "http:", pathname: "/", search: "", hash };
  vi.stubGlobal("location", ubicacion);
  vi.stubGlobal("history", {
    state: null,
    replaceState: vi.fn((_estado: unknown, _titulo: string, url: string) => {
      const i = url.indexOf("#");
      ubicacion.hash = i < 0 ? "" : url.slice(i);
    }),
  });
  vi.stubGlobal("sessionStorage", {
    getItem: (k: string) => almacen.get(k) ?? null,
    setItem: (k: string, v: string) => void almacen.set(k, v),
  });
  vi.resetModules();
  return import("./invocar");
}

function resultado(promesa: Promise<unknown>) {
  return promesa.then(
    (ok) => ({ ok }),
    (error: unknown) => ({ error }),
  );
}

beforeEach(() => {
  peticiones = [];
  almacen = new Map();
});
afterEach(() => {
  vi.unstubAllGlobals();
});

describe("invocar: reading the reply", () => {
  const enie = codificador.encode('{"error":"Año cerrado: Ñandú"}\n');
  const corteEnie = codificador.encode('{"error":"A').length + 1; // inside the two bytes of "ñ"

  const casos: { nombre: string; respuesta: () => Response | Promise<Response>; espera: object; avances?: unknown[] }[] = [
    { nombre: "ok value", respuesta: ndjson(['{"ok":{"client":false,"admin_credentials":null}}\n']), espera: { ok: { client: false, admin_credentials: null } } },
    { nombre: "ok null", respuesta: ndjson(['{"ok":null}\n']), espera: { ok: null } },
    { nombre: "error text unchanged", respuesta: ndjson(['{"error":"Zulk ya está abierta."}\n']), espera: { error: "Zulk ya está abierta." } },
    {
      nombre: "error object unchanged",
      respuesta: ndjson(['{"error":{"equipo":"1.2.0","servidor":null,"accion":"revisar"}}\n']),
      espera: { error: { equipo: "1.2.0", servidor: null, accion: "revisar" } },
    },
    {
      nombre: "progress lines before the final one, in order",
      respuesta: ndjson(['{"avance":{"etapa":"Copiando","hechos":0,"total":3}}\n{"avance":{"etapa":"Copiando","hechos":2,"total":3}}\n', '{"ok":7}\n']),
      espera: { ok: 7 },
      avances: [{ etapa: "Copiando", hechos: 0, total: 3 }, { etapa: "Copiando", hechos: 2, total: 3 }],
    },
    {
      nombre: "a line split across chunks, last line without newline",
      respuesta: ndjson(['{"avance":{"etapa":"Co', 'piando","hechos":1}}\n{"ok"', ":[1,2]}"]),
      espera: { ok: [1, 2] },
      avances: [{ etapa: "Copiando", hechos: 1 }],
    },
    { nombre: "a character split across chunks", respuesta: ndjson([enie.slice(0, corteEnie), enie.slice(corteEnie)]), espera: { error: "Año cerrado: Ñandú" } },
    { nombre: "blank and CRLF lines are skipped", respuesta: ndjson(['\r\n{"ok":true}\r\n']), espera: { ok: true } },
    { nombre: "lines after the final one are ignored", respuesta: ndjson(['{"ok":1}\n{"error":"x"}\n']), espera: { ok: 1 } },
    { nombre: "body without a final line", respuesta: ndjson(['{"avance":{"etapa":"Copiando","hechos":0}}\n']), espera: { error: FALLO }, avances: [{ etapa: "Copiando", hechos: 0 }] },
    { nombre: "empty body", respuesta: ndjson([]), espera: { error: FALLO } },
    { nombre: "a line that is not JSON", respuesta: ndjson(["<html>\n"]), espera: { error: FALLO } },
    { nombre: "a JSON line of unknown shape", respuesta: ndjson(['{"resultado":1}\n']), espera: { error: FALLO } },
    { nombre: "non-200 status", respuesta: ndjson(['{"ok":1}\n'], 500), espera: { error: FALLO } },
    {
      nombre: "network error",
      respuesta: () => {
        throw new TypeError("Failed to fetch");
      },
      espera: { error: FALLO },
    },
    {
      nombre: "stream broken midway",
      respuesta: () => {
        let enviado = false;
        return new Response(
          new ReadableStream({
            // One line, then the connection drops.
            pull(c) {
              if (enviado) return c.error(new Error("reset"));
              enviado = true;
              c.enqueue(codificador.encode('{"avance":{"etapa":"x","hechos":0}}\n'));
            },
          }),
        );
      },
      espera: { error: FALLO },
      avances: [{ etapa: "x", hechos: 0 }],
    },
  ];

  it.each(casos)("$nombre", async ({ respuesta, espera, avances = [] }) => {
    const { invocar, Canal } = await cargar();
    responder(respuesta);
    const recibidos: unknown[] = [];
    expect(await resultado(invocar("comando", { avance: new Canal((m) => recibidos.push(m)) }))).toEqual(espera);
    expect(recibidos).toEqual(avances);
  });

  // The same answers read unread on the page thread and read in a worker.
  it.each(casos)("as bytes: $nombre", async ({ respuesta, espera }) => {
    const { invocarBytes, leerRespuesta } = await cargar();
    responder(respuesta);
    expect(await resultado(invocarBytes("comando", { ruc: "1" }).then((b) => leerRespuesta(b)))).toEqual(espera);
  });

  it("delivers a progress line before the body ends", async () => {
    const { invocar, Canal } = await cargar();
    let control!: ReadableStreamDefaultController<Uint8Array>;
    const cuerpo = new ReadableStream<Uint8Array>({ start: (c) => void (control = c) });
    responder(() => new Response(cuerpo));
    const recibidos: unknown[] = [];
    const llamada = invocar("respaldar", { avance: new Canal((m) => recibidos.push(m)) });

    control.enqueue(codificador.encode('{"avance":{"etapa":"Respaldando","hechos":0}}\n'));
    await vi.waitFor(() => expect(recibidos).toEqual([{ etapa: "Respaldando", hechos: 0 }]));

    control.enqueue(codificador.encode('{"ok":"listo"}\n'));
    control.close();
    expect(await llamada).toBe("listo");
  });

  it("routes each call's progress to its own channel", async () => {
    const { invocar, Canal } = await cargar();
    responder(ndjson(['{"avance":{"etapa":"A","hechos":1}}\n{"ok":"a"}\n']), ndjson(['{"avance":{"etapa":"B","hechos":2}}\n{"ok":"b"}\n']));
    const a: unknown[] = [];
    const b: unknown[] = [];
    const [ra, rb] = await Promise.all([
      invocar("importar", { ruc: "20100070970", avance: new Canal((m) => a.push(m)), modo: 1 }),
      invocar("importar", { avance: new Canal((m) => b.push(m)) }),
    ]);
    expect([ra, rb]).toEqual(["a", "b"]);
    expect(a).toEqual([{ etapa: "A", hechos: 1 }]);
    expect(b).toEqual([{ etapa: "B", hechos: 2 }]);

    // The channel travels as its marker, in its place among the other arguments; numbers differ.
    const [ca, cb] = peticiones.map((p) => JSON.parse(p.cuerpo as string));
    expect(Object.keys(ca)).toEqual(["ruc", "avance", "modo"]);
    expect(ca).toEqual({ ruc: "20100070970", avance: expect.stringMatching(/^__CHANNEL__:\d+$/), modo: 1 });
    expect(cb.avance).toMatch(/^__CHANNEL__:\d+$/);
    expect(cb.avance).not.toBe(ca.avance);
  });

  it("refuses two channels in one call without calling", async () => {
    const { invocar, Canal } = await cargar();
    responder();
    const r = await resultado(invocar("x", { a: new Canal(() => {}), b: new Canal(() => {}) }));
    expect(r).toEqual({ error: expect.any(TypeError) });
    expect(peticiones).toEqual([]);
  });
});

describe("invocar: the request", () => {
  it.each([
    { nombre: "no arguments", llamada: (m: typeof Modulo) => m.invocar("bootstrap"), url: "/invocar/bootstrap", cuerpo: "{}" },
    {
      nombre: "arguments without a channel go as they are",
      llamada: (m: typeof Modulo) => m.invocar("guardar_cuenta", { ruc: "20100070970", editar: false, configuracion: { a: [1, null], z: "ñ" } }),
      url: "/invocar/guardar_cuenta",
      cuerpo: '{"ruc":"20100070970","editar":false,"configuracion":{"a":[1,null],"z":"ñ"}}',
    },
    { nombre: "the name is encoded once", llamada: (m: typeof Modulo) => m.invocar("a/b c"), url: "/invocar/a%2Fb%20c", cuerpo: "{}" },
    { nombre: "platform operation", llamada: (m: typeof Modulo) => m.plataforma("minimizar"), url: "/plataforma/minimizar", cuerpo: "{}" },
  ])("$nombre", async ({ llamada, url, cuerpo }) => {
    const m = await cargar();
    responder(ndjson(['{"ok":null}\n']));
    await llamada(m);
    expect(peticiones).toHaveLength(1);
    expect(peticiones[0].url).toBe(url);
    expect(peticiones[0].cuerpo).toBe(cuerpo);
    expect(peticiones[0].cabeceras.get("Content-Type")).toBe("application/json");
  });

  it.each([
    { nombre: "ASCII", archivo: "LE2010.txt", hex: "4c45323031302e747874" },
    { nombre: "Ñ as its two UTF-8 bytes", archivo: "Ñ.pdf", hex: "c3912e706466" },
  ])("enviarArchivo: name in x-reporte as lower-case hex ($nombre)", async ({ archivo, hex }) => {
    const { enviarArchivo } = await cargar();
    responder(ndjson(['{"ok":"/tmp/x"}\n']));
    const bytes = new Uint8Array([0x25, 0x50, 0x44, 0x46, 0x2d]);
    expect(await enviarArchivo("guardar_reporte", archivo, bytes)).toBe("/tmp/x");
    expect(peticiones[0].url).toBe("/invocar/guardar_reporte");
    expect(peticiones[0].cabeceras.get("x-reporte")).toBe(hex);
    // The very bytes, never a Blob.
    expect(peticiones[0].cuerpo).toBe(bytes);
  });
});

describe("invocar: the token", () => {
  it("takes the token from the address, keeps it and hides it", async () => {
    const m = await cargar("#token=ab12CD");
    expect(m.tomarToken()).toBe("ab12CD");
    expect(almacen.get("zulk:token")).toBe("ab12CD");
    expect(location.hash).toBe("");
    responder(ndjson(['{"ok":null}\n']));
    await m.invocar("bootstrap");
    expect(peticiones[0].cabeceras.get("X-Zulk-Token")).toBe("ab12CD");
  });

  it("a reload finds the token in sessionStorage", async () => {
    almacen.set("zulk:token", "ff00");
    const m = await cargar();
    responder(ndjson(['{"ok":null}\n']));
    await m.invocar("bootstrap");
    expect(peticiones[0].cabeceras.get("X-Zulk-Token")).toBe("ff00");
  });

  it.each([
    { nombre: "no token anywhere", hash: "" },
    { nombre: "a token that is not hex", hash: "#token=ab%0d%0aX-Otra:1" },
  ])("sends no token header: $nombre", async ({ hash }) => {
    const m = await cargar(hash);
    responder(ndjson(['{"ok":null}\n']));
    await m.invocar("bootstrap");
    expect(peticiones[0].cabeceras.has("X-Zulk-Token")).toBe(false);
  });
});

describe("textoDeFallo and esConflicto", () => {
  it.each([
    { valor: "Inicia sesión", texto: "Inicia sesión" },
    { valor: new TypeError("Una llamada solo puede llevar un canal de avance."), texto: "Una llamada solo puede llevar un canal de avance." },
    { valor: { equipo: "1.2.0", servidor: null, accion: "revisar" }, texto: '{"equipo":"1.2.0","servidor":null,"accion":"revisar"}' },
    { valor: 404, texto: "404" },
  ])("textoDeFallo($valor)", async ({ valor, texto }) => {
    const { textoDeFallo } = await cargar();
    expect(textoDeFallo(valor)).toBe(texto);
  });

  it.each([
    { valor: { equipo: "1.2.0", servidor: "1.3.0", accion: "actualizar_puesto" }, es: true },
    { valor: { equipo: "1.2.0", servidor: null, accion: "revisar" }, es: true },
    { valor: { equipo: "1.2.0", servidor: null, accion: "otra" }, es: false },
    { valor: { equipo: "1.2.0", accion: "revisar" }, es: false },
    { valor: "Sesión inválida.", es: false },
    { valor: null, es: false },
  ])("esConflicto($valor) is $es", async ({ valor, es }) => {
    const { esConflicto } = await cargar();
    expect(esConflicto(valor)).toBe(es);
  });
});
