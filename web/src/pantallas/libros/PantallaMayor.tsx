// The ledger tab for one month: the chart's account picker and the month ledger of that account.
import { RefreshCw } from "lucide-react";
import { useEffect, useState } from "react";
import { etiquetaPeriodo, type Periodo } from "../../lib/dinero";
import { textoDeFallo } from "../../lib/invocar";
import { BarraExportacion, type Usuario } from "../../lib/reportes/BarraExportacion";
import { Alerta, Boton, CLASE_ENTRADA, LineaCarga } from "../../lib/ui";
import { apiPlan } from "../plan/api";
import type { FilaCuenta } from "../plan/ficha";
import { apiLibros, type Mayor } from "./api";
import { etiquetaComprobante } from "./diario";
import { reporteMayor } from "./mayor";

export function PantallaMayor({ periodo, usuario }: { periodo: Periodo; usuario: Usuario }) {
  const [cuentas, setCuentas] = useState<FilaCuenta[] | null>(null);
  const [error, setError] = useState("");
  const [recargas, setRecargas] = useState(0);
  const [cuenta, setCuenta] = useState("");
  useEffect(() => {
    let vigente = true;
    setError("");
    apiPlan.cuentas(periodo.ruc).then((c) => vigente && setCuentas(c), (e) => vigente && setError(textoDeFallo(e)));
    return () => {
      vigente = false;
    };
  }, [periodo.ruc, recargas]);
  const elegida = cuentas?.find((c) => c.cuenta === cuenta);
  return (
    <section className="flex flex-col gap-4 rounded-xl border bg-card p-5">
      <h2 className="text-lg font-semibold">Libro Mayor</h2>
      {error ? (
        <div className="flex flex-col items-start gap-2">
          <Alerta texto={error} />
          <Boton variante="contorno" tamano="chico" onClick={() => setRecargas((n) => n + 1)}>Reintentar</Boton>
        </div>
      ) : !cuentas ? (
        <LineaCarga texto="Cargando plan de cuentas…" />
      ) : cuentas.length === 0 ? (
        <p className="text-sm text-muted-foreground">La empresa aún no tiene cuentas.</p>
      ) : (
        <>
          <select className={`${CLASE_ENTRADA} max-w-md`} aria-label="Cuenta" value={cuenta} onChange={(e) => setCuenta(e.target.value)}>
            <option value="">Elige una cuenta</option>
            {cuentas.map((c) => <option key={c.cuenta} value={c.cuenta}>{`${c.cuenta} · ${c.descripcion}`}</option>)}
          </select>
          {elegida && <MayorMes periodo={periodo} usuario={usuario} cuenta={elegida.cuenta} descripcion={elegida.descripcion} />}
        </>
      )}
    </section>
  );
}

/** The month ledger of one account; also fits the trial balance's account dialog. */
export function MayorMes({ periodo, usuario, cuenta, descripcion }: { periodo: Periodo; usuario: Usuario; cuenta: string; descripcion: string }) {
  const ejercicio = Number(periodo.year);
  const [mayor, setMayor] = useState<Mayor | null>(null);
  const [error, setError] = useState("");
  const [recargas, setRecargas] = useState(0);
  useEffect(() => {
    let vigente = true;
    setMayor(null);
    setError("");
    apiLibros.mayor(periodo.ruc, cuenta, ejercicio, periodo.month).then((m) => vigente && setMayor(m), (e) => vigente && setError(textoDeFallo(e)));
    return () => {
      vigente = false;
    };
  }, [periodo.ruc, cuenta, ejercicio, periodo.month, recargas]);
  if (error)
    return (
      <div className="flex flex-col items-start gap-2">
        <Alerta texto={error} />
        <Boton variante="contorno" tamano="chico" onClick={() => setRecargas((n) => n + 1)}>Reintentar</Boton>
      </div>
    );
  if (!mayor) return <LineaCarga texto="Consultando movimientos…" />;
  const num = "px-2 py-1 text-right tabular-nums";
  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap items-start justify-between gap-2">
        <div className="flex flex-col gap-2">
          <h3 className="font-semibold">{`${etiquetaPeriodo(periodo)} · ${mayor.moneda ?? "Sin definir"}`}</h3>
          <BarraExportacion usuario={usuario} reporte={() => reporteMayor({ empresa: { ruc: periodo.ruc, nombre: periodo.nombre }, ejercicio, mes: periodo.month, cuenta, descripcion, mayor })} />
        </div>
        <Boton variante="contorno" tamano="chico" onClick={() => setRecargas((n) => n + 1)}>
          <RefreshCw aria-hidden />
          Actualizar
        </Boton>
      </div>
      <div className="overflow-x-auto rounded-lg border">
        <table className="w-full text-sm">
          <thead className="bg-muted/60 text-left">
            <tr>{["Fecha", "Comprobante", "Glosa"].map((t) => <th key={t} className="px-2 py-1">{t}</th>)}{["Debe", "Haber", "Saldo"].map((t) => <th key={t} className="px-2 py-1 text-right">{t}</th>)}</tr>
          </thead>
          <tbody>
            <tr className="border-t font-semibold"><td className="px-2 py-1" colSpan={5}>Saldo inicial</td><td className={num}>{mayor.inicial}</td></tr>
            {mayor.movimientos.map((m) => (
              <tr key={`${m.id}-${m.secuencia}`} className="border-t">
                <td className="px-2 py-1">{m.fecha}</td>
                <td className="px-2 py-1">{etiquetaComprobante(m)}</td>
                <td className="px-2 py-1">{m.glosa}</td>
                <td className={num}>{m.debe}</td>
                <td className={num}>{m.haber}</td>
                <td className={num}>{m.saldo}</td>
              </tr>
            ))}
            {mayor.movimientos.length === 0 && <tr className="border-t"><td colSpan={6} className="px-2 py-2 text-muted-foreground">Sin movimientos en el período.</td></tr>}
          </tbody>
          <tfoot>
            <tr className="border-t font-semibold"><td className="px-2 py-1" colSpan={3}>Totales del período y saldo final</td><td className={num}>{mayor.debe}</td><td className={num}>{mayor.haber}</td><td className={num}>{mayor.final}</td></tr>
          </tfoot>
        </table>
      </div>
    </div>
  );
}
