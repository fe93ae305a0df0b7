// What the backups panel lists from the server's answer: the folders to open and a company's name.
import type { Panel } from "./api";

/** The folders backups go to (local, shared schedule, each company's), each once. */
export function carpetas(panel: Panel): string[] {
  const todas = [panel.local, panel.carpeta, ...Object.values(panel.individuales).map((i) => i.carpeta)];
  return [...new Set(todas.filter((c): c is string => Boolean(c)))];
}

export function nombreDe(panel: Panel, ruc: string): string {
  return panel.empresas.find((e) => e.ruc === ruc)?.razon_social ?? "Empresa ausente";
}
