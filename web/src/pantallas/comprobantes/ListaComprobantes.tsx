// The section "Comprobantes": the period's vouchers with search, filters and pages, the export of
// the filtered journal, the way into the editor and the deletion of a voucher.
import { ChevronDown, ChevronRight, Pencil, Plus, RefreshCw, Trash2 } from "lucide-react";
import { Fragment, useDeferredValue, useMemo, useState } from "react";
import { CampoFecha } from "../../lib/CamposFecha";
import { leerImporteLibre, mostrarImporte } from "../../lib/dinero";
import { mostrarFecha } from "../../lib/fecha";
import { useAccion } from "../../lib/accion";
import { BarraExportacion } from "../../lib/reportes/BarraExportacion";
import { Boton, CLASE_ENTRADA, MarcoDialogo } from "../../lib/ui";
import { reporteDiario } from "../libros/diario";
import type { ComprobanteDiario } from "../../lib/modelo/comprobante";
import { apiLista } from "./apiLista";
import { DetalleComprobante } from "./DetalleComprobante";
import { primerDia, ultimoDia } from "./editor";
import { avisosEliminacion, bloqueoEliminar, errorFechas, etiquetaDocumento, faltaServidor, FILTROS_VACIOS, filtrar, hayFiltro, importeOriginal, prepararFilas, puedeEditar, subdiariosPresentes, subtituloExportacion, tasaDe, terceroPrincipal, POR_PAGINA, textoPie, textoResumen, type FilaLista, type FiltrosLista } from "./lista";
import { paginar } from "../../lib/paginas";
import { unirSerieNumero } from "../../lib/serieNumero";
import type { RegistrosPeriodo } from "./registros";
import { etiquetaTipoGuardado } from "../../lib/tiposDocumento";

export { FILTROS_VACIOS, type FiltrosLista };

const AVISO_SERVIDOR = "Para habilitar todas las acciones, actualiza el servidor de Zulk y vuelve a abrir la consulta.";
const AVISO_VINCULADO = "Asiento vinculado. Para modificarlo, revisa primero Asientos de destino → Conciliación mensual.";
const SOLO_GESTOR = "Solo un administrador o jefe puede eliminar comprobantes de un lote";

export interface PropsLista {
  registros: RegistrosPeriodo;
  filtros: FiltrosLista;
  alFiltrar: (f: FiltrosLista) => void;
  pagina: number;
  alPaginar: (n: number) => void;
  /** The status line of the period records view. */
  estado: string | null;
  puedeEliminarLote: boolean;
  alNuevo: () => void;
  alEditar: (c: ComprobanteDiario) => void;
  alEliminado: (c: ComprobanteDiario, mensaje: string) => void;
  /** The user's full name for the exported files; the id when not given. */
  nombreUsuario?: string;
}

