// The tab "Compras y ventas": the internal purchase and sales registers of the chosen months,
// with their totals per month and currency, exported together or one by one.
import { FileArchive, FileSpreadsheet } from "lucide-react";
import { useMemo, useState } from "react";
import { mostrarImporteConSigno, type Periodo } from "../../lib/dinero";
import { useAccion } from "../../lib/accion";
import { invocar, textoDeFallo } from "../../lib/invocar";
import { BarraExportacion, LineaEstadoExportacion, type Usuario } from "../../lib/reportes/BarraExportacion";
import { useExportacion } from "../../lib/reportes/exportar";
import { leerFormato } from "../../lib/reportes/formato";
import type { Reporte } from "../../lib/reportes/registro";
import { Alerta, Boton, PanelAvance } from "../../lib/ui";
import { baseArchivoRegistros, reporteRegistro, type MesRegistros, type TipoRegistro } from "./registros";
import { SelectorMeses } from "./SelectorMeses";

export const apiRegistros = {
  meses: (ruc: string, ejercicio: number, meses: number[]) => invocar<MesRegistros[]>("registros_meses", { ruc, ejercicio, meses }),
};

export function PantallaRegistros({ periodo, usuario }: { periodo: Periodo; usuario: Usuario }) {
  const ejercicio = Number(periodo.year);
  const [meses, setMeses] = useState<number[]>([periodo.month]);
  const [soloContabilizados, setSoloContabilizados] = useState(false);
  const [registros, setRegistros] = useState<{ meses: number[]; datos: MesRegistros[] } | null>(null);
  const { ocupado: cargando, error, ocupar } = useAccion();
  const empresa = useMemo(() => ({ ruc: periodo.ruc, nombre: periodo.nombre }), [periodo.ruc, periodo.nombre]);
  const exportacion = useExportacion(() => ({ formato: leerFormato(usuario.id), usuario: usuario.nombre }));

  // Changing the months or the filter discards what was built.
  const cambiarMeses = (m: number[]) => {
    setMeses(m);
    setRegistros(null);
  };
  const cambiarFiltro = (v: boolean) => {
    setSoloContabilizados(v);
    setRegistros(null);
  };
  const generar = () => {
    const pedidos = [...meses];
    return ocupar(async () => setRegistros({ meses: pedidos, datos: await apiRegistros.meses(periodo.ruc, ejercicio, pedidos) }));
  };
  const reportes = useMemo(() => {
    if (!registros) return null;
    try {
      const de = (tipo: TipoRegistro) => reporteRegistro({ empresa, ejercicio, tipo, meses: registros.meses, registros: registros.datos, soloContabilizados });
      return { compras: de("compras"), ventas: de("ventas"), error: "" };
    } catch (e) {
      return { error: textoDeFallo(e) };
    }
  }, [registros, empresa, ejercicio, soloContabilizados]);
  const ambos = (): Reporte[] => (reportes && "compras" in reportes ? [reportes.compras!, reportes.ventas!] : []);
  const nombre = baseArchivoRegistros("registros", periodo.ruc, ejercicio, [...meses].sort((a, b) => a - b), soloContabilizados);

  return (
    <section className="flex flex-col gap-4 rounded-xl border bg-card p-5">
      <div>
        <h2 className="text-lg font-semibold">{`Registros de compras y ventas · ${ejercicio}`}</h2>
        <p className="text-sm text-muted-foreground">Informes internos con detalle por documento y totales por mes y moneda.</p>
      </div>
      <SelectorMeses meses={meses} alCambiar={cambiarMeses} />
      <label className="flex items-center gap-2 text-sm">
        <input type="checkbox" checked={soloContabilizados} onChange={(e) => cambiarFiltro(e.target.checked)} />
        Solo documentos contabilizados
      </label>
      <div>
        <Boton disabled={cargando} onClick={() => void generar()}>{registros ? "Actualizar registros" : "Generar registros"}</Boton>
      </div>
      {cargando && <PanelAvance titulo="Preparando los registros…" detalle={periodo.nombre} />}
      <Alerta texto={error || reportes?.error} />
      {reportes && "compras" in reportes && reportes.compras && reportes.ventas && (
        <>
          <div className="flex flex-col gap-2 rounded-lg border p-3">
            <h3 className="font-semibold">Exportar ambos registros</h3>
            <div className="flex flex-wrap gap-2">
              <Boton variante="contorno" tamano="chico" disabled={exportacion.ocupada} onClick={() => void exportacion.exportar({ builder: ambos, tipo: "xlsx", nombre })}>
                <FileSpreadsheet aria-hidden className="size-4" />
                Un solo Excel
              </Boton>
              <Boton variante="contorno" tamano="chico" disabled={exportacion.ocupada} onClick={() => void exportacion.exportar({ builder: ambos, tipo: "zip", nombre })}>
                <FileArchive aria-hidden className="size-4" />
                PDF en ZIP
              </Boton>
            </div>
            <LineaEstadoExportacion estado={exportacion.estado} />
          </div>
          {[reportes.compras, reportes.ventas].map((r) => (
            <TarjetaRegistro key={r.titulo} reporte={r} usuario={usuario} />
          ))}
        </>
      )}
    </section>
  );
}

function TarjetaRegistro({ reporte, usuario }: { reporte: Reporte; usuario: Usuario }) {
  const totales = reporte.filas.filter((f) => f.total);
  return (
    <article className="flex flex-col gap-3 rounded-lg border p-4" aria-label={reporte.titulo}>
      <h3 className="font-semibold">{reporte.titulo}</h3>
      <BarraExportacion usuario={usuario} reporte={() => reporte} />
      <div className="overflow-x-auto rounded-lg border">
        <table className="w-full text-sm">
          <thead className="bg-muted/60">
            <tr>
              {["Período", "Documentos", "Moneda", "Base neta", "IGV / IPM", "Otros¹", "Total"].map((t) => <th key={t} className="px-2 py-1 text-left">{t}</th>)}
            </tr>
          </thead>
          <tbody>
            {totales.map((f, i) => (
              <tr key={i} className={`border-t ${f.totalGeneral ? "bg-primary/10 font-semibold" : ""}`}>
                <td className="px-2 py-1">{String(f.celdas[0]).replace(/^Total (?=\d)/, "")}</td>
                <td className="px-2 py-1">{f.celdas[1]}</td>
                <td className="px-2 py-1">{f.celdas[7]}</td>
                {f.celdas.slice(8).map((v, j) => <td key={j} className="px-2 py-1 text-right tabular-nums">{typeof v === "bigint" ? mostrarImporteConSigno(v) : v}</td>)}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      {reporte.avisos.length > 0 && (
        <details className="text-sm">
          <summary className="cursor-pointer">{`Reporte provisional · Observaciones (${reporte.avisos.length})`}</summary>
          <ul className="mt-1 list-disc pl-5">{reporte.avisos.map((a, i) => <li key={i}>{a}</li>)}</ul>
        </details>
      )}
      {reporte.nota && <p className="text-xs text-muted-foreground">{reporte.nota}</p>}
    </article>
  );
}
