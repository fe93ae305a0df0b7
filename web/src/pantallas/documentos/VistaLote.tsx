// "Generar asientos": the preview of the register's pending documents, their templates, the
// selection, the workbook and paste round trips, and the posting of the selection as one batch.
import { ArrowLeft, Check, ClipboardPaste, Download, Plus, RefreshCw } from "lucide-react";
import { Fragment, useEffect, useMemo, useState } from "react";
import { ElegirArchivo } from "../../lib/ElegirArchivo";
import { clavePeriodo, leerImporteLibreConSigno, mostrarImporte, mostrarImporteConSigno } from "../../lib/dinero";
import { mostrarFecha } from "../../lib/fecha";
import { useAccion } from "../../lib/accion";
import { textoDeFallo } from "../../lib/invocar";
import { DialogoRedondeos } from "../../lib/redondeos/DialogoRedondeos";
import { useExportacion } from "../../lib/reportes/exportar";
import { LineaEstadoExportacion } from "../../lib/reportes/LineaEstado";
import { Alerta, Boton, CLASE_ENTRADA, LineaCarga, MarcoDialogo, useSoloLectura } from "../../lib/ui";
import { apiLista, type Plantilla } from "../comprobantes/apiLista";
import { EditorPlantilla } from "../comprobantes/EditorPlantilla";
import { paginar } from "../../lib/paginas";
import { MODELOS_TRIBUTARIOS, plantillaModelo } from "../comprobantes/plantillas";
import type { RegistrosPeriodo } from "../comprobantes/registros";
import { apiDocumentos } from "./api";
import { NOMBRES_LIBRO, type DocumentoTributario, type Libro } from "../../lib/modelo/documento";
import { nombreTipo, numeroCompleto } from "./bandeja";
import { useCambiosLote } from "./cambios";
import { ConfirmarLote, DetalleFila, EtiquetaTasa } from "./DetalleLote";
import { plantillasDelLibro } from "./eleccion";
import { serieNumero } from "./glosa";
import {
  asignarPlantilla, cambiarAjuste, conExcel, conPlantilla, contadoresLote, destinosDe, FILTROS_LOTE, filtrarLote, loteBloqueado, MAXIMO_LOTE, nombreLibroExcel,
  OPCIONES_ESTADO_LOTE, pendientesDelLote, piePagina, POR_PAGINA_LOTE, publicarLote, redondeosPendientes, seleccionarListos, tiposPresentes, validarPegado, type FiltrosLote,
} from "./lote";
import { calcularFilas, fechasDeCambio, prepararLote, type Ajuste, type FilaVista } from "./vistaPrevia";

type Dialogo = null | "redondeos" | "pegar" | "reemplazar" | "salir" | "confirmar" | "plantilla";

export const cargarExcelLotes = () => import("./excel-lotes");

const SIN_PREFERENCIAS = { formato: {}, usuario: "" };

/** The header both batch views share. */
export function CabeceraLote({ titulo, registros, libro, ocupado, alVolver }: { titulo: string; registros: RegistrosPeriodo; libro: Libro; ocupado: boolean; alVolver: () => void }) {
  const p = registros.periodo;
  return (
    <div className="flex flex-wrap items-center gap-3">
      <Boton variante="contorno" tamano="chico" disabled={ocupado} onClick={alVolver}>
        <ArrowLeft aria-hidden />
        Volver a documentos
      </Boton>
      <div>
        <h2 className="text-lg font-semibold">{`${titulo} · ${NOMBRES_LIBRO[libro]}`}</h2>
        <p className="text-sm text-muted-foreground">{`${p.nombre} · RUC ${p.ruc} · ${clavePeriodo(p)} · ${libro}`}</p>
      </div>
    </div>
  );
}

