import { expect, test } from "vitest";
import { esFechaValida, FORMATO_HORA, FORMATO_MES, instanteFecha, leerFecha, mostrarFecha, mostrarFechaHora, mostrarMes, problemaFecha, problemaHora, problemaMes, tecleoFecha } from "./fecha";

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

test.each([
  // Bare digits are grouped day first as they are typed.
  ["2", "2"],
  ["250", "25/0"],
  ["25032", "25/03/2"],
  ["25032026", "25/03/2026"],
  ["250320261", "25/03/2026"],
  // What follows a slash the field put in goes on filling the parts.
  ["25/032", "25/03/2"],
  ["25/03/20261", "25/03/2026"],
  // Slashes typed by hand, or left by a deletion, stay where they are.
  ["5/3/2026", "5/3/2026"],
  ["5/032026", "5/03/2026"],
  ["25/", "25/"],
  ["25/03/", "25/03/"],
  ["1/2/3/4", "1/2/34"],
  ["25-03-2026", "25/03/2026"],
  // A pasted ISO date reads day first too.
  ["2026-03-25", "25/03/2026"],
  ["ab1c", "1"],
])("typing %j shows %j", (texto, esperado) => expect(tecleoFecha(texto)).toBe(esperado));

test.each([
  ["25/03/2026", "2026-03-25"],
  ["5/3/2026", "2026-03-05"],
  ["29/02/2024", "2024-02-29"],
  ["29/02/2026", null],
  ["31/04/2026", null],
  ["00/03/2026", null],
  ["25/13/2026", null],
  ["25/03/26", null],
  ["25/03/0000", null],
  ["", null],
])("the date typed %j is %j", (texto, esperado) => expect(leerFecha(texto)).toBe(esperado));

test.each([
  { texto: "", limites: { min: "2024-03-01", max: "2024-03-31" }, problema: null },
  { texto: "15/03/2024", limites: { min: "2024-03-01", max: "2024-03-31" }, problema: null },
  { texto: "15/03", limites: {}, problema: "Escribe la fecha como dd/mm/aaaa." },
  { texto: "01/04/2024", limites: { min: "2024-03-01", max: "2024-03-31" }, problema: "Elige una fecha entre el 01/03/2024 y el 31/03/2024." },
  { texto: "29/02/2024", limites: { min: "2024-03-01" }, problema: "Elige una fecha desde el 01/03/2024." },
  { texto: "01/04/2024", limites: { max: "2024-03-31" }, problema: "Elige una fecha hasta el 31/03/2024." },
])("the date typed $texto within $limites: $problema", ({ texto, limites, problema }) => expect(problemaFecha(texto, limites)).toBe(problema));

const FORMATOS = { mes: FORMATO_MES, hora: FORMATO_HORA };

test.each<[keyof typeof FORMATOS, string, string, string | null]>([
  ["mes", "032025", "03/2025", "2025-03"],
  ["mes", "3/2025", "3/2025", "2025-03"],
  ["mes", "03-2025", "03/2025", "2025-03"],
  ["mes", "0320251", "03/2025", "2025-03"],
  // A pasted YYYY-MM reads month first too.
  ["mes", "2025-03", "03/2025", "2025-03"],
  ["mes", "13/2025", "13/2025", null],
  ["mes", "00/2025", "00/2025", null],
  ["mes", "03/25", "03/25", null],
  // The 24-hour clock: an afternoon hour is typed and shown as such.
  ["hora", "1830", "18:30", "18:30"],
  ["hora", "18.30", "18:30", "18:30"],
  ["hora", "18h30", "18:30", "18:30"],
  ["hora", "9:05", "9:05", "09:05"],
  ["hora", "00:00", "00:00", "00:00"],
  ["hora", "23:59", "23:59", "23:59"],
  ["hora", "24:00", "24:00", null],
  ["hora", "18:60", "18:60", null],
  ["hora", "183", "18:3", null],
  ["hora", "6:30 PM", "6:30", "06:30"],
])("the %s typed %j shows %j and is %j", (formato, texto, tecleo, valor) => {
  expect(FORMATOS[formato].tecleo(texto)).toBe(tecleo);
  expect(FORMATOS[formato].leer(tecleo)).toBe(valor);
});

test.each([
  ["2025-03", "03/2025"],
  ["2025-03-05", "2025-03-05"],
  ["", ""],
])("month %j on screen is %j", (texto, esperado) => expect(mostrarMes(texto)).toBe(esperado));

test.each([
  { texto: "", limites: { min: "2024-01", max: "9999-12" }, problema: null },
  { texto: "03/2024", limites: { min: "2024-01", max: "9999-12" }, problema: null },
  { texto: "03/", limites: {}, problema: "Escribe el mes como mm/aaaa." },
  { texto: "12/2023", limites: { min: "2024-01", max: "9999-12" }, problema: "Elige un mes entre 01/2024 y 12/9999." },
  { texto: "12/2023", limites: { min: "2024-01" }, problema: "Elige un mes desde 01/2024." },
])("the month typed $texto within $limites: $problema", ({ texto, limites, problema }) => expect(problemaMes(texto, limites)).toBe(problema));

test.each([
  ["", null],
  ["18:30", null],
  ["18:3", "Escribe la hora como hh:mm, de 00:00 a 23:59."],
  ["25:00", "Escribe la hora como hh:mm, de 00:00 a 23:59."],
])("the time typed %j: %j", (texto, problema) => expect(problemaHora(texto)).toBe(problema));

test.each([
  // A date reads day first.
  { tecleo: tecleoFecha, teclas: "25032026", visto: "25/03/2026", borrados: ["25/03/202", "25/03/20", "25/03/2", "25/03/", "25/03", "25/0", "25/", "25", "2", ""] },
  { tecleo: FORMATO_MES.tecleo, teclas: "032025", visto: "03/2025", borrados: ["03/202", "03/20", "03/2", "03/", "03", "0", ""] },
  { tecleo: FORMATO_HORA.tecleo, teclas: "0930", visto: "09:30", borrados: ["09:3", "09:", "09", "0", ""] },
])("a $visto typed key by key, and deleted key by key", ({ tecleo, teclas, visto, borrados }) => {
  let texto = "";
  for (const tecla of teclas) texto = tecleo(texto + tecla);
  expect(texto).toBe(visto);
  const vistos: string[] = [];
  while (texto) vistos.push((texto = tecleo(texto.slice(0, -1))));
  expect(vistos).toEqual(borrados);
});

// A stored date, as commands and files write it: the one check the tray, the SIRE rows and the receivables share.
test.each<[string | null | undefined, number | null]>([
  ["2024-02-29", Date.UTC(2024, 1, 29)], ["2024-12-31", Date.UTC(2024, 11, 31)],
  ["2023-02-29", null], ["2024-04-31", null], ["2024-13-01", null], ["2024-00-10", null], ["2024-1-01", null], ["01/03/2024", null], ["", null], [null, null],
])("%j as a stored date", (texto, instante) => {
  expect(instanteFecha(texto)).toBe(instante);
  expect(esFechaValida(texto)).toBe(instante !== null);
});
