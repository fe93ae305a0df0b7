// ZIP files written byte by byte for the tests: each entry DEFLATE-compressed, with a size the
// directory may declare falsely.
import { deflateRawSync } from "node:zlib";

export function zipEscrito(entradas: { nombre: string; datos: Uint8Array; declarado?: number }[]): Uint8Array {
  const locales: Uint8Array[] = [];
  const centrales: Uint8Array[] = [];
  let desplazamiento = 0;
  for (const e of entradas) {
    const nombre = new TextEncoder().encode(e.nombre);
    const comprimido = deflateRawSync(e.datos);
    const tamano = e.declarado ?? e.datos.length;
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    local.setUint16(4, 20, true);
    local.setUint16(8, 8, true);
    local.setUint32(18, comprimido.length, true);
    local.setUint32(22, tamano, true);
    local.setUint16(26, nombre.length, true);
    const central = new DataView(new ArrayBuffer(46));
    central.setUint32(0, 0x02014b50, true);
    central.setUint16(4, 20, true);
    central.setUint16(6, 20, true);
    central.setUint16(10, 8, true);
    central.setUint32(20, comprimido.length, true);
    central.setUint32(24, tamano, true);
    central.setUint16(28, nombre.length, true);
    central.setUint32(42, desplazamiento, true);
    locales.push(new Uint8Array(local.buffer), nombre, comprimido);
    centrales.push(new Uint8Array(central.buffer), nombre);
    desplazamiento += 30 + nombre.length + comprimido.length;
  }
  const tamanoCentral = centrales.reduce((s, b) => s + b.length, 0);
  const fin = new DataView(new ArrayBuffer(22));
  fin.setUint32(0, 0x06054b50, true);
  fin.setUint16(8, entradas.length, true);
  fin.setUint16(10, entradas.length, true);
  fin.setUint32(12, tamanoCentral, true);
  fin.setUint32(16, desplazamiento, true);
  const partes = [...locales, ...centrales, new Uint8Array(fin.buffer)];
  const fuera = new Uint8Array(partes.reduce((s, b) => s + b.length, 0));
  let p = 0;
  for (const b of partes) {
    fuera.set(b, p);
    p += b.length;
  }
  return fuera;
}
