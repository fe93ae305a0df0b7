// The journal tab: the working month voucher by voucher (optionally by journal), or several months.
import { memo, useEffect, useMemo, useState } from "react";
import { leerImporte, MESES, mostrarImporteConSigno, type Periodo } from "../../lib/dinero";
import { mostrarFecha } from "../../lib/fecha";
import { textoDeFallo } from "../../lib/invocar";
import { useTramos } from "../../lib/tramos";
import { BarraExportacion, type Usuario } from "../../lib/reportes/BarraExportacion";
import type { Reporte } from "../../lib/reportes/registro";
import { Alerta, LineaCarga } from "../../lib/ui";
import { type ComprobanteDiario, etiquetaComprobante } from "../../lib/modelo/comprobante";
import { DetalleComprobante } from "../comprobantes/DetalleComprobante";
import { apiLibros } from "./api";
import { type Balance } from "../../lib/modelo/balance";
import { BotonActualizar, CabeceraMeses, Reintento, useCortes } from "./Controles";
import { bloquesDiario, primerosDeGrupos, reporteDiario, reporteDiarioMeses } from "./diario";
import { DiarioSimplificado } from "./DiarioSimplificado";
import { SelectorMeses } from "./SelectorMeses";
import { TablaReporte } from "./TablaReporte";

type Informe = "mes" | "meses" | "52";

export function PantallaDiario({ periodo, usuario, retenidos = null }: { periodo: Periodo; usuario: Usuario; retenidos?: readonly ComprobanteDiario[] | null }) {
  const [informe, setInforme] = useState<Informe>("mes");
  const [agrupar, setAgrupar] = useState(false);
  const ejercicio = Number(periodo.year);
  return (
    <section className="flex flex-col gap-4 rounded-xl border bg-card p-5">
      <h2 className="text-lg font-semibold">Libro Diario</h2>
      <div className="flex flex-wrap items-center gap-4 text-sm">
        <label className="flex items-center gap-2">
          Informe
          <select className="h-9 rounded-md border bg-background px-2" value={informe} onChange={(e) => setInforme(e.target.value as Informe)}>
            <option value="mes">Libro Diario · Mes actual</option>
            <option value="meses">Libro Diario · Varios meses</option>
            <option value="52">SUNAT 5.2 · Diario simplificado</option>
          </select>
        </label>
        {informe !== "52" && <label className="flex items-center gap-2">
          <input type="checkbox" checked={agrupar} onChange={(e) => setAgrupar(e.target.checked)} />
          Agrupar por subdiario
        </label>}
      </div>
      {informe === "52" ? (
        <DiarioSimplificado periodo={periodo} usuario={usuario} />
      ) : informe === "mes" ? (
        <DiarioMes periodo={periodo} usuario={usuario} agrupar={agrupar} retenidos={retenidos} />
      ) : (
        <DiarioMeses periodo={periodo} ejercicio={ejercicio} usuario={usuario} agrupar={agrupar} />
      )}
    </section>
  );
}

