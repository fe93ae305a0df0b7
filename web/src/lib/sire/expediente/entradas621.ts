// What the form 621 estimate takes of each register: the comparison's books rows, the stored
// proposal and the latest definitive, each either its rows or the alert that leaves it out.
import { compararRegistro } from "../comparar";
import { centavos, llaveFila, normalizarFila, sumaGrupo, type FilaSire } from "../filas";
import type { DocumentoSire, PanelSire } from "../panel";
import { filasVigentes, type DatosExpediente, type FilaRevision, type FinalRegistro } from "./datos";
import { estimar621, type Entrada621, type EntradaFuente, type Fila621 } from "./formulario621";

function deDocumentos(panel: PanelSire, nombre: string, contenido: FinalRegistro | { documentos: readonly DocumentoSire[]; observaciones: readonly string[] } | null): EntradaFuente {
  if (!contenido) return null;
  const l = panel.libro;
  if (contenido.observaciones.length > 0) return { omitir: `${l} · ${nombre} con filas observadas. Se omite el subtotal incompleto.` };
  const filas: FilaSire[] = [];
  const llaves = new Set<string>();
  for (const d of contenido.documentos) {
    const f = normalizarFila(panel, d);
    const crudos = l === "RCE" ? d.camposRce : d.camposRvie;
    if (crudos && crudos.length > 0) {
      const dice = (campo: "base" | "igv" | "total") => (d[campo] === undefined || d[campo] === null || d[campo] === "" ? null : centavos(String(d[campo])));
      const propio = (campo: "base" | "igv" | "total") => (l === "RCE" ? sumaGrupo(f, campo) : centavos(f[campo]));
      if ((["base", "igv", "total"] as const).some((c) => dice(c) !== null && dice(c) !== propio(c))) {
        return { omitir: `${l} · Verifica el desglose de ${nombre} frente a los importes del registro.` };
      }
    }
    const llave = llaveFila(l, f);
    if (llaves.has(llave)) return { omitir: `${l} · Duplicados en ${nombre}` };
    llaves.add(llave);
    filas.push(f);
  }
  return { filas };
}

export function entrada621(panel: PanelSire, final: FinalRegistro | null): Entrada621 {
  const comparadas = compararRegistro(panel);
  const libro = panel.libro;
  const conAsiento = comparadas.filter((f) => f.contabilizado && f.zulk);
  let zulk: EntradaFuente;
  if (conAsiento.length === 0) {
    zulk = final && final.documentos.length === 0 && panel.locales.length === 0 ? { filas: [] } : null;
  } else if (conAsiento.some((f) => f.asientos.length !== 1 || f.asientos[0].multiple || f.origen === "Asiento")) {
    zulk = { omitir: `${libro} · Faltan desgloses individuales en Zulk.` };
  } else {
    zulk = { filas: conAsiento.map((f) => f.zulk!) };
  }
  return {
    libro,
    moneda: panel.moneda,
    pendientes: comparadas.filter((f) => f.pendientes.length > 0).length,
    fuentes: { zulk, propuesta: deDocumentos(panel, "propuesta", panel.propuesta), definitivo: deDocumentos(panel, "definitivo", final) },
  };
}

/** The rows the estimate takes: the edits when there are, else the stored revision. */
export function filas621(m: { datos: DatosExpediente; edicion: readonly FilaRevision[] | null }): { filas: Fila621[]; alertas: string[] } {
  const revision = filasVigentes(m.datos, "621", m.edicion);
  const d = m.datos.mes;
  return estimar621([entrada621(d.RCE.panel, d.RCE.final), entrada621(d.RVIE.panel, d.RVIE.final)], revision);
}

