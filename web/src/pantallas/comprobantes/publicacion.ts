// What a post leaves in the voucher editor: the voucher that follows, the names worth offering
// again, the notice, and the help a refused duplicate gets.
import type { SubdiarioDiario } from "./api";
import type { Borrador } from "./borradores";
import { etiquetaSubdiario } from "./editor";

/** The documents' RUCs and names of a posted voucher, to offer them in the next ones. */
export function nombresDe(hecho: Borrador): { ruc: string; nombre: string }[] {
  return [hecho.documentoComun, ...hecho.lineas]
    .filter((d) => d.rucTercero && d.razonSocial)
    .map((d) => ({ ruc: d.rucTercero as string, nombre: (d.razonSocial as string).trim() }));
}

/** The fresh voucher `nuevo` after posting `hecho`: its date, journal and common document carry on,
 * with the next reference number. */
export function siguienteBorrador(hecho: Borrador, nuevo: Borrador, referencia: string): Borrador {
  const siguiente: Borrador = {
    ...nuevo,
    fecha: hecho.fecha,
    subdiario: hecho.subdiario,
    documentoComun: { ...hecho.documentoComun, referencia },
  };
  if (hecho.numeracion) siguiente.numeracion = hecho.numeracion;
  if (hecho.monedaOperacion) siguiente.monedaOperacion = hecho.monedaOperacion;
  // The mode carries on; an agreed rate is typed again for each voucher, never posted stale.
  if (hecho.modalidadCambio) siguiente.modalidadCambio = hecho.modalidadCambio;
  if (hecho.fechaCambio && !hecho.documentoId) siguiente.fechaCambio = hecho.fechaCambio;
  return siguiente;
}

export function avisoPublicado(subdiario: SubdiarioDiario | undefined, clave: string, numero: number): string {
  return `Comprobante guardado · ${subdiario ? etiquetaSubdiario(subdiario) : clave} · ${String(numero).padStart(5, "0")}`;
}

/** The help a refused post offers, from the server's message; null when it is no duplicate. */
export function duplicadoDe(texto: string): "cobertura" | "independiente" | null {
  if (texto.includes("duplicaría destinos")) return "independiente";
  if (texto.includes("duplicado del mismo documento")) return "cobertura";
  return null;
}
