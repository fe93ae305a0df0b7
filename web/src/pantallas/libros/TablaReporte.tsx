// A report record drawn on screen as a plain table.
import { mostrarImporteConSigno } from "../../lib/dinero";
import { mostrarFecha } from "../../lib/fecha";
import type { Fila, Reporte } from "../../lib/reportes/registro";

/** A report record drawn as a plain table: amounts right-aligned, total and section rows stressed. */
export function TablaReporte({ reporte, titulo }: { reporte: Reporte; titulo?: string }) {
  const clase = (f: Fila) => (f.totalGeneral || f.inicioMes ? "bg-primary text-primary-foreground font-semibold" : f.total || f.seccion ? "bg-muted font-semibold" : "");
  return (
    <div className="overflow-x-auto rounded-lg border">
      <table className="w-full text-sm">
        {titulo && <caption className="px-3 py-2 text-left font-semibold">{titulo}</caption>}
        <thead className="bg-muted/60 text-left">
          <tr>
            {reporte.columnas.map((c) => (
              <th key={c} className="px-2 py-1.5 font-medium whitespace-nowrap">
                {c}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {reporte.filas.map((f, i) => (
            <tr key={i} className={`border-t ${clase(f)}`}>
              {f.celdas.map((c, j) => (
                <td key={j} className={`px-2 py-1 ${typeof c === "bigint" ? "text-right tabular-nums whitespace-nowrap" : ""}`}>
                  {typeof c === "bigint" ? mostrarImporteConSigno(c) : typeof c === "string" ? mostrarFecha(c) : c}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
