// What the backups section writes from the program's data: the kind of a file from its name,
// sizes, dates and the schedule's summary lines.

/** The kind of a backup file, from its name (the first rule that matches). */
export function tipoDeArchivo(nombre: string): string {
  const previo = /^zulk-actualizacion-(\d+\.\d+\.\d+)-a-(\d+\.\d+\.\d+)-/.exec(nombre);
  if (previo) return `Antes de actualizar · ${previo[1]} → ${previo[2]}`;
  const empresa = /^zulk-auto-empresa-(\d{11})-/.exec(nombre);
  if (empresa) return `Automático · RUC ${empresa[1]}`;
  if (nombre.startsWith("zulk-auto-")) return "Automático · Servidor";
  if (nombre.startsWith("zulk-previo-empresa-")) return "Empresa · Copia previa";
  if (nombre.startsWith("zulk-previo-")) return "Servidor · Copia previa";
  if (nombre.startsWith("zulk-manual-empresa-")) return "Empresa";
  if (nombre.startsWith("zulk-manual-")) return "Servidor";
  return "Archivo";
}

/** Whether the file of `ruta` (either separator) is a pre-update backup, whose key this server may keep. */
export function esPrevioActualizacion(ruta: string): boolean {
  return ruta.slice(Math.max(ruta.lastIndexOf("/"), ruta.lastIndexOf("\\")) + 1).startsWith("zulk-actualizacion-");
}

const decimal = new Intl.NumberFormat("es-PE", { maximumFractionDigits: 1 });
const enteros = new Intl.NumberFormat("es-PE", { useGrouping: "always", maximumFractionDigits: 0 });

export function tamano(bytes: number): string {
  return bytes >= 1048576 ? `${decimal.format(bytes / 1048576)} MB` : `${decimal.format(bytes / 1024)} KB`;
}

export function cantidad(n: number): string {
  return enteros.format(n);
}

const formatoFecha = new Intl.DateTimeFormat("es-PE", { dateStyle: "medium", timeStyle: "short" });

export function fecha(texto: string): string {
  const d = new Date(texto);
  return Number.isNaN(d.getTime()) ? texto : formatoFecha.format(d);
}

export function copias(n: number): string {
  return n === 1 ? "1 copia" : `${n} copias`;
}

export function ultimaCopia(ultimo: string | null | undefined): string {
  return ultimo ? `Última copia el ${fecha(ultimo)}` : "Primera copia pendiente";
}

export const PRIMEROS = 8;
export const MAS = 12;

export interface EmpresaElegible {
  ruc: string;
  razon_social: string;
}

/** The companies whose RUC or name contains the trimmed query, both in lower case for "es". */
export function filtrarEmpresas<T extends EmpresaElegible>(empresas: T[], consulta: string): T[] {
  const q = consulta.trim().toLocaleLowerCase("es");
  if (!q) return empresas;
  return empresas.filter((e) => e.ruc.toLocaleLowerCase("es").includes(q) || e.razon_social.toLocaleLowerCase("es").includes(q));
}

/** The chosen RUCs that are no longer on the server, in the order chosen. */
export function rucsAusentes(elegidas: string[], empresas: EmpresaElegible[]): string[] {
  return elegidas.filter((r) => !empresas.some((e) => e.ruc === r));
}

/** The selection with the filtered RUCs added, each once. */
export function marcar(elegidas: string[], filtradas: EmpresaElegible[]): string[] {
  return [...elegidas, ...filtradas.map((e) => e.ruc).filter((r) => !elegidas.includes(r))];
}
