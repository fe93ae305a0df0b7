// A document's series and number: how they are read when two documents are compared (the identity
// the database keeps, SIRE's row key, the batch's keys, the notes and the receivables read them so),
// and the few fixed ways the books and the CAR write them.

/**
 * A series or number as compared: without blanks and in upper case; one made only of digits loses
 * its padding zeros, and all zeros give "0". "E001" keeps its zeros: it is not all digits.
 */
export function numeroComparable(texto: string): string {
  const t = texto.replace(/\s+/g, "").toUpperCase();
  return /^[0-9]+$/.test(t) ? t.replace(/^0+(?=.)/, "") : t;
}

/**
 * A document label ("F001-00012") as the receivables compare it: the same reading, but the label
 * joins series and number, so every run of digits at its start or after a hyphen loses its zeros.
 */
export function etiquetaComparable(texto: string): string {
  return texto
    .replace(/\s+/g, "")
    .toUpperCase()
    .replace(/(^|-)0+(?=\d)/g, "$1");
}

/** The number without the "series-" that some screens type before it ("F001-123" of series F001). */
export function numeroSinSerie(serie: string, numero: string): string {
  return serie && numero.startsWith(`${serie}-`) ? numero.slice(serie.length + 1) : numero;
}

/** Series and number joined as a label: "F001-123", either alone when the other is empty. */
export const unirSerieNumero = (serie: string, numero: string) => [serie, numero].filter(Boolean).join("-");

/** The same label as the books and receivables write it, without repeating a series the number already starts with. */
export function serieGuionNumero(serie: string, numero: string): string {
  if (serie && !numero.startsWith(`${serie}-`)) return numero ? `${serie}-${numero}` : serie;
  return numero;
}

/** A number typed as "F001-123" split into series and number, when the series is empty or its first part. */
export function separarSerie(serie: string, numero: string): [string, string] {
  const m = /^([A-Za-z0-9]+)-([A-Za-z0-9]+)$/.exec(numero);
  if (m && (serie === "" || serie === m[1])) return [m[1], m[2]];
  return [serie, numero];
}

/**
 * Series and number as the CAR writes them, a fixed-width field: the series' last 4 and the
 * number's last 10 characters, padded with zeros; the number without a leading "series-".
 */
export function serieNumeroCar(serie: string, numero: string): string {
  return ultimos(serie, 4) + ultimos(numeroSinSerie(serie, numero), 10);
}

/** The last n characters of a text, padded on the left with zeros to n. */
export const ultimos = (texto: string, n: number) => texto.slice(-n).padStart(n, "0");
