// "Gráficos" and the two charts of "Inicio": the month's vouchers as charts with their data
// tables, exported as PNG or CSV through the saving step of the reports.
import { Menu } from "@base-ui/react/menu";
import { BarChart3, Download, Plus, RefreshCw } from "lucide-react";
import { useMemo, useRef, useState, type ReactNode } from "react";
import { etiquetaPeriodo } from "../../lib/dinero";
import { guardarArchivo } from "../../lib/reportes/exportar";
import { Boton } from "../../lib/ui";
import type { RegistrosPeriodo } from "../comprobantes/registros";
import { AnilloSubdiarios, BarrasCuentas, GraficoDias } from "./Dibujos";
import { csvTabla, describirGraficos, mostrarCelda, nombreGrafico, type Grafico, type IdGrafico } from "./graficos";
import { agregarMes, type Mes } from "./mes";
import { NO_DISPONIBLE, SIN_DIMENSIONES, SIN_PNG, SIN_SUPERFICIE, dibujarPng } from "./png";

export const FALLO_EXPORTACION = "No se pudo exportar el archivo. Vuelve a intentarlo.";
const TEXTOS_PROPIOS = new Set([SIN_DIMENSIONES, NO_DISPONIBLE, SIN_SUPERFICIE, SIN_PNG]);

interface DatosMes {
  mes: Mes;
  moneda: string;
  graficos: Grafico[];
}

function useDatosMes(registros: RegistrosPeriodo): DatosMes {
  const { diario, periodo, cuentas, moneda } = registros;
  return useMemo(() => {
    const mes = agregarMes(diario.comprobantes, periodo, cuentas);
    const unidad = moneda ?? diario.comprobantes[0]?.moneda ?? "";
    return { mes, moneda: unidad, graficos: describirGraficos(mes, unidad) };
  }, [diario, periodo, cuentas, moneda]);
}

function Dibujo({ id, mes }: { id: IdGrafico; mes: Mes }) {
  switch (id) {
    case "diario": return <GraficoDias mes={mes} serie="debe" />;
    case "acumulado": return <GraficoDias mes={mes} serie="acumulado" />;
    case "comprobantes": return <GraficoDias mes={mes} serie="comprobantes" />;
    case "subdiarios": return <AnilloSubdiarios mes={mes} />;
    case "cuentas": return <BarrasCuentas mes={mes} />;
  }
}

function MesVacio({ registros, children }: { registros: RegistrosPeriodo; children?: ReactNode }) {
  return (
    <section className="flex flex-col items-center gap-3 rounded-xl border border-dashed bg-card px-6 py-10 text-center">
      <BarChart3 aria-hidden className="size-6 text-muted-foreground" />
      <h3 className="text-base font-semibold">{`Sin comprobantes en ${etiquetaPeriodo(registros.periodo).toLowerCase()}`}</h3>
      <p className="text-sm text-muted-foreground">Los gráficos aparecerán al contabilizar el primer asiento del mes.</p>
      {children}
    </section>
  );
}

const CLASE_ITEM = "flex cursor-default items-center gap-2 rounded-md px-2 py-1.5 text-sm outline-none data-[highlighted]:bg-accent data-[highlighted]:text-accent-foreground data-[disabled]:opacity-50";

