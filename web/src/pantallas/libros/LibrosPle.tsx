// The tab "SUNAT · PLE": the electronic books of the working month. The books propose the rows,
// the user completes or replaces them with local files, reviews every check and generates the ZIP
// for SUNAT's PLE program. Local changes never touch the vouchers and are lost on leaving.
import { useEffect, useMemo, useRef, useState } from "react";

import { etiquetaPeriodo, type Periodo } from "../../lib/dinero";
import { ElegirArchivo } from "../../lib/ElegirArchivo";
import { mostrarFecha } from "../../lib/fecha";
import { paginar } from "../../lib/paginas";
import { useAccion } from "../../lib/accion";
import { invocarBytes, textoDeFallo } from "../../lib/invocar";
import { CLASES, type Ajustes, type Clase } from "../../lib/ple/corte";
import { esInventario, esPlan, FORMATOS, formato, nombreArchivo, NOTAS_PDF, OPERACIONES, OPORTUNIDADES, ultimoDia, type Parametros } from "../../lib/ple/formatos";
import { EXCEL } from "../../lib/ple/excel";
import { ARCHIVO_GRANDE, MAXIMO_ARCHIVO } from "../../lib/ple/lectura";
import { alternarFormato, esTexto, SELECCIONES } from "../../lib/ple/propuesta";
import type { CorteVisto } from "../../lib/ple/delMes";
import { MUESTRA, type ArchivoVisto, type Incorporados, type LocalesVistos, type Revision } from "../../lib/ple/sesion";
import { TrabajadorPle } from "../../lib/ple/trabajador";
import { BarraExportacion, type Usuario } from "../../lib/reportes/BarraExportacion";
import { guardarEscrito } from "../../lib/reportes/exportar";
import type { FormatoExportacion } from "../../lib/reportes/formato";
import { nombreArchivo as nombreReporte, type Reporte } from "../../lib/reportes/registro";
import { Alerta, Boton, LineaCarga } from "../../lib/ui";
import { etiquetaComprobante } from "../comprobantes/editor";
import { Reintento } from "./Controles";
import { estadoArchivo, nombreBase, parametrosIniciales, puedeDeclararVacio, SELECCION_INICIAL, textoSinFilas } from "./ple";
import { encabezadoDetalle, IMPRESOS, type Opciones52 } from "../../lib/ple/impresos";
import { OpcionesSimplificado } from "./DiarioSimplificado";

const CLASE_SELECT = "h-9 rounded-md border bg-background px-2";
const POR_PAGINA = 30;
const CAMBIARON = "Los datos del período cambiaron. Actualiza el corte y revisa los formatos.";

// The answer stays unread on the page thread: the worker reads and keeps it.
const pedirCorte = (p: Periodo) => invocarBytes("corte_ple", { ruc: p.ruc, ejercicio: Number(p.year), mes: p.month });

