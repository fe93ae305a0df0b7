// Draws the page icons (a "Z" on a rounded tile, 32×32) as PNG files with no image library.
import { writeFileSync } from "node:fs";
import { deflateSync } from "node:zlib";

const LADO = 32;
const MUESTRAS = 4; // supersampling per axis, for smooth edges

function dentro(x, y) {
  // Rounded tile of radius 7, then the "Z": two bars and a diagonal.
  const r = 7;
  const cx = Math.min(Math.max(x, r), LADO - r);
  const cy = Math.min(Math.max(y, r), LADO - r);
  if ((x - cx) ** 2 + (y - cy) ** 2 > r * r) return "fuera";
  const enBarra = x >= 9 && x <= 23 && ((y >= 8 && y <= 11.5) || (y >= 20.5 && y <= 24));
  // Diagonal from the top bar's right end down to the bottom bar's left end.
  const t = (y - 11.5) / (20.5 - 11.5);
  const centro = 23 - t * 14;
  const enDiagonal = y >= 10 && y <= 22 && Math.abs(x - centro) <= 2.3;
  return enBarra || enDiagonal ? "letra" : "fondo";
}

function hex(color) {
  return [1, 3, 5].map((i) => parseInt(color.slice(i, i + 2), 16));
}

function imagen(fondo, letra) {
  const [f, l] = [hex(fondo), hex(letra)];
  const filas = [];
  for (let y = 0; y < LADO; y++) {
    const fila = Buffer.alloc(1 + LADO * 4); // filter byte 0, then RGBA
    for (let x = 0; x < LADO; x++) {
      let nFondo = 0;
      let nLetra = 0;
      for (let sy = 0; sy < MUESTRAS; sy++)
        for (let sx = 0; sx < MUESTRAS; sx++) {
          const zona = dentro(x + (sx + 0.5) / MUESTRAS, y + (sy + 0.5) / MUESTRAS);
          if (zona === "fondo") nFondo++;
          else if (zona === "letra") nLetra++;
        }
      const cubierto = nFondo + nLetra;
      const o = 1 + x * 4;
      if (cubierto === 0) continue;
      for (let c = 0; c < 3; c++) fila[o + c] = Math.round((f[c] * nFondo + l[c] * nLetra) / cubierto);
      fila[o + 3] = Math.round((255 * cubierto) / MUESTRAS ** 2);
    }
    filas.push(fila);
  }
  return png(Buffer.concat(filas));
}

const TABLA_CRC = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = TABLA_CRC[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function trozo(tipo, datos) {
  const largo = Buffer.alloc(4);
  largo.writeUInt32BE(datos.length);
  const cuerpo = Buffer.concat([Buffer.from(tipo, "ascii"), datos]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(cuerpo));
  return Buffer.concat([largo, cuerpo, crc]);
}

function png(crudo) {
  const cabecera = Buffer.alloc(13);
  cabecera.writeUInt32BE(LADO, 0);
  cabecera.writeUInt32BE(LADO, 4);
  cabecera.set([8, 6, 0, 0, 0], 8); // 8-bit RGBA, no interlace
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    trozo("IHDR", cabecera),
    trozo("IDAT", deflateSync(crudo, { level: 9 })),
    trozo("IEND", Buffer.alloc(0)),
  ]);
}

// The primary and primary-foreground tokens of each theme.
writeFileSync(new URL("../public/icono.png", import.meta.url), imagen("#853953", "#ffffff"));
writeFileSync(new URL("../src/recursos/icono-oscuro.png", import.meta.url), imagen("#e8a2ba", "#381622"));