function DiarioMes({ periodo, usuario, agrupar, retenidos }: { periodo: Periodo; usuario: Usuario; agrupar: boolean; retenidos: readonly ComprobanteDiario[] | null }) {
  const [datos, setDatos] = useState<{ comprobantes: readonly ComprobanteDiario[]; moneda: string | null } | null>(null);
  const [error, setError] = useState("");
  const [recargas, setRecargas] = useState(0);
  const ejercicio = Number(periodo.year);
  useEffect(() => {
    let vigente = true;
    setDatos(null);
    setError("");
    // "Actualizar" asks the server again; the first showing takes the month the records sections hold.
    const diario = recargas === 0 && retenidos ? Promise.resolve(retenidos) : apiLibros.diario(periodo.ruc, ejercicio, periodo.month);
    Promise.all([diario, apiLibros.balance(periodo.ruc, ejercicio, periodo.month)])
      .then(([comprobantes, balance]) => vigente && setDatos({ comprobantes, moneda: balance.moneda }))
      .catch((e) => vigente && setError(textoDeFallo(e)));
    return () => {
      vigente = false;
    };
  }, [periodo.ruc, ejercicio, periodo.month, recargas]);
  const reporte = useMemo(
    () => datos && reporteDiario({ empresa: { ruc: periodo.ruc, nombre: periodo.nombre }, ejercicio, mes: periodo.month, moneda: datos.moneda, comprobantes: datos.comprobantes, agrupar }),
    [datos, agrupar, periodo.ruc, periodo.nombre, ejercicio, periodo.month],
  );
  const bloques = useMemo(() => datos && bloquesDiario(datos.comprobantes, agrupar), [datos, agrupar]);
  // A month holds thousands of vouchers: they go on the screen a slice per task, the totals after their vouchers.
  const dibujados = useTramos(datos?.comprobantes.length ?? 0, bloques);
  if (error) return <Reintento texto={error} alReintentar={() => setRecargas((n) => n + 1)} />;
  if (!datos || !reporte || !bloques) return <LineaCarga texto="Consultando comprobantes…" />;
  const moneda = reporte.moneda;
  const { debe, haber } = bloques;
  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap items-start justify-between gap-2">
        {datos.comprobantes.length > 0 ? <BarraExportacion reporte={() => reporte} usuario={usuario} /> : <span />}
        <BotonActualizar alActualizar={() => setRecargas((n) => n + 1)} />
      </div>
      {datos.comprobantes.length === 0 ? (
        <p className="text-sm text-muted-foreground">Sin comprobantes para esta consulta.</p>
      ) : (
        <>
          {primerosDeGrupos(bloques.grupos, dibujados).map(({ grupo: g, comprobantes, completo }) => (
            <div key={g.nombre ?? ""} className="flex flex-col gap-3">
              {g.nombre !== null && <h3 className="font-semibold">{`Subdiario · ${g.nombre}`}</h3>}
              {comprobantes.map((c) => (
                <ArticuloDiario key={c.id} comprobante={c} />
              ))}
              {g.nombre !== null && completo && <LineaTotal titulo={`Total subdiario · ${g.nombre}`} moneda={moneda} debe={g.debe} haber={g.haber} />}
            </div>
          ))}
          {dibujados === datos.comprobantes.length && <LineaTotal titulo="Total del período" moneda={moneda} debe={debe} haber={haber} />}
        </>
      )}
    </div>
  );
}

// Drawn once: each new slice re-renders the list, not the vouchers already on the screen. Those off
// the screen are neither laid out nor painted, so that a change elsewhere on the page (an export's
// progress line) does not walk them all.
const ArticuloDiario = memo(function ArticuloDiario({ comprobante: c }: { comprobante: ComprobanteDiario }) {
  return (
    <article className="flex flex-col gap-1 [contain-intrinsic-size:auto_9rem] [content-visibility:auto]">
      <p className="text-sm font-medium">{`${mostrarFecha(c.fecha)}\u3000${etiquetaComprobante(c)}`}</p>
      <p className="text-sm text-muted-foreground">{c.glosa}</p>
      <DetalleComprobante comprobante={c} />
    </article>
  );
});

function LineaTotal({ titulo, moneda, debe, haber }: { titulo: string; moneda: string; debe: bigint; haber: bigint }) {
  return (
    <p className="flex flex-wrap justify-end gap-4 border-t pt-2 text-sm font-semibold">
      <span className="mr-auto">{`${titulo} · ${moneda}`}</span>
      <span>{`Debe ${mostrarImporteConSigno(debe)}`}</span>
      <span>{`Haber ${mostrarImporteConSigno(haber)}`}</span>
    </p>
  );
}

