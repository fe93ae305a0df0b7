// The section "SUNAT · SIRE": one register of the working month, SUNAT's proposal beside the
// company's documents and vouchers, the preliminary register's decisions and the replacement file.
import { FileSpreadsheet, RefreshCw } from "lucide-react";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { etiquetaPeriodo, mostrarImporteConSigno, type Periodo } from "../../lib/dinero";
import { ElegirArchivo } from "../../lib/ElegirArchivo";
import { useAccion } from "../../lib/accion";
import { DialogoRedondeos } from "../../lib/redondeos/DialogoRedondeos";
import { textoDeFallo } from "../../lib/invocar";
import { guardarEscrito } from "../../lib/reportes/exportar";
import { nombreSire } from "../../lib/sire/trabajo";
import { totalesComparativo, type FilaComparada, type Totales, type TotalComparado } from "../../lib/sire/comparar";
import { etiquetaDocumento } from "../../lib/sire/filas";
import type { CambioSire, Libro } from "../../lib/sire/panel";
import { Boton, MarcoDialogo, useSoloLectura } from "../../lib/ui";
import { periodoComando } from "../documentos/api";
import type { Elegir, PasoSire, PedidoNavegacion } from "../espacio/navegacion";
import type { Seccion } from "../espacio/secciones";
import { apiSire, periodoDePanel } from "./api";
import { ClienteSire, type Rechazo } from "./cliente";
import { DialogoFila } from "./DialogoFila";
import { DialogoPropuesta } from "./DialogoPropuesta";
import { INICIO_ESPECIALES } from "./especiales";
import { leerPropuestaArchivo } from "./importacion";
import { PasoEspeciales } from "./PasoEspeciales";
import { PasoGenerar } from "./PasoGenerar";
import { decisionBaseFiscal, NOMBRES_REGISTRO } from "./tabla";
import { TablaSire } from "./TablaSire";
import type { PedidoVista, VistaSire } from "./vista";

export const PASOS: readonly PasoSire[] = ["Comparativo", "Operaciones especiales", "Preliminar", "Generar archivos"];
export const FIRMA_CAMBIADA = "Cambió la contabilidad o el preliminar. Se actualizaron los datos. Revisa los cambios antes de exportar.";
export const SIN_CONFIRMAR = "Confirma que revisaste el contenido del preliminar.";

type Exportacion = "Excel" | "ZIP" | "TXT";

/** The row dialog: a comparison row, or a new one. */
type Abierta = { fila: FilaComparada | null } | null;

