// The trial-balance tab: one month or several months of the year, search, active-only filter,
// pages of 50, the export bar and the ledger of an account in a dialog.
import { useEffect, useMemo, useState } from "react";
import { CLASE_ENTRADA, Alerta, Boton, LineaCarga } from "../../lib/ui";
import { etiquetaPeriodo, MESES, mostrarImporteConSigno, type Periodo } from "../../lib/dinero";
import { textoDeFallo } from "../../lib/invocar";
import { paginar } from "../../lib/paginas";
import { BarraExportacion, type Usuario } from "../../lib/reportes/BarraExportacion";
import { apiLibros } from "./api";
import { type Balance, type CuentaBalance } from "../../lib/modelo/balance";
import { BotonActualizar, Reintento } from "./Controles";
import { MarcoLibro } from "./MarcoLibro";
import { coincide, esActiva, importesCuenta, reporteBalance, reporteBalanceMeses, type MesBalance } from "./mayor";
import { MayorMes } from "./PantallaMayor";
import { SelectorMeses } from "./SelectorMeses";

const POR_PAGINA = 50;

type Informe = "mes" | "meses";

export function PantallaBalance({ periodo, usuario }: { periodo: Periodo; usuario: Usuario }) {
  const ejercicio = Number(periodo.year);
  const [informe, setInforme] = useState<Informe>("mes");
  const [meses, setMeses] = useState(() => Array.from({ length: periodo.month }, (_, i) => i + 1));
  const [balance, setBalance] = useState<Balance | null>(null);
  const [cortes, setCortes] = useState<{ mes: number; balance: Balance }[] | null>(null);
  const [error, setError] = useState("");
  const [recargas, setRecargas] = useState(0);
  const [busqueda, setBusqueda] = useState("");
  const [soloActivas, setSoloActivas] = useState(false);
  const [exportarTodas, setExportarTodas] = useState(false);
  const [pagina, setPagina] = useState(0);
  const [mesMostrado, setMesMostrado] = useState<number | null>(null);
  const [abierta, setAbierta] = useState<{ cuenta: CuentaBalance; mes: number } | null>(null);
  useEffect(() => {
    let vigente = true;
    setBalance(null);
    setCortes(null);
    setError("");
    const fallar = (e: unknown) => vigente && setError(textoDeFallo(e));
    if (informe === "mes") {
      apiLibros.balance(periodo.ruc, ejercicio, periodo.month).then((b) => vigente && setBalance(b), fallar);
      return () => {
        vigente = false;
      };
    }
    const espera = setTimeout(() => {
      apiLibros.librosMeses(periodo.ruc, ejercicio, meses, null, true).then((r) => vigente && setCortes(r as { mes: number; balance: Balance }[]), fallar);
    }, 200);
    return () => {
      vigente = false;
      clearTimeout(espera);
    };
  }, [periodo.ruc, ejercicio, periodo.month, informe, meses, recargas]);
  useEffect(() => setPagina(0), [busqueda, soloActivas, mesMostrado, informe]);
  const empresa = useMemo(() => ({ ruc: periodo.ruc, nombre: periodo.nombre }), [periodo.ruc, periodo.nombre]);
  const filtro = soloActivas || busqueda.trim() !== "";
  const filtroExportado = filtro && !exportarTodas;

  // Several months: the screen lists what the filters keep; a failed check replaces the tables.
  const varios = useMemo(() => {
    if (!cortes) return null;
    try {
      return { ...reporteBalanceMeses({ empresa, ejercicio, meses, cortes, soloActivas, busqueda }), error: "" };
    } catch (e) {
      return { error: textoDeFallo(e), reporte: null, detalle: [] as MesBalance[] };
    }
  }, [cortes, empresa, ejercicio, meses, soloActivas, busqueda]);
  const unMes = useMemo(() => (balance?.cuentas ?? []).filter((c) => (!soloActivas || esActiva(c)) && coincide(c, busqueda)), [balance, soloActivas, busqueda]);

  const actualizar = () => setRecargas((n) => n + 1);
  const fallo = error || varios?.error || "";
  const cargado = informe === "mes" ? balance !== null : varios !== null;
  const mostrado = varios?.detalle.find((d) => d.mes === mesMostrado) ?? varios?.detalle.at(-1);
  const resultados = informe === "mes" ? unMes.length : new Set(varios?.detalle.flatMap((d) => d.cuentas.map((c) => c.cuenta))).size;
  const exportar = () =>
    informe === "mes"
      ? reporteBalance({ empresa, ejercicio, mes: periodo.month, balance: balance!, ...(filtroExportado ? { soloActivas, busqueda } : {}) })
      : reporteBalanceMeses({ empresa, ejercicio, meses, cortes: cortes!, ...(filtroExportado ? { soloActivas, busqueda } : {}) }).reporte;
  const moneda = (informe === "mes" ? balance?.moneda : cortes?.[0]?.balance.moneda) ?? "Sin definir";

  return (
    <section className="flex flex-col gap-4 rounded-xl border bg-card p-5">
      <div>
        <h2 className="text-lg font-semibold">Balance de comprobación</h2>
        <p className="text-sm text-muted-foreground">{[periodo.nombre, informe === "mes" ? etiquetaPeriodo(periodo) : String(ejercicio), moneda].join(" · ")}</p>
      </div>
      <div className="flex flex-wrap items-center gap-4 text-sm">
        <label className="flex items-center gap-2">
          Informe
          <select className="h-9 rounded-md border bg-background px-2" value={informe} onChange={(e) => setInforme(e.target.value as Informe)}>
            <option value="mes">Un mes</option>
            <option value="meses">{`Varios meses de ${ejercicio}`}</option>
          </select>
        </label>
      </div>
      {informe === "meses" && <SelectorMeses meses={meses} alCambiar={setMeses} />}
      {fallo ? (
        <Reintento texto={fallo} alReintentar={actualizar} />
      ) : !cargado ? (
        <LineaCarga texto="Consultando el balance…" />
      ) : (
        <>
          <div className="flex flex-wrap items-center gap-3 text-sm">
            <input className={`${CLASE_ENTRADA} max-w-xs`} placeholder="Buscar por código o descripción" value={busqueda} onChange={(e) => setBusqueda(e.target.value)} />
            <label className="flex items-center gap-2">
              <input type="checkbox" checked={soloActivas} onChange={(e) => setSoloActivas(e.target.checked)} />
              Solo con saldo o movimiento
            </label>
            <BotonActualizar alActualizar={actualizar} />
          </div>
          {filtro ? (
            <div className="flex flex-col gap-1 text-sm">
              <div className="flex gap-4">
                <label className="flex items-center gap-2"><input type="radio" checked={!exportarTodas} onChange={() => setExportarTodas(false)} />{`Exportar resultados (${resultados} cuentas)`}</label>
                <label className="flex items-center gap-2"><input type="radio" checked={exportarTodas} onChange={() => setExportarTodas(true)} />{informe === "mes" ? `Exportar todas (${balance!.cuentas.length})` : "Exportar todas"}</label>
              </div>
              {informe === "mes" && <p className="text-muted-foreground">El total general incluye todas las cuentas. El archivo filtrado lleva el subtotal de los resultados de todas las páginas.</p>}
            </div>
          ) : (
            <p className="text-sm text-muted-foreground">La exportación incluye todas las páginas.</p>
          )}
          <BarraExportacion usuario={usuario} deshabilitada={filtroExportado && resultados === 0} reporte={exportar} />
          {informe === "mes" ? (
            <TablaCuentas
              cuentas={unMes}
              hayCuentas={balance!.cuentas.length > 0}
              pie={{ titulo: "Total general", importes: importesCuenta(balance!.totales) }}
              pagina={pagina}
              alPaginar={setPagina}
              alAbrir={(c) => setAbierta({ cuenta: c, mes: periodo.month })}
            />
          ) : (
            varios?.reporte && (
              <>
                <ResumenMeses detalle={varios.detalle} total={varios.reporte.filas.at(-1)!.celdas} alElegir={setMesMostrado} />
                {varios.reporte.nota && <p className="text-sm text-muted-foreground">{varios.reporte.nota}</p>}
                {varios.reporte.avisos.length > 0 && <Alerta texto={varios.reporte.avisos.join(" · ")} />}
                {mostrado && (
                  <>
                    <h3 className="font-semibold">{`Detalle por cuenta · ${MESES[mostrado.mes - 1]} ${ejercicio}`}</h3>
                    <TablaCuentas
                      cuentas={mostrado.cuentas}
                      hayCuentas={(cortes?.find((c) => c.mes === mostrado.mes)?.balance.cuentas.length ?? 0) > 0}
                      pie={{ titulo: busqueda.trim() ? "Subtotal del mes" : "Total del mes", importes: mostrado.totales }}
                      pagina={pagina}
                      alPaginar={setPagina}
                      alAbrir={(c) => setAbierta({ cuenta: c, mes: mostrado.mes })}
                    />
                  </>
                )}
              </>
            )
          )}
        </>
      )}
      {abierta && (
        <MarcoLibro abierto alCerrar={() => setAbierta(null)} titulo={`Libro Mayor · ${abierta.cuenta.cuenta}`} descripcion={[abierta.cuenta.descripcion, periodo.nombre].join(" · ")} cerrar="Volver al balance">
          <MayorMes periodo={{ ...periodo, month: abierta.mes }} usuario={usuario} cuenta={abierta.cuenta.cuenta} descripcion={abierta.cuenta.descripcion} />
        </MarcoLibro>
      )}
    </section>
  );
}

