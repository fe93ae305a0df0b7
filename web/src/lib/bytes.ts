// Bytes as the program's commands carry them (standard base64) and their SHA-256 fingerprint.

/** Standard base64 with padding, without a data-URL prefix. */
export function aBase64(bytes: Uint8Array): string {
  let binario = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binario += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binario);
}

export function deBase64(texto: string): Uint8Array {
  const binario = atob(texto);
  const bytes = new Uint8Array(binario.length);
  for (let i = 0; i < binario.length; i++) bytes[i] = binario.charCodeAt(i);
  return bytes;
}

/** Lower-case hexadecimal SHA-256. */
export async function huellaSha256(bytes: Uint8Array): Promise<string> {
  const resumen = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes as Uint8Array<ArrayBuffer>));
  return Array.from(resumen, (b) => b.toString(16).padStart(2, "0")).join("");
}
