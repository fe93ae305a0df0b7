import { expect, test } from "vitest";
import { mostrarFecha, mostrarFechaHora } from "./fecha";

test.each([
  ["2025-03-05", "05/03/2025"],
  ["2026-11-05", "05/11/2026"],
  ["03/2025", "03/2025"],
  ["2025-3-5", "2025-3-5"],
  ["", ""],
])("date %j on screen is %j", (texto, esperado) => expect(mostrarFecha(texto)).toBe(esperado));

test.each([
  // Lima is five hours behind UTC, all year round.
  ["2024-03-10T03:07:00Z", "09/03/2024, 22:07"],
  ["2024-03-10 15:30:12.123456+00", "10/03/2024, 10:30"],
  ["nunca", "nunca"],
])("moment %j in Lima is %j", (texto, esperado) => expect(mostrarFechaHora(texto)).toBe(esperado));