export function LibrosPle({ periodo, usuario }: { periodo: Periodo; usuario: Usuario }) {
  const [corte, setCorte] = useState<CorteVisto | null>(null);
  const [errorCarga, setErrorCarga] = useState("");
  const [recargas, setRecargas] = useState(0);
  const [parametros, setParametros] = useState<Parametros | null>(null);
  const [seleccion, setSeleccion] = useState<string[]>(SELECCION_INICIAL);
  const [actual, setActual] = useState("050100");
  const [ajustes, setAjustes] = useState<Ajustes>({ clases: {}, consolidados: new Set() });
  const [locales, setLocales] = useState<LocalesVistos>({});
  const [revision, setRevision] = useState<Revision | null>(null);
  const [confirmado, setConfirmado] = useState(false);
  const { estado, aviso, error, ocupado, correr, setError, setAviso } = useAccion();
  const [descartar, setDescartar] = useState(false);
  const [opciones52, setOpciones52] = useState<Opciones52>({ nivel: 0, criterio: "naturaleza" });
  const trabajador = useRef<TrabajadorPle | null>(null);
  if (!trabajador.current) trabajador.current = new TrabajadorPle();
  useEffect(() => () => trabajador.current?.cerrar(), []);

  useEffect(() => {
    let vigente = true;
    setCorte(null);
    setErrorCarga("");
    pedirCorte(periodo)
      // A later load's answer replaces this one in the worker: a stale answer is never handed over.
      .then((bytes) => (vigente ? trabajador.current!.pedir<CorteVisto>({ accion: "cargar", respuesta: bytes }, [bytes.buffer]) : null))
      .then(
        (c) => {
          if (!vigente || !c) return;
          setLocales({});
          setCorte(c);
          setParametros(parametrosIniciales(c.moneda, periodo));
        },
        (e) => vigente && setErrorCarga(textoDeFallo(e)),
      );
    return () => {
      vigente = false;
    };
  }, [periodo, recargas]);

  // Every change of the data, the selection or the local files recomputes proposals and checks in the worker.
  useEffect(() => {
    if (!corte || !parametros) return;
    let vigente = true;
    trabajador.current!.pedir<Revision>({ accion: "revisar", parametros, seleccion, ajustes }).then(
      (r) => vigente && setRevision(r),
      (e) => vigente && setError(textoDeFallo(e)),
    );
    return () => {
      vigente = false;
    };
  }, [corte, parametros, seleccion, ajustes, locales]);

  const conLocales = Object.keys(locales).length > 0;
  const hayAjustes = conLocales || Object.keys(ajustes.clases).length > 0 || ajustes.consolidados.size > 0;
  const limpiarMensajes = () => {
    setConfirmado(false);
    setAviso(null);
    setError(null);
  };
  const cambiarParametros = (c: Partial<Parametros>) => {
    setParametros((p) => (p ? { ...p, ...c } : p));
    limpiarMensajes();
  };
  const actualizarCorte = () => {
    setDescartar(false);
    setLocales({});
    setAjustes({ clases: {}, consolidados: new Set() });
    limpiarMensajes();
    setRecargas((n) => n + 1);
  };

  if (errorCarga) return <Reintento texto={errorCarga} alReintentar={() => setRecargas((n) => n + 1)} />;
  if (!corte || !parametros) return <LineaCarga texto="Consultando los movimientos del ejercicio…" />;

  const p = parametros;
  const archivos = revision?.archivos ?? [];
  const propuestos = revision?.propuestos ?? null;
  const pendientes = revision?.pendientes ?? [];
  const observaciones = revision?.observaciones ?? [];
  const archivoActual = archivos.find((a) => a.codigo === actual) ?? null;
  const conInventario = seleccion.some(esInventario);
  const empresa = { ruc: periodo.ruc, nombre: periodo.nombre };

  const ejecutar = (texto: string, paso: () => Promise<string>) => (ocupado ? undefined : correr(texto, paso));
  // The worker compares what the user brings with its proposal and keeps it; only the outcome comes back.
  const incorporarArchivos = async (pedido: Promise<Incorporados>) => {
    const r = await pedido;
    setLocales(r.locales);
    if (r.primero) setActual(r.primero);
    setConfirmado(false);
    return r.mensaje;
  };
  const cambiarLocales = (pedido: Promise<LocalesVistos>) =>
    pedido.then(
      (l) => {
        setLocales(l);
        limpiarMensajes();
      },
      (e) => setError(textoDeFallo(e)),
    );
  const leerArchivoLocal = (archivo: File) =>
    ejecutar(`Leyendo ${archivo.name}…`, async () => {
      if (archivo.size > MAXIMO_ARCHIVO) throw new Error(ARCHIVO_GRANDE);
      return incorporarArchivos(trabajador.current!.pedir<Incorporados>({ accion: "leer", archivo, codigo: actual, parametros: p }));
    });
  const conTexto = seleccion.some(esTexto);
  const escribir = (nombre: string, t: Parameters<TrabajadorPle["escribir"]>[0]) => guardarEscrito(nombre, (destino) => trabajador.current!.escribir(t, destino));
  const excelTrabajo = () => ejecutar("Preparando el Excel…", () => escribir(`${nombreBase(p)}-trabajo.xlsx`, { accion: "excel", parametros: p, empresa: periodo.nombre }));
  const incorporarExcel = (archivo: File) =>
    ejecutar(`Leyendo ${archivo.name}…`, async () => {
      if (archivo.size > MAXIMO_ARCHIVO) throw new Error(ARCHIVO_GRANDE);
      return incorporarArchivos(trabajador.current!.pedir<Incorporados>({ accion: "leerExcel", archivo, seleccion, parametros: p }));
    });
  const generarZip = () =>
    ejecutar("Comprobando el corte y preparando el ZIP…", async () => {
      const nuevo = await pedirCorte(periodo);
      if (!(await trabajador.current!.pedir<boolean>({ accion: "comparar", respuesta: nuevo }, [nuevo.buffer]))) throw new Error(CAMBIARON);
      return escribir(`${nombreBase(p)}.zip`, { accion: "zip", parametros: p });
    });

  return (
    <section className="flex flex-col gap-4 rounded-xl border bg-card p-5">
      <div className="flex flex-wrap items-start justify-between gap-2">
        <div>
          <h2 className="text-lg font-semibold">Libros electrónicos</h2>
          <p className="text-sm text-muted-foreground">
            {periodo.nombre} · RUC {periodo.ruc} · {etiquetaPeriodo(periodo)} · {p.moneda || "Sin moneda"}
          </p>
        </div>
        <Boton variante="contorno" tamano="chico" disabled={ocupado} onClick={() => (hayAjustes ? setDescartar(true) : actualizarCorte())}>
          Actualizar corte
        </Boton>
      </div>
      {descartar && (
        <div role="alertdialog" className="flex flex-wrap items-center gap-2 rounded-md border p-3 text-sm">
          Se descartarán los ajustes locales.
          <Boton tamano="chico" onClick={actualizarCorte}>Actualizar y descartar</Boton>
          <Boton variante="contorno" tamano="chico" onClick={() => setDescartar(false)}>Cancelar</Boton>
        </div>
      )}

      <ListaFormatos
        seleccion={seleccion}
        locales={locales}
        alCambiar={(s) => {
          setSeleccion(s);
          if (!s.includes(actual) && s.length > 0) setActual(s[0]);
          limpiarMensajes();
        }}
      />

      <div className="flex flex-wrap items-end gap-4 text-sm">
        <label className="flex flex-col gap-1">
          Operación
          <select className={CLASE_SELECT} value={p.operacion} onChange={(e) => cambiarParametros({ operacion: e.target.value })}>
            {OPERACIONES.map(([v, t]) => <option key={v} value={v}>{`${v} · ${t}`}</option>)}
          </select>
        </label>
        {!corte.moneda && (
          <label className="flex flex-col gap-1">
            Moneda
            <select className={CLASE_SELECT} value={p.moneda} disabled={conLocales} onChange={(e) => cambiarParametros({ moneda: e.target.value })}>
              <option value="">Elige moneda</option>
              <option value="PEN">PEN</option>
              <option value="USD">USD</option>
            </select>
          </label>
        )}
        {conInventario && (
          <>
            <label className="flex flex-col gap-1">
              Oportunidad
              <select className={CLASE_SELECT} value={p.oportunidad} onChange={(e) => cambiarParametros({ oportunidad: e.target.value })}>
                {OPORTUNIDADES.map(([v, t]) => <option key={v} value={v}>{`${v} · ${t}`}</option>)}
              </select>
            </label>
            <label className="flex flex-col gap-1">
              Día de corte
              <select className={CLASE_SELECT} value={p.dia ?? ultimoDia(p.year, p.month)} disabled={conLocales} onChange={(e) => cambiarParametros({ dia: Number(e.target.value) })}>
                {Array.from({ length: ultimoDia(p.year, p.month) }, (_, i) => <option key={i + 1} value={i + 1}>{i + 1}</option>)}
              </select>
            </label>
          </>
        )}
      </div>

      <div className="flex flex-col gap-1 text-sm">
        <h3 className="font-medium">Archivos seleccionados</h3>
        {seleccion.length === 0 && <p className="text-muted-foreground">Elige los formatos que correspondan a la empresa.</p>}
        <ul className="flex flex-wrap gap-2">
          {archivos.map((a) => (
            <li key={a.codigo}>
              <button
                type="button"
                aria-pressed={a.codigo === actual}
                onClick={() => setActual(a.codigo)}
                className={`rounded-md border px-2 py-1 ${a.codigo === actual ? "border-primary bg-muted" : ""}`}
              >
                {formato(a.codigo).numero} · {formato(a.codigo).titulo} · {estadoArchivo(a.codigo, locales, propuestos)} · {a.codigo === NOTAS_PDF ? "PDF" : `${a.filas} filas`}
              </button>
            </li>
          ))}
        </ul>
      </div>

      <div className="flex flex-col gap-1 text-sm">
        <div className="flex flex-wrap items-center gap-3">
          <Boton variante="contorno" tamano="chico" disabled={ocupado} onClick={() => (conTexto ? excelTrabajo() : setError(EXCEL.sinTexto))}>
            Excel de trabajo
          </Boton>
          <ElegirArchivo texto="Incorporar Excel" acepta=".xlsx" tamano="chico" desactivado={ocupado} alElegir={([f]) => f && incorporarExcel(f)} />
        </div>
        <p className="text-xs text-muted-foreground">
          El Excel reemplaza las hojas seleccionadas con datos. Los cambios son temporales y se pierden al salir. No se modifican los asientos.
        </p>
      </div>

      <Clasificacion corte={corte} ajustes={ajustes} conInventario={conInventario} bloqueado={conLocales} alCambiar={(a) => { setAjustes(a); limpiarMensajes(); }} alQuitarLocales={() => cambiarLocales(trabajador.current!.pedir<LocalesVistos>({ accion: "quitar" }))} locales={Object.keys(locales).length} />

      {archivoActual && (
        <FormatoActual
          archivo={archivoActual}
          parametros={p}
          usuario={usuario}
          detalle={() => trabajador.current!.pedir<Reporte>({ accion: "detalle", codigo: actual, parametros: p, empresa })}
          escribirDetalle={(tipo, formato) =>
            ejecutar(`Generando ${tipo === "pdf" ? "PDF" : "Excel"}…`, () =>
              escribir(nombreReporte(tipo, [], encabezadoDetalle(actual, p, empresa).archivo), { accion: "detalle", codigo: actual, parametros: p, empresa, tipo, formato }),
            )
          }
          impreso={IMPRESOS.has(actual) ? () => trabajador.current!.impreso({ codigo: actual, parametros: p, ajustes, empresa, opciones: opciones52 }) : null}
          confirmado={confirmado}
          opciones52={opciones52}
          alCambiar52={setOpciones52}
          estadoArchivo={estadoArchivo(actual, locales, propuestos)}
          local={!!locales[actual]}
          ocupado={ocupado}
          alLeer={leerArchivoLocal}
          alPegar={(texto) => ejecutar("Leyendo filas…", () => incorporarArchivos(trabajador.current!.pedir<Incorporados>({ accion: "pegar", codigo: actual, texto })))}
          alRestaurar={() => cambiarLocales(trabajador.current!.pedir<LocalesVistos>({ accion: "quitar", codigo: actual }))}
          alDeclarar={(vacio) => cambiarLocales(trabajador.current!.pedir<LocalesVistos>(vacio ? { accion: "declarar", codigo: actual } : { accion: "quitar", codigo: actual }))}
        />
      )}

      <Lista titulo="Pendientes" textos={pendientes} rojo />
      <Lista titulo="Observaciones" textos={observaciones} />

      <label className="flex items-start gap-2 text-sm">
        <input type="checkbox" checked={confirmado} onChange={(e) => setConfirmado(e.target.checked)} />
        Revisé el corte, la apertura, las transferencias, el cierre, los rubros, las referencias y los formatos aplicables.
      </label>
      <div className="flex flex-wrap items-center gap-3">
        <Boton disabled={!revision || pendientes.length > 0 || !confirmado || ocupado} onClick={generarZip}>
          Generar ZIP para el PLE
        </Boton>
        <span className="text-xs text-muted-foreground">Requiere validación en el PLE. No se envían datos a SUNAT.</span>
      </div>
      {(estado || aviso) && <p role="status" className="text-sm">{estado || aviso}</p>}
      <Alerta texto={error} />
    </section>
  );
}

