// The dossier's ZIP of originals, supporting documents and workbooks with the SHA-256 of every
// entry, written entry by entry into the save as each part arrives.
import { EscritorZip } from "../../../lib/archivos/escritorZip";
import { enMemoria, type Salida } from "../../../lib/archivos/salida";
import { deBase64PorPartes, huellaSha256 } from "../../../lib/bytes";
import type { PeriodoSire } from "../../../lib/sire/control";
import { excelControl } from "../../../lib/sire/excelControl";
import { excelExpediente } from "../../../lib/sire/excelExpediente";
import type { DatosExpediente } from "../../../lib/sire/expediente/datos";
import { documentosMes } from "../../../lib/sire/expediente/tablas";
import type { Libro } from "../../../lib/sire/panel";
import { apiControl } from "../api";
import { apiExpediente } from "./datos";

export const LIMITE_ZIP = 160 * 1024 * 1024;
export const ZIP_GRANDE = "El expediente supera 160 MB. Descarga los originales por separado.";
const ADJUNTO_FUERA = "Adjunto fuera del expediente.";
const NIVEL = 4;

/** A stored part's name as an entry: anything but letters, digits, ".", "_" and "-" becomes "_". */
export function nombreEntrada(nombre: string): string {
  return nombre.replace(/[^A-Za-z0-9._-]/g, "_");
}

/** What the ZIP needs from outside: the commands, replaceable in tests. */
export interface FuentesZip {
  recuperar: (p: PeriodoSire, id: string) => Promise<{ nombre: string; contenido: string }[]>;
  sustento: (p: PeriodoSire, documento: string, clase: string) => Promise<string>;
}

const FUENTES: FuentesZip = { recuperar: apiControl.recuperar, sustento: apiExpediente.sustento };

/** The ZIP, written into `salida`; the caller saves it only once this ends. */
export async function zipExpediente(d: DatosExpediente, p: PeriodoSire, empresa: string, salida: Salida, fuentes: FuentesZip = FUENTES, limite = LIMITE_ZIP): Promise<void> {
  const aaaamm = `${p.ejercicio}${String(p.mes).padStart(2, "0")}`;
  const zip = new EscritorZip(salida);
  const huellas: Record<string, string> = {};
  let bytes = 0;
  const agregar = async (nombre: string, contenido: Uint8Array) => {
    bytes += contenido.length;
    if (bytes > limite) throw ZIP_GRANDE;
    huellas[nombre] = await huellaSha256(contenido);
    await zip.archivo(nombre, contenido, NIVEL);
  };
  const texto = (t: string) => new TextEncoder().encode(t);
  const libros: readonly Libro[] = ["RCE", "RVIE"];

  for (const libro of libros) {
    const panel = d.mes[libro].panel;
    if (panel.ruc !== p.ruc || panel.periodo !== aaaamm || panel.libro !== libro) throw "Mezcla de empresas o períodos.";
    await agregar(`${libro}/Revision_local.json`, texto(JSON.stringify(panel)));
    for (const clase of ["registro", "constancia"] as const) {
      const ultimo = d.control[libro]?.[clase];
      if (!ultimo) continue;
      if (!d.carpeta.versiones.some((v) => String(v.id) === String(ultimo.id) && v.libro === libro && v.clase === clase)) throw "Actualiza el control antes de descargar.";
      const partes = await fuentes.recuperar(p, String(ultimo.id));
      if (partes.length === 0) throw "Falta el archivo original.";
      for (const [i, parte] of partes.entries()) await agregar(`${libro}/${clase}/${nombreEntrada(`${i + 1}_${parte.nombre}`)}`, await deBase64PorPartes(parte.contenido));
    }
  }

  const delMes = new Map<string, Libro>();
  for (const libro of libros) for (const l of documentosMes(d, libro)) delMes.set(l.id, libro);
  for (const a of d.carpeta.adjuntos) {
    const libro = delMes.get(a.documento);
    if (!libro || !/^[A-Za-z0-9_-]+$/.test(a.documento) || !["XML", "CDR", "PDF"].includes(a.clase)) throw ADJUNTO_FUERA;
    const contenido = await deBase64PorPartes(await fuentes.sustento(p, a.documento, a.clase));
    if ((await huellaSha256(contenido)) !== a.huella.toLowerCase()) throw "No coincide la huella del adjunto. Actualiza el expediente.";
    await agregar(`${libro}/Sustentos/${a.documento}_${a.clase}${a.clase === "PDF" ? ".pdf" : ".xml"}`, contenido);
  }

  await agregar("Revision.xlsx", await enMemoria((s) => excelExpediente(d, p, s)));
  await agregar("Control.xlsx", await enMemoria((s) => excelControl(d.control, p.ruc, empresa, aaaamm, s)));
  await agregar("Expediente.json", texto(JSON.stringify({ ruc: p.ruc, periodo: aaaamm, estado: d.control.estado, carpeta: d.carpeta })));
  await zip.archivo("SHA256.json", texto(JSON.stringify(huellas, null, 2)), NIVEL);
  await zip.terminar();
}
