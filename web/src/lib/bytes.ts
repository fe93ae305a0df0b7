// Bytes as the program's commands carry them (standard base64) and their SHA-256 fingerprint.

/** Standard base64 with padding, without a data-URL prefix. */
export function aBase64(bytes: Uint8Array): string {
  let binario = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binario += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binario);
}

/** A text of characters under 256 as those bytes. */
export function bytesLatin1(texto: string): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(texto.length);
  for (let i = 0; i < texto.length; i++) bytes[i] = texto.charCodeAt(i);
  return bytes;
}

export function deBase64(texto: string): Uint8Array<ArrayBuffer> {
  return bytesLatin1(atob(texto));
}

/**
 * The same decoding for texts of many megabytes, a slice at a time with a pause between slices,
 * so that the page keeps drawing while a large original is decoded.
 */
export async function deBase64PorPartes(texto: string, trozo = 4 * 1024 * 1024): Promise<Uint8Array> {
  if (texto.length <= trozo) return deBase64(texto);
  const limpio = texto.replace(/=+$/, "");
  const paso = trozo - (trozo % 4);
  const salida = new Uint8Array(Math.floor((limpio.length * 3) / 4));
  let escrito = 0;
  for (let i = 0; i < limpio.length; i += paso) {
    const parte = deBase64(limpio.slice(i, i + paso).padEnd(Math.ceil(Math.min(paso, limpio.length - i) / 4) * 4, "="));
    salida.set(parte, escrito);
    escrito += parte.length;
    await new Promise((r) => setTimeout(r, 0));
  }
  return salida.subarray(0, escrito);
}

/** Lower-case hexadecimal SHA-256. */
export async function huellaSha256(bytes: Uint8Array): Promise<string> {
  const resumen = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes as Uint8Array<ArrayBuffer>));
  return Array.from(resumen, (b) => b.toString(16).padStart(2, "0")).join("");
}