function ListaFormatos({ seleccion, locales, alCambiar }: { seleccion: string[]; locales: LocalesVistos; alCambiar: (s: string[]) => void }) {
  const [busqueda, setBusqueda] = useState("");
  const buscado = busqueda.trim().toLowerCase();
  const visibles = FORMATOS.filter((f) => !buscado || `${f.numero} ${f.titulo}`.toLowerCase().includes(buscado));
  return (
    <div className="flex flex-col gap-2 text-sm">
      <div className="flex flex-wrap gap-2">
        {SELECCIONES.map(([titulo, codigos]) => (
          <Boton key={titulo} variante="contorno" tamano="chico" onClick={() => alCambiar([...codigos])}>
            {titulo}
          </Boton>
        ))}
      </div>
      <details>
        <summary className="cursor-pointer font-medium">
          Formatos · {seleccion.length} de {FORMATOS.length}
        </summary>
        <input className="mt-2 h-9 w-72 rounded-md border px-2" placeholder="Buscar formato o libro" aria-label="Buscar formato o libro" value={busqueda} onChange={(e) => setBusqueda(e.target.value)} />
        <ul className="mt-2 grid max-h-72 grid-cols-1 gap-1 overflow-auto md:grid-cols-2">
          {visibles.map((f) => (
            <li key={f.codigo}>
              <label className="flex items-center gap-2">
                <input type="checkbox" checked={seleccion.includes(f.codigo)} onChange={(e) => alCambiar(alternarFormato(seleccion, f.codigo, e.target.checked))} />
                {f.numero} · {f.titulo}
                {locales[f.codigo] && <span className="rounded bg-muted px-1 text-xs">Local</span>}
              </label>
            </li>
          ))}
        </ul>
      </details>
    </div>
  );
}

