import { expect, test } from "vitest";
import { lineaEspera, medidaAvance, mostrarTranscurrido, MENSAJE_ESPERA, MENSAJE_LARGO } from "./avance";

test.each([[0, "0:00"], [7, "0:07"], [59.9, "0:59"], [60, "1:00"], [750, "12:30"], [3600, "60:00"]])("%d s shows %s", (s, texto) =>
  expect(mostrarTranscurrido(s)).toBe(texto),
);

test.each([
  [{ etapa: "x", hechos: 1000, total: 2500 }, { porcentaje: 40, cuenta: "1,000 de 2,500 asientos" }],
  [{ etapa: "x", hechos: 3, total: 0 }, null],
  [{ etapa: "x", hechos: 3 }, null],
  [{ etapa: "x", hechos: 1234567, total: 1234567 }, { porcentaje: 100, cuenta: "1,234,567 de 1,234,567 asientos" }],
  [null, null],
])("progress %o", (avance, esperado) => expect(medidaAvance(avance)).toEqual(esperado));

test.each([[14.99, MENSAJE_ESPERA], [15, MENSAJE_LARGO + MENSAJE_ESPERA]])("after %d s", (s, texto) => expect(lineaEspera(s)).toBe(texto));