function EncabezadoImportes({ primera }: { primera: string }) {
  return (
    <thead className="bg-muted/60">
      <tr>
        <th rowSpan={2} className="px-2 py-1 text-left">{primera}</th>
        <th colSpan={2} className="px-2 py-1">Saldo inicial</th>
        <th colSpan={2} className="px-2 py-1">Movimientos del período</th>
        <th colSpan={2} className="px-2 py-1">Saldo final</th>
      </tr>
      <tr>
        {["Deudor", "Acreedor", "Debe", "Haber", "Deudor", "Acreedor"].map((t, i) => <th key={i} className="px-2 py-1 text-right">{t}</th>)}
      </tr>
    </thead>
  );
}

const celdaImporte = "px-2 py-1 text-right tabular-nums";

function ResumenMeses({ detalle, total, alElegir }: { detalle: MesBalance[]; total: (string | bigint)[]; alElegir: (mes: number) => void }) {
  return (
    <div className="overflow-x-auto rounded-lg border">
      <table className="w-full text-sm">
        <EncabezadoImportes primera="Mes" />
        <tbody>
          {detalle.map((d) => (
            <tr key={d.mes} className="border-t">
              <td className="px-2 py-1">
                <button type="button" className="text-primary underline-offset-2 hover:underline" onClick={() => alElegir(d.mes)}>{MESES[d.mes - 1]}</button>
                {d.vacio && <span className="ml-2 text-xs text-muted-foreground">{d.vacio}</span>}
              </td>
              {d.totales.map((v, i) => <td key={i} className={celdaImporte}>{mostrarImporteConSigno(v)}</td>)}
            </tr>
          ))}
        </tbody>
        <tfoot>
          <tr className="border-t font-semibold">
            <td className="px-2 py-1">{total[0]}</td>
            {total.slice(2).map((v, i) => <td key={i} className={celdaImporte}>{typeof v === "bigint" ? mostrarImporteConSigno(v) : v}</td>)}
          </tr>
        </tfoot>
      </table>
    </div>
  );
}