export function VistaLote({ registros, libro, documentos, cerrar, listo }: {
  registros: RegistrosPeriodo;
  libro: Libro;
  documentos: readonly DocumentoTributario[];
  cerrar: () => void;
  listo: (mensaje: string) => void;
}) {
  const { periodo, diario, cuentas, moneda } = registros;
  const soloLectura = useSoloLectura();
  const contable = moneda ?? "";
  const mes = clavePeriodo(periodo);
  const [plantillas, setPlantillas] = useState<Plantilla[] | null>(null);
  const [falloPlantillas, setFalloPlantillas] = useState<string | null>(null);
  const [intento, setIntento] = useState(0);
  const [nuevos, setNuevos] = useState<DocumentoTributario[]>([]);
  const [ajustes, setAjustes] = useState<Map<string, Ajuste>>(new Map());
  const [seleccion, setSeleccion] = useState<Set<string>>(new Set());
  const [filtros, setFiltros] = useState<FiltrosLote>(FILTROS_LOTE);
  const [pagina, setPagina] = useState(1);
  const [abierto, setAbierto] = useState<string | null>(null);
  const { ocupado: ocupadoLote, error, aviso: estado, ocupar, setError, setAviso } = useAccion();
  const [dialogo, setDialogo] = useState<Dialogo>(null);
  // The batch workbook takes no print preferences.
  const exportacion = useExportacion(() => SIN_PREFERENCIAS);
  const ocupado = ocupadoLote || exportacion.ocupada;
  const [asignar, setAsignar] = useState("");
  const [pegado, setPegado] = useState("");
  const [errorPegado, setErrorPegado] = useState<string | null>(null);
  const [pendienteExcel, setPendienteExcel] = useState<Uint8Array | null>(null);

  useEffect(() => {
    let vigente = true;
    setFalloPlantillas(null);
    apiLista.plantillas(periodo.ruc).then(
      (l) => vigente && setPlantillas(l),
      (fallo) => vigente && setFalloPlantillas(textoDeFallo(fallo)),
    );
    return () => {
      vigente = false;
    };
  }, [periodo.ruc, intento]);

  const pendientes = useMemo(() => pendientesDelLote(documentos, nuevos), [documentos, nuevos]);
  const fechas = fechasDeCambio(pendientes, ajustes, moneda);
  const tasas = useCambiosLote(periodo.ruc, fechas, soloLectura);
  const visibles = useMemo(() => plantillasDelLibro(plantillas ?? [], libro), [plantillas, libro]);
  const preparacion = useMemo(
    () => prepararLote({ periodo, libro, plan: cuentas, terceros: diario.terceros, subdiarios: diario.subdiarios ?? [], moneda, reservas: diario.reservasDestino ?? [], plantillas: plantillas ?? [], cambios: tasas.cambios, hoy: diario.hoy }),
    [periodo, libro, cuentas, diario, moneda, plantillas, tasas.cambios],
  );
  const filas = useMemo(() => calcularFilas(preparacion, pendientes, ajustes), [preparacion, pendientes, ajustes]);
  const filtradas = useMemo(() => filtrarLote(filas, filtros, seleccion), [filas, filtros, seleccion]);
  const seleccionadas = useMemo(() => filas.filter((f) => seleccion.has(f.doc.id)), [filas, seleccion]);
  const vista = paginar(filtradas, pagina, POR_PAGINA_LOTE);
  const cuenta = contadoresLote(filas);
  const redondeos = redondeosPendientes(filtradas);
  const hayCambios = ajustes.size > 0 || nuevos.length > 0;

  const avisar = (e: string | null, m: string | null = null) => {
    setError(e);
    setAviso(m);
  };
  const ajustar = (id: string, cambio: Partial<Ajuste>) => setAjustes((m) => new Map(m).set(id, cambiarAjuste(m.get(id), cambio)));
  const cambiarPlantilla = (id: string, codigo: string) => setAjustes((m) => new Map(m).set(id, conPlantilla(m.get(id), codigo)));
  const filtrar = (f: Partial<FiltrosLote>) => {
    setFiltros((x) => ({ ...x, ...f }));
    setPagina(1);
  };
  /** A workbook or paste takes over: its documents become the selection, shown alone. */
  const tomarSeleccion = (ids: Iterable<string>) => {
    setSeleccion(new Set(ids));
    setFiltros({ ...FILTROS_LOTE, estado: "seleccion" });
    setPagina(1);
    setAbierto(null);
  };
  const volver = () => (hayCambios ? setDialogo("salir") : cerrar());

  const exportar = async (conFilas: boolean) => {
    const elegidas = conFilas ? (seleccionadas.length > 0 ? seleccionadas : filtradas) : [];
    if (elegidas.length > MAXIMO_LOTE) return avisar("Filtra o selecciona hasta 1000 documentos por archivo.");
    avisar(null);
    try {
      const { contenidoLotes } = await cargarExcelLotes();
      // The report worker writes it, with the long reports' progress line and cancel.
      void exportacion.exportar({ trabajo: { lotes: contenidoLotes(periodo, libro, visibles, elegidas, ajustes) }, tipo: "xlsx", nombre: nombreLibroExcel(periodo.ruc, mes, libro, !conFilas) });
    } catch (fallo) {
      avisar(textoDeFallo(fallo));
    }
  };

  const leer = (bytes: Uint8Array) => {
    setDialogo(null);
    setPendienteExcel(null);
    return ocupar(async () => {
      const { leerExcel } = await cargarExcelLotes();
      const r = await leerExcel(bytes, periodo, libro, visibles, documentos);
      setNuevos(r.nuevos);
      setAjustes((m) => conExcel(m, r.ajustes));
      tomarSeleccion(r.ajustes.keys());
      return "Excel cargado para revisión. Solo se guardarán las filas seleccionadas al confirmar.";
    });
  };
  const elegirArchivo = async (f: File | undefined) => {
    if (!f) return;
    const { MAXIMO_EXCEL, TEXTOS_EXCEL } = await cargarExcelLotes();
    if (f.size > MAXIMO_EXCEL) return avisar(TEXTOS_EXCEL.tamano);
    const bytes = new Uint8Array(await f.arrayBuffer());
    if (hayCambios) {
      setPendienteExcel(bytes);
      setDialogo("reemplazar");
    } else void leer(bytes);
  };

  const contabilizar = async () => {
    if (ocupado || loteBloqueado(seleccionadas, tasas.cargando)) return;
    await ocupar(async () => {
      const n = await publicarLote(seleccionadas, (lote, filas) => apiDocumentos.contabilizarLote(periodo, libro, lote, filas));
      listo(`${libro} · ${n} asientos contabilizados. Consulta el detalle en Historial de lotes.`);
    });
    // A success has left the batch already: this closes the question after a failure.
    setDialogo(null);
  };

  if (falloPlantillas) {
    return (
      <div className="flex flex-col gap-4">
        <CabeceraLote titulo="Generar asientos" registros={registros} libro={libro} ocupado={false} alVolver={cerrar} />
        <div className="flex flex-wrap items-center gap-3">
          <p role="alert">{falloPlantillas}</p>
          <Boton variante="contorno" tamano="chico" onClick={() => setIntento((n) => n + 1)}>Reintentar</Boton>
        </div>
      </div>
    );
  }
  if (!plantillas) {
    return (
      <div className="flex flex-col gap-4">
        <CabeceraLote titulo="Generar asientos" registros={registros} libro={libro} ocupado={false} alVolver={cerrar} />
        <LineaCarga texto="Cargando plantillas…" />
      </div>
    );
  }

  const modelo = MODELOS_TRIBUTARIOS.find((m) => m.libro === libro && m.igv && !m.nota) ?? MODELOS_TRIBUTARIOS[0];
  const exportables = seleccion.size > 0 ? seleccion.size : filtradas.length;
  const todas = filtradas.length > 0 && filtradas.every((f) => seleccion.has(f.doc.id));

  return (
    <div className="flex flex-col gap-4 pb-24">
      <CabeceraLote titulo="Generar asientos" registros={registros} libro={libro} ocupado={ocupado} alVolver={volver} />

      <div className="flex flex-wrap items-center gap-x-6 gap-y-2 text-sm tabular-nums">
        <span>{`${cuenta.pendientes} pendientes`}</span>
        <span>{`${cuenta.listos} listos`}</span>
        <span>{`${cuenta.porRevisar} por revisar`}</span>
        {redondeos.length > 0 && (
          <Boton variante="contorno" tamano="chico" onClick={() => setDialogo("redondeos")}>{`Revisar redondeos (${Math.min(MAXIMO_LOTE, redondeos.length)})`}</Boton>
        )}
      </div>

      <div className="flex flex-wrap gap-2">
        <Boton variante="contorno" escribe disabled={ocupado} onClick={() => setDialogo("plantilla")}>
          <Plus aria-hidden />
          Crear plantilla
        </Boton>
        <Boton variante="contorno" disabled={ocupado} onClick={() => void exportar(false)}>
          <Download aria-hidden />
          Formato vacío
        </Boton>
        <Boton variante="contorno" disabled={ocupado || exportables === 0} onClick={() => void exportar(true)}>
          <Download aria-hidden />
          {`Exportar ${exportables} a Excel`}
        </Boton>
        <ElegirArchivo nombre="Archivo de Excel del lote" texto="Leer Excel" acepta=".xlsx" desactivado={ocupado} alElegir={(a) => void elegirArchivo(a[0])} />
      </div>
      <LineaEstadoExportacion estado={exportacion.estado} />

      {visibles.length === 0 && (
        <p role="note" className="rounded-md border px-3 py-2 text-sm">Crea tu primera plantilla. El modelo incluye total, base e IGV. Elige las cuentas de esta empresa y revisa la regla antes de guardar.</p>
      )}
      <p className="text-sm text-muted-foreground">{`Moneda contable ${contable}. SIRE ya incluye la conversión. El TC diario es referencial para SIRE. Revisa las glosas sugeridas en «Ver», especialmente si falta el detalle XML.`}</p>
      {fechas.length > 0 && (
        <div className="flex flex-wrap items-center gap-3 text-sm">
          {tasas.cargando ? (
            <LineaCarga texto="Buscando cotizaciones de SUNAT…" />
          ) : (
            <p className={tasas.aviso ? "text-amber-700 dark:text-amber-300" : "text-muted-foreground"}>{tasas.aviso || "Cotizaciones por fecha de operación. Puedes ajustar la fecha al abrir cada asiento."}</p>
          )}
          <Boton variante="contorno" tamano="chico" onClick={tasas.reintentar}>
            <RefreshCw aria-hidden />
            Actualizar TC
          </Boton>
        </div>
      )}
      {estado && <p role="status" className="text-sm">{estado}</p>}
      <Alerta texto={error} />

      <div className="flex flex-wrap items-end gap-2">
        <label className="flex min-w-64 flex-1 flex-col gap-1 text-sm font-medium">
          Filtrar lote
          <input className={CLASE_ENTRADA} placeholder="RUC, documento, plantilla, regla, historial o descripción XML" value={filtros.texto} onChange={(e) => filtrar({ texto: e.target.value })} />
        </label>
        <label className="flex flex-col gap-1 text-sm font-medium">
          Tipo de documento
          <select className={CLASE_ENTRADA} value={filtros.tipo} onChange={(e) => filtrar({ tipo: e.target.value })}>
            <option value="">Todos los tipos</option>
            {tiposPresentes(filas).map((t) => <option key={t} value={t}>{t}</option>)}
          </select>
        </label>
        <label className="flex flex-col gap-1 text-sm font-medium">
          Estado del lote
          <select className={CLASE_ENTRADA} value={filtros.estado} onChange={(e) => filtrar({ estado: e.target.value as FiltrosLote["estado"] })}>
            {OPCIONES_ESTADO_LOTE.map(([v, t]) => <option key={v} value={v}>{t}</option>)}
          </select>
        </label>
        <Boton variante="contorno" onClick={() => setSeleccion(seleccionarListos(filtradas))}>Seleccionar listos del filtro</Boton>
        <Boton variante="contorno" onClick={() => setSeleccion(new Set())}>Quitar selección</Boton>
      </div>

      <div className="flex flex-wrap items-end gap-2 rounded-lg border bg-card p-3">
        <label className="flex min-w-64 flex-col gap-1 text-sm font-medium">
          Asignar plantilla al lote
          <select className={CLASE_ENTRADA} value={asignar} onChange={(e) => setAsignar(e.target.value)}>
            <option value="">Volver a aplicar reglas</option>
            {visibles.map((p) => <option key={p.codigo} value={p.codigo}>{`${p.codigo} · ${p.nombre}${p.predeterminada ? " · Predeterminada" : ""}`}</option>)}
          </select>
        </label>
        <Boton
          variante="contorno"
          disabled={seleccion.size === 0}
          onClick={() => {
            setAjustes((m) => asignarPlantilla(m, seleccion, asignar));
            avisar(null, `Se actualizó la plantilla de ${seleccion.size} documentos. Revisa los importes.`);
          }}
        >
          {`Aplicar a ${seleccion.size} seleccionados`}
        </Boton>
        <Boton variante="contorno" onClick={() => { setErrorPegado(null); setDialogo("pegar"); }}>
          <ClipboardPaste aria-hidden />
          Pegar asignaciones
        </Boton>
        <p className="text-xs text-muted-foreground">Al cambiar de plantilla se restablecen las bases manuales.</p>
      </div>

      <div className="overflow-x-auto rounded-lg border bg-card">
        <table className="w-full text-sm">
          <thead>
            <tr className="border-b bg-muted/40 text-left text-xs text-muted-foreground">
              <th scope="col" className="px-3 py-2">
                <input
                  type="checkbox"
                  aria-label="Seleccionar todos los resultados filtrados"
                  checked={todas}
                  onChange={(e) =>
                    setSeleccion((s) => {
                      const n = new Set(s);
                      for (const f of filtradas) (e.target.checked ? n.add(f.doc.id) : n.delete(f.doc.id));
                      return n;
                    })
                  }
                />
              </th>
              <th scope="col" className="px-3 py-2">Documento</th>
              <th scope="col" className="px-3 py-2">{libro === "RCE" ? "Proveedor" : "Cliente"}</th>
              <th scope="col" className="px-3 py-2 text-right">Total</th>
              <th scope="col" className="px-3 py-2">Plantilla</th>
              <th scope="col" className="px-3 py-2">Estado</th>
              <th scope="col" className="px-3 py-2">Asiento</th>
            </tr>
          </thead>
          <tbody>
            {vista.filas.length === 0 && (
              <tr>
                <td colSpan={7} className="px-3 py-8 text-center text-muted-foreground">
                  {filas.length > 0 ? "Sin coincidencias." : "No hay documentos pendientes. Puedes cargar el formato de Excel o volver para importar desde SIRE."}
                </td>
              </tr>
            )}
            {vista.filas.map((f) => (
              <Fragment key={f.doc.id}>
                <FilaLote
                  f={f}
                  visibles={visibles}
                  marcada={seleccion.has(f.doc.id)}
                  abierta={abierto === f.doc.id}
                  alMarcar={(si) => setSeleccion((s) => { const n = new Set(s); if (si) n.add(f.doc.id); else n.delete(f.doc.id); return n; })}
                  alPlantilla={(codigo) => cambiarPlantilla(f.doc.id, codigo)}
                  alVer={() => setAbierto((a) => (a === f.doc.id ? null : f.doc.id))}
                />
                {abierto === f.doc.id && (
                  <tr className="border-b bg-muted/20">
                    <td colSpan={7}>
                      <DetalleFila f={f} ajuste={ajustes.get(f.doc.id)} alAjustar={(c) => ajustar(f.doc.id, c)} />
                    </td>
                  </tr>
                )}
              </Fragment>
            ))}
          </tbody>
        </table>
      </div>
      {filtradas.length > POR_PAGINA_LOTE && (
        <div className="flex items-center justify-end gap-2 text-sm tabular-nums">
          <span>{`${vista.pagina} de ${vista.paginas} · ${filtradas.length} documentos`}</span>
          <Boton variante="contorno" tamano="chico" disabled={vista.pagina <= 1} onClick={() => setPagina(vista.pagina - 1)}>Anterior</Boton>
          <Boton variante="contorno" tamano="chico" disabled={vista.pagina >= vista.paginas} onClick={() => setPagina(vista.pagina + 1)}>Siguiente</Boton>
        </div>
      )}

      <div className="sticky bottom-0 z-10 flex flex-wrap items-center justify-between gap-3 rounded-lg border bg-card px-4 py-3 shadow-md">
        <div className="text-sm tabular-nums">
          <p className="font-medium">{`${seleccion.size} seleccionados`}</p>
          <p className="text-muted-foreground">{piePagina(seleccionadas, contable)}</p>
        </div>
        <div className="flex gap-2">
          <Boton variante="contorno" disabled={ocupado} onClick={volver}>Volver</Boton>
          <Boton escribe disabled={ocupado || loteBloqueado(seleccionadas, tasas.cargando)} onClick={() => setDialogo("confirmar")}>Revisar lote</Boton>
        </div>
      </div>

      {dialogo === "plantilla" && (
        <EditorPlantilla
          inicial={plantillaModelo(modelo, new Set(registros.postables.map((c) => c.cuenta)))}
          nueva
          registros={registros}
          postables={new Set(registros.postables.map((c) => c.cuenta))}
          alCerrar={() => setDialogo(null)}
          alGuardar={(p) => {
            setPlantillas((l) => [...(l ?? []).filter((x) => x.codigo !== p.codigo), p].sort((a, b) => (a.codigo < b.codigo ? -1 : 1)));
            setDialogo(null);
            avisar(null, "Plantilla guardada. Se actualizaron las sugerencias automáticas.");
          }}
          alEliminar={() => setDialogo(null)}
        />
      )}
      {dialogo === "redondeos" && (
        <DialogoRedondeos
          forma="lote"
          titulo={`${periodo.nombre} · ${libro} · ${mes}`}
          moneda={contable}
          lineas={redondeos.map((f) => ({
            id: f.doc.id,
            comprobante: serieNumero(f.doc),
            tercero: f.doc.razonSocial,
            ajuste: f.redondeo!.propuesta,
            justificado: f.doc.sustentos?.XML ? f.doc.sustentos.XML.estado === "Redondeo" : undefined,
          }))}
          alCerrar={() => setDialogo(null)}
          alConfirmar={(ids) => {
            setAjustes((m) => {
              const fuera = new Map(m);
              for (const f of redondeos) if (ids.has(f.doc.id)) fuera.set(f.doc.id, cambiarAjuste(fuera.get(f.doc.id), { aprobarRedondeo: f.redondeo!.firma }));
              return fuera;
            });
            avisar(null, `Se ajustó la base de ${ids.size} comprobantes en la vista previa. Selecciona los que vas a contabilizar.`);
          }}
        />
      )}
      <MarcoDialogo
        abierto={dialogo === "pegar"}
        alCerrar={() => setDialogo(null)}
        titulo="Pegar asignaciones de Excel"
        ancho
        acciones={
          <Boton
            disabled={pegado.trim() === ""}
            onClick={() => {
              const r = validarPegado(pegado, pendientes, visibles, ajustes);
              if ("error" in r) return setErrorPegado(r.error);
              setAjustes(r.ajustes);
              tomarSeleccion(r.ids);
              setDialogo(null);
              setPegado("");
              avisar(null, "Asignaciones pegadas. Revisa la selección antes de contabilizar.");
            }}
          >
            Validar y aplicar
          </Boton>
        }
      >
        <div className="flex flex-col gap-3 text-sm">
          <p>Copia las columnas en este orden, sin encabezados. Deja la identificación vacía si el cliente no tiene documento. Una fila por comprobante pendiente.</p>
          <p className="font-mono text-xs">Tipo · Serie · Número · RUC o DNI · Plantilla · Glosa opcional</p>
          <label className="flex flex-col gap-1 font-medium">
            Asignaciones de Excel
            <textarea className={`${CLASE_ENTRADA} h-40 py-2 font-mono`} value={pegado} onChange={(e) => { setPegado(e.target.value); setErrorPegado(null); }} />
          </label>
          <p className="text-xs text-muted-foreground">Se reemplazará la plantilla de las coincidencias y se restablecerán sus bases manuales.</p>
          <Alerta texto={errorPegado} />
        </div>
      </MarcoDialogo>
      <MarcoDialogo
        abierto={dialogo === "reemplazar"}
        alCerrar={() => { setDialogo(null); setPendienteExcel(null); }}
        titulo="¿Cargar otra hoja de Excel?"
        acciones={<Boton onClick={() => pendienteExcel && void leer(pendienteExcel)}>Leer y reemplazar</Boton>}
      >
        <p className="text-sm">Se reemplazarán los ajustes de los documentos incluidos en la hoja y todas las filas externas pendientes. La selección cambiará a las filas de la nueva hoja.</p>
      </MarcoDialogo>
      <MarcoDialogo
        abierto={dialogo === "salir"}
        alCerrar={() => setDialogo(null)}
        titulo="¿Descartar cambios del lote?"
        acciones={<Boton variante="peligro" onClick={cerrar}>Descartar y volver</Boton>}
      >
        <p className="text-sm">Las asignaciones y filas de Excel pendientes se perderán. Puedes exportarlas antes de salir. Las aprobaciones de redondeo no se guardan en la hoja.</p>
      </MarcoDialogo>
      {dialogo === "confirmar" && (
        <ConfirmarLote
          filas={seleccionadas}
          libro={libro}
          empresa={periodo.nombre}
          ruc={periodo.ruc}
          mes={mes}
          contable={contable}
          ocupado={ocupado}
          alCerrar={() => setDialogo(null)}
          alConfirmar={() => void contabilizar()}
        />
      )}
    </div>
  );
}

