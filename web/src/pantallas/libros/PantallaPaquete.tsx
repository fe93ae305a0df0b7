// The tab "Exportar período": the package of the working month's books and statements, in the
// internal layouts or as SUNAT's models, from the data of the month and of the chosen months.
import { Eye } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { MESES, type Periodo } from "../../lib/dinero";
import { textoDeFallo, tomarToken } from "../../lib/invocar";
import type { Usuario } from "../../lib/reportes/BarraExportacion";
import { useExportacion } from "../../lib/reportes/exportar";
import { leerFormato, useFormato } from "../../lib/reportes/formato";
import { LineaEstadoExportacion } from "../../lib/reportes/LineaEstado";
import { PanelFormato } from "../../lib/reportes/PanelFormato";
import { esProvisional, type Reporte, type TipoExportacion } from "../../lib/reportes/registro";
import { leerEnWorker, type Lectura } from "../../lib/reportes/lecturaEnWorker";
import { VistaPrevia } from "../../lib/reportes/VistaPrevia";
import { Alerta, Boton, LineaCarga } from "../../lib/ui";
import { apiPaquete, consultarPaquete } from "./consultaPaquete";
import { BotonActualizar } from "./Controles";
import { OpcionesSimplificado } from "./DiarioSimplificado";
import {
  armarPaquete,
  completarMeses,
  INFORMES_PAQUETE,
  mesesPedidos,
  nombrePaquete,
  opcionesIniciales,
  soloBalances,
  type CompararPaquete,
  type DatosPaquete,
  type InformePaquete,
  type ModeloPaquete,
  type OpcionesPaquete,
} from "./paquete";
import { nuevoWorkerPaquete, pedidoPaquete } from "./exportacionPaquete";
import { librosPorMeses } from "./paqueteMeses";
import { SelectorMeses } from "./SelectorMeses";
import type { LecturaPaquete } from "./trabajosPaquete";

const ESTADOS: InformePaquete[] = ["balance", "naturaleza", "funcion", "ocho"];
const MODELOS: [string, ModeloPaquete, string][] = [
  ["internos", false, "Informes internos"],
  ["modelos", true, "Modelos SUNAT 5.1 y 6.1"],
  ["simplificado", "simplificado", "SUNAT 5.2 · Diario simplificado"],
];
const orden = (k: InformePaquete) => INFORMES_PAQUETE.findIndex(([c]) => c === k);