export function ListaComprobantes(p: PropsLista) {
  const { registros, filtros, alFiltrar } = p;
  const { periodo, diario } = registros;
  const [eliminados, setEliminados] = useState<ReadonlySet<string>>(new Set());
  const [abiertos, setAbiertos] = useState<ReadonlySet<string>>(new Set());
  const [agrupar, setAgrupar] = useState(false);
  const [borrando, setBorrando] = useState<FilaLista | null>(null);

  const todas = useMemo(() => prepararFilas(diario.comprobantes, diario.terceros), [diario]);
  const vivas = useMemo(() => (eliminados.size ? todas.filter((r) => !eliminados.has(r.c.id)) : todas), [todas, eliminados]);
  // The search field answers at once; the list follows as soon as it can.
  const diferidos = useDeferredValue(filtros);
  const errorFecha = errorFechas(diferidos, periodo);
  const filtradas = useMemo(() => (errorFecha ? [] : filtrar(vivas, diferidos)), [vivas, diferidos, errorFecha]);
  const hoja = paginar(filtradas, p.pagina, POR_PAGINA);
  const presentes = useMemo(() => subdiariosPresentes(vivas), [vivas]);
  const filtro = hayFiltro(filtros);
  const cambiar = (cambio: Partial<FiltrosLista>) => alFiltrar({ ...filtros, ...cambio });
  const etiquetaFiltroSubdiario = presentes.find((s) => s.clave === filtros.subdiario)?.etiqueta ?? null;

  const reporte = () =>
    reporteDiario({
      empresa: { ruc: periodo.ruc, nombre: periodo.nombre },
      ejercicio: Number(periodo.year),
      mes: periodo.month,
      moneda: filtradas[0]?.c.moneda ?? registros.moneda,
      comprobantes: filtradas.map((r) => r.c),
      alcance: subtituloExportacion(filtros, etiquetaFiltroSubdiario, mostrarFecha) || undefined,
      agrupar,
    });

  const alternar = (id: string) =>
    setAbiertos((a) => {
      const n = new Set(a);
      if (!n.delete(id)) n.add(id);
      return n;
    });

  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-wrap items-end gap-2">
        <input
          aria-label="Filtrar comprobantes"
          placeholder="Buscar por número, glosa, RUC, razón social, documento o cuenta"
          className={`${CLASE_ENTRADA} min-w-64 flex-1`}
          value={filtros.busca}
          onChange={(e) => cambiar({ busca: e.target.value })}
        />
        <Boton variante="contorno" onClick={registros.recargar}>
          <RefreshCw aria-hidden />
          Actualizar
        </Boton>
        <Boton escribe onClick={p.alNuevo}>
          <Plus aria-hidden />
          Nuevo asiento
        </Boton>
      </div>

      <div className="flex flex-wrap items-end gap-3">
        <label className="flex flex-col gap-1 text-sm font-medium">
          Subdiario
          <select className={CLASE_ENTRADA} value={filtros.subdiario} onChange={(e) => cambiar({ subdiario: e.target.value })}>
            <option value="">Todos</option>
            {presentes.map((s) => (
              <option key={s.clave} value={s.clave}>{s.etiqueta}</option>
            ))}
            {filtros.subdiario && !etiquetaFiltroSubdiario && <option value={filtros.subdiario}>Sin movimientos</option>}
          </select>
        </label>
        <label className="flex flex-col gap-1 text-sm font-medium">
          Moneda de operación
          <select className={CLASE_ENTRADA} value={filtros.moneda} onChange={(e) => cambiar({ moneda: e.target.value })}>
            <option value="">Todas</option>
            <option value="PEN">PEN</option>
            <option value="USD">USD</option>
          </select>
        </label>
        <label className="flex flex-col gap-1 text-sm font-medium">
          Desde
          <CampoFecha min={primerDia(periodo)} max={ultimoDia(periodo)} valor={filtros.desde} alCambiar={(v) => cambiar({ desde: v })} />
        </label>
        <label className="flex flex-col gap-1 text-sm font-medium">
          Hasta
          <CampoFecha min={primerDia(periodo)} max={ultimoDia(periodo)} valor={filtros.hasta} alCambiar={(v) => cambiar({ hasta: v })} />
        </label>
        <Boton variante="fantasma" disabled={!filtro} onClick={() => alFiltrar(FILTROS_VACIOS)}>
          Limpiar filtros
        </Boton>
      </div>

      {filtradas.length > 0 && (
        <div className="flex flex-wrap items-center justify-between gap-3 rounded-lg border bg-card p-3">
          <div className="flex flex-col gap-1">
            <span className="text-sm font-medium">{textoResumen(filtradas.length)}</span>
            <label className="flex items-center gap-2 text-sm">
              <input type="checkbox" checked={agrupar} onChange={(e) => setAgrupar(e.target.checked)} />
              Agrupar por subdiario al exportar
            </label>
          </div>
          <BarraExportacion reporte={reporte} usuario={{ id: registros.usuario, nombre: p.nombreUsuario ?? registros.usuario }} />
        </div>
      )}

      {p.estado && <p role="status" className="text-sm">{p.estado}</p>}
      {faltaServidor(vivas.map((r) => r.c)) && <p role="note" className="text-sm text-amber-700 dark:text-amber-300">{AVISO_SERVIDOR}</p>}

      {errorFecha ? (
        <p role="alert">{errorFecha}</p>
      ) : hoja.filas.length === 0 ? (
        <p className="text-sm text-muted-foreground">{filtro ? "Ningún comprobante coincide con los filtros." : "Sin comprobantes en este período."}</p>
      ) : (
        <TablaComprobantes
          filas={hoja.filas}
          abiertos={abiertos}
          alAlternar={alternar}
          puedeEliminarLote={p.puedeEliminarLote}
          alEditar={(c) => {
            document.querySelector("main")?.scrollTo({ top: 0 });
            p.alEditar(c);
          }}
          alEliminar={setBorrando}
        />
      )}

      {!errorFecha && filtradas.length > 0 && (
        <div className="flex flex-wrap items-center justify-between gap-3 text-sm">
          <span className="tabular-nums">{textoPie(hoja, filtradas.length, vivas.length, filtro)}</span>
          {hoja.paginas > 1 && (
            <nav aria-label="Páginas" className="flex items-center gap-2">
              <Boton variante="contorno" tamano="chico" disabled={hoja.pagina <= 1} onClick={() => p.alPaginar(hoja.pagina - 1)}>
                Página anterior
              </Boton>
              <label className="flex items-center gap-1">
                Página
                <select aria-label="Página" className={`${CLASE_ENTRADA} h-8 w-20`} value={hoja.pagina} onChange={(e) => p.alPaginar(Number(e.target.value))}>
                  {Array.from({ length: hoja.paginas }, (_, i) => (
                    <option key={i} value={i + 1}>{i + 1}</option>
                  ))}
                </select>
                de {hoja.paginas}
              </label>
              <Boton variante="contorno" tamano="chico" disabled={hoja.pagina >= hoja.paginas} onClick={() => p.alPaginar(hoja.pagina + 1)}>
                Página siguiente
              </Boton>
            </nav>
          )}
        </div>
      )}

      {borrando && (
        <DialogoEliminar
          r={borrando}
          empresa={periodo.nombre}
          alCerrar={() => setBorrando(null)}
          alEliminar={() => apiLista.eliminarComprobante(periodo.ruc, Number(periodo.year), periodo.month, borrando.c.id, borrando.c.revision ?? 0)}
          alEliminado={() => {
            const r = borrando;
            setBorrando(null);
            setEliminados((e) => new Set(e).add(r.c.id));
            p.alEliminado(r.c, `Se eliminó el comprobante ${r.etiqueta}`);
          }}
        />
      )}
    </div>
  );
}

