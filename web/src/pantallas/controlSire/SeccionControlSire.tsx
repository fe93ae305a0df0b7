// The section "Control SIRE": the year's follow-up and, for the working month, the control of
// both definitive registers, their archived files, the closing and the dossier.
import { lazy, Suspense, useCallback, useEffect, useRef, useState } from "react";
import { MESES, etiquetaPeriodo, type Periodo } from "../../lib/dinero";
import { useAccion } from "../../lib/accion";
import { textoDeFallo } from "../../lib/invocar";
import { guardarArchivo, guardarTrabajo } from "../../lib/reportes/exportar";
import { Boton, LineaCarga } from "../../lib/ui";
import type { PedidoNavegacion } from "../espacio/navegacion";
import { apiControl, periodoSire } from "./api";
import { archivoDePartes } from "./archivos";
import type { ControlMes, LibroSire } from "./control";
import { DialogoArchivo, type PedidoArchivo } from "./DialogoArchivo";
import { DialogoCierre } from "./DialogoCierre";
import { Historial } from "./Historial";
import { VistaAnio } from "./VistaAnio";
import { VistaMes } from "./VistaMes";

const ExpedienteSire = lazy(() => import("./expediente/ExpedienteSire"));

export const DATOS_CAMBIARON = "Los datos cambiaron. Revisa y vuelve a exportar.";

type Dialogo = { tipo: "cierre" } | { tipo: "archivo"; pedido: PedidoArchivo } | null;

