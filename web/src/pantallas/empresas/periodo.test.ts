import { expect, test } from "vitest";
import { aniosDelDialogo, leerAnio, periodoTrasEditar, reabreMismoMes } from "./periodo";

test.each([
  ["first year 2010, no period, 2025", 2010, 2025, 2025, [2026, 2025, 2024, 2023, 2022, 2021, 2020, 2010], 2025],
  ["a first year inside the window is not repeated", 2022, 2025, 2025, [2026, 2025, 2024, 2023, 2022], 2025],
  ["an old open period widens the window downwards", 1, 2015, 2025, [2026, 2025, 2024, 2023, 2022, 2021, 2020, 2019, 2018, 2017, 2016, 2015, 2014, 2013, 2012, 2011, 2010, 1], 2015],
  ["a first year after today shows that year first", 2030, 2025, 2025, [2030], 2030],
  ["the list never passes 9999", 9999, 9999, 9999, [9999], 9999],
])("%s", (_, primer, inicial, actual, anios, primero) => expect(aniosDelDialogo(primer, inicial, actual)).toEqual({ anios, inicial: primero }));

test.each([
  ["2024", 2010, 2024], ["2009", 2010, null], ["10000", 1, null], ["", 1, null], ["20.5", 1, null], [" 1999 ", 1, 1999],
])("typed year %j with first year %i", (texto, primer, anio) => expect(leerAnio(texto, primer)).toBe(anio));

const marzo = { ruc: "20100070970", nombre: "A", year: "2024", month: 3 };

test.each([
  ["first year 2024 reopens March", marzo, 2024, false, true],
  ["first year 2025 leaves no period", marzo, 2025, false, false],
  ["read-only never opens", marzo, 2020, true, false],
  ["no open period", null, 1, false, false],
])("choosing a company: %s", (_, periodo, primer, soloLectura, reabre) => expect(reabreMismoMes(periodo, primer, soloLectura)).toBe(reabre));

test.each([
  ["a later first year drops the period", 2025, null],
  ["an earlier one renames it", 2020, { ...marzo, nombre: "Nuevo" }],
])("after an edit: %s", (_, primer, resultado) => expect(periodoTrasEditar(marzo, marzo.ruc, "Nuevo", primer)).toEqual(resultado));

test("another company's period is untouched by an edit", () => expect(periodoTrasEditar(marzo, "20000000001", "X", 3000)).toBe(marzo));
