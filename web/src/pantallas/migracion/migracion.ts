// What the migration screens decide: the step shown, the companies filter and line, the years
// chosen and when each confirming button may be pressed.
import type { EmpresaOrigen, Modalidad, VistaPrevia } from "./api";

export const CARPETAS = [
  { clave: "Data", ayuda: "Contiene el catálogo de empresas (cBooks.DBF)." },
  { clave: "Work~", ayuda: "Contiene las carpetas de cada RUC y sus ejercicios." },
] as const;

export const PASOS = ["Origen", "Empresa y ejercicios", "Revisión", "Resultado"] as const;

/** Index in PASOS of the current step. */
export function pasoActual(e: { escrito: boolean; revisando: boolean; empresas: boolean }): number {
  if (e.escrito) return 3;
  if (e.revisando) return 2;
  return e.empresas ? 1 : 0;
}

export function filtrarOrigen(empresas: readonly EmpresaOrigen[], consulta: string): EmpresaOrigen[] {
  const q = consulta.trim().toLowerCase();
  if (!q) return [...empresas];
  return empresas.filter((e) => e.ruc.includes(q) || e.nombre.toLowerCase().includes(q));
}

/** The second line of a company's button, and whether it can be chosen. */
export function lineaOrigen(e: EmpresaOrigen, registradas: ReadonlySet<string>): { texto: string; elegible: boolean } {
  if (!e.nombre) return { texto: `${e.ruc} · Falta en el catálogo`, elegible: false };
  if (registradas.has(e.ruc)) return { texto: `${e.ruc} · En Zulk · Plan, conciliación y plantillas`, elegible: true };
  return { texto: `${e.ruc} · ${e.ejercicios.join(", ")}`, elegible: true };
}

/** The chosen years after ticking or unticking one, kept ascending. */
export function alternarEjercicio(elegidos: readonly number[], anio: number, marcado: boolean): number[] {
  const resto = elegidos.filter((a) => a !== anio);
  return (marcado ? [...resto, anio] : resto).sort((a, b) => a - b);
}

export function puedeImportar(e: { vista: VistaPrevia | null; revisado: boolean; ruc: string; escrito: string; modalidad: Modalidad }): boolean {
  const v = e.vista;
  if (!v || Object.keys(v.bloqueos).length > 0 || !e.revisado || e.escrito !== e.ruc) return false;
  return v.pendientes === 0 || (e.modalidad.modo === "observaciones" && e.modalidad.acepto);
}

export function botonImportar(v: VistaPrevia, modalidad: Modalidad): string {
  return v.pendientes > 0 && modalidad.modo === "observaciones" ? "Importar con observaciones" : "Crear empresa e importar";
}

export function textoAcepto(n: number): string {
  return `Acepto importar con ${n} ${n === 1 ? "asiento pendiente" : "asientos pendientes"}. Asumo la responsabilidad de la revisión y entiendo que los saldos y reportes pueden variar hasta completar la regularización.`;
}

const grupos = new Intl.NumberFormat("es-PE", { useGrouping: "always", maximumFractionDigits: 0 });
export const cifra = (n: number) => grupos.format(n);
