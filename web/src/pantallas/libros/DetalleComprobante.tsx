// One voucher's lines as a table, with the notes on its rate and common document above it.
import { mostrarImporteConSigno } from "../../lib/dinero";
import type { Comprobante } from "./api";
import { detalleComprobante } from "./detalle";

export function TablaDetalleComprobante({ comprobante, moneda, nombrarEnTotal }: { comprobante: Comprobante; moneda: string; nombrarEnTotal?: string }) {
  const d = detalleComprobante(comprobante, moneda, nombrarEnTotal);
  const num = "px-2 py-1 text-right tabular-nums whitespace-nowrap";
  return (
    <div className="flex flex-col gap-1">
      {d.notas.map((n) => (
        <p key={n} className="text-xs text-muted-foreground">{n}</p>
      ))}
      <div className="overflow-x-auto rounded-lg border">
        <table className="w-full text-sm">
          <thead className="bg-muted/60 text-left">
            <tr>
              {d.columnas.map((c, i) => (
                <th key={c} className={`px-2 py-1 font-medium whitespace-nowrap ${i >= 4 ? "text-right" : ""}`}>{c}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {d.filas.map((f, i) => (
              <tr key={i} className={`border-t ${f.destino ? "bg-primary/5" : ""}`}>
                {f.celdas.map((c, j) =>
                  typeof c === "bigint" ? (
                    <td key={j} className={num}>{mostrarImporteConSigno(c)}</td>
                  ) : (
                    <td key={j} className={`px-2 py-1 ${j === 0 ? "font-mono" : ""}`}>
                      {c}
                      {j === 3 && f.extras.map((e) => <span key={e} className="block text-xs text-muted-foreground">{e}</span>)}
                    </td>
                  ),
                )}
              </tr>
            ))}
          </tbody>
          <tfoot>
            {d.pie.map((p) => (
              <tr key={p.titulo} className="border-t font-semibold">
                <td className="px-2 py-1" colSpan={d.columnas.length - p.importes.length}>{p.titulo}</td>
                {p.importes.map((v, i) => <td key={i} className={num}>{mostrarImporteConSigno(v)}</td>)}
              </tr>
            ))}
          </tfoot>
        </table>
      </div>
    </div>
  );
}