function Clasificacion({ corte, ajustes, conInventario, bloqueado, locales, alCambiar, alQuitarLocales }: {
  corte: CorteVisto;
  ajustes: Ajustes;
  conInventario: boolean;
  bloqueado: boolean;
  locales: number;
  alCambiar: (a: Ajustes) => void;
  alQuitarLocales: () => void;
}) {
  const [busqueda, setBusqueda] = useState("");
  const [pagina, setPagina] = useState(1);
  const del = useMemo(() => new Set(corte.comprobantes.map((c) => c.id)), [corte]);
  const lista = useMemo(() => {
    const todos = [...(conInventario ? corte.anteriores : []), ...corte.comprobantes].map((c) => ({
      id: c.id,
      fecha: c.fecha,
      etiqueta: etiquetaComprobante({ etiquetaSubdiario: c.etiquetaSubdiario, subdiario: c.subdiario ?? "", numero: c.numero ?? 0 }),
      glosa: c.glosa ?? "",
      fijo: c.fijo,
    }));
    const b = busqueda.trim().toLowerCase();
    return b ? todos.filter((c) => `${mostrarFecha(c.fecha)} ${c.etiqueta} ${c.glosa}`.toLowerCase().includes(b)) : todos;
  }, [corte, conInventario, busqueda]);
  const vista = paginar(lista, pagina, POR_PAGINA);
  return (
    <details className="text-sm">
      <summary className="cursor-pointer font-medium">Clasificar asientos del {conInventario ? "ejercicio" : "mes"} · Apertura, transferencias y cierre</summary>
      <p className="text-xs text-muted-foreground">
        Por defecto se consideran movimientos. Los cierres se excluyen del 3.17. Los asientos consolidados del mes se generan sin CAR individual.
      </p>
      {bloqueado && (
        <div className="flex flex-wrap items-center gap-2">
          El corte y la clasificación están fijos mientras haya ajustes locales.
          <Boton variante="contorno" tamano="chico" onClick={alQuitarLocales}>Quitar todos los ajustes locales ({locales})</Boton>
        </div>
      )}
      <input className="my-2 h-9 w-72 rounded-md border px-2" placeholder="Fecha, número, subdiario o glosa" aria-label="Fecha, número, subdiario o glosa" value={busqueda} onChange={(e) => { setBusqueda(e.target.value); setPagina(1); }} />
      <ul className="flex flex-col gap-1">
        {vista.filas.map((c) => (
          <li key={c.id} className="flex flex-wrap items-center gap-2">
            <span className="w-24">{mostrarFecha(c.fecha)}</span>
            <span className="w-40">{c.etiqueta}</span>
            <span className="min-w-40 flex-1 truncate">{c.glosa}</span>
            <select
              aria-label={`Clase de ${c.etiqueta}`}
              className={CLASE_SELECT}
              disabled={bloqueado}
              value={ajustes.clases[c.id] ?? "M"}
              onChange={(e) => alCambiar({ ...ajustes, clases: { ...ajustes.clases, [c.id]: e.target.value as Clase } })}
            >
              {CLASES.map(([v, t]) => <option key={v} value={v}>{t}</option>)}
            </select>
            {del.has(c.id) && (
              <label className="flex items-center gap-1">
                <input
                  type="checkbox"
                  disabled={bloqueado || c.fijo}
                  checked={c.fijo || ajustes.consolidados.has(c.id)}
                  onChange={(e) => {
                    const s = new Set(ajustes.consolidados);
                    if (e.target.checked) s.add(c.id);
                    else s.delete(c.id);
                    alCambiar({ ...ajustes, consolidados: s });
                  }}
                />
                Consolidado
              </label>
            )}
          </li>
        ))}
      </ul>
      <div className="mt-2 flex items-center gap-2">
        <Boton variante="contorno" tamano="chico" disabled={vista.pagina <= 1} onClick={() => setPagina(vista.pagina - 1)}>Anterior</Boton>
        <Boton variante="contorno" tamano="chico" disabled={vista.pagina >= vista.paginas} onClick={() => setPagina(vista.pagina + 1)}>Siguiente</Boton>
        <span>{lista.length} asientos</span>
      </div>
    </details>
  );
}

