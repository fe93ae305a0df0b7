// "SUNAT 5.2 · Diario simplificado" on the journal tab: options, months and the checked grid.
import { ChevronLeft, ChevronRight } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { MESES, mostrarImporteConSigno, type Periodo } from "../../lib/dinero";
import { mostrarFecha } from "../../lib/fecha";
import { textoDeFallo } from "../../lib/invocar";
import { BarraExportacion, type Usuario } from "../../lib/reportes/BarraExportacion";
import type { Fila, Reporte } from "../../lib/reportes/registro";
import { Alerta, Boton, LineaCarga } from "../../lib/ui";
import type { ComprobanteDiario } from "../../lib/modelo/comprobante";
import type { Balance } from "../../lib/modelo/balance";
import { BotonActualizar, useCortes } from "./Controles";
import { SelectorMeses } from "./SelectorMeses";
import { FILAS_POR_PAGINA, paginaSimplificado, reporteSimplificado, type Criterio52 } from "../../lib/ple/simplificado";

type Corte = { mes: number; comprobantes: ComprobanteDiario[]; balance: Balance };

export function DiarioSimplificado({ periodo, usuario }: { periodo: Periodo; usuario: Usuario }) {
  const ejercicio = Number(periodo.year);
  const [meses, setMeses] = useState([periodo.month]);
  const [nivel, setNivel] = useState(0);
  const [criterio, setCriterio] = useState<Criterio52>("naturaleza");
  const { cortes: respuesta, error, actualizar } = useCortes(periodo.ruc, ejercicio, meses, null);
  const cortes = respuesta as Corte[] | null;
  const resultado = useMemo((): { reporte: Reporte } | { error: string } | null => {
    if (!cortes) return null;
    try {
      return { reporte: reporteSimplificado({ empresa: { ruc: periodo.ruc, nombre: periodo.nombre }, ejercicio, cortes, nivel52: nivel, criterio52: criterio }) };
    } catch (e) {
      return { error: textoDeFallo(e) };
    }
  }, [cortes, nivel, criterio, periodo.ruc, periodo.nombre, ejercicio]);
  const fallo = error || (resultado && "error" in resultado ? resultado.error : "");
  const reporte = resultado && "reporte" in resultado ? resultado.reporte : null;
  const cuentas = reporte ? reporte.columnas.length - 3 : 0;
  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap items-center gap-4 text-sm">
        <OpcionesSimplificado
          nivel={nivel}
          criterio={criterio}
          alCambiar={(o) => {
            setNivel(o.nivel);
            setCriterio(o.criterio);
          }}
        />
        <BotonActualizar alActualizar={actualizar} />
      </div>
      <SelectorMeses titulo={`Meses de ${ejercicio}`} meses={meses} alCambiar={setMeses} />
      {fallo ? (
        <Alerta texto={fallo} />
      ) : !reporte ? (
        <LineaCarga texto={`Consultando asientos y saldos de ${meses.map((m) => MESES[m - 1]).join(", ")}…`} />
      ) : cuentas === 0 ? (
        <p className="text-sm text-muted-foreground">No hay saldos ni movimientos en los meses elegidos.</p>
      ) : (
        <>
          <BarraExportacion reporte={() => reporte} usuario={usuario} />
          <p className="text-sm text-muted-foreground">{`${cuentas} cuentas · ${reporte.moneda} · ${reporte.periodo}`}</p>
          <GrillaSimplificado reporte={reporte} />
          <p className="text-sm text-muted-foreground">{reporte.nota}</p>
          {reporte.avisos.length > 0 && <Alerta texto={reporte.avisos.join(" · ")} />}
        </>
      )}
    </div>
  );
}