function FilaLote({ f, visibles, marcada, abierta, alMarcar, alPlantilla, alVer }: {
  f: FilaVista;
  visibles: readonly Plantilla[];
  marcada: boolean;
  abierta: boolean;
  alMarcar: (si: boolean) => void;
  alPlantilla: (codigo: string) => void;
  alVer: () => void;
}) {
  const d = f.doc;
  const numero = serieNumero(d);
  const r = d.referenciaNota ?? [];
  const xml = d.sustentos?.XML;
  const contable = f.errores.length === 0 && f.convertir;
  const destinos = destinosDe(f);
  const diferidos = f.diferidos.reduce((s, x) => s + leerImporteLibreConSigno(x.debe), 0n);
  return (
    <tr className="border-b align-top">
      <td className="px-3 py-2">
        <input type="checkbox" aria-label={`Seleccionar ${numero}`} checked={marcada} onChange={(e) => alMarcar(e.target.checked)} />
      </td>
      <td className="px-3 py-2">
        <div className="font-mono font-medium">{numeroCompleto(d)}</div>
        <div className="text-xs text-muted-foreground">{`${nombreTipo(d.tipoDocumento)} · ${mostrarFecha(d.fechaDocumento)}${d.id.startsWith("excel:") ? " · Excel" : ""}`}</div>
        {(r[2] || r[3]) && <div className="text-xs text-muted-foreground">{`Modifica ${[r[2], r[3]].filter(Boolean).join("-")}`}</div>}
      </td>
      <td className="px-3 py-2">
        <div>{d.razonSocial}</div>
        <div className="text-xs text-muted-foreground">{d.rucTercero || d.identidad || ""}</div>
      </td>
      <td className="px-3 py-2 text-right tabular-nums">
        <div>{`${mostrarImporteConSigno(leerImporteLibreConSigno(d.total))} ${f.origen}`}</div>
        {f.aplicado && <div className="text-xs text-muted-foreground">{`Emitido en ${d.moneda}`}</div>}
        {contable && <div className="text-xs">{`${mostrarImporte(f.debeContable - f.manual)} ${f.destino}`}</div>}
        {f.amarre && <div className="text-xs">{`Amarre manual ${mostrarImporte(f.manual)} ${f.destino}`}</div>}
        {destinos > 0n && <div className="text-xs">{`+ Destino ${mostrarImporte(destinos)} ${f.destino}`}</div>}
        {diferidos > 0n && <div className="text-xs">{`Por conciliar ${mostrarImporte(diferidos)} ${f.destino}`}</div>}
        <EtiquetaTasa f={f} />
      </td>
      <td className="px-3 py-2">
        <select aria-label={`Plantilla de ${numero}`} className={`${CLASE_ENTRADA} min-w-48`} value={f.codigo} onChange={(e) => alPlantilla(e.target.value)}>
          <option value="">Elegir…</option>
          {visibles.map((p) => <option key={p.codigo} value={p.codigo}>{`${p.codigo} · ${p.nombre}`}</option>)}
        </select>
        {f.automatico && <div className="mt-1 text-xs text-muted-foreground">{f.motivo}</div>}
      </td>
      <td className="px-3 py-2">
        {f.errores.length > 0 ? (
          <div className="text-amber-700 dark:text-amber-300">{f.errores[0]}</div>
        ) : (
          <div className="flex items-center gap-1 text-emerald-700 dark:text-emerald-400"><Check aria-hidden className="size-4" />Listo</div>
        )}
        {f.redondeo && <div className="text-xs">{`${f.redondeo.aprobado ? "Base ajustada" : "Revisar redondeo"} · ${f.redondeo.propuesta.diferencia}`}</div>}
        {xml && <div className="text-xs text-muted-foreground">{`XML · ${xml.estado === "Redondeo" ? "Redondeo justificado" : (xml.estado ?? "")}`}</div>}
        {d.sustentos?.CDR?.estado === "Revisar" && <div className="text-xs">{`Revisar ${d.sustentos.CDR.motivo ?? ""}`}</div>}
      </td>
      <td className="px-3 py-2">
        <Boton variante="fantasma" tamano="chico" aria-expanded={abierta} onClick={alVer}>Ver</Boton>
      </td>
    </tr>
  );
}
