// The receivables and payables section: one class at a cut-off day of the month, its tiles, the
// four views with their filters and reports, and the operation dialog of an item or application.
import { TriangleAlert } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { leerImporte, mostrarImporte, mostrarImporteConSigno, type Periodo } from "../../lib/dinero";
import { mostrarFecha } from "../../lib/fecha";
import { numeroDePaginas, paginar } from "../../lib/paginas";
import { textoDeFallo } from "../../lib/invocar";
import { BarraExportacion, type Usuario } from "../../lib/reportes/BarraExportacion";
import { Boton, CLASE_ENTRADA, EncabezadoTabla, LineaCarga } from "../../lib/ui";
import { consultarCartera } from "./api";
import { type Aplicacion, type Clase, type DatosCartera } from "../../lib/modelo/cartera";
import { antiguedad, CLASES, diasDelMes, ESTADOS, etiquetaDocumento, FILTROS, filtrarPartidas, historial, reporteCartera, resumen, textoAlcance, TRAMOS, VISTAS, type FiltroEstado, type Seleccion, type Vista } from "./cartera";
import { activa, cuadre, dia, partidasAlCorte, type Partida } from "../../lib/partidas";
import { DialogoCartera, type Abierto } from "./DialogoCartera";

const POR_PAGINA = 40;

