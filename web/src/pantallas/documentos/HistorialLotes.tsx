// "Historial de lotes": the batches of the register and month, newest first, and the undoing of one.
import { useEffect, useState } from "react";
import { clavePeriodo, leerImporteLibreConSigno, mostrarImporte } from "../../lib/dinero";
import { textoDeFallo } from "../../lib/invocar";
import { Alerta, Boton, CLASE_ENTRADA, LineaCarga, MarcoDialogo } from "../../lib/ui";
import { TablaDestinos } from "../comprobantes/EditorDestinos";
import type { RegistrosPeriodo } from "../comprobantes/registros";
import { apiDocumentos, type Historial, type LoteHistorial } from "./api";
import { type Libro } from "../../lib/modelo/documento";
import { cabeceraLote, lineaReversion, puedeDeshacer, textoDeshacer, textoRedondeo, tipoCambioLote } from "./lote";
import { CabeceraLote } from "./VistaLote";
import { useAccion } from "../../lib/accion";

export function HistorialLotes({ registros, libro, cerrar, listo }: {
  registros: RegistrosPeriodo;
  libro: Libro;
  cerrar: () => void;
  listo: (mensaje: string) => void;
}) {
  const { periodo } = registros;
  const [historial, setHistorial] = useState<Historial | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [deshacer, setDeshacer] = useState<LoteHistorial | null>(null);

  useEffect(() => {
    let vigente = true;
    apiDocumentos.historial(periodo, libro).then(
      (h) => vigente && setHistorial(h),
      (fallo) => vigente && setError(textoDeFallo(fallo)),
    );
    return () => {
      vigente = false;
    };
  }, [periodo, libro]);

  return (
    <div className="flex flex-col gap-4">
      <CabeceraLote titulo="Historial de lotes" registros={registros} libro={libro} ocupado={false} alVolver={cerrar} />
      {error ? (
        <p role="alert">{error}</p>
      ) : !historial ? (
        <LineaCarga texto="Cargando historial…" />
      ) : historial.lotes.length === 0 ? (
        <p className="text-sm text-muted-foreground">No se han contabilizado lotes en este registro y período.</p>
      ) : (
        historial.lotes.map((l) => (
          <details key={l.id} className="rounded-lg border bg-card" open={historial.lotes[0] === l}>
            <summary className="cursor-pointer px-4 py-3 font-medium">{cabeceraLote(l)}</summary>
            <div className="flex flex-col gap-3 border-t px-4 py-3 text-sm">
              {lineaReversion(l) && <p className="text-muted-foreground">{lineaReversion(l)}</p>}
              <div className="overflow-x-auto">
                <table className="w-full">
                  <thead className="text-left text-xs text-muted-foreground">
                    <tr>
                      <th className="py-1 pr-3">Asiento original</th>
                      <th className="py-1 pr-3">Documento</th>
                      <th className="py-1 pr-3">Plantilla</th>
                      <th className="py-1 pr-3">Tipo de cambio</th>
                      <th className="py-1 text-right">Total contable</th>
                    </tr>
                  </thead>
                  <tbody>
                    {l.detalle.map((a, i) => (
                      <tr key={i} className="border-t align-top">
                        <td className="py-1.5 pr-3">{`${a.subdiario ?? ""} · ${a.numero}`}</td>
                        <td className="py-1.5 pr-3">
                          <div>{`${a.documento ?? ""} · ${a.origen ?? ""}`}</div>
                          {textoRedondeo(a) && <div className="text-xs text-muted-foreground">{textoRedondeo(a)}</div>}
                        </td>
                        <td className="py-1.5 pr-3">{a.plantilla ?? ""}</td>
                        <td className="py-1.5 pr-3">{tipoCambioLote(a)}</td>
                        <td className="py-1.5 text-right tabular-nums">
                          <div>{`${mostrarImporte(leerImporteLibreConSigno(a.total))} ${a.moneda ?? ""}`}</div>
                          {a.amarre && <div className="text-xs">{`Amarre manual · Partidas ${a.amarre.lineas.join(", ")}`}</div>}
                          {(a.destinos?.length ?? 0) > 0 && (
                            <details className="text-left text-xs">
                              <summary className="cursor-pointer">Destinos originales</summary>
                              <TablaDestinos filas={a.destinos ?? []} moneda={a.moneda ?? ""} />
                            </details>
                          )}
                        </td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
              {!l.revertido && historial.puedeRevertir && (
                <Boton variante="contorno" escribe className="w-fit" onClick={() => setDeshacer(l)}>Deshacer lote</Boton>
              )}
            </div>
          </details>
        ))
      )}
      {deshacer && <DeshacerLote registros={registros} libro={libro} lote={deshacer} alCerrar={() => setDeshacer(null)} alListo={listo} />}
    </div>
  );
}

function DeshacerLote({ registros, libro, lote, alCerrar, alListo }: {
  registros: RegistrosPeriodo;
  libro: Libro;
  lote: LoteHistorial;
  alCerrar: () => void;
  alListo: (mensaje: string) => void;
}) {
  const { periodo } = registros;
  const [motivo, setMotivo] = useState("");
  const { ocupado, error, ocupar } = useAccion();
  const confirmar = async () => {
    if (ocupado) return;
    await ocupar(async () => {
      await apiDocumentos.revertirLote(periodo, lote.id, motivo);
      alListo("Lote deshecho. Los documentos vuelven a estar pendientes y se conserva el historial.");
    });
  };
  return (
    <MarcoDialogo
      abierto
      alCerrar={alCerrar}
      ocupado={ocupado}
      titulo="¿Deshacer el lote?"
      acciones={
        <Boton variante="peligro" escribe disabled={ocupado || !puedeDeshacer(motivo)} onClick={confirmar}>
          Confirmar y deshacer el lote
        </Boton>
      }
    >
      <div className="flex flex-col gap-3 text-sm">
        <p className="font-medium">{`${periodo.nombre} · ${clavePeriodo(periodo)} · ${libro}`}</p>
        <p>{textoDeshacer(lote)}</p>
        <label className="flex flex-col gap-1 font-medium">
          Motivo
          <input className={CLASE_ENTRADA} maxLength={300} value={motivo} onChange={(e) => setMotivo(e.target.value)} />
        </label>
        <Alerta texto={error} />
      </div>
    </MarcoDialogo>
  );
}