export function SeccionControlSire({ periodo, gestionar, pedido, alCambiarMes, alIr }: {
  periodo: Periodo;
  gestionar: boolean;
  pedido: PedidoNavegacion;
  /** Switches the working period to another month of the year. */
  alCambiarMes: (mes: number) => Promise<void>;
  alIr: (seccion: "sire" | "documentos") => void;
}) {
  const pedidoInicial = useRef(pedido);
  const conPedido = Boolean(pedido.libro || pedido.pestana);
  const [vista, setVista] = useState<"anio" | "mes">(conPedido ? "mes" : "anio");
  const [anio, setAnio] = useState<ControlMes[] | null>(null);
  const [control, setControl] = useState<ControlMes | null>(null);
  const [libro, setLibro] = useState<LibroSire>(pedido.libro === "RVIE" ? "RVIE" : "RCE");
  const [historial, setHistorial] = useState(false);
  const { estado, error, aviso, ocupado, correr: operar, setEstado, setError, setAviso } = useAccion();
  const [dialogo, setDialogo] = useState<Dialogo>(null);
  const [expediente, setExpediente] = useState<string | null>(pedido.pestana ?? null);

  // The period an answer was asked for: one that arrives after it changed is dropped.
  const clave = `${periodo.ruc}:${periodo.year}:${periodo.month}`;
  const vigente = useRef(clave);
  vigente.current = clave;

  const leer = useCallback(
    async (cual: "anio" | "mes", texto: string) => {
      const pedidoEn = clave;
      setEstado(texto);
      setError(null);
      try {
        if (cual === "anio") {
          const meses = await apiControl.anio(periodoSire(periodo));
          if (vigente.current === pedidoEn) setAnio(meses);
        } else {
          const mes = await apiControl.mes(periodoSire(periodo));
          if (vigente.current === pedidoEn) setControl(mes);
        }
      } catch (e) {
        if (vigente.current === pedidoEn) setError(textoDeFallo(e));
      } finally {
        if (vigente.current === pedidoEn) setEstado(null);
      }
    },
    [clave, periodo, setEstado, setError],
  );

  // Each working month shows its month view; the first mount without a request, the year.
  const primero = useRef(true);
  useEffect(() => {
    if (primero.current) {
      primero.current = false;
      void leer(conPedido ? "mes" : "anio", "Consultando el control…");
      return;
    }
    setControl(null);
    setVista("mes");
    void leer("mes", "Consultando el control…");
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [clave]);

  async function revisarMes(mes: number) {
    if (mes === periodo.month) {
      setVista("mes");
      if (!control) await leer("mes", "Abriendo mes…");
      return;
    }
    setEstado("Abriendo mes…");
    try {
      await alCambiarMes(mes);
    } catch (e) {
      setError(textoDeFallo(e));
      setEstado(null);
    }
  }

  const descargar = (id: string) =>
    operar("Descargando…", async () => {
      const p = periodoSire(periodo);
      const archivo = await archivoDePartes(await apiControl.recuperar(p, id), p, id);
      return guardarArchivo(new Blob([archivo.bytes]), archivo.nombre, () => false);
    });

  const excelMes = () =>
    operar("Generando Excel…", async () => {
      const fresco = await apiControl.mes(periodoSire(periodo));
      if (fresco.firma !== control?.firma) {
        setControl(fresco);
        throw DATOS_CAMBIARON;
      }
      const aaaamm = `${periodo.year}${String(periodo.month).padStart(2, "0")}`;
      return guardarTrabajo({ control: { control: fresco, ruc: periodo.ruc, empresa: periodo.nombre, aaaamm } }, `Conciliacion_${periodo.ruc}_${aaaamm}.xlsx`);
    });

  const cabecera = vista === "mes" ? `${etiquetaPeriodo(periodo)} · ${control?.moneda ?? "Sin moneda"}` : `Ejercicio ${periodo.year}`;

  if (expediente !== null && control) {
    return (
      <Suspense fallback={<LineaCarga texto="Abriendo expediente…" />}>
        <ExpedienteSire
          periodo={periodo}
          pestana={expediente}
          alSalir={() => {
            setExpediente(null);
            void leer("mes", "Actualizando…");
          }}
        />
      </Suspense>
    );
  }

  return (
    <section className="flex flex-col gap-4">
      <header className="flex flex-wrap items-start gap-3">
        <div className="flex min-w-0 flex-1 flex-col">
          <h2 className="text-lg font-semibold">{periodo.nombre}</h2>
          <p className="text-sm text-muted-foreground">{`${periodo.ruc} · ${cabecera}`}</p>
        </div>
        <div className="flex flex-wrap gap-2">
          {vista === "mes" ? (
            <Boton variante="contorno" disabled={ocupado} onClick={() => { setVista("anio"); void leer("anio", "Actualizando…"); }}>{`Ejercicio ${periodo.year}`}</Boton>
          ) : (
            <Boton variante="contorno" disabled={ocupado} onClick={() => void revisarMes(periodo.month)}>{`Revisar ${MESES[periodo.month - 1].toLowerCase()}`}</Boton>
          )}
          <Boton variante="contorno" disabled={ocupado} onClick={() => void leer(vista, "Actualizando…")}>Actualizar</Boton>
          {vista === "mes" && (
            <>
              <Boton variante="contorno" disabled={ocupado || !control || control.estado === "Sin abrir"} onClick={() => setExpediente(pedidoInicial.current.pestana === "sustentos" ? "sustentos" : "621")}>
                621 y expediente
              </Boton>
              <Boton variante="contorno" disabled={ocupado} aria-pressed={historial} onClick={() => setHistorial((h) => !h)}>
                {historial ? "Conciliación" : "Historial"}
              </Boton>
            </>
          )}
        </div>
      </header>
      {estado && <LineaCarga texto={estado} />}
      {!dialogo && error && <p role="alert" className="text-sm text-destructive">{error}</p>}
      {aviso && <p role="status" className="text-sm text-emerald-700 dark:text-emerald-400">{aviso}</p>}

      {vista === "anio" && anio && <VistaAnio meses={anio} mesActivo={periodo.month} ocupado={ocupado} alRevisar={(m) => void revisarMes(m)} />}
      {vista === "mes" && control && control.estado === "Sin abrir" && <p className="text-sm text-muted-foreground">Sin abrir</p>}
      {vista === "mes" && control && control.estado !== "Sin abrir" && (historial ? (
        <Historial entradas={control.historial ?? []} ocupado={ocupado} alDescargar={(id) => void descargar(id)} />
      ) : (
        <VistaMes
          control={control}
          libro={libro}
          alElegirLibro={setLibro}
          acciones={{
            ocupado, gestionar, alIr, alDescargar: (id) => void descargar(id), alExcel: () => void excelMes(),
            alArchivar: (p) => setDialogo({ tipo: "archivo", pedido: p }), alCierre: () => setDialogo({ tipo: "cierre" }),
          }}
        />
      ))}

      {dialogo?.tipo === "cierre" && control && (
        <DialogoCierre
          periodo={periodo}
          control={control}
          alCerrar={() => setDialogo(null)}
          alTerminar={(texto) => {
            setDialogo(null);
            setAviso(texto);
            void leer("mes", "Actualizando…");
          }}
        />
      )}
      {dialogo?.tipo === "archivo" && control && (
        <DialogoArchivo
          periodo={periodo}
          control={control}
          pedido={dialogo.pedido}
          alCerrar={() => setDialogo(null)}
          alTerminar={(texto, fallo) => {
            setDialogo(null);
            setAviso(texto);
            void leer("mes", "Actualizando…").then(() => fallo && setError(fallo));
          }}
        />
      )}
    </section>
  );
}