export function SeccionSire({ periodo, pedido, alElegir }: { periodo: Periodo; pedido: PedidoNavegacion; alElegir: Elegir<Seccion> }) {
  const soloLectura = useSoloLectura();
  const [libro, setLibro] = useState<Libro>(pedido.libro ?? "RCE");
  const [paso, setPaso] = useState<PasoSire>(pedido.paso ?? "Comparativo");
  // The register itself stays in the worker; the screen holds the view it shows.
  const [cliente] = useState(() => new ClienteSire());
  const [vista, setVista] = useState<VistaSire | null>(null);
  const { estado, aviso, error, ocupado, correr: accion, setAviso, setError } = useAccion();
  const [abierta, setAbierta] = useState<Abierta>(null);
  const [importar, setImportar] = useState(false);
  const [archivo, setArchivo] = useState<File | null>(null);
  const [filtro, setFiltro] = useState("Todos");
  const [busqueda, setBusqueda] = useState("");
  const [pagina, setPagina] = useState(1);
  const [especiales, setEspeciales] = useState(INICIO_ESPECIALES);
  const [confirmado, setConfirmado] = useState(false);
  const [redondeos, setRedondeos] = useState<FilaComparada[] | null>(null);
  // Each read or view has a turn; an answer of an earlier turn (another register, a later refresh) is dropped.
  const turno = useRef(0);
  const periodoCmd = periodoComando(periodo);
  const pedirVista: PedidoVista = { paso, filtro, busqueda, pagina, especiales };
  const pedidoActual = useRef(pedirVista);
  pedidoActual.current = pedirVista;
  const panel = vista?.resumen ?? null;

  // A failure of an earlier turn (the worker closed by a remount) is dropped with its answer.
  const mostrar = async (pedir: Promise<VistaSire>, alFallar?: () => void): Promise<void> => {
    const mio = ++turno.current;
    try {
      const v = await pedir;
      if (mio === turno.current) setVista(v);
    } catch (e) {
      if (mio !== turno.current) return;
      alFallar?.();
      throw e;
    }
  };
  // The worker lets the old panel go before it reads the new one, so a failed read leaves nothing to show.
  const leer = (registro: Libro) => mostrar(cliente.leer(periodoCmd, registro, pedidoActual.current), () => setVista(null));

  useEffect(() => () => cliente.cerrar(), [cliente]);

  useEffect(() => {
    setVista(null);
    void accion("Leyendo documentos y asientos…", () => leer(libro));
  }, [libro]);

  // The worker answers in order, so a view asked for during a read is already the new panel's.
  useEffect(() => {
    if (vista) mostrar(cliente.vista(pedirVista)).catch((e) => setError(textoDeFallo(e)));
  }, [paso, filtro, busqueda, pagina, especiales]);

  const refrescar = (avisoFinal: string) => {
    setImportar(false);
    setConfirmado(false);
    return accion("Actualizando el comparativo…", async () => {
      await leer(libro);
      return avisoFinal;
    });
  };

  const totales = vista?.totales ?? totalesComparativo([]);
  // A view made for another step waits for its own.
  const visible = vista && vista.paso === paso ? vista : null;
  const cerrado = panel?.cerrado ?? false;
  const escribir = !!panel && !cerrado && !ocupado;

  const irA = (p: PasoSire, filtroPedido = "Todos") => {
    setPaso(p);
    setFiltro(filtroPedido);
    setBusqueda("");
    setPagina(1);
    setEspeciales(INICIO_ESPECIALES);
    setConfirmado(false);
    setAviso(null);
    setError(null);
  };

  const cambiarLibro = (l: Libro) => {
    if (l === libro) return;
    irA("Comparativo");
    setLibro(l);
  };

  const exportar = (tipo: Exportacion) =>
    accion(`Verificando la revisión y preparando ${tipo}…`, async () => {
      if (!panel) return;
      try {
        return await guardarEscrito(nombreSire(tipo, panel), (destino) => cliente.escribir(tipo, confirmado, pedidoActual.current, destino));
      } catch (e) {
        const r = e as Rechazo;
        if (typeof r !== "object" || r === null) throw e;
        if ("sinConfirmar" in r) throw new Error(SIN_CONFIRMAR);
        if (!("cambiada" in r)) throw e;
        setConfirmado(false);
        turno.current++;
        setVista(r.cambiada);
        throw new Error(FIRMA_CAMBIADA);
      }
    });

  const guardarDecision = async (llave: string, cambio: CambioSire | null) => {
    if (!panel) return;
    await apiSire.editarPreliminar(periodoDePanel(panel), libro, panel.version, llave, cambio);
    setAbierta(null);
    void refrescar("Preliminar actualizado. El diario permanece intacto.");
  };

  const cargarPropuesta = () =>
    accion("Leyendo la propuesta…", async () => {
      if (!panel || !archivo) return;
      const contenido = await leerPropuestaArchivo(archivo);
      setArchivo(null);
      await apiSire.archivoPropuesta(periodoDePanel(panel), libro, panel.version, contenido);
      irA("Comparativo");
      await leer(libro);
      return "Se actualizó la propuesta desde el archivo.";
    });

  const revisarRedondeos = async (llaves: Set<string>) => {
    if (!panel || !redondeos) return;
    const decisiones = redondeos.filter((f) => llaves.has(f.llave)).map((f) => ({ llave: f.llave, cambio: decisionBaseFiscal(f) }));
    await apiSire.revisarRedondeos(periodoDePanel(panel), libro, panel.firma, decisiones);
    void refrescar(`Se incluyeron ${decisiones.length} comprobantes con la base fiscal original de SIRE.`);
  };

  const moneda = panel?.moneda || "";
  const mes = etiquetaPeriodo(periodo);
  const propuesta = panel?.propuesta ?? null;

  return (
    <section className="flex flex-col gap-4 rounded-xl border bg-card p-5">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h2 className="text-lg font-semibold">{panel?.empresa ?? periodo.nombre}</h2>
          <p className="text-sm text-muted-foreground">{`${periodo.ruc} · ${mes} · ${moneda || "Sin moneda contable"}`}</p>
        </div>
        <div className="flex flex-wrap gap-2">
          <Boton variante="contorno" tamano="chico" onClick={() => alElegir("controlSire")}>Control mensual</Boton>
          <div role="group" aria-label="Registro" className="flex gap-1">
            {(["RCE", "RVIE"] as const).map((l) => (
              <Boton key={l} tamano="chico" variante={libro === l ? "principal" : "contorno"} aria-pressed={libro === l} disabled={ocupado} onClick={() => cambiarLibro(l)}>
                {NOMBRES_REGISTRO[l]}
              </Boton>
            ))}
          </div>
        </div>
      </div>

      {cerrado && (
        <p role="status" className="rounded-md border border-amber-300 bg-amber-50 px-3 py-2 text-sm dark:bg-amber-950">
          Período cerrado en Zulk. Solicita la reapertura en Control SIRE para modificarlo.
        </p>
      )}

      <div className="flex flex-wrap items-center justify-between gap-3 rounded-lg border p-3">
        <div>
          <p className="font-medium">{propuesta ? `Propuesta · ${panel?.origen ?? ""}` : "Sin propuesta en este período"}</p>
          <p className="text-sm text-muted-foreground">
            {propuesta
              ? `${panel?.sincronizado ? new Date(panel.sincronizado).toLocaleString("es-PE") : ""} · ${propuesta.documentos} comprobantes · ${propuesta.observaciones.length} observaciones`
              : "Sincroniza con SUNAT o carga el TXT o ZIP de la propuesta."}
          </p>
        </div>
        <div className="flex flex-wrap gap-2">
          <Boton variante="contorno" tamano="chico" disabled={ocupado} onClick={() => void refrescar("Comparativo actualizado con los asientos actuales.")}>
            <RefreshCw aria-hidden />
            Actualizar
          </Boton>
          <ElegirArchivo nombre="Archivo de la propuesta" texto="Cargar propuesta" acepta=".txt,.zip" tamano="chico" escribe desactivado={!escribir} alElegir={(a) => setArchivo(a[0] ?? null)} />
          <Boton tamano="chico" escribe disabled={!escribir} onClick={() => setImportar(true)}>Sincronizar SIRE</Boton>
        </div>
      </div>

      <Resumen totales={totales} moneda={moneda} conPropuesta={!!propuesta} />

      <div className="flex flex-wrap items-center justify-between gap-2">
        <nav aria-label="Proceso SIRE" className="flex flex-wrap gap-1">
          {PASOS.map((p, i) => (
            <Boton key={p} tamano="chico" variante={paso === p ? "principal" : "fantasma"} aria-current={paso === p ? "step" : undefined} disabled={ocupado} onClick={() => irA(p)}>
              {`${i + 1}. ${p}`}
            </Boton>
          ))}
        </nav>
        <Boton variante="contorno" tamano="chico" disabled={!panel || ocupado} onClick={() => void exportar("Excel")}>
          <FileSpreadsheet aria-hidden />
          Comparativo Excel
        </Boton>
      </div>

      {estado && <p role="status" className="text-sm text-muted-foreground">{estado}</p>}
      {aviso && <p role="status" className="rounded-md bg-accent px-3 py-2 text-sm text-accent-foreground">{aviso}</p>}
      {error && <p role="alert" className="text-sm text-destructive">{error}</p>}

      {visible?.tabla && (
        <TablaSire
          panel={visible.resumen}
          tabla={visible.tabla}
          paso={paso}
          filtro={filtro}
          setFiltro={(f) => { setFiltro(f); setPagina(1); }}
          busqueda={busqueda}
          setBusqueda={(b) => { setBusqueda(b); setPagina(1); }}
          setPagina={setPagina}
          ocupado={ocupado}
          alAbrir={(fila) => setAbierta({ fila })}
          alAnadir={() => setAbierta({ fila: null })}
          alRedondeos={setRedondeos}
          alPendientes={() => irA("Preliminar", "Pendiente")}
          alDocumentos={() => alElegir("documentos")}
        />
      )}
      {visible?.especiales && (
        <PasoEspeciales
          panel={visible.resumen}
          vista={visible.especiales}
          pedido={especiales}
          setPedido={setEspeciales}
          ocupado={ocupado}
          alAbrir={(fila) => setAbierta({ fila })}
          alGuardado={(t) => void refrescar(t)}
        />
      )}
      {visible && paso === "Generar archivos" && (
        <PasoGenerar
          panel={visible.resumen}
          conteos={visible.conteos}
          total={totales.preliminar.total}
          confirmado={confirmado}
          setConfirmado={setConfirmado}
          ocupado={ocupado}
          alDescargar={(zip) => void exportar(zip ? "ZIP" : "TXT")}
          alRevisar={(pendientes) => irA("Preliminar", pendientes ? "Pendiente" : "Todos")}
        />
      )}

      {abierta && panel && (
        <DialogoFila panel={panel} fila={abierta.fila} alCerrar={() => setAbierta(null)} alGuardar={guardarDecision} />
      )}
      {importar && (
        <DialogoPropuesta
          modo="comparar"
          empresa={panel?.empresa ?? periodo.nombre}
          periodo={periodo}
          libro={libro}
          alCerrar={() => setImportar(false)}
          alTerminar={(texto) => {
            irA("Comparativo");
            void refrescar(texto);
          }}
        />
      )}
      {archivo && panel && (
        <MarcoDialogo
          abierto
          alCerrar={() => setArchivo(null)}
          titulo="Cargar propuesta de SUNAT"
          ocupado={ocupado}
          acciones={<Boton escribe disabled={ocupado || soloLectura} onClick={() => void cargarPropuesta()}>Cargar y comparar</Boton>}
        >
          <div className="flex flex-col gap-2 text-sm">
            <p className="text-muted-foreground">{`${panel.empresa} · ${panel.ruc} · ${NOMBRES_REGISTRO[libro]} · ${mes}`}</p>
            <p className="font-medium">{archivo.name}</p>
            <p>
              Usa el TXT o ZIP de la propuesta descargada de SUNAT. Este archivo sustituirá la referencia del comparativo. Se conservarán las decisiones anteriores para revisión. No se modificarán documentos ni asientos.
            </p>
          </div>
        </MarcoDialogo>
      )}
      {redondeos && panel && (
        <DialogoRedondeos
          forma="preliminar"
          titulo={`${panel.empresa} · ${libro} · ${panel.periodo}`}
          moneda={moneda}
          lineas={redondeos.map((f) => ({
            id: f.llave,
            comprobante: etiquetaDocumento(f.zulk),
            tercero: f.zulk?.nombre ?? "",
            ajuste: f.redondeo!,
          }))}
          alConfirmar={revisarRedondeos}
          alCerrar={() => setRedondeos(null)}
        />
      )}
    </section>
  );
}

