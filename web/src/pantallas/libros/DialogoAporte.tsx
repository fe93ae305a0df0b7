// The accounts behind one amount of a statement, and the month ledger of the one chosen.
import { useState } from "react";
import { MESES, mostrarImporteConSigno, type Periodo } from "../../lib/dinero";
import type { EstadoFinanciero } from "../../lib/estados/estados";
import type { Usuario } from "../../lib/reportes/BarraExportacion";
import type { AporteDetalle } from "../../lib/reportes/registro";
import { Boton } from "../../lib/ui";
import { alcanceDialogo } from "./estados";
import { MarcoLibro } from "./MarcoLibro";
import { MayorMes } from "./PantallaMayor";

export interface AporteAbierto {
  titulo: string;
  aportes: AporteDetalle[];
  /** The statement of the column the amount belongs to. */
  estado: EstadoFinanciero;
}

const num = "px-2 py-1 text-right tabular-nums whitespace-nowrap";

export function DialogoAporte({ abierto, periodo, usuario, alCerrar }: { abierto: AporteAbierto; periodo: Periodo; usuario: Usuario; alCerrar: () => void }) {
  const { titulo, aportes, estado } = abierto;
  const [cuenta, setCuenta] = useState<AporteDetalle | null>(null);
  const meses = cuenta ? (estado.saldos.find((s) => s.cuenta === cuenta.cuenta)?.meses ?? []) : [];
  const [mes, setMes] = useState<string>("");
  const elegir = (a: AporteDetalle) => {
    const suyos = estado.saldos.find((s) => s.cuenta === a.cuenta)?.meses ?? [];
    const ultimo = suyos[suyos.length - 1];
    setMes(ultimo ? `${ultimo.anio}-${ultimo.mes}` : "");
    setCuenta(a);
  };
  const [anioMayor, mesMayor] = mes.split("-").map(Number);
  // An account may reach a line twice (a deduction split by maturity): only the shares add up.
  const total = aportes.reduce((t, a) => t + a.valor, 0n);
  return (
    <MarcoLibro abierto alCerrar={alCerrar} titulo={titulo} descripcion={`${periodo.nombre} · ${alcanceDialogo(estado.corte, estado.mensual, MESES)}`} cerrar="Cerrar">
      {cuenta ? (
        <div className="flex flex-col gap-3">
          <div className="flex flex-wrap items-center gap-3 text-sm">
            <Boton variante="contorno" tamano="chico" onClick={() => setCuenta(null)}>Cuentas</Boton>
            <span className="font-semibold">{`${cuenta.cuenta} · ${cuenta.descripcion}`}</span>
            <label className="flex items-center gap-2">
              Mes del Mayor
              <select className="h-8 rounded-md border bg-background px-2" value={mes} onChange={(e) => setMes(e.target.value)}>
                {meses.map((m) => <option key={`${m.anio}-${m.mes}`} value={`${m.anio}-${m.mes}`}>{`${MESES[m.mes - 1]} ${m.anio}`}</option>)}
              </select>
            </label>
          </div>
          {mesMayor > 0 && <MayorMes key={mes} periodo={{ ...periodo, year: String(anioMayor), month: mesMayor }} usuario={usuario} cuenta={cuenta.cuenta} descripcion={cuenta.descripcion} />}
        </div>
      ) : (
        <div className="flex flex-col gap-3">
          <div className="overflow-x-auto rounded-lg border">
            <table className="w-full text-sm">
              <thead className="bg-muted/60 text-left">
                <tr>
                  <th className="px-2 py-1">Cuenta</th>
                  {["Debe", "Haber", "Aporte al rubro"].map((t) => <th key={t} className="px-2 py-1 text-right">{t}</th>)}
                </tr>
              </thead>
              <tbody>
                {aportes.map((a, i) => (
                  <tr key={i} className="border-t">
                    <td className="px-2 py-1">
                      <button type="button" className="text-left text-primary underline-offset-2 hover:underline" onClick={() => elegir(a)}>
                        <span className="font-mono">{a.cuenta}</span> {a.descripcion}
                      </button>
                      {a.nota && <p className="text-xs text-muted-foreground">{a.nota}</p>}
                    </td>
                    <td className={num}>{mostrarImporteConSigno(a.debe)}</td>
                    <td className={num}>{mostrarImporteConSigno(a.haber)}</td>
                    <td className={num}>{mostrarImporteConSigno(a.valor)}</td>
                  </tr>
                ))}
              </tbody>
              <tfoot>
                <tr className="border-t font-semibold">
                  <td className="px-2 py-1">Total</td>
                  <td colSpan={2} />
                  <td className={num}>{mostrarImporteConSigno(total)}</td>
                </tr>
              </tfoot>
            </table>
          </div>
          <p className="text-sm text-muted-foreground">Elige una cuenta para abrir el Mayor del último mes con movimiento. Puedes consultar los demás meses desde allí.</p>
        </div>
      )}
    </MarcoLibro>
  );
}