/** The account level and the sign criterion of the printed 5.2. */
export function OpcionesSimplificado({ nivel, criterio, alCambiar }: { nivel: number; criterio: Criterio52; alCambiar: (o: { nivel: number; criterio: Criterio52 }) => void }) {
  return (
    <>
      <label className="flex items-center gap-2">
        Cuentas
        <select className="h-9 rounded-md border bg-background px-2" value={nivel} onChange={(e) => alCambiar({ nivel: Number(e.target.value), criterio })}>
          <option value={0}>Detallado · Código completo</option>
          <option value={2}>Resumido · 2 dígitos</option>
          <optgroup label="Personalizado">
            {Array.from({ length: 10 }, (_, i) => i + 3).map((n) => <option key={n} value={n}>{`Hasta ${n} dígitos`}</option>)}
          </optgroup>
        </select>
      </label>
      <label className="flex items-center gap-2">
        Criterio de signos
        <select className="h-9 rounded-md border bg-background px-2" value={criterio} onChange={(e) => alCambiar({ nivel, criterio: e.target.value as Criterio52 })}>
          <option value="naturaleza">Por naturaleza contable</option>
          <option value="debe-haber">Debe − Haber</option>
        </select>
      </label>
    </>
  );
}

/** The grid on screen: 40 rows a page under a sticky header of class groups and account codes. */
function GrillaSimplificado({ reporte }: { reporte: Reporte }) {
  const [pagina, setPagina] = useState(1);
  const [soloSaldos, setSoloSaldos] = useState(false);
  useEffect(() => setPagina(1), [reporte, soloSaldos]);
  const vista = paginaSimplificado(reporte.filas, pagina, soloSaldos);
  const clase = (f: Fila) => (f.totalGeneral ? "bg-primary text-primary-foreground font-semibold" : f.total || f.seccion ? "bg-muted font-semibold" : "");
  const celda = (c: Fila["celdas"][number], j: number, f: Fila) => {
    if (typeof c === "bigint") {
      const rojo = c < 0n && !f.totalGeneral ? "text-red-700 dark:text-red-400" : "";
      return (
        <td key={j} className={`border-l px-2 py-1 text-right whitespace-nowrap tabular-nums ${rojo}`}>
          {mostrarImporteConSigno(c)}
        </td>
      );
    }
    const texto = j === 1 ? mostrarFecha(c) : c;
    return (
      <td key={j} title={j === 0 ? c : undefined} className={`border-l px-2 py-1 ${j === 0 ? "max-w-48 truncate" : j === 2 ? "min-w-48" : "whitespace-nowrap"}`}>
        {texto}
      </td>
    );
  };
  return (
    <div className="flex flex-col gap-2">
      <div className="max-h-[70vh] overflow-auto rounded-lg border">
        <table className="text-sm">
          <thead className="sticky top-0 z-10 bg-card">
            <tr className="bg-primary text-primary-foreground">
              {(reporte.grupos ?? []).map((g, i) => (
                <th key={i} colSpan={g.columnas} className="border-l px-2 py-1 text-center font-semibold">
                  {g.titulo}
                </th>
              ))}
            </tr>
            <tr className="bg-muted">
              {reporte.columnas.map((c, i) => (
                <th key={c} className={`border-l px-2 py-1.5 font-medium whitespace-nowrap ${i >= 3 ? "text-center" : "text-left"}`}>
                  {c}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {vista.filas.map((f, i) => (
              <tr key={(vista.pagina - 1) * FILAS_POR_PAGINA + i} className={`border-t ${clase(f)}`}>
                {f.celdas.map((c, j) => celda(c, j, f))}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <div className="flex flex-wrap items-center gap-3 text-sm">
        <Boton variante="contorno" tamano="chico" disabled={vista.pagina <= 1} onClick={() => setPagina(vista.pagina - 1)}>
          <ChevronLeft aria-hidden />
          Anterior
        </Boton>
        <span className="tabular-nums text-muted-foreground">{vista.rango}</span>
        <Boton variante="contorno" tamano="chico" disabled={vista.pagina >= vista.paginas} onClick={() => setPagina(vista.pagina + 1)}>
          Siguiente
          <ChevronRight aria-hidden />
        </Boton>
        {reporte.filas.length > FILAS_POR_PAGINA && (
          <label className="flex items-center gap-2">
            <input type="checkbox" checked={soloSaldos} onChange={(e) => setSoloSaldos(e.target.checked)} />
            Ver solo saldos y totales en pantalla
          </label>
        )}
      </div>
    </div>
  );
}