/**
 * One page of the list; only this page's rows are ever drawn. The table keeps to its box: fixed
 * columns, long texts cut (names and glosas after two lines) with the whole text as a hint, and
 * the short forms of journal, type and actions while the box is narrower than 72rem (the work
 * area beside an open sidebar at 1366 px).
 */
export function TablaComprobantes({
  filas,
  abiertos,
  alAlternar,
  puedeEliminarLote,
  alEditar,
  alEliminar,
}: {
  filas: readonly FilaLista[];
  abiertos: ReadonlySet<string>;
  alAlternar: (id: string) => void;
  puedeEliminarLote: boolean;
  alEditar: (c: ComprobanteDiario) => void;
  alEliminar: (r: FilaLista) => void;
}) {
  return (
    <div className="@container overflow-x-auto rounded-lg border">
      <table className="w-full min-w-[52rem] table-fixed text-sm">
        <colgroup>
          <col className="w-8" />
          <col className="w-23" />
          <col className="w-14 @6xl:w-40" />
          <col className="w-16" />
          <col className="w-12 @6xl:w-40" />
          <col className="w-14" />
          <col className="w-22" />
          <col className="w-28" />
          <col />
          <col className="w-20" />
          <col className="w-28" />
          <col />
          <col className="w-22 @6xl:w-32" />
        </colgroup>
        <thead>
          <tr className="border-b bg-muted/40 text-left text-xs whitespace-nowrap text-muted-foreground">
            <th scope="col" className="px-1.5 py-2"><span className="sr-only">Detalle</span></th>
            <th scope="col" className="px-1.5 py-2">Fecha</th>
            <th scope="col" className="px-1.5 py-2"><span className="hidden @6xl:inline">Subdiario</span><span className="@6xl:hidden" title="Subdiario">SD</span></th>
            <th scope="col" className="px-1.5 py-2">Asiento</th>
            <th scope="col" className="px-1.5 py-2">Tipo</th>
            <th scope="col" className="px-1.5 py-2">Serie</th>
            <th scope="col" className="px-1.5 py-2">N.º doc.</th>
            <th scope="col" className="px-1.5 py-2">RUC</th>
            <th scope="col" className="px-1.5 py-2">Razón social</th>
            <th scope="col" className="px-1.5 py-2 text-right">TC</th>
            <th scope="col" className="truncate px-1.5 py-2 text-right">Importe original</th>
            <th scope="col" className="px-1.5 py-2">Glosa</th>
            <th scope="col" className="px-1.5 py-2"><span className="sr-only">Acciones</span></th>
          </tr>
        </thead>
        <tbody>
          {filas.map((r) => (
            <FilaComprobante
              key={r.c.id}
              r={r}
              abierta={abiertos.has(r.c.id)}
              alAlternar={() => alAlternar(r.c.id)}
              puedeEliminarLote={puedeEliminarLote}
              alEditar={() => alEditar(r.c)}
              alEliminar={() => alEliminar(r)}
            />
          ))}
        </tbody>
      </table>
    </div>
  );
}

