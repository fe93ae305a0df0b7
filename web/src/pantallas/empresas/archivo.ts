// Reading a chart file: UTF-16 LE when it starts with its byte-order mark, strict UTF-8 otherwise.

export function decodificarPlan(bytes: Uint8Array): string {
  if (bytes.length >= 2 && bytes[0] === 0xff && bytes[1] === 0xfe) {
    return new TextDecoder("utf-16le", { fatal: true }).decode(bytes.subarray(2));
  }
  return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
}
