// The workspace's sections and who sees each of them in the sidebar.
import type { Rol } from "../../lib/comandos";

export type Seccion =
  | "inicio" | "asientos" | "comprobantes" | "destinos" | "documentos" | "cartera" | "pendientes" | "sire"
  | "controlSire" | "plantillas" | "subdiarios" | "terceros" | "cambios" | "plan" | "reportes" | "graficos"
  | "usuarios" | "migracion" | "respaldos";

export type Grupo = "Trabajo contable" | "Administración";

type Quien = "todos" | "gestion" | "adminServidor";

export const SECCIONES: readonly { clave: Seccion; titulo: string; grupo: Grupo; quien: Quien }[] = [
  { clave: "inicio", titulo: "Inicio", grupo: "Trabajo contable", quien: "todos" },
  { clave: "asientos", titulo: "Asientos contables", grupo: "Trabajo contable", quien: "todos" },
  { clave: "comprobantes", titulo: "Comprobantes", grupo: "Trabajo contable", quien: "todos" },
  { clave: "destinos", titulo: "Asientos de destino", grupo: "Trabajo contable", quien: "todos" },
  { clave: "documentos", titulo: "Documentos tributarios", grupo: "Trabajo contable", quien: "todos" },
  { clave: "cartera", titulo: "Cuentas por cobrar y pagar", grupo: "Trabajo contable", quien: "todos" },
  { clave: "pendientes", titulo: "Pendientes de migración", grupo: "Trabajo contable", quien: "todos" },
  { clave: "sire", titulo: "SUNAT · SIRE", grupo: "Trabajo contable", quien: "todos" },
  { clave: "controlSire", titulo: "Control SIRE", grupo: "Trabajo contable", quien: "todos" },
  { clave: "plantillas", titulo: "Plantillas contables", grupo: "Trabajo contable", quien: "todos" },
  { clave: "subdiarios", titulo: "Subdiarios", grupo: "Trabajo contable", quien: "todos" },
  { clave: "terceros", titulo: "Terceros", grupo: "Trabajo contable", quien: "todos" },
  { clave: "cambios", titulo: "Tipo de cambio", grupo: "Trabajo contable", quien: "todos" },
  { clave: "plan", titulo: "Plan de cuentas", grupo: "Trabajo contable", quien: "todos" },
  { clave: "reportes", titulo: "Reportes", grupo: "Trabajo contable", quien: "todos" },
  { clave: "graficos", titulo: "Gráficos", grupo: "Trabajo contable", quien: "todos" },
  { clave: "usuarios", titulo: "Usuarios y accesos", grupo: "Administración", quien: "gestion" },
  { clave: "migracion", titulo: "Migración contable", grupo: "Administración", quien: "adminServidor" },
  { clave: "respaldos", titulo: "Respaldos y restauración", grupo: "Administración", quien: "adminServidor" },
];

/** Sections that show nothing without an open period. */
export const LIGADAS_A_PERIODO: ReadonlySet<Seccion> = new Set<Seccion>([
  "inicio", "graficos", "asientos", "comprobantes", "destinos", "documentos", "cartera", "sire", "controlSire",
  "plantillas", "terceros", "cambios", "reportes",
]);

export const SECCIONES_ANCHAS: ReadonlySet<Seccion> = new Set<Seccion>(["asientos", "comprobantes", "documentos", "cartera", "sire", "controlSire"]);

export const NOMBRES_ROL: Record<Rol, string> = { administrador: "Administrador", jefe: "Jefe", asistente: "Asistente" };

export function gestiona(rol: Rol): boolean {
  return rol === "administrador" || rol === "jefe";
}

export function seccionesVisibles(rol: Rol, servidor: boolean) {
  return SECCIONES.filter(({ quien }) =>
    quien === "todos" || (quien === "gestion" ? gestiona(rol) : rol === "administrador" && servidor),
  );
}

export function titulo(seccion: Seccion): string {
  return SECCIONES.find((s) => s.clave === seccion)?.titulo ?? "";
}

/** The first letter of each of the first two words, in capitals. */
export function iniciales(nombre: string): string {
  return nombre
    .trim()
    .split(/\s+/)
    .slice(0, 2)
    .map((palabra) => Array.from(palabra)[0] ?? "")
    .join("")
    .toLocaleUpperCase("es-PE");
}

/** The tile of the folded sidebar: the first two characters of the company name, in capitals. */
export function inicialesEmpresa(nombre: string): string {
  return Array.from(nombre.trim()).slice(0, 2).join("").toLocaleUpperCase("es-PE");
}
