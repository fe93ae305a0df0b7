// A statement's report record drawn as a table whose amounts open the accounts behind them.
import { mostrarImporteConSigno } from "../../lib/dinero";
import type { Fila, Reporte } from "../../lib/reportes/registro";

type Detalle = NonNullable<Fila["detalle"]>[number];

const claseFila = (f: Fila) => (f.total || f.seccion ? "bg-muted font-semibold" : "");
const enlace = "text-primary underline decoration-dotted underline-offset-2 hover:decoration-solid";

/** `cuentas`: the worksheet, whose account cell is the link; elsewhere each amount is. */
export function TablaEstado({ reporte, cuentas, alAbrir }: { reporte: Reporte; cuentas: boolean; alAbrir: (titulo: string, detalle: Detalle) => void }) {
  return (
    <div className="overflow-x-auto rounded-lg border">
      <table className="w-full text-sm">
        <caption className="sr-only">{reporte.titulo}</caption>
        <thead className="bg-muted/60 text-left">
          <tr>
            {reporte.columnas.map((c, i) => (
              <th key={i} className={`px-2 py-1.5 font-medium whitespace-nowrap ${i > 0 && !(cuentas && i === 1 && reporte.columnas[1] === "Corte") ? "text-right" : ""}`}>
                {c}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {reporte.filas.map((f, i) => {
            const titulo = String(f.celdas[0]);
            return (
              <tr key={i} className={`border-t ${claseFila(f)}`}>
                {f.celdas.map((c, j) => {
                  if (typeof c !== "bigint") {
                    const d = cuentas && j === 0 ? f.detalle?.[0] : undefined;
                    return (
                      <td key={j} className="px-2 py-1">
                        {d?.aportes.length ? (
                          <button type="button" className={`text-left ${enlace}`} aria-label={`Ver detalle de ${titulo} · ${d.informe}`} onClick={() => alAbrir(titulo, d)}>
                            {c}
                          </button>
                        ) : (
                          c
                        )}
                      </td>
                    );
                  }
                  const d = cuentas ? undefined : f.detalle?.[j - 1];
                  const texto = mostrarImporteConSigno(c);
                  return (
                    <td key={j} className="px-2 py-1 text-right whitespace-nowrap tabular-nums">
                      {d?.aportes.length ? (
                        <button type="button" className={enlace} aria-label={`Ver detalle de ${titulo} · ${reporte.columnas[j]} · ${texto}`} onClick={() => alAbrir(titulo, d)}>
                          {texto}
                        </button>
                      ) : (
                        texto
                      )}
                    </td>
                  );
                })}
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}