function FormatoActual({ archivo, parametros, usuario, detalle, escribirDetalle, impreso, confirmado, opciones52, alCambiar52, estadoArchivo: estado, local, ocupado, alLeer, alPegar, alRestaurar, alDeclarar }: {
  archivo: ArchivoVisto;
  parametros: Parametros;
  usuario: Usuario;
  detalle: () => Promise<Reporte>;
  escribirDetalle: (tipo: "xlsx" | "pdf", formato: FormatoExportacion) => void;
  impreso: (() => Promise<Reporte>) | null;
  confirmado: boolean;
  opciones52: Opciones52;
  alCambiar52: (o: Opciones52) => void;
  estadoArchivo: string;
  local: boolean;
  ocupado: boolean;
  alLeer: (f: File) => void;
  alPegar: (texto: string) => void;
  alRestaurar: () => void;
  alDeclarar: (vacio: boolean) => void;
}) {
  const [pegado, setPegado] = useState("");
  const f = formato(archivo.codigo);
  const pdf = archivo.codigo === NOTAS_PDF;
  const declarable = puedeDeclararVacio(archivo.codigo, parametros.month, archivo.sinDatos ? 0 : archivo.filas);
  return (
    <div className="flex flex-col gap-3 rounded-md border p-3 text-sm">
      <h3 className="font-semibold">{f.numero} · {f.titulo}</h3>
      <p className="text-muted-foreground">
        {nombreArchivo(archivo.codigo, parametros, archivo.contenido)} · {estado}
      </p>
      {pdf ? <p className="text-muted-foreground">Las notas ya son un PDF.</p> : archivo.filas > 0 && <BarraExportacion reporte={detalle} usuario={usuario} deshabilitada={ocupado} escribir={escribirDetalle} />}
      {impreso && (
        <div className="flex flex-col gap-2 rounded-md border border-dashed p-3">
          <h4 className="font-medium">{`${f.numero} impreso ${archivo.codigo === "031700" ? "· Resultado por función" : ""}`.trim()}</h4>
          {archivo.codigo === "050200" && (
            <div className="flex flex-wrap items-center gap-4">
              <OpcionesSimplificado nivel={opciones52.nivel} criterio={opciones52.criterio} alCambiar={alCambiar52} />
            </div>
          )}
          <BarraExportacion reporte={impreso} usuario={usuario} deshabilitada={!confirmado || (archivo.codigo !== "050200" && archivo.filas === 0)} />
          <p className="text-xs text-muted-foreground">
            {archivo.codigo === "031700" ? "El TXT usa resultados por naturaleza. " : ""}
            {archivo.codigo === "050200" ? "El nivel y el criterio de signos solo cambian el impreso. El TXT conserva los códigos completos y los importes originales. " : ""}
            Confirma la revisión del corte para habilitar el impreso de Zulk.
          </p>
        </div>
      )}
      {!pdf && (
        <>
          {archivo.filas === 0 ? (
            <p>{textoSinFilas(archivo.codigo, !!archivo.sinDatos)}</p>
          ) : (
            <div className="max-h-96 overflow-auto">
              <table className="text-xs">
                <thead>
                  <tr>{f.campos.map((c, i) => <th key={i} className="whitespace-nowrap border px-1 text-left">{`${i + 1} · ${c}`}</th>)}</tr>
                </thead>
                <tbody>
                  {archivo.muestra.map((fila, i) => (
                    <tr key={i}>{fila.map((v, j) => <td key={j} className="whitespace-nowrap border px-1">{v}</td>)}</tr>
                  ))}
                </tbody>
              </table>
              <p className="text-muted-foreground">Primeras {MUESTRA} de {archivo.filas} filas.</p>
            </div>
          )}
        </>
      )}
      <div className="flex flex-wrap items-center gap-3">
        <ElegirArchivo texto={pdf ? "Adjuntar notas en PDF" : "Incorporar TXT"} acepta={pdf ? ".pdf" : ".txt,.tsv"} tamano="chico" desactivado={ocupado} alElegir={([f]) => f && alLeer(f)} />
        {local && !archivo.sinDatos && <Boton variante="contorno" tamano="chico" onClick={alRestaurar}>Restaurar formato</Boton>}
        {!pdf && (declarable || archivo.sinDatos) && (
          <label className="flex items-center gap-2">
            <input type="checkbox" checked={!!archivo.sinDatos} onChange={(e) => alDeclarar(e.target.checked)} />
            {esPlan(archivo.codigo) ? "Plan ya informado y sin cambios" : "Declarar sin información"}
          </label>
        )}
      </div>
      {!pdf && (
        <details>
          <summary className="cursor-pointer">Pegar filas de este formato</summary>
          <textarea className="mt-2 h-28 w-full rounded-md border p-2 font-mono text-xs" placeholder="Filas sin encabezado, separadas por tabulaciones o |" value={pegado} onChange={(e) => setPegado(e.target.value)} />
          <Boton tamano="chico" disabled={ocupado || pegado.trim() === ""} onClick={() => alPegar(pegado)}>Reemplazar filas</Boton>
        </details>
      )}
    </div>
  );
}

function Lista({ titulo, textos, rojo = false }: { titulo: string; textos: string[]; rojo?: boolean }) {
  return (
    <details open={rojo && textos.length > 0} className="text-sm">
      <summary className={`cursor-pointer font-medium ${rojo && textos.length > 0 ? "text-destructive" : ""}`}>
        {titulo} · {textos.length}
      </summary>
      <ul className="mt-1 list-disc pl-5">
        {textos.map((t, i) => <li key={i} className={rojo ? "text-destructive" : ""}>{t}</li>)}
      </ul>
    </details>
  );
}
