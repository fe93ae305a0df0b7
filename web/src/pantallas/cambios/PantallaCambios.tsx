// Section "cambios": the open company's dollar rates of the open month — a manual rate typed
// or edited, SUNAT's quotes imported, and SUNAT's monthly PDF read on the page.
import { useCallback, useEffect, useState, type FormEvent } from "react";
import { clavePeriodo, comaComoPunto, esTasaValida, mostrarTasa, type Periodo } from "../../lib/dinero";
import { CampoFecha } from "../../lib/CamposFecha";
import { ElegirArchivo } from "../../lib/ElegirArchivo";
import { mostrarFecha } from "../../lib/fecha";
import { useAccion } from "../../lib/accion";
import { Formulario } from "../../lib/Formulario";
import { textoDeFallo } from "../../lib/invocar";
import { Alerta, Boton, CLASE_ENTRADA, Campo, LineaCarga } from "../../lib/ui";
import { apiCambios, type CambioGuardado } from "./api";
import { textoFuente } from "./fuente";
import type { EstadoImportacion } from "./importacion";
import { vistaPdf as previsualizar, type VistaPdf } from "./vistaPdf";
import { nombreAlFinal } from "../../lib/frase";

/** What the workspace lends the screen: its import state and actions. */
export interface ImportacionPeriodo {
  estado: EstadoImportacion;
  /** The user asked for the import of the open period. */
  importar: () => void;
  /** Replaces the import's notice, unless an import started after `vuelta`. */
  avisar: (texto: string, vuelta: number) => void;
  vuelta: () => number;
}

interface Vista {
  periodo: Periodo;
  puedePdf: boolean;
  importacion: ImportacionPeriodo;
}

