// The page's one road to the program: a named command over POST, answered as NDJSON lines.
import { juntar } from "./archivos/salida";

/** The failure text of every call that never got the program's answer. */
export const FALLO_TRANSPORTE = "No se pudo comunicar con Zulk.";

const CLAVE_TOKEN = "zulk:token";
const PREFIJO_CANAL = "__CHANNEL__:";

/** A progress message of a long command. */
export interface Avance {
  etapa: string;
  hechos: number;
  /** 0 or missing when the command cannot tell the whole. */
  total?: number;
}

/** The version conflict that `login` and `actualizar_presencia` may reject with instead of a text. */
export interface Conflicto {
  equipo: string;
  servidor: string | null;
  accion: "actualizar_puesto" | "actualizar_servidor" | "revisar";
}

export type Argumentos = Record<string, unknown>;

/** A progress channel: pass it as an argument value (normally `avance`); made fresh for each call. */
export class Canal<M = Avance> {
  constructor(readonly alRecibir: (mensaje: M) => void) {}
}

/** Calls a command; resolves with its `ok` value and rejects with its `error` value as sent. */
export function invocar<T>(comando: string, argumentos: Argumentos = {}): Promise<T> {
  return llamarConArgumentos<T>(`/invocar/${encodeURIComponent(comando)}`, argumentos);
}

/**
 * Calls a command and hands back its answer's bytes unread, for a worker to read with
 * `leerRespuesta`: a large answer never becomes objects of the page thread.
 */
export async function invocarBytes(comando: string, argumentos: Argumentos = {}): Promise<Uint8Array<ArrayBuffer>> {
  const lector = (await pedir(`/invocar/${encodeURIComponent(comando)}`, JSON.stringify(argumentos), { "Content-Type": "application/json" })).getReader();
  const trozos: Uint8Array[] = [];
  let largo = 0;
  try {
    for (;;) {
      const { done, value } = await lector.read();
      if (done) break;
      trozos.push(value);
      largo += value.length;
    }
  } catch {
    throw FALLO_TRANSPORTE;
  }
  return juntar(trozos, largo);
}

/** The `ok` value of an answer `invocarBytes` read; its `error` value is thrown as sent. */
export function leerRespuesta<T>(bytes: Uint8Array): T {
  for (const linea of new TextDecoder().decode(bytes).split("\n")) {
    const final = interpretar(linea);
    if (final && "ok" in final) return final.ok as T;
    if (final) throw final.error;
  }
  throw FALLO_TRANSPORTE;
}

/** Calls a platform operation of the desktop window (window buttons, version, opener). */
export function plataforma<T>(operacion: string, argumentos: Argumentos = {}): Promise<T> {
  return llamarConArgumentos<T>(`/plataforma/${encodeURIComponent(operacion)}`, argumentos);
}

/**
 * Hands a finished file to a raw-body command (`guardar_reporte`). Always bytes: a Blob or File
 * body crashes the desktop web view.
 */
export function enviarArchivo<T>(comando: string, nombre: string, bytes: Uint8Array<ArrayBuffer>): Promise<T> {
  return enviarCrudo<T>(comando, bytes, { "x-reporte": hexUtf8(nombre) });
}

/** Bytes as the raw body of a command, with headers of its own (the pieces of a save). */
export function enviarCrudo<T>(comando: string, bytes: Uint8Array<ArrayBuffer>, cabeceras: Record<string, string>): Promise<T> {
  return llamar<T>(`/invocar/${encodeURIComponent(comando)}`, bytes, { "Content-Type": "application/octet-stream", ...cabeceras });
}

/** True inside the desktop window, false in a browser talking to the headless program. */
export function enVentanaDeEscritorio(): boolean {
  return typeof location !== "undefined" && location.protocol === "zulk:";
}

export function esConflicto(valor: unknown): valor is Conflicto {
  if (typeof valor !== "object" || valor === null) return false;
  const v = valor as Record<string, unknown>;
  return (
    typeof v.equipo === "string" &&
    (typeof v.servidor === "string" || v.servidor === null) &&
    (v.accion === "actualizar_puesto" || v.accion === "actualizar_servidor" || v.accion === "revisar")
  );
}

/** A failure value as the text to show: a message stays exactly as it came. */
export function textoDeFallo(valor: unknown): string {
  if (typeof valor === "string") return valor;
  if (valor instanceof Error) return valor.message;
  if (typeof valor === "object" && valor !== null) return JSON.stringify(valor);
  return String(valor);
}

/**
 * The headless program's per-process token. It arrives once in the address (`#token=HEX`); it is
 * kept in sessionStorage so that a reload keeps working, and taken out of the visible address.
 */
export function tomarToken(): string | null {
  if (token === undefined) token = leerToken();
  return token;
}

/** A worker's calls carry the page's token: a worker reads neither the page's address nor its storage. */
export function fijarToken(t: string | null): void {
  token = t;
}