function TablaCuentas({ cuentas, hayCuentas, pie, pagina, alPaginar, alAbrir }: {
  cuentas: CuentaBalance[];
  hayCuentas: boolean;
  pie: { titulo: string; importes: bigint[] };
  pagina: number;
  alPaginar: (p: number) => void;
  alAbrir: (c: CuentaBalance) => void;
}) {
  // The screen counts pages from 0.
  const { filas: vista, desde, hasta, pagina: n, paginas } = paginar(cuentas, pagina + 1, POR_PAGINA);
  return (
    <>
      <div className="overflow-x-auto rounded-lg border">
        <table className="w-full text-sm">
          <EncabezadoImportes primera="Cuenta" />
          <tbody>
            {vista.map((c) => (
              <tr key={c.cuenta} className="border-t">
                <td className="px-2 py-1">
                  <button type="button" className="text-left underline-offset-2 hover:underline" onClick={() => alAbrir(c)}>
                    <span className="font-mono">{c.cuenta}</span> <span className="text-muted-foreground">{c.descripcion}</span>
                  </button>
                </td>
                {importesCuenta(c).map((v, i) => <td key={i} className={celdaImporte}>{mostrarImporteConSigno(v)}</td>)}
              </tr>
            ))}
            {vista.length === 0 && (
              <tr><td colSpan={7} className="px-2 py-3 text-muted-foreground">{hayCuentas ? "Sin cuentas que coincidan con los filtros." : "La empresa aún no tiene cuentas."}</td></tr>
            )}
          </tbody>
          <tfoot>
            <tr className="border-t font-semibold">
              <td className="px-2 py-1">{pie.titulo}</td>
              {pie.importes.map((v, i) => <td key={i} className={celdaImporte}>{mostrarImporteConSigno(v)}</td>)}
            </tr>
          </tfoot>
        </table>
      </div>
      <div className="flex items-center gap-3 text-sm">
        <span>{cuentas.length === 0 ? "0 cuentas" : `Cuentas ${desde}–${hasta} de ${cuentas.length}`}</span>
        <Boton variante="contorno" tamano="chico" disabled={n <= 1} onClick={() => alPaginar(n - 2)}>Anterior</Boton>
        <Boton variante="contorno" tamano="chico" disabled={n >= paginas} onClick={() => alPaginar(n)}>Siguiente</Boton>
      </div>
    </>
  );
}
