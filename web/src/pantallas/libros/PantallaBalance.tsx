// The trial-balance tab for one month: search, active-only filter, pages of 50 and the export bar.
import { RefreshCw } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { CLASE_ENTRADA, Alerta, Boton, LineaCarga } from "../../lib/ui";
import { etiquetaPeriodo, mostrarImporteConSigno, type Periodo } from "../../lib/dinero";
import { textoDeFallo } from "../../lib/invocar";
import { BarraExportacion, type Usuario } from "../../lib/reportes/BarraExportacion";
import { apiLibros, type Balance } from "./api";
import { coincide, esActiva, importesCuenta, reporteBalance } from "./mayor";

const POR_PAGINA = 50;

export function PantallaBalance({ periodo, usuario }: { periodo: Periodo; usuario: Usuario }) {
  const ejercicio = Number(periodo.year);
  const [balance, setBalance] = useState<Balance | null>(null);
  const [error, setError] = useState("");
  const [recargas, setRecargas] = useState(0);
  const [busqueda, setBusqueda] = useState("");
  const [soloActivas, setSoloActivas] = useState(false);
  const [exportarTodas, setExportarTodas] = useState(false);
  const [pagina, setPagina] = useState(0);
  useEffect(() => {
    let vigente = true;
    setBalance(null);
    setError("");
    apiLibros.balance(periodo.ruc, ejercicio, periodo.month).then((b) => vigente && setBalance(b), (e) => vigente && setError(textoDeFallo(e)));
    return () => {
      vigente = false;
    };
  }, [periodo.ruc, ejercicio, periodo.month, recargas]);
  const lista = useMemo(() => (balance?.cuentas ?? []).filter((c) => (!soloActivas || esActiva(c)) && coincide(c, busqueda)), [balance, soloActivas, busqueda]);
  useEffect(() => setPagina(0), [busqueda, soloActivas]);
  const filtro = soloActivas || busqueda.trim() !== "";
  const empresa = { ruc: periodo.ruc, nombre: periodo.nombre };
  const vista = lista.slice(pagina * POR_PAGINA, (pagina + 1) * POR_PAGINA);
  return (
    <section className="flex flex-col gap-4 rounded-xl border bg-card p-5">
      <div>
        <h2 className="text-lg font-semibold">Balance de comprobación</h2>
        <p className="text-sm text-muted-foreground">{[periodo.nombre, etiquetaPeriodo(periodo), balance?.moneda ?? "Sin definir"].join(" · ")}</p>
      </div>
      {error ? (
        <div className="flex flex-col items-start gap-2">
          <Alerta texto={error} />
          <Boton variante="contorno" tamano="chico" onClick={() => setRecargas((n) => n + 1)}>Reintentar</Boton>
        </div>
      ) : !balance ? (
        <LineaCarga texto="Consultando el balance…" />
      ) : (
        <>
          <div className="flex flex-wrap items-center gap-3 text-sm">
            <input className={`${CLASE_ENTRADA} max-w-xs`} placeholder="Buscar por código o descripción" value={busqueda} onChange={(e) => setBusqueda(e.target.value)} />
            <label className="flex items-center gap-2">
              <input type="checkbox" checked={soloActivas} onChange={(e) => setSoloActivas(e.target.checked)} />
              Solo con saldo o movimiento
            </label>
            <Boton variante="contorno" tamano="chico" onClick={() => setRecargas((n) => n + 1)}>
              <RefreshCw aria-hidden />
              Actualizar
            </Boton>
          </div>
          {filtro ? (
            <div className="flex flex-col gap-1 text-sm">
              <div className="flex gap-4">
                <label className="flex items-center gap-2"><input type="radio" checked={!exportarTodas} onChange={() => setExportarTodas(false)} />{`Exportar resultados (${lista.length} cuentas)`}</label>
                <label className="flex items-center gap-2"><input type="radio" checked={exportarTodas} onChange={() => setExportarTodas(true)} />{`Exportar todas (${balance.cuentas.length})`}</label>
              </div>
              <p className="text-muted-foreground">El total general incluye todas las cuentas. El archivo filtrado lleva el subtotal de los resultados de todas las páginas.</p>
            </div>
          ) : (
            <p className="text-sm text-muted-foreground">La exportación incluye todas las páginas.</p>
          )}
          <BarraExportacion
            usuario={usuario}
            deshabilitada={filtro && !exportarTodas && lista.length === 0}
            reporte={() => reporteBalance({ empresa, ejercicio, mes: periodo.month, balance, ...(filtro && !exportarTodas ? { soloActivas, busqueda } : {}) })}
          />
          <div className="overflow-x-auto rounded-lg border">
            <table className="w-full text-sm">
              <thead className="bg-muted/60">
                <tr>
                  <th rowSpan={2} className="px-2 py-1 text-left">Cuenta</th>
                  <th colSpan={2} className="px-2 py-1">Saldo inicial</th>
                  <th colSpan={2} className="px-2 py-1">Movimientos del período</th>
                  <th colSpan={2} className="px-2 py-1">Saldo final</th>
                </tr>
                <tr>
                  {["Deudor", "Acreedor", "Debe", "Haber", "Deudor", "Acreedor"].map((t, i) => <th key={i} className="px-2 py-1 text-right">{t}</th>)}
                </tr>
              </thead>
              <tbody>
                {vista.map((c) => (
                  <tr key={c.cuenta} className="border-t">
                    <td className="px-2 py-1"><span className="font-mono">{c.cuenta}</span> <span className="text-muted-foreground">{c.descripcion}</span></td>
                    {importesCuenta(c).map((v, i) => <td key={i} className="px-2 py-1 text-right tabular-nums">{mostrarImporteConSigno(v)}</td>)}
                  </tr>
                ))}
                {vista.length === 0 && (
                  <tr><td colSpan={7} className="px-2 py-3 text-muted-foreground">{balance.cuentas.length === 0 ? "La empresa aún no tiene cuentas." : "Sin cuentas que coincidan con los filtros."}</td></tr>
                )}
              </tbody>
              <tfoot>
                <tr className="border-t font-semibold">
                  <td className="px-2 py-1">Total general</td>
                  {importesCuenta(balance.totales).map((v, i) => <td key={i} className="px-2 py-1 text-right tabular-nums">{mostrarImporteConSigno(v)}</td>)}
                </tr>
              </tfoot>
            </table>
          </div>
          <div className="flex items-center gap-3 text-sm">
            <span>{lista.length === 0 ? "0 cuentas" : `Cuentas ${pagina * POR_PAGINA + 1}–${pagina * POR_PAGINA + vista.length} de ${lista.length}`}</span>
            <Boton variante="contorno" tamano="chico" disabled={pagina === 0} onClick={() => setPagina((p) => p - 1)}>Anterior</Boton>
            <Boton variante="contorno" tamano="chico" disabled={(pagina + 1) * POR_PAGINA >= lista.length} onClick={() => setPagina((p) => p + 1)}>Siguiente</Boton>
          </div>
        </>
      )}
    </section>
  );
}