// undefined: not read yet in this page load.
let token: string | null | undefined;
let ultimoCanal = 0;

function leerToken(): string | null {
  if (typeof location === "undefined") return null;
  const parametros = new URLSearchParams(location.hash.slice(1));
  const delHash = parametros.get("token");
  if (delHash !== null && /^[0-9a-fA-F]+$/.test(delHash)) {
    try {
      sessionStorage.setItem(CLAVE_TOKEN, delHash);
    } catch {
      // Storage may be disabled; the token still serves this page load.
    }
    parametros.delete("token");
    const resto = parametros.toString();
    history.replaceState(history.state, "", location.pathname + location.search + (resto ? `#${resto}` : ""));
    return delHash;
  }
  try {
    return sessionStorage.getItem(CLAVE_TOKEN);
  } catch {
    return null;
  }
}

/** A text as the lower-case hex of its UTF-8 bytes, as `x-reporte` carries a file name. */
export function hexUtf8(texto: string): string {
  return Array.from(new TextEncoder().encode(texto), (b) => b.toString(16).padStart(2, "0")).join("");
}

function llamarConArgumentos<T>(ruta: string, argumentos: Argumentos): Promise<T> {
  let canal: Canal<unknown> | undefined;
  const enviados: Argumentos = {};
  for (const [clave, valor] of Object.entries(argumentos)) {
    if (valor instanceof Canal) {
      // Progress lines carry no channel number, so one call can feed only one channel.
      if (canal) return Promise.reject(new TypeError("Una llamada solo puede llevar un canal de avance."));
      canal = valor;
      enviados[clave] = `${PREFIJO_CANAL}${++ultimoCanal}`;
    } else {
      enviados[clave] = valor;
    }
  }
  return llamar<T>(ruta, JSON.stringify(enviados), { "Content-Type": "application/json" }, canal);
}

type Final = { ok: unknown } | { error: unknown };

async function llamar<T>(
  ruta: string,
  cuerpo: string | Uint8Array<ArrayBuffer>,
  cabeceras: Record<string, string>,
  canal?: Canal<unknown>,
): Promise<T> {
  const final = await leerHastaFinal(await pedir(ruta, cuerpo, cabeceras), canal);
  if ("ok" in final) return final.ok as T;
  throw final.error;
}

async function pedir(ruta: string, cuerpo: string | Uint8Array<ArrayBuffer>, cabeceras: Record<string, string>): Promise<ReadableStream<Uint8Array>> {
  const t = tomarToken();
  if (t) cabeceras["X-Zulk-Token"] = t;
  let respuesta: Response;
  try {
    respuesta = await fetch(ruta, { method: "POST", headers: cabeceras, body: cuerpo });
  } catch {
    throw FALLO_TRANSPORTE;
  }
  if (respuesta.status !== 200 || respuesta.body === null) throw FALLO_TRANSPORTE;
  return respuesta.body;
}

// The first line arrives before the command ends, so the body is read as a stream. A line's
// pieces are joined once, at its end: a panel of tens of megabytes is not copied at every piece.
async function leerHastaFinal(cuerpo: ReadableStream<Uint8Array>, canal?: Canal<unknown>): Promise<Final> {
  const lector = cuerpo.getReader();
  const decodificador = new TextDecoder();
  let partes: string[] = [];
  try {
    for (;;) {
      let trozo: ReadableStreamReadResult<Uint8Array>;
      try {
        trozo = await lector.read();
      } catch {
        throw FALLO_TRANSPORTE;
      }
      let texto = decodificador.decode(trozo.value, { stream: !trozo.done });
      for (let fin = texto.indexOf("\n"); fin !== -1; fin = texto.indexOf("\n")) {
        partes.push(texto.slice(0, fin));
        texto = texto.slice(fin + 1);
        const linea = partes.join("");
        partes = [];
        const final = interpretar(linea, canal);
        if (final) return final;
      }
      if (texto) partes.push(texto);
      if (trozo.done) {
        // A line is complete at its newline, or at the end of the body.
        const final = interpretar(partes.join(""), canal);
        if (final) return final;
        throw FALLO_TRANSPORTE;
      }
    }
  } finally {
    lector.cancel().catch(() => {});
  }
}

function interpretar(linea: string, canal?: Canal<unknown>): Final | undefined {
  if (linea.trim() === "") return undefined;
  let valor: unknown;
  try {
    valor = JSON.parse(linea);
  } catch {
    throw FALLO_TRANSPORTE;
  }
  if (typeof valor !== "object" || valor === null) throw FALLO_TRANSPORTE;
  if ("avance" in valor) {
    canal?.alRecibir(valor.avance);
    return undefined;
  }
  if ("ok" in valor) return { ok: valor.ok };
  if ("error" in valor) return { error: valor.error };
  throw FALLO_TRANSPORTE;
}