function Tarjeta({
  grafico,
  mes,
  conDatos,
  exportando,
  alExportar,
}: {
  grafico: Grafico;
  mes: Mes;
  conDatos: boolean;
  exportando?: boolean;
  alExportar?: (tipo: "png" | "csv") => void;
}) {
  const { tabla } = grafico;
  return (
    <section data-grafico={grafico.id} aria-label={grafico.titulo} className={`flex min-w-0 flex-col gap-3 rounded-xl border bg-card p-4 shadow-xs ${grafico.completo ? "@min-[44rem]:col-span-2" : ""}`}>
      <header className="flex items-start justify-between gap-3">
        <div className="min-w-0">
          <h3 className="font-semibold">{grafico.titulo}</h3>
          <p className="text-sm text-muted-foreground tabular-nums">{grafico.detalle}</p>
        </div>
        {alExportar && (
          <Menu.Root>
            <Menu.Trigger disabled={exportando} className="inline-flex h-8 items-center gap-1.5 rounded-md border border-input bg-card px-3 text-xs font-medium hover:bg-accent disabled:opacity-50 [&_svg]:size-4">
              <Download aria-hidden />
              Exportar
            </Menu.Trigger>
            <Menu.Portal>
              <Menu.Positioner side="bottom" align="end" sideOffset={4} className="z-50">
                <Menu.Popup className="w-44 rounded-lg border bg-popover p-1 text-popover-foreground shadow-lg outline-none">
                  <Menu.Item disabled={exportando} onClick={() => alExportar("png")} className={CLASE_ITEM}>Imagen PNG</Menu.Item>
                  <Menu.Item disabled={exportando} onClick={() => alExportar("csv")} className={CLASE_ITEM}>Datos CSV</Menu.Item>
                </Menu.Popup>
              </Menu.Positioner>
            </Menu.Portal>
          </Menu.Root>
        )}
      </header>
      <Dibujo id={grafico.id} mes={mes} />
      {conDatos && (
        <details className="text-sm">
          <summary className="cursor-pointer text-muted-foreground select-none">{`Ver datos (${tabla.filas.length})`}</summary>
          <div className="mt-2 max-h-72 overflow-auto rounded-md border">
            <table className="w-full text-xs tabular-nums">
              <thead className="sticky top-0 bg-muted">
                <tr>
                  {tabla.columnas.map((c, i) => (
                    <th key={c} scope="col" className={`px-2 py-1.5 font-medium ${i === 0 || c === "Descripción" ? "text-left" : "text-right"}`}>{c}</th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {tabla.filas.map((f, i) => (
                  <tr key={i} className="border-t">
                    {f.map((celda, j) => (
                      <td key={j} className={`px-2 py-1 ${"texto" in celda || "fecha" in celda ? "text-left" : "text-right"}`}>{mostrarCelda(celda)}</td>
                    ))}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        </details>
      )}
    </section>
  );
}

/** The section "Gráficos": five charts, each with its data and exports. */
export function SeccionGraficos({ registros, alRegistrar }: { registros: RegistrosPeriodo; alRegistrar: () => void }) {
  const { periodo } = registros;
  const { mes, moneda, graficos } = useDatosMes(registros);
  const panel = useRef<HTMLDivElement>(null);
  const [exportando, setExportando] = useState(false);
  const [estado, setEstado] = useState<{ texto: string; error: boolean } | null>(null);
  const linea = `RUC ${periodo.ruc} · ${etiquetaPeriodo(periodo)} · ${moneda}`;

  const exportar = async (hacer: () => Promise<[Blob, string]>) => {
    if (exportando) return;
    setExportando(true);
    setEstado(null);
    try {
      const [archivo, nombre] = await hacer();
      setEstado({ texto: await guardarArchivo(archivo, nombre, () => false), error: false });
    } catch (e) {
      setEstado({ texto: typeof e === "string" && TEXTOS_PROPIOS.has(e) ? e : FALLO_EXPORTACION, error: true });
    } finally {
      setExportando(false);
    }
  };
  const png = (elegidos: Grafico[], nombre: string) =>
    exportar(async () => {
      const partes = elegidos.map((g) => ({
        titulo: g.titulo,
        detalle: g.detalle,
        completo: g.completo,
        svg: panel.current?.querySelector<SVGSVGElement>(`[data-grafico="${g.id}"] svg.recharts-surface`) ?? null,
      }));
      return [await dibujarPng({ empresa: periodo.nombre, linea }, partes), nombre];
    });
  const csv = (g: Grafico) =>
    exportar(async () => [new Blob([csvTabla(g.tabla)], { type: "text/csv;charset=utf-8" }), nombreGrafico(periodo, g.id, "csv")]);

  return (
    <div className="flex flex-col gap-4">
      <section className="flex flex-wrap items-center justify-between gap-3 rounded-xl border bg-card p-4 shadow-xs">
        <div className="min-w-0">
          <h2 className="truncate text-lg font-semibold">{periodo.nombre}</h2>
          <p className="text-sm text-muted-foreground tabular-nums">{linea}</p>
        </div>
        <div className="flex flex-wrap gap-2">
          <Boton variante="contorno" tamano="chico" onClick={registros.recargar}>
            <RefreshCw aria-hidden />
            Actualizar
          </Boton>
          {mes.comprobantes > 0 && (
            <Boton tamano="chico" disabled={exportando} onClick={() => png(graficos, nombreGrafico(periodo, "graficos", "png"))}>
              <Download aria-hidden />
              Exportar todos (PNG)
            </Boton>
          )}
        </div>
      </section>
      {estado && (
        <p role={estado.error ? "alert" : "status"} className={`text-sm ${estado.error ? "text-destructive" : "text-muted-foreground"}`}>
          {estado.texto}
        </p>
      )}
      {mes.comprobantes === 0 ? (
        <MesVacio registros={registros}>
          <Boton escribe onClick={alRegistrar}>
            <Plus aria-hidden />
            Registrar asiento
          </Boton>
        </MesVacio>
      ) : (
        <div ref={panel} className="@container">
          <div className="grid gap-4 @min-[44rem]:grid-cols-2">
            {graficos.map((g) => (
              <Tarjeta
                key={g.id}
                grafico={g}
                mes={mes}
                conDatos
                exportando={exportando}
                alExportar={(tipo) => (tipo === "png" ? png([g], nombreGrafico(periodo, g.id, "png")) : csv(g))}
              />
            ))}
          </div>
        </div>
      )}
    </div>
  );
}

/** The first two charts under "Inicio", without tables. */
export function GraficosInicio({ registros, alVer }: { registros: RegistrosPeriodo; alVer: () => void }) {
  const { mes, graficos } = useDatosMes(registros);
  return (
    <section className="flex flex-col gap-3">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <h2 className="text-lg font-semibold">{`Gráficos · ${etiquetaPeriodo(registros.periodo)}`}</h2>
        <Boton variante="contorno" tamano="chico" onClick={alVer}>
          <BarChart3 aria-hidden />
          Ver gráficos
        </Boton>
      </div>
      {mes.comprobantes === 0 ? (
        <MesVacio registros={registros} />
      ) : (
        <div className="@container">
          <div className="grid gap-4 @min-[44rem]:grid-cols-2">
            {graficos.slice(0, 2).map((g) => (
              <Tarjeta key={g.id} grafico={g} mes={mes} conDatos={false} />
            ))}
          </div>
        </div>
      )}
    </section>
  );
}
