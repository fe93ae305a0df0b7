// The small tables and voucher dialog the reconciliation tabs share.
import { useEffect, useState } from "react";
import { leerImporte, mostrarImporte } from "../../lib/dinero";
import { textoDeFallo } from "../../lib/invocar";
import { aLaDerecha, Alerta, EncabezadoTabla, LineaCarga, MarcoDialogo } from "../../lib/ui";
import type { ComprobanteDiario } from "../../lib/modelo/comprobante";
import { apiLista } from "../comprobantes/apiLista";
import { DetalleComprobante } from "../comprobantes/DetalleComprobante";

export interface LineaTabla {
  cuenta: string;
  centroCosto?: string | null;
  debe: string;
  haber: string;
}

/** Cuenta, Centro, Debe, Haber; "—" for an empty centre or a zero side. */
export function TablaLineas({ lineas, titulo }: { lineas: readonly LineaTabla[]; titulo?: string }) {
  const lado = (t: string) => (leerImporte(t) === 0n ? "—" : mostrarImporte(leerImporte(t)));
  return (
    <div className="flex flex-col gap-1">
      {titulo && <h5 className="text-xs font-medium text-muted-foreground">{titulo}</h5>}
      {lineas.length === 0 ? (
        <p className="text-xs text-muted-foreground">Sin movimientos</p>
      ) : (
        <table className="w-full text-xs">
          <EncabezadoTabla columnas={["Cuenta", "Centro", aLaDerecha("Debe"), aLaDerecha("Haber")]} celda="px-2 py-1 font-medium" className="border-b text-left text-muted-foreground" />
          <tbody>
            {lineas.map((l, i) => (
              <tr key={i} className="border-b last:border-0">
                <td className="px-2 py-1 font-mono">{l.cuenta}</td>
                <td className="px-2 py-1">{l.centroCosto || "—"}</td>
                <td className="px-2 py-1 text-right tabular-nums">{lado(l.debe)}</td>
                <td className="px-2 py-1 text-right tabular-nums">{lado(l.haber)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}

/** A voucher by its id: from the month's vouchers when there, else through asiento_origen. */
export function DialogoComprobante({
  ruc, id, titulo, delMes, alCerrar, children,
}: {
  ruc: string;
  id: string | null;
  titulo: string;
  delMes: readonly ComprobanteDiario[];
  alCerrar: () => void;
  children?: (c: ComprobanteDiario) => React.ReactNode;
}) {
  const propio = id ? delMes.find((c) => c.id === id) ?? null : null;
  const [cargado, setCargado] = useState<{ id: string; c?: ComprobanteDiario; error?: string } | null>(null);
  useEffect(() => {
    if (!id || propio) return;
    let vigente = true;
    apiLista.asientoOrigen(ruc, id).then(
      (c) => vigente && setCargado({ id, c }),
      (e) => vigente && setCargado({ id, error: textoDeFallo(e) }),
    );
    return () => {
      vigente = false;
    };
  }, [ruc, id, propio]);
  const c = propio ?? (cargado?.id === id ? cargado?.c : undefined);
  const error = cargado?.id === id ? cargado?.error : undefined;
  return (
    <MarcoDialogo abierto={id !== null} alCerrar={alCerrar} titulo={titulo} ancho cerrar="Cerrar">
      {c ? (
        <div className="flex flex-col gap-3">
          <DetalleComprobante comprobante={c} />
          {children?.(c)}
        </div>
      ) : error ? (
        <Alerta texto={error} />
      ) : (
        <LineaCarga texto="Cargando asiento…" />
      )}
    </MarcoDialogo>
  );
}