const guion = (t: string | null | undefined) => (t ? t : "—");

/** A cell's text cut with an ellipsis (after two lines when `lineas` is 2); the whole text is its hint. */
function Recorte({ texto, extra, lineas = 1 }: { texto: string | null | undefined; extra?: { n: number; pista: string }; lineas?: 1 | 2 }) {
  return (
    <span className="flex min-w-0 items-baseline">
      <span className={lineas === 2 ? "line-clamp-2 break-words whitespace-normal" : "truncate"} title={texto || undefined}>{guion(texto)}</span>
      {extra && extra.n > 0 && <span className="ml-1 shrink-0 text-xs text-muted-foreground" title={extra.pista}>+{extra.n}</span>}
    </span>
  );
}

function FilaComprobante({
  r,
  abierta,
  alAlternar,
  puedeEliminarLote,
  alEditar,
  alEliminar,
}: {
  r: FilaLista;
  abierta: boolean;
  alAlternar: () => void;
  puedeEliminarLote: boolean;
  alEditar: () => void;
  alEliminar: () => void;
}) {
  const { c } = r;
  const doc = r.documentos[0];
  const tercero = terceroPrincipal(r);
  const tasa = tasaDe(c);
  const bloqueo = bloqueoEliminar(r);
  const inerte = bloqueo === null && !!c.deLote && !puedeEliminarLote;
  const numero = String(c.numero).padStart(5, "0");
  const codigo = c.codigoSubdiario || c.subdiario;
  const etiquetaSubdiario = c.etiquetaSubdiario || c.subdiario;
  const tipo = doc?.tipo ? etiquetaTipoGuardado(doc.tipo) || doc.tipo : "";
  return (
    <>
      <tr className="border-b align-top whitespace-nowrap hover:bg-muted/30">
        <td className="px-1.5 py-1.5">
          <button type="button" aria-expanded={abierta} aria-label={`Ver detalle de ${r.etiqueta}`} onClick={alAlternar} className="rounded p-0.5 hover:bg-accent">
            {abierta ? <ChevronDown aria-hidden className="size-4" /> : <ChevronRight aria-hidden className="size-4" />}
          </button>
        </td>
        <td className="px-1.5 py-1.5 tabular-nums">{mostrarFecha(c.fecha)}</td>
        <td className="truncate px-1.5 py-1.5" title={etiquetaSubdiario}>
          <span className="hidden @6xl:inline">{etiquetaSubdiario}</span>
          <span className="@6xl:hidden">{codigo}</span>
        </td>
        <td className="px-1.5 py-1.5 font-mono">{numero}</td>
        <td className="truncate px-1.5 py-1.5" title={tipo || "Sin tipo de documento"}>
          {doc?.tipo ? (
            <>
              <span className="hidden @6xl:inline">{tipo}</span>
              <span className="@6xl:hidden">{doc.tipo}</span>
            </>
          ) : "—"}
        </td>
        <td className="px-1.5 py-1.5"><Recorte texto={doc?.serie} /></td>
        <td className="px-1.5 py-1.5">
          <Recorte texto={doc?.numero} extra={{ n: r.documentos.length - 1, pista: "Abre el comprobante para ver todos los documentos" }} />
        </td>
        <td className="px-1.5 py-1.5 tabular-nums"><Recorte texto={tercero?.ruc} /></td>
        <td className="px-1.5 py-1.5">
          <Recorte texto={tercero?.nombre} lineas={2} extra={tercero ? { n: r.terceros.length - 1, pista: "Abre el comprobante para ver todos los terceros" } : undefined} />
        </td>
        <td className="truncate px-1.5 py-1.5 text-right tabular-nums" title={tasa.pista}>{tasa.texto}</td>
        <td className="truncate px-1.5 py-1.5 text-right tabular-nums" title={importeOriginal(c)}>{importeOriginal(c)}</td>
        <td className="px-1.5 py-1.5"><Recorte texto={c.glosa} lineas={2} /></td>
        <td className="px-1.5 py-1">
          <div className="flex justify-end gap-1">
            <Boton variante="fantasma" tamano="chico" className="px-2" escribe disabled={!puedeEditar(r)} onClick={alEditar} aria-label={`Editar ${r.etiqueta}`} title="Editar">
              <Pencil aria-hidden />
              <span className="hidden @6xl:inline">Editar</span>
            </Boton>
            <Boton
              variante="fantasma"
              tamano="chico"
              className="px-2"
              escribe
              disabled={bloqueo !== null}
              aria-disabled={inerte || undefined}
              title={inerte ? SOLO_GESTOR : "Eliminar comprobante"}
              onClick={inerte ? undefined : alEliminar}
              aria-label={`Eliminar comprobante ${r.etiqueta}`}
            >
              <Trash2 aria-hidden />
            </Boton>
          </div>
        </td>
      </tr>
      {abierta && (
        <tr className="border-b bg-muted/20">
          <td colSpan={13} className="px-4 py-3">
            <div className="flex min-w-0 flex-col gap-2">
              <p className="font-medium break-words">{r.etiqueta} · {c.glosa}</p>
              {r.vinculado && <p role="note" className="text-sm text-amber-700 dark:text-amber-300">{AVISO_VINCULADO}</p>}
              {r.terceros.map((t) => (
                <p key={t.ruc || t.nombre} className="text-sm">{[t.ruc ? `RUC ${t.ruc}` : "", t.nombre].filter(Boolean).join(" · ")}</p>
              ))}
              {r.documentos.length > 1 && (
                <ul className="list-disc pl-5 text-sm">
                  {r.documentos.map((d, i) => (
                    <Fragment key={i}>
                      <li>{etiquetaDocumento(d) || unirSerieNumero(d.serie, d.numero)}</li>
                    </Fragment>
                  ))}
                </ul>
              )}
              <DetalleComprobante comprobante={c} />
            </div>
          </td>
        </tr>
      )}
    </>
  );
}

