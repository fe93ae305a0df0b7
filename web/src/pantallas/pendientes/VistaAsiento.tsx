// An entry as the pending items show it: its heading, its lines with totals and each line's
// document data; and the source documents and migrated amounts of a pending item.
import { leerImporteLibre, mostrarImporte } from "../../lib/dinero";
import type { AsientoOriginal, DocumentoOrigen, LineaAsiento } from "./api";
import { CAMPOS_DOCUMENTO } from "./pendientes";

const celda = (t: string | undefined) => (t && t.trim() !== "" ? t : "—");
const importe = (t: string | undefined) => (t && leerImporteLibre(t) !== 0n ? mostrarImporte(leerImporteLibre(t)) : "—");

export function VistaAsiento({ fecha, subdiario, glosa, lineas }: { fecha?: string; subdiario?: string; glosa?: string; lineas: readonly LineaAsiento[] }) {
  let debe = 0n;
  let haber = 0n;
  for (const l of lineas) {
    debe += leerImporteLibre(l.debe);
    haber += leerImporteLibre(l.haber);
  }
  const datos = lineas.flatMap((l, i) =>
    CAMPOS_DOCUMENTO.filter(([k]) => l[k]).length === 0
      ? []
      : [`Partida ${i + 1} · ${CAMPOS_DOCUMENTO.filter(([k]) => l[k]).map(([k, etiqueta]) => `${etiqueta} · ${l[k]}`).join(" · ")}`],
  );
  return (
    <div className="flex flex-col gap-2 text-sm">
      <p className="font-medium">{`${fecha ?? ""} · ${subdiario ?? ""} · ${glosa ?? ""}`}</p>
      {lineas.length === 0 ? (
        <p className="text-muted-foreground">Sin partidas.</p>
      ) : (
        <div className="overflow-x-auto rounded-lg border">
          <table className="w-full">
            <thead className="border-b bg-muted/50 text-left text-muted-foreground">
              <tr>
                {["Cuenta", "Anexo", "Referencia", "Centro de costo"].map((t) => (
                  <th key={t} className="px-3 py-1.5 font-medium">{t}</th>
                ))}
                <th className="px-3 py-1.5 text-right font-medium">Debe</th>
                <th className="px-3 py-1.5 text-right font-medium">Haber</th>
              </tr>
            </thead>
            <tbody>
              {lineas.map((l, i) => (
                <tr key={i} className="border-b last:border-0">
                  <td className="px-3 py-1.5 font-mono">{celda(l.cuenta)}</td>
                  <td className="px-3 py-1.5">{celda(l.anexo)}</td>
                  <td className="px-3 py-1.5">{celda(l.referencia)}</td>
                  <td className="px-3 py-1.5">{celda(l.centroCosto)}</td>
                  <td className="px-3 py-1.5 text-right tabular-nums">{importe(l.debe)}</td>
                  <td className="px-3 py-1.5 text-right tabular-nums">{importe(l.haber)}</td>
                </tr>
              ))}
            </tbody>
            <tfoot className="border-t font-medium">
              <tr>
                <td colSpan={4} className="px-3 py-1.5">Total S/</td>
                <td className="px-3 py-1.5 text-right tabular-nums">{mostrarImporte(debe)}</td>
                <td className="px-3 py-1.5 text-right tabular-nums">{mostrarImporte(haber)}</td>
              </tr>
            </tfoot>
          </table>
        </div>
      )}
      {datos.map((d) => (
        <p key={d} className="text-muted-foreground">{d}</p>
      ))}
    </div>
  );
}

function lineaDocumento(d: DocumentoOrigen): string {
  return [d.codigo, d.tipo, d.serie, d.numero, d.tercero, d.fecha, d.vence && `Vence ${d.vence}`, d.tc && `TC ${d.tc}`, d.glosa]
    .filter((x): x is string => Boolean(x && x.trim()))
    .join(" · ");
}

export function DatosOrigen({ original }: { original: AsientoOriginal }) {
  const documentos = original.origen === undefined ? [] : Array.isArray(original.origen) ? original.origen : [original.origen];
  const detalles = original.lineas.flatMap((l, i) => {
    const d = l.detalleMigrado;
    if (!d) return [];
    let t = `Partida ${i + 1} · ${l.cuenta} · ${d.dh === "H" ? "Haber" : "Debe"} · S/ ${d.sol}`;
    if (d.dol) t += ` · US$ ${d.dol}`;
    if (d.estado) t += ` · Estado ${d.estado}`;
    return [t];
  });
  return (
    <details className="rounded-md border px-3 py-2 text-sm">
      <summary className="cursor-pointer font-medium">Documento e importes de origen</summary>
      <div className="flex flex-col gap-1 pt-2">
        {documentos.map((d, i) => (
          <p key={`d${i}`}>{lineaDocumento(d)}</p>
        ))}
        {detalles.map((t, i) => (
          <p key={`l${i}`}>{t}</p>
        ))}
      </div>
    </details>
  );
}