export default function CuentasPendientes({ periodo, usuario }: { periodo: Periodo; usuario: Usuario }) {
  const ejercicio = Number(periodo.year);
  const dias = useMemo(() => diasDelMes(ejercicio, periodo.month), [ejercicio, periodo.month]);
  const [datos, setDatos] = useState<DatosCartera | null>(null);
  const [error, setError] = useState("");
  const [respondio, setRespondio] = useState(false);
  const [recargas, setRecargas] = useState(0);
  const [corte, setCorte] = useState(dias[0]);
  const [sel, setSel] = useState<Seleccion>({ clase: "cobrar", vista: "detalle", busqueda: "", cuenta: "", estado: "abiertos" });
  const [pagina, setPagina] = useState(1);
  const [mensaje, setMensaje] = useState("");
  const [abierto, setAbierto] = useState<Abierto | null>(null);
  const lugar = useMemo(() => ({ ruc: periodo.ruc, ejercicio, mes: periodo.month }), [periodo.ruc, ejercicio, periodo.month]);

  useEffect(() => {
    let vigente = true;
    setDatos(null);
    setError("");
    consultarCartera(lugar).then(
      (d) => vigente && (setDatos(d), setRespondio(true)),
      (e) => vigente && (setError(textoDeFallo(e)), setRespondio(true)),
    );
    return () => {
      vigente = false;
    };
  }, [lugar, recargas]);

  const partidas = useMemo(() => (datos ? partidasAlCorte(datos, corte) : []), [datos, corte]);
  const deClase = useMemo(() => partidas.filter((p) => p.clase === sel.clase), [partidas, sel.clase]);
  const lista = useMemo(() => filtrarPartidas(partidas, sel), [partidas, sel]);
  const aplicaciones = useMemo(() => (datos ? historial(datos.aplicaciones, sel, corte) : []), [datos, sel, corte]);
  const cuentas = useMemo(() => [...new Set(deClase.map((p) => p.cuenta))].sort(), [deClase]);
  const tiles = useMemo(() => resumen(deClase), [deClase]);

  const cambiar = (c: Partial<Seleccion>) => {
    setSel((s) => ({ ...s, ...c }));
    setPagina(1);
  };
  const elegirClase = (clase: Clase) => {
    setMensaje("");
    cambiar({ clase, busqueda: "", cuenta: "", estado: "abiertos" });
  };
  const moneda = datos?.moneda ?? null;
  const contexto = { empresa: { nombre: periodo.nombre, ruc: periodo.ruc }, ejercicio, mes: periodo.month, moneda, corte };
  const filas = sel.vista === "edad" ? antiguedad(lista).length : sel.vista === "historial" ? aplicaciones.length : sel.vista === "cuadre" ? cuadre(lista).length : lista.length;
  const paginaVista = Math.min(pagina, numeroDePaginas(filas, POR_PAGINA));
  const sinAsiento = datos && sel.clase !== "provision" ? datos.sinAsiento[sel.clase] : 0;
  const cerrado = !!datos?.cerrado;

  return (
    <section className="flex flex-col gap-4 rounded-xl border bg-card p-5">
      <div className="flex flex-wrap items-end gap-3">
        <div role="group" aria-label="Tipo de cartera" className="flex flex-wrap gap-1">
          {(Object.keys(CLASES) as Clase[]).map((c) => (
            <Boton key={c} tamano="chico" variante={sel.clase === c ? "principal" : "contorno"} aria-pressed={sel.clase === c} onClick={() => elegirClase(c)}>
              {CLASES[c]}
            </Boton>
          ))}
        </div>
        <label className="flex items-center gap-2 text-sm">
          Corte
          <select
            className="h-9 rounded-md border bg-background px-2"
            value={corte}
            onChange={(e) => {
              setCorte(e.target.value);
              cambiar({ cuenta: "" });
            }}
          >
            {dias.map((d) => (
              <option key={d} value={d}>
                {mostrarFecha(d)}
              </option>
            ))}
          </select>
        </label>
        <Boton variante="contorno" tamano="chico" disabled={!respondio} onClick={() => setRecargas((n) => n + 1)}>
          Actualizar
        </Boton>
      </div>
      {mensaje && (
        <p role="status" className="text-sm">
          {mensaje}
        </p>
      )}
      {error ? (
        <p role="alert">{error}</p>
      ) : !datos ? (
        <LineaCarga texto="Calculando saldos…" />
      ) : (
        <>
          <div className="flex flex-wrap justify-between gap-2 text-sm text-muted-foreground">
            <span>{`${periodo.nombre} · RUC ${periodo.ruc} · Moneda contable ${moneda ?? "sin definir"}`}</span>
            <span>{cerrado ? "Período cerrado · Solo consulta" : `Movimientos acumulados al ${mostrarFecha(corte)}`}</span>
          </div>
          {sinAsiento > 0 && (
            <p className="text-sm text-amber-700">{`Hay ${sinAsiento} documentos de ${sel.clase === "cobrar" ? "venta" : "compra"} del mes sin asiento vinculado. Solo se incluyen los importes contabilizados.`}</p>
          )}
          <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
            {(
              [
                ["Saldo neto", tiles.neto, "abiertos"],
                ["Por cancelar", tiles.pendientes, "deuda"],
                ["Vencido", tiles.vencidos, "vencido"],
                ["Por aplicar", tiles.creditos, "abono"],
              ] as [string, bigint, FiltroEstado][]
            ).map(([titulo, valor, estado]) => (
              <button
                key={titulo}
                type="button"
                aria-label={titulo}
                onClick={() => cambiar({ vista: "detalle", busqueda: "", cuenta: "", estado })}
                className={`flex flex-col items-start rounded-lg border p-3 text-left hover:bg-accent ${titulo === "Vencido" && valor !== 0n ? "border-amber-500 bg-amber-50" : ""}`}
              >
                <span className="text-xs text-muted-foreground">{titulo}</span>
                <span className="text-lg font-semibold tabular-nums">{mostrarImporteConSigno(valor)}</span>
              </button>
            ))}
          </div>
          <div className="flex flex-wrap items-end justify-between gap-3">
            <label className="flex items-center gap-2 text-sm">
              Reporte de cartera
              <select className="h-9 rounded-md border bg-background px-2" value={sel.vista} onChange={(e) => cambiar({ vista: e.target.value as Vista })}>
                {(Object.keys(VISTAS) as Vista[]).map((v) => (
                  <option key={v} value={v}>
                    {VISTAS[v]}
                  </option>
                ))}
              </select>
            </label>
            <BarraExportacion usuario={usuario} deshabilitada={filas === 0} reporte={() => reporteCartera(contexto, sel, partidas, datos.aplicaciones)} />
          </div>
          <div className="flex flex-wrap items-center gap-3 text-sm">
            {sel.vista !== "cuadre" && (
              <input className={`${CLASE_ENTRADA} max-w-xs`} placeholder="Buscar tercero, documento o asiento" aria-label="Buscar tercero, documento o asiento" value={sel.busqueda} onChange={(e) => cambiar({ busqueda: e.target.value })} />
            )}
            <select className="h-9 rounded-md border bg-background px-2" aria-label="Cuenta" value={sel.cuenta} onChange={(e) => cambiar({ cuenta: e.target.value })}>
              <option value="">Todas las cuentas</option>
              {cuentas.map((c) => (
                <option key={c} value={c}>
                  {c}
                </option>
              ))}
            </select>
            {sel.vista === "detalle" && (
              <select className="h-9 rounded-md border bg-background px-2" aria-label="Estado" value={sel.estado} onChange={(e) => cambiar({ estado: e.target.value as FiltroEstado })}>
                {(Object.keys(FILTROS) as FiltroEstado[]).map((f) => (
                  <option key={f} value={f}>
                    {FILTROS[f]}
                  </option>
                ))}
              </select>
            )}
            <Boton variante="fantasma" tamano="chico" onClick={() => cambiar({ busqueda: "", cuenta: "", estado: "abiertos" })}>
              Limpiar filtros
            </Boton>
          </div>
          <Tabla
            vista={sel.vista}
            lista={lista}
            aplicaciones={aplicaciones}
            corte={corte}
            cerrado={cerrado}
            pagina={paginaVista}
            alAbrir={setAbierto}
            alBuscar={(tercero) => cambiar({ vista: "detalle", busqueda: tercero, estado: "abiertos" })}
          />
          <Pie filas={filas} pagina={paginaVista} alPaginar={setPagina} texto={sel.vista === "detalle" ? `Saldo de la selección ${mostrarImporteConSigno(resumen(lista).neto)}` : textoAlcance(sel)} />
          {abierto && (
            <DialogoCartera
              abierto={abierto}
              lugar={lugar}
              datos={datos}
              partidas={deClase}
              corte={corte}
              empresa={periodo.nombre}
              alCerrar={() => setAbierto(null)}
              alTerminar={(m) => {
                setAbierto(null);
                setMensaje(m);
                setRecargas((n) => n + 1);
              }}
            />
          )}
        </>
      )}
    </section>
  );
}