export function PantallaCambios({ periodo, puedePdf, importacion }: Vista) {
  const { ruc, nombre, month } = periodo;
  const anio = Number(periodo.year);
  const prefijo = clavePeriodo(periodo);
  const primerDia = `${prefijo}-01`;
  const ultimoDia = `${prefijo}-${String(new Date(Date.UTC(anio, month, 0)).getUTCDate()).padStart(2, "0")}`;
  const enCurso = importacion.estado.enCurso;

  const [filas, setFilas] = useState<CambioGuardado[] | null>(null);
  const [cargando, setCargando] = useState(true);
  const [lecturas, setLecturas] = useState(0);
  const { error, ocupado, ocupar: correr, setError } = useAccion();
  const [estado, setEstado] = useState<string | null>(null);
  const [fecha, setFecha] = useState(primerDia);
  const [compra, setCompra] = useState("");
  const [venta, setVenta] = useState("");
  const [vistaPdf, setVistaPdf] = useState<VistaPdf | null>(null);

  const releer = useCallback(() => setLecturas((n) => n + 1), []);
  useEffect(() => {
    if (enCurso) {
      setEstado(null);
      setVistaPdf(null);
    }
  }, [enCurso]);
  useEffect(() => {
    let vigente = true;
    setCargando(true);
    apiCambios.delMes(ruc, anio, month).then(
      (lista) => {
        if (!vigente) return;
        setFilas(lista);
        setCargando(false);
      },
      (fallo) => {
        if (!vigente) return;
        setError(textoDeFallo(fallo));
        setCargando(false);
      },
    );
    return () => {
      vigente = false;
    };
  }, [ruc, anio, month, lecturas, importacion.estado]);

  const guardada = filas?.find((f) => f.fecha === fecha) ?? null;
  useEffect(() => {
    setCompra(guardada?.compra ? mostrarTasa(guardada.compra) : "");
    setVenta(guardada?.venta ? mostrarTasa(guardada.venta) : "");
  }, [guardada?.compra, guardada?.venta, fecha]);

  const bloqueado = ocupado || cargando || enCurso || filas === null;
  const guardar = (e: FormEvent) => {
    e.preventDefault();
    void correr(async () => {
      await apiCambios.guardar(ruc, fecha, compra, venta, guardada?.revision ?? null);
      setEstado(`Cotización guardada para el ${mostrarFecha(fecha)}.`);
      releer();
    });
  };

  const elegirPdf = (archivo: File | undefined) => {
    if (!archivo) return;
    setEstado(null);
    setError(null);
    setVistaPdf(null);
    void correr(async () => {
      const { leerPDF } = await import("./pdf-cotizaciones");
      setVistaPdf(previsualizar(await leerPDF(archivo, anio, month), filas ?? [], prefijo));
    });
  };

  const confirmarPdf = () => {
    if (!vistaPdf) return;
    const vuelta = importacion.vuelta();
    void correr(async () => {
      const r = await apiCambios.importarPdf(ruc, anio, month, vistaPdf.filas);
      setVistaPdf(null);
      importacion.avisar(
        `Se incorporaron ${r.guardadas} cotizaciones del PDF para esta empresa.${r.pendientes > 0 ? ` Quedan ${r.pendientes} fechas pendientes.` : " El período está completo."}`,
        vuelta,
      );
      releer();
    });
  };

  const linea = enCurso ? "Consultando las cotizaciones SUNAT del mes…" : estado ?? importacion.estado.aviso;
  const fallo = error ?? importacion.estado.error;
  const tasa = (valor: string, cambiar: (v: string) => void, etiqueta: string) => (
    <Campo etiqueta={etiqueta}>
      <input
        required
        inputMode="decimal"
        pattern="\d{1,4}(\.\d{1,6})?"
        title="Usa una tasa con hasta seis decimales, como 3.712"
        value={valor}
        disabled={bloqueado}
        onChange={(e) => cambiar(comaComoPunto(e.target.value))}
        className={CLASE_ENTRADA}
      />
    </Campo>
  );

  return (
    <div className="flex flex-col gap-4">
      <section className="flex flex-col gap-4 rounded-xl border bg-card p-5">
        <div>
          <h2 className="text-lg font-semibold">Cotización diaria del dólar</h2>
          <p className="text-sm text-muted-foreground">{`${nombre} · Soles por US$ 1`}</p>
        </div>
        <Formulario alEnviar={guardar} alFallar={setError} className="grid items-end gap-3 sm:grid-cols-4">
          <Campo etiqueta="Fecha">
            <CampoFecha required min={primerDia} max={ultimoDia} valor={fecha} disabled={bloqueado} alCambiar={setFecha} />
          </Campo>
          {tasa(compra, setCompra, "Compra (S/)")}
          {tasa(venta, setVenta, "Venta (S/)")}
          <Boton type="submit" escribe disabled={bloqueado || !esTasaValida(compra) || !esTasaValida(venta)}>
            {guardada ? "Actualizar cotización" : "Guardar cotización"}
          </Boton>
        </Formulario>
      </section>

      <section className="flex flex-col gap-4 rounded-xl border bg-card p-5">
        <div className="flex flex-wrap items-start justify-between gap-3">
          <div className="max-w-xl">
            <h2 className="text-lg font-semibold">Historial del mes</h2>
            <p className="text-sm text-muted-foreground">
              Zulk reutiliza las tasas de SUNAT guardadas en el servidor y consulta las fechas faltantes al abrir el período. Las tasas manuales y las importadas desde PDF se aplican solo a esta empresa.
            </p>
          </div>
          <div className="flex flex-wrap gap-2">
            <Boton type="button" escribe variante="contorno" disabled={bloqueado} onClick={importacion.importar}>
              Importar de SUNAT
            </Boton>
            <Boton type="button" variante="contorno" disabled={ocupado || enCurso} onClick={() => { setEstado(null); setError(null); releer(); }}>
              Actualizar historial
            </Boton>
            <Boton type="button" variante="contorno" onClick={() => void apiCambios.abrirSunat().catch((f) => setError(textoDeFallo(f)))}>
              Abrir SUNAT
            </Boton>
            {puedePdf && (
              <ElegirArchivo texto="Importar PDF de SUNAT" nombre="PDF mensual de SUNAT" acepta="application/pdf,.pdf" escribe desactivado={bloqueado} alElegir={(a) => elegirPdf(a[0])} />
            )}
          </div>
        </div>
        {linea && <p role="status" className="text-sm text-muted-foreground">{linea}</p>}
        <Alerta texto={fallo} />
        {vistaPdf && (
          <div className="flex flex-col gap-3 rounded-lg border p-3">
            <p className="text-sm font-medium">{`PDF de ${prefijo} · ${vistaPdf.nuevas.length} fechas nuevas de ${vistaPdf.filas.length}`}</p>
            <p className="text-sm text-muted-foreground">
              {`Verifica que descargaste el archivo de SUNAT. Las tasas nuevas se usarán en los asientos y lotes de ${nombreAlFinal(nombre)} Se conservarán las tasas existentes.`}
            </p>
            <table className="text-sm" aria-label="Fechas nuevas del PDF">
              <thead>
                <tr><th className="px-3 py-1 text-left">Día</th><th className="px-3 py-1 text-right">Compra</th><th className="px-3 py-1 text-right">Venta</th></tr>
              </thead>
              <tbody>
                {vistaPdf.nuevas.map(([dia, c, v]) => (
                  <tr key={dia}><td className="px-3 py-1">{dia}</td><td className="px-3 py-1 text-right tabular-nums">{c}</td><td className="px-3 py-1 text-right tabular-nums">{v}</td></tr>
                ))}
              </tbody>
            </table>
            <div className="flex gap-2">
              <Boton type="button" escribe disabled={vistaPdf.faltantes === 0 || bloqueado} onClick={confirmarPdf}>
                Confirmar importación
              </Boton>
              <Boton type="button" variante="contorno" onClick={() => setVistaPdf(null)}>
                Cancelar
              </Boton>
            </div>
          </div>
        )}
        {cargando && filas === null ? (
          <LineaCarga texto="Cargando cotizaciones…" />
        ) : filas && filas.length === 0 ? (
          <p className="text-sm text-muted-foreground">Sin cotizaciones registradas en este período.</p>
        ) : filas ? (
          <table className="text-sm" aria-label="Historial del mes">
            <thead>
              <tr>
                <th className="px-3 py-1 text-left">Fecha</th><th className="px-3 py-1 text-right">Compra (S/)</th><th className="px-3 py-1 text-right">Venta (S/)</th><th className="px-3 py-1 text-left">Fuente</th><th />
              </tr>
            </thead>
            <tbody>
              {filas.map((f) => (
                <tr key={f.fecha}>
                  <td className="px-3 py-1">{mostrarFecha(f.fecha)}</td>
                  <td className="px-3 py-1 text-right tabular-nums">{mostrarTasa(f.compra)}</td>
                  <td className="px-3 py-1 text-right tabular-nums">{mostrarTasa(f.venta)}</td>
                  <td className="px-3 py-1">{textoFuente(f)}</td>
                  <td className="px-3 py-1 text-right">
                    <Boton type="button" escribe variante="contorno" tamano="chico" disabled={bloqueado} aria-label={`Editar cotización del ${mostrarFecha(f.fecha)}`} onClick={() => setFecha(f.fecha)}>
                      Editar
                    </Boton>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        ) : null}
      </section>
    </div>
  );
}
