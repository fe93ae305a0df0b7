import { expect, test } from "vitest";
import { mostrarFecha } from "./fecha";

test.each([
  ["2025-03-05", "05/03/2025"],
  ["2026-11-05", "05/11/2026"],
  ["03/2025", "03/2025"],
  ["2025-3-5", "2025-3-5"],
  ["", ""],
])("date %j on screen is %j", (texto, esperado) => expect(mostrarFecha(texto)).toBe(esperado));
