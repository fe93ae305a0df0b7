// Two archived versions of one definitive register set side by side: the documents added, left
// out or changed from the earlier to the later, each change named field by field.
import { camposDiseno, centavos, etiquetaDocumento, ETIQUETAS, llaveFila, mismoValor, normalizarFila, type FilaSire } from "../filas";
import type { ContextoSire, DocumentoSire } from "../panel";

export interface ContenidoDefinitivo {
  documentos: readonly DocumentoSire[];
  observaciones: readonly string[];
}

export interface LineaVersion {
  id: string;
  libro: string;
  documento: string;
  tercero: string;
  baseAntes: string;
  baseDespues: string;
  igvAntes: string;
  igvDespues: string;
  accion: "Modificar" | "Excluir" | "Agregar";
  car: string;
  antes: string;
  despues: string;
  detalle: string;
}

interface Indexada {
  fila: FilaSire;
  car: string;
  baseRegistro: string;
  igvRegistro: string;
  totalRegistro: string;
}

const texto = (v: unknown) => (v === null || v === undefined ? "" : String(v).trim());

function indexar(ctx: ContextoSire, c: ContenidoDefinitivo): Map<string, Indexada> {
  const mapa = new Map<string, Indexada>();
  for (const d of c.documentos) {
    const fila = normalizarFila(ctx, d);
    const llave = llaveFila(ctx.libro, fila);
    if (mapa.has(llave)) throw `Clave duplicada en el registro. Revisa ${etiquetaDocumento(fila)}`;
    mapa.set(llave, { fila, car: texto(d.car), baseRegistro: texto(d.base), igvRegistro: texto(d.igv), totalRegistro: texto(d.total) });
  }
  return mapa;
}

const REGISTRO = [["base", "baseRegistro"], ["igv", "igvRegistro"], ["total", "totalRegistro"]] as const;

function cambios(ctx: ContextoSire, a: Indexada, b: Indexada): string[] {
  const lista: string[] = [];
  const par = (nombre: string, x: string, y: string) => lista.push(`${nombre} ${x || "—"} → ${y || "—"}`);
  if (a.car !== b.car) par("car", a.car, b.car);
  const listados = new Set<string>();
  for (const campo of camposDiseno(ctx.libro)) {
    if (mismoValor(campo, a.fila[campo], b.fila[campo])) continue;
    listados.add(campo);
    par(ETIQUETAS[campo], a.fila[campo], b.fila[campo]);
  }
  for (const [campo, propio] of REGISTRO) {
    if (!listados.has(campo) && centavos(a[propio]) !== centavos(b[propio])) par(propio, a[propio], b[propio]);
  }
  return lista;
}

/** The lines of change from `antes` to `despues`, the earlier version's keys first. */
export function compararVersiones(ctx: ContextoSire, antes: ContenidoDefinitivo, despues: ContenidoDefinitivo): LineaVersion[] {
  const a = indexar(ctx, antes);
  const b = indexar(ctx, despues);
  const llaves = [...a.keys(), ...[...b.keys()].filter((k) => !a.has(k))];
  const lineas: LineaVersion[] = [];
  for (const llave of llaves) {
    const x = a.get(llave);
    const y = b.get(llave);
    const detalle = x && y ? cambios(ctx, x, y) : [];
    if (x && y && detalle.length === 0) continue;
    const ultima = (y ?? x)!;
    lineas.push({
      id: llave,
      libro: ctx.libro,
      documento: etiquetaDocumento(ultima.fila),
      tercero: ultima.fila.id,
      baseAntes: x?.baseRegistro ?? "",
      baseDespues: y?.baseRegistro ?? "",
      igvAntes: x?.igvRegistro ?? "",
      igvDespues: y?.igvRegistro ?? "",
      accion: x && y ? "Modificar" : x ? "Excluir" : "Agregar",
      car: ultima.car,
      antes: x?.fila.total ?? "",
      despues: y?.fila.total ?? "",
      detalle: detalle.length > 0 ? detalle.join(" · ") : x ? "Ausente en versión posterior" : "Alta en versión posterior",
    });
  }
  return lineas;
}