function DiarioMeses({ periodo, ejercicio, usuario, agrupar }: { periodo: Periodo; ejercicio: number; usuario: Usuario; agrupar: boolean }) {
  const [meses, setMeses] = useState(() => Array.from({ length: periodo.month }, (_, i) => i + 1));
  const [elegido, setElegido] = useState<number | null>(null);
  const leidos = useCortes(periodo.ruc, ejercicio, meses, null);
  // Without an account the cut-offs carry the month's vouchers and its trial balance.
  const cortes = leidos.cortes as { mes: number; comprobantes: ComprobanteDiario[]; balance: Balance }[] | null;
  const { error, actualizar } = leidos;
  const resultado = useMemo((): { reporte: Reporte } | { error: string } | null => {
    if (!cortes) return null;
    try {
      return { reporte: reporteDiarioMeses({ empresa: { ruc: periodo.ruc, nombre: periodo.nombre }, ejercicio, meses, cortes, agrupar }) };
    } catch (e) {
      return { error: textoDeFallo(e) };
    }
  }, [cortes, agrupar, periodo.ruc, periodo.nombre, ejercicio, meses]);
  const fallo = error || (resultado && "error" in resultado ? resultado.error : "");
  return (
    <div className="flex flex-col gap-3">
      <SelectorMeses meses={meses} alCambiar={setMeses} />
      {fallo ? (
        <Reintento texto={fallo} alReintentar={actualizar} />
      ) : !resultado || !("reporte" in resultado) ? (
        <LineaCarga texto="Consultando los meses seleccionados…" />
      ) : (
        <>
          <CabeceraMeses titulo={`Libro Diario · ${ejercicio} · ${resultado.reporte.moneda}`} reporte={resultado.reporte} usuario={usuario} alActualizar={actualizar} />
          <table className="w-full max-w-xl text-sm">
            <thead>
              <tr className="text-left text-muted-foreground">
                <th className="py-1">Mes</th>
                <th className="py-1 text-right">Debe</th>
                <th className="py-1 text-right">Haber</th>
              </tr>
            </thead>
            <tbody>
              {(cortes ?? []).map((c) => (
                <tr key={c.mes} className="border-t">
                  <td className="py-1">
                    <button type="button" className="text-primary underline-offset-2 hover:underline" onClick={() => setElegido(c.mes)}>
                      {MESES[c.mes - 1]}
                    </button>
                    {c.comprobantes.length === 0 && <span className="ml-2 text-xs text-muted-foreground">Sin movimientos</span>}
                  </td>
                  <td className="py-1 text-right tabular-nums">{mostrarImporteConSigno(leerImporte(c.balance.totales.debe))}</td>
                  <td className="py-1 text-right tabular-nums">{mostrarImporteConSigno(leerImporte(c.balance.totales.haber))}</td>
                </tr>
              ))}
            </tbody>
            <tfoot>
              <tr className="border-t font-semibold">
                <td className="py-1">Total general</td>
                {resultado.reporte.filas.at(-1)!.celdas.slice(7, 9).map((c, i) => (
                  <td key={i} className="py-1 text-right tabular-nums">{typeof c === "bigint" ? mostrarImporteConSigno(c) : c}</td>
                ))}
              </tr>
            </tfoot>
          </table>
          {resultado.reporte.avisos.length > 0 && <Alerta texto={resultado.reporte.avisos.join(" · ")} />}
          <p className="text-sm text-muted-foreground">{`${resultado.reporte.nota} Selecciona un mes para revisar el detalle.`}</p>
          {elegido !== null && cortes?.some((c) => c.mes === elegido) && (
            <TablaReporte
              titulo={`${MESES[elegido - 1]} ${ejercicio}`}
              reporte={reporteDiario({ empresa: { ruc: periodo.ruc, nombre: periodo.nombre }, ejercicio, mes: elegido, moneda: resultado.reporte.moneda, comprobantes: cortes.find((c) => c.mes === elegido)!.comprobantes, agrupar })}
            />
          )}
        </>
      )}
    </div>
  );
}