export function PantallaPaquete({ periodo, usuario }: { periodo: Periodo; usuario: Usuario }) {
  const ejercicio = Number(periodo.year);
  const mes = periodo.month;
  const [op, setOp] = useState<OpcionesPaquete>(() => opcionesIniciales(mes));
  // The data with the request it answers: an answer for another choice is none.
  const [respuesta, setRespuesta] = useState<{ clave: string; datos: DatosPaquete } | null>(null);
  const [error, setError] = useState("");
  const [recargas, setRecargas] = useState(0);
  const [previa, setPrevia] = useState<Reporte | null>(null);
  const [formato, guardarFormato] = useFormato(usuario.id);
  const exportacion = useExportacion(() => ({ formato: leerFormato(usuario.id), usuario: usuario.nombre }));
  const cambiar = (c: Partial<OpcionesPaquete>) => setOp((o) => ({ ...o, ...c }));
  const incluye = (k: InformePaquete) => op.incluir.includes(k);

  const referencias = op.modelos === true;
  const pedidos = mesesPedidos(op, mes);
  const balances = soloBalances(op);
  const mesesLibros = op.mesesLibros;
  // The internal books of several months are summed month by month: what they are made of is part of the request.
  const porMeses = librosPorMeses(op);
  const empresa = useMemo(() => ({ ruc: periodo.ruc, nombre: periodo.nombre }), [periodo.ruc, periodo.nombre]);
  const pedidoMeses = { empresa, ejercicio, mes, opciones: op };
  const lecturaMeses = (previa?: number): { lecturaPaquete: LecturaPaquete } => ({ lecturaPaquete: { pedido: pedidoMeses, token: tomarToken(), previa } });
  const clavePedido = JSON.stringify([periodo.ruc, ejercicio, mes, referencias, pedidos, balances, mesesLibros, recargas, porMeses && [op.porSubdiario, incluye("diario"), incluye("mayor")]]);
  const datos = respuesta?.clave === clavePedido ? respuesta.datos : null;
  // The program holds one package snapshot per session: a new choice made while a file or a
  // preview reads its months waits for it, instead of taking its snapshot away.
  const [armandoPrevia, setArmandoPrevia] = useState(false);
  const esperar = !datos && (exportacion.ocupada || armandoPrevia);
  useEffect(() => {
    if (esperar) return;
    let vigente = true;
    setRespuesta(null);
    setError("");
    const fijar = (d: DatosPaquete | null) => vigente && d && setRespuesta({ clave: clavePedido, datos: d });
    const fallar = (e: unknown) => vigente && setError(textoDeFallo(e));
    // The months are read in a worker: only the package's data comes back to this thread.
    let lectura: Lectura<DatosPaquete> | null = null;
    const pedir = () =>
      porMeses
        ? (lectura = leerEnWorker<DatosPaquete>(lecturaMeses(), nuevoWorkerPaquete)).respuesta.then(fijar, fallar)
        : consultarPaquete(apiPaquete, { ruc: periodo.ruc, ejercicio, mes, referencias, meses: pedidos, soloBalances: pedidos ? balances : false }, () => vigente).then((d) => fijar(d && completarMeses(d, mes, mesesLibros)), fallar);
    // Several months wait for the picker to settle; an answer for an older choice is dropped.
    if (mesesLibros) {
      const espera = setTimeout(pedir, 200);
      return () => {
        vigente = false;
        clearTimeout(espera);
        lectura?.detener();
      };
    }
    void pedir();
    return () => {
      vigente = false;
    };
    // The key holds every value the request is made of.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [clavePedido, esperar]);

  const paquete = useMemo(() => {
    if (!datos) return null;
    try {
      return { reportes: armarPaquete({ empresa, ejercicio, mes, opciones: op, datos }), error: "" };
    } catch (e) {
      return { reportes: [] as Reporte[], error: textoDeFallo(e) };
    }
  }, [datos, empresa, ejercicio, mes, op]);
  const porClave = new Map<InformePaquete, Reporte>();
  if (paquete && paquete.reportes.length === op.incluir.length) [...op.incluir].sort((a, b) => orden(a) - orden(b)).forEach((k, i) => porClave.set(k, paquete.reportes[i]));

  const conLibros = incluye("diario") || incluye("mayor") || incluye("comprobacion");
  const conEstado = ESTADOS.some(incluye);
  const conResultados = incluye("naturaleza") || incluye("funcion");
  const librosDeMeses = [
    op.modelos === "simplificado" && incluye("diario") ? "Diario simplificado" : "",
    op.modelos === false && incluye("diario") ? "Diario" : "",
    op.modelos === false && incluye("mayor") ? "Mayor" : "",
    incluye("comprobacion") ? "balance de comprobación" : "",
  ].filter((t) => t);
  const n = datos ? (mesesLibros && !balances ? (datos.librosMeses?.comprobantes ?? (datos.libros ?? []).reduce((s, l) => s + l.comprobantes.length, 0)) : datos.comprobantes.length) : 0;
  const resumen =
    (mesesLibros && balances
      ? `Balance de comprobación de ${mesesLibros.length} meses`
      : mesesLibros
        ? `${n} comprobantes de los meses seleccionados`
        : `${n === 1 ? "1 comprobante" : `${n} comprobantes`} del mes`) + (incluye("mayor") ? " · El Mayor incluye las cuentas con saldo o movimiento." : "");
  const provisional = paquete?.reportes.some(esProvisional) ?? false;
  // The months' books are read again for the file by the package's worker, from a snapshot of their
  // own, one month at a time; the workbook and the PDFs together are written by two such workers at once.
  const exportar = (tipo: TipoExportacion) => {
    const nombre = nombrePaquete({ ruc: periodo.ruc, ejercicio, mes, opciones: op });
    void exportacion.exportar(porMeses ? { enWorker: (formato) => pedidoPaquete(pedidoMeses, tipo, formato, tomarToken()), tipo, nombre } : { builder: () => paquete?.reportes ?? [], tipo, nombre });
  };
  const inactiva = exportacion.ocupada || armandoPrevia || !paquete || paquete.reportes.length === 0 || paquete.error !== "";
  // A book of several months is shown whole: its months are read for the preview alone.
  const verPrevia = (r: Reporte) => {
    const i = paquete?.reportes.indexOf(r) ?? -1;
    if (!r.tandas || i < 0) return setPrevia(r);
    setArmandoPrevia(true);
    leerEnWorker<Reporte>(lecturaMeses(i), nuevoWorkerPaquete)
      .respuesta.then(setPrevia)
      .catch((e) => setError(textoDeFallo(e)))
      .finally(() => setArmandoPrevia(false));
  };

  return (
    <section className="flex flex-col gap-4 rounded-xl border bg-card p-5">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h2 className="text-lg font-semibold">Paquete del período</h2>
          <p className="text-sm text-muted-foreground">{[periodo.nombre, `RUC ${periodo.ruc}`, `${MESES[mes - 1]} ${ejercicio}${datos?.balance.moneda ? ` · ${datos.balance.moneda}` : ""}`].join(" · ")}</p>
        </div>
        <BotonActualizar alActualizar={() => setRecargas((r) => r + 1)} />
      </div>

      <fieldset className="flex flex-col gap-2 text-sm">
        <legend className="mb-1 font-medium">Diario y Mayor</legend>
        <div className="flex flex-wrap gap-4">
          {MODELOS.map(([clave, valor, texto]) => (
            <label key={clave} className="flex items-center gap-2">
              <input type="radio" name="modelos" checked={op.modelos === valor} onChange={() => cambiar({ modelos: valor })} />
              {texto}
            </label>
          ))}
        </div>
        {op.modelos === "simplificado" && incluye("diario") && (
          <div className="flex flex-wrap items-center gap-4">
            <OpcionesSimplificado nivel={op.nivel52} criterio={op.criterio52} alCambiar={(o) => cambiar({ nivel52: o.nivel, criterio52: o.criterio })} />
          </div>
        )}
        {op.modelos === "simplificado" && incluye("mayor") && <p className="text-muted-foreground">El Mayor conserva el formato interno del mes de trabajo.</p>}
        {op.modelos === true && <p className="text-muted-foreground">Excel y PDF para revisión. Verifica el CAR y las referencias de origen. No genera archivos PLE ni envía información a SUNAT.</p>}
      </fieldset>

      {librosDeMeses.length > 0 && (
        <div className="flex flex-col gap-2 text-sm">
          <label className="flex items-center gap-2">
            <input type="checkbox" checked={mesesLibros !== null} onChange={(e) => cambiar({ mesesLibros: e.target.checked ? Array.from({ length: mes }, (_, i) => i + 1) : null })} />
            {`Varios meses de ${ejercicio} · ${librosDeMeses.join(", ")}`}
          </label>
          {mesesLibros && <SelectorMeses titulo="Meses de los informes seleccionados" meses={mesesLibros} alCambiar={(m) => cambiar({ mesesLibros: m })} />}
        </div>
      )}

      {error ? <Alerta texto={error} /> : !datos && <LineaCarga texto="Consultando el período…" />}

      <fieldset className="flex flex-col gap-2 text-sm">
        <legend className="mb-1 font-medium">{`Informes · ${op.incluir.length} de ${INFORMES_PAQUETE.length}`}</legend>
        <div className="flex gap-3">
          <button type="button" className="text-primary underline-offset-2 hover:underline" onClick={() => cambiar({ incluir: INFORMES_PAQUETE.map(([k]) => k) })}>Marcar todos</button>
          <button type="button" className="text-primary underline-offset-2 hover:underline" onClick={() => cambiar({ incluir: [] })}>Desmarcar todos</button>
        </div>
        {INFORMES_PAQUETE.map(([clave, nombre]) => {
          const r = porClave.get(clave);
          const titulo = r?.titulo ?? nombre;
          return (
            <div key={clave} className="flex flex-wrap items-center gap-2">
              <label className="flex items-center gap-2">
                <input type="checkbox" checked={incluye(clave)} onChange={(e) => cambiar({ incluir: e.target.checked ? [...op.incluir, clave].sort((a, b) => orden(a) - orden(b)) : op.incluir.filter((k) => k !== clave) })} />
                {titulo}
              </label>
              {r && <span className="text-muted-foreground">{r.periodo + (esProvisional(r) ? ` · Provisional (${r.avisos.length})` : "")}</span>}
              {r && (
                <Boton variante="contorno" tamano="chico" aria-label={`Vista previa de ${titulo}`} disabled={exportacion.ocupada || armandoPrevia} onClick={() => verPrevia(r)}>
                  <Eye aria-hidden className="size-4" />
                </Boton>
              )}
            </div>
          );
        })}
      </fieldset>

      <fieldset className="flex flex-col gap-2 text-sm">
        <legend className="mb-1 font-medium">Alcance</legend>
        {op.modelos === false && incluye("diario") && (
          <label className="flex items-center gap-2"><input type="checkbox" checked={op.porSubdiario} onChange={(e) => cambiar({ porSubdiario: e.target.checked })} />Agrupar el Diario por subdiario</label>
        )}
        <label className="flex items-center gap-2">
          <input type="checkbox" disabled={!incluye("comprobacion")} checked={op.activas} onChange={(e) => cambiar({ activas: e.target.checked })} />
          Balance de comprobación solo con saldos o movimientos
        </label>
        <div className="flex items-center gap-3">
          Estado de Resultados
          <label className="flex items-center gap-1"><input type="radio" name="mensual" disabled={!conResultados} checked={!op.mensual} onChange={() => cambiar({ mensual: false })} />Acumulado</label>
          <label className="flex items-center gap-1"><input type="radio" name="mensual" disabled={!conResultados} checked={op.mensual} onChange={() => cambiar({ mensual: true })} />Solo el mes</label>
        </div>
        {conEstado && (
          <label className="flex items-center gap-2">
            Comparar estados con
            <select className="h-8 rounded-md border bg-background px-2" value={op.comparar} onChange={(e) => cambiar({ comparar: e.target.value as CompararPaquete })}>
              <option value="">Sin comparación</option>
              {mes > 1 && <option value="meses">{`Varios meses de ${ejercicio}`}</option>}
              {ESTADOS.slice(0, 3).some(incluye) && (
                <>
                  <option value="previo">Mes anterior</option>
                  <option value="anual">Mismo mes del año anterior</option>
                  <option value="cierre">Diciembre anterior</option>
                </>
              )}
            </select>
          </label>
        )}
        {conEstado && op.comparar === "meses" && <SelectorMeses titulo="Meses a comparar" meses={op.meses} alCambiar={(m) => cambiar({ meses: m })} />}
        {datos && conLibros && <p className="text-muted-foreground">{resumen}</p>}
      </fieldset>

      <PanelFormato formato={formato} alCambiar={guardarFormato} conDetalle={conEstado} />
      <Alerta texto={paquete?.error} />
      {provisional && <p className="text-sm text-muted-foreground">Los informes provisionales incluyen las observaciones en el archivo. Puedes revisarlas en la vista previa.</p>}
      <div className="flex flex-wrap gap-2">
        <Boton disabled={inactiva} onClick={() => exportar("xlsx")}>Libro Excel</Boton>
        <Boton variante="contorno" disabled={inactiva} onClick={() => exportar("zip")}>PDF en ZIP</Boton>
        <Boton variante="contorno" disabled={inactiva} onClick={() => exportar("ambos")}>Excel y PDF en ZIP</Boton>
      </div>
      {!previa && <LineaEstadoExportacion estado={exportacion.estado} />}
      {previa && <VistaPrevia reporte={previa} usuario={usuario} exportacion={exportacion} alCerrar={() => setPrevia(null)} />}
    </section>
  );
}