function Pie({ filas, pagina, alPaginar, texto }: { filas: number; pagina: number; alPaginar: (p: number) => void; texto: string }) {
  const paginas = numeroDePaginas(filas, POR_PAGINA);
  return (
    <div className="flex flex-wrap items-center justify-between gap-2 text-sm text-muted-foreground">
      <span>{`${filas} registros · ${texto}`}</span>
      {paginas > 1 && (
        <div className="flex items-center gap-2">
          <Boton variante="contorno" tamano="chico" disabled={pagina <= 1} onClick={() => alPaginar(pagina - 1)}>
            Anterior
          </Boton>
          <span>{`${pagina} / ${paginas}`}</span>
          <Boton variante="contorno" tamano="chico" disabled={pagina >= paginas} onClick={() => alPaginar(pagina + 1)}>
            Siguiente
          </Boton>
        </div>
      )}
    </div>
  );
}

const importe = (v: bigint) => <span className="tabular-nums">{mostrarImporteConSigno(v)}</span>;
const CELDA = "px-2 py-1.5 align-top";
const NUM = `${CELDA} text-right`;

function Tabla(o: {
  vista: Vista;
  lista: Partida[];
  aplicaciones: Aplicacion[];
  corte: string;
  cerrado: boolean;
  pagina: number;
  alAbrir: (a: Abierto) => void;
  alBuscar: (tercero: string) => void;
}) {
  const corte = dia(o.corte) ?? 0;
  const trozo = <T,>(xs: T[]) => paginar(xs, o.pagina, POR_PAGINA).filas;
  const vacia = <p className="text-sm text-muted-foreground">Sin registros para este corte y selección.</p>;
  const cabecera = (columnas: string[]) => <EncabezadoTabla columnas={columnas} celda="px-2 py-1.5 font-medium" className="border-b text-left text-xs text-muted-foreground" />;
  if (o.vista === "historial") {
    if (o.aplicaciones.length === 0) return vacia;
    return (
      <div className="overflow-x-auto">
        <table className="w-full text-sm">
          {cabecera(["Fecha", "Tercero", "Documento", "Referencia", "Importe", "Autor", "Estado", ""])}
          <tbody>
            {trozo(o.aplicaciones).map((a) => {
              const vigente = activa(a, corte);
              return (
                <tr key={a.id} className="border-b">
                  <td className={CELDA}>{mostrarFecha(a.fecha)}</td>
                  <td className={CELDA}>
                    <div>{a.detalle.nombre || "Sin identificar"}</div>
                    <div className="text-xs text-muted-foreground">{a.detalle.tercero}</div>
                  </td>
                  <td className={CELDA}>
                    <div>{a.detalle.documento || a.detalle.asiento}</div>
                    <div className="text-xs text-muted-foreground">{a.detalle.cuenta}</div>
                  </td>
                  <td className={CELDA}>{a.detalle.referencia}</td>
                  <td className={NUM}>{mostrarImporte(leerImporte(a.importe))}</td>
                  <td className={CELDA}>{a.autor.nombre}</td>
                  <td className={CELDA}>
                    {vigente ? "Aplicado" : `Revertido el ${mostrarFecha(a.anulada ?? "")} · ${a.anulado_por?.nombre ?? ""}`}
                    {!vigente && a.motivo && <div className="text-xs text-muted-foreground">{a.motivo}</div>}
                  </td>
                  <td className={CELDA}>
                    {!a.anulada && !o.cerrado && (
                      <Boton escribe variante="contorno" tamano="chico" onClick={() => o.alAbrir({ tipo: "aplicacion", aplicacion: a })}>
                        Revertir
                      </Boton>
                    )}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
    );
  }
  if (o.vista === "cuadre") {
    const cuentas = cuadre(o.lista);
    if (cuentas.length === 0) return vacia;
    return (
      <table className="w-full text-sm">
        {cabecera(["Cuenta", "Debe", "Haber", "Saldo contable", "Saldo auxiliar", "Diferencia"])}
        <tbody>
          {trozo(cuentas).map((c) => (
            <tr key={c.cuenta} className="border-b">
              <td className={CELDA}>{c.cuenta}</td>
              <td className={NUM}>{importe(c.debe)}</td>
              <td className={NUM}>{importe(c.haber)}</td>
              <td className={NUM}>{importe(c.mayor)}</td>
              <td className={NUM}>{importe(c.saldo)}</td>
              <td className={`${NUM} ${c.diferencia !== 0n ? "font-semibold text-destructive" : ""}`}>{importe(c.diferencia)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    );
  }
  if (o.vista === "edad") {
    const grupos = antiguedad(o.lista);
    if (grupos.length === 0) return vacia;
    const neto = (v: bigint) => (v === 0n ? "—" : mostrarImporteConSigno(v));
    return (
      <div className="overflow-x-auto">
        <table className="w-full text-sm">
          {cabecera(["Tercero", ...TRAMOS, "Por aplicar", "Neto"])}
          <tbody>
            {trozo(grupos).map((g) => (
              <tr key={g.clave} className="border-b">
                <td className={CELDA}>
                  <button type="button" className="text-left hover:underline" onClick={() => o.alBuscar(g.tercero)}>
                    <div>{g.nombre || "Sin identificar"}</div>
                    <div className="text-xs text-muted-foreground">{g.tercero}</div>
                  </button>
                </td>
                {g.tramos.map((t, k) => (
                  <td key={k} className={NUM}>
                    {neto(t)}
                  </td>
                ))}
                <td className={NUM}>{neto(g.abonos)}</td>
                <td className={`${NUM} font-semibold`}>{neto(g.neto)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    );
  }
  if (o.lista.length === 0) return vacia;
  return (
    <div className="overflow-x-auto">
      <table className="w-full text-sm">
        {cabecera(["Documento / asiento", "Tercero", "Cuenta", "Vencimiento", "Original", "Aplicado", "Saldo", "Estado", ""])}
        <tbody>
          {trozo(o.lista).map((p) => (
            <tr key={p.id} className="border-b">
              <td className={CELDA}>
                <div className="flex items-center gap-1">
                  {etiquetaDocumento(p)}
                  {p.incidencias.length > 0 && (
                    <span title={p.incidencias.join("\n")} aria-label={p.incidencias.join(". ")}>
                      <TriangleAlert aria-hidden className="size-4 text-amber-600" />
                    </span>
                  )}
                </div>
                <div className="text-xs text-muted-foreground">{`${p.comprobante} · ${mostrarFecha(p.fecha)}`}</div>
              </td>
              <td className={CELDA}>
                <div>{p.nombre || "Sin identificar"}</div>
                <div className="text-xs text-muted-foreground">{p.tercero}</div>
              </td>
              <td className={CELDA}>{p.cuenta}</td>
              <td className={CELDA}>
                <div>{p.vence ? mostrarFecha(p.vence) : "Sin fecha"}</div>
                {p.saldo > 0n && p.dias !== null && p.dias > 0 && <div className="text-xs text-destructive">{`${p.dias} d de atraso`}</div>}
              </td>
              <td className={NUM}>{importe(p.original)}</td>
              <td className={NUM}>{importe(p.aplicado)}</td>
              <td className={`${NUM} font-semibold`}>{importe(p.saldo)}</td>
              <td className={CELDA}>{ESTADOS[p.estado]}</td>
              <td className={CELDA}>
                <Boton variante="contorno" tamano="chico" onClick={() => o.alAbrir({ tipo: "partida", partida: p })}>
                  {p.saldo === 0n || o.cerrado ? "Detalle" : p.saldo < 0n ? "Aplicar" : "Gestionar"}
                </Boton>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
