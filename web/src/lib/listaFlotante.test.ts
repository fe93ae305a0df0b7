import { expect, test } from "vitest";
import { lugarLista } from "./listaFlotante";

// A field 36 px high in a window 800 px high; the list wants 264 px.
test.each([
  ["near the top: below, whole", 100, { arriba: false, alto: 264 }],
  ["in the middle: below, whole", 400, { arriba: false, alto: 264 }],
  ["near the bottom: above, whole", 600, { arriba: true, alto: 264 }],
  ["lower still: above, whole", 700, { arriba: true, alto: 264 }],
  ["at the very bottom edge: above", 764, { arriba: true, alto: 264 }],
])("%s", (_caso, top, esperado) => {
  expect(lugarLista({ top, bottom: top + 36 }, 264, 800)).toEqual(esperado);
});

test.each([
  // A short window: the larger side wins and the list is cut to it.
  [{ top: 130, bottom: 166 }, 300, { arriba: false, alto: 122 }],
  [{ top: 170, bottom: 206 }, 300, { arriba: true, alto: 158 }],
  // No room at all: one row still shows.
  [{ top: 4, bottom: 296 }, 300, { arriba: false, alto: 32 }],
])("in a 300 px window, a field at %o", (campo, ventana, esperado) => {
  expect(lugarLista(campo, 264, ventana)).toEqual(esperado);
});