function DialogoEliminar({
  r,
  empresa,
  alCerrar,
  alEliminar,
  alEliminado,
}: {
  r: FilaLista;
  empresa: string;
  alCerrar: () => void;
  alEliminar: () => Promise<unknown>;
  alEliminado: () => void;
}) {
  const { ocupado, error: fallo, ocupar } = useAccion();
  const { c } = r;
  const total = (c.lineas ?? []).reduce((s, l) => s + leerImporteLibre(l.debe), 0n);
  const eliminar = () =>
    ocupar(async () => {
      await alEliminar();
      alEliminado();
    });
  return (
    // Opened on "Cancelar": Enter alone never deletes.
    <MarcoDialogo
      abierto
      alCerrar={alCerrar}
      titulo="Eliminar comprobante"
      ocupado={ocupado}
      focoInicial="cerrar"
      acciones={
        <Boton variante="peligro" escribe disabled={ocupado || fallo !== null} onClick={eliminar}>
          {ocupado ? "Eliminando…" : "Eliminar comprobante"}
        </Boton>
      }
    >
      <div className="flex flex-col gap-2 text-sm">
        <p className="font-medium">{r.etiqueta}</p>
        <p>{empresa} · {mostrarFecha(c.fecha)}</p>
        <p>{c.glosa}</p>
        <p>Total del debe · {c.moneda} {mostrarImporte(total)}</p>
        {avisosEliminacion(c).map((t) => (
          <p key={t} className="text-muted-foreground">{t}</p>
        ))}
        {fallo && <p role="alert">{fallo}</p>}
      </div>
    </MarcoDialogo>
  );
}
