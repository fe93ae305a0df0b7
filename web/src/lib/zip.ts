// Checks of an uploaded ZIP file (a workbook, a SIRE file) before any library unpacks it: the
// central directory as declared, then the real size of every entry as it inflates.
import JSZip from "jszip";
import { finDirectorio } from "./archivos/lectorZip";

export type FalloZip = "firma" | "estructura" | "contenido";

export interface LimitesZip {
  /** Most entries the directory may list. */
  entradas: number;
  /** Most bytes all entries may hold once inflated. */
  contenido: number;
}

const ENTRADA = 0x02014b50;

/** The directory walked as its records declare it: entry count, headers and declared sizes. */
export function revisarDirectorio(bytes: Uint8Array, limites: LimitesZip): FalloZip | null {
  const v = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const fin = finDirectorio(bytes);
  if (fin < 0) return "firma";
  const cantidad = v.getUint16(fin + 10, true);
  let pos = v.getUint32(fin + 16, true);
  let declarado = 0;
  for (let n = 0; n < cantidad; n++) {
    if (n >= limites.entradas || pos + 46 > fin || v.getUint32(pos, true) !== ENTRADA) return "estructura";
    declarado += v.getUint32(pos + 24, true);
    if (declarado > limites.contenido) return "contenido";
    pos += 46 + v.getUint16(pos + 28, true) + v.getUint16(pos + 30, true) + v.getUint16(pos + 32, true);
  }
  return null;
}

interface Corriente {
  on(evento: "data", f: (trozo: Uint8Array) => void): Corriente;
  on(evento: "end", f: () => void): Corriente;
  on(evento: "error", f: (e: unknown) => void): Corriente;
  pause(): Corriente;
  resume(): Corriente;
}

/**
 * Inflates one entry piece by piece, adding each piece's length to the running count `cuenta`;
 * stops as soon as it passes `limite` (false) without inflating the rest. The pieces go to `alTrozo`.
 */
function inflarContando(entrada: JSZip.JSZipObject, cuenta: { total: number }, limite: number, alTrozo?: (t: Uint8Array) => void): Promise<boolean> {
  return new Promise<boolean>((resolver, rechazar) => {
    const corriente = (entrada as unknown as { internalStream(tipo: "uint8array"): Corriente }).internalStream("uint8array");
    corriente
      .on("data", (trozo) => {
        cuenta.total += trozo.length;
        if (cuenta.total > limite) {
          corriente.pause();
          resolver(false);
          return;
        }
        alTrozo?.(trozo);
      })
      .on("end", () => resolver(true))
      .on("error", rechazar)
      .resume();
  });
}

/**
 * Inflates every entry piece by piece and counts what comes out, stopping as soon as the total
 * passes `limite`: the sizes a directory declares can lie. True when the whole fits.
 */
export async function cabeInflado(bytes: Uint8Array, limite: number): Promise<boolean> {
  const zip = await JSZip.loadAsync(bytes);
  const cuenta = { total: 0 };
  for (const entrada of Object.values(zip.files)) {
    if (entrada.dir) continue;
    if (!(await inflarContando(entrada, cuenta, limite))) return false;
  }
  return true;
}

/**
 * The files of a ZIP (directories left out) and, once inflated under one running count, the
 * bytes of those `elegir` keeps; null as soon as the count passes `limite`.
 */
export async function inflarEntradas(
  bytes: Uint8Array, limite: number, elegir: (nombres: string[]) => string[],
): Promise<{ nombre: string; bytes: Uint8Array }[] | null> {
  const zip = await JSZip.loadAsync(bytes);
  const nombres = Object.values(zip.files).filter((e) => !e.dir).map((e) => e.name);
  const cuenta = { total: 0 };
  const salida: { nombre: string; bytes: Uint8Array }[] = [];
  for (const nombre of elegir(nombres)) {
    const trozos: Uint8Array[] = [];
    if (!(await inflarContando(zip.files[nombre], cuenta, limite, (t) => trozos.push(t)))) return null;
    const junto = new Uint8Array(trozos.reduce((n, t) => n + t.length, 0));
    let pos = 0;
    for (const t of trozos) {
      junto.set(t, pos);
      pos += t.length;
    }
    salida.push({ nombre, bytes: junto });
  }
  return salida;
}
