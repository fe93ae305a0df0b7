// Journals: the list's search and state filter, the delete lock and the rows sent to `guardar_subdiario`.
import { normalizar } from "../empresas/texto";

export interface Subdiario {
  clave: string;
  codigo: string;
  nombre: string;
  activo: boolean;
  version: string;
  movimientos: boolean;
  plantillas: number;
}

export interface DatosSubdiario {
  clave?: string;
  version?: string;
  eliminar: boolean;
  codigo: string | null;
  nombre: string | null;
  activo: boolean;
}

export type Estado = "todos" | "activos" | "inactivos";

export function etiqueta(s: Pick<Subdiario, "codigo" | "nombre">): string {
  return `${s.codigo} - ${s.nombre}`;
}

export function filtrarSubdiarios(lista: readonly Subdiario[], busqueda: string, estado: Estado): Subdiario[] {
  const t = normalizar(busqueda.trim());
  return lista.filter(
    (s) => (estado === "todos" || s.activo === (estado === "activos")) && normalizar(etiqueta(s)).includes(t),
  );
}

/** Why the delete button is disabled, or its hint when it is not. */
export function motivoBloqueo(s: Subdiario): { bloqueado: boolean; pista: string } {
  if (s.movimientos) return { bloqueado: true, pista: "Tiene movimientos registrados" };
  if (s.plantillas > 0) return { bloqueado: true, pista: "Tiene plantillas vinculadas" };
  return { bloqueado: false, pista: "Eliminar subdiario" };
}

export interface FormularioSubdiario {
  codigo: string;
  nombre: string;
  activo: boolean;
}

export const CODIGO_SUBDIARIO = /^[A-Z0-9]{2,4}$/;

/** What the page sends for a new or edited journal; the database upper-cases and trims again. */
export function datosGuardar(f: FormularioSubdiario, editado: Subdiario | null): DatosSubdiario {
  return {
    ...(editado ? { clave: editado.clave, version: editado.version } : {}),
    eliminar: false,
    codigo: f.codigo.trim().toUpperCase(),
    nombre: f.nombre,
    activo: f.activo,
  };
}

export function datosEliminar(s: Subdiario): DatosSubdiario {
  return { clave: s.clave, version: s.version, eliminar: true, codigo: null, nombre: null, activo: false };
}

export function avisoCopia(n: number): string {
  return n > 0 ? `Subdiarios incorporados · ${n}` : "Todos los códigos ya existían en esta empresa.";
}
