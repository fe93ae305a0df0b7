import { expect, test } from "vitest";
import { decodificarPlan } from "./archivo";

test.each([
  ["UTF-16 with byte-order mark", new Uint8Array([0xff, 0xfe, 0x31, 0x00, 0x09, 0x00, 0xd1, 0x00]), "1\tÑ"],
  ["UTF-8 without mark", new TextEncoder().encode("10\tCaja Ñ"), "10\tCaja Ñ"],
])("%s", (_, bytes, texto) => expect(decodificarPlan(bytes)).toBe(texto));

test("invalid UTF-8 is refused, not replaced", () => expect(() => decodificarPlan(new Uint8Array([0x31, 0xd1, 0x09]))).toThrow());
