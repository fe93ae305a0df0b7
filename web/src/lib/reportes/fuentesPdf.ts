// The Roboto faces the report PDFs are set in, as TrueType bytes for the PDF writer.
import { deBase64 } from "../bytes";

export type Cara = "Regular" | "Medium" | "Italic" | "MediumItalic";
export const CARAS: readonly Cara[] = ["Regular", "Medium", "Italic", "MediumItalic"];

let cargadas: Promise<Record<Cara, Uint8Array>> | null = null;

/** Each face once per worker: the fonts' module is large. */
export function fuentesPdf(): Promise<Record<Cara, Uint8Array>> {
  cargadas ??= import("pdfmake/build/vfs_fonts").then((m) => {
    // A CommonJS bundle: its object is the `default` export in the page's build and under node.
    const vfs = ("default" in m && m.default ? m.default : m) as unknown as Record<string, string>;
    return Object.fromEntries(CARAS.map((c) => [c, deBase64(vfs[`Roboto-${c}.ttf`])])) as Record<Cara, Uint8Array>;
  });
  return cargadas;
}