function Resumen({ totales, moneda, conPropuesta }: { totales: Totales; moneda: string; conPropuesta: boolean }) {
  const linea = (nombre: string, t: TotalComparado, pie = false): ReactNode => (
    <tr className={pie ? "border-t font-medium" : "border-t"}>
      <th scope="row" className="px-2 py-1.5 text-left font-normal">{nombre}</th>
      <td className="px-2 py-1.5 text-right">{t.cantidad}</td>
      <td className="px-2 py-1.5 text-right">{mostrarImporteConSigno(t.base)}</td>
      <td className="px-2 py-1.5 text-right">{mostrarImporteConSigno(t.igv)}</td>
      <td className="px-2 py-1.5 text-right">{mostrarImporteConSigno(t.total)}</td>
    </tr>
  );
  return (
    <div className="overflow-x-auto rounded-lg border">
      <table className="w-full text-sm tabular-nums" aria-label="Resumen del registro">
        <thead className="bg-muted/40 text-xs text-muted-foreground">
          <tr>
            <th scope="col" className="px-2 py-1.5 text-left">{`Origen · ${moneda || "Sin moneda"}`}</th>
            <th scope="col" className="px-2 py-1.5 text-right">CP</th>
            <th scope="col" className="px-2 py-1.5 text-right">Base neta</th>
            <th scope="col" className="px-2 py-1.5 text-right">IGV neto</th>
            <th scope="col" className="px-2 py-1.5 text-right">Total</th>
          </tr>
        </thead>
        <tbody>
          {linea("Propuesta", totales.propuesta)}
          {linea("Con asiento del mes", totales.contabilizado)}
          {linea("Preliminar listo", totales.preliminar)}
        </tbody>
        {conPropuesta && <tfoot>{linea("Diferencia · propuesta − Zulk", totales.diferencia, true)}</tfoot>}
      </table>
    </div>
  );
}
