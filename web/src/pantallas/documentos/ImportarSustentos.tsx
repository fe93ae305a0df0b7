// The supporting-document intake: the chosen files go to importar_sustentos for a preview, and
// again with the chosen keys to archive them.
import { useState } from "react";
import { etiquetaPeriodo, type Periodo } from "../../lib/dinero";
import { ElegirArchivo } from "../../lib/ElegirArchivo";
import { useAccion } from "../../lib/accion";
import { Boton, MarcoDialogo } from "../../lib/ui";
import { apiDocumentos } from "./api";
import { type DocumentoTributario } from "../../lib/modelo/documento";
import { serieNumero } from "./glosa";
import {
  alternar, esIncidencia, filasVisibles, fueraDeLimite, leerArchivos, mensajeArchivados, resultadoFila, resumenSeleccion, seleccionInicial,
  type ArchivoSustento, type FilaSustento,
} from "./sustentos";

const TONO = { incidencia: "text-amber-700 dark:text-amber-300", bien: "text-emerald-700 dark:text-emerald-400" } as const;

export function ImportarSustentos({ periodo, documento, alCerrar, alListo }: {
  periodo: Periodo;
  /** The one document files are attached to; null for the whole month. */
  documento: DocumentoTributario | null;
  alCerrar: () => void;
  alListo: (mensaje: string) => void;
}) {
  const [archivos, setArchivos] = useState<ArchivoSustento[] | null>(null);
  const [filas, setFilas] = useState<FilaSustento[] | null>(null);
  const [elegidas, setElegidas] = useState<Set<string>>(new Set());
  const [soloIncidencias, setSoloIncidencias] = useState(false);
  const { error, ocupado: trabajando, ocupar, setError } = useAccion();

  const elegir = async (elegidos: File[]) => {
    setArchivos(null);
    setFilas(null);
    setElegidas(new Set());
    setError(null);
    if (elegidos.length === 0) return;
    const limite = fueraDeLimite(elegidos);
    if (limite) return setError(limite);
    await ocupar(async () => {
      const leidos = await leerArchivos(elegidos);
      const previa = await apiDocumentos.importarSustentos(periodo, leidos, documento?.id ?? null, null);
      setArchivos(leidos);
      setFilas(previa);
      setElegidas(seleccionInicial(previa));
    });
  };

  const archivar = async () => {
    if (!archivos || !filas) return;
    await ocupar(async () => {
      await apiDocumentos.importarSustentos(periodo, archivos, documento?.id ?? null, [...elegidas]);
      alListo(mensajeArchivados(filas, elegidas));
    });
  };

  const incidencias = (filas ?? []).filter(esIncidencia);
  const { visibles, vacio } = filasVisibles(filas ?? [], soloIncidencias);
  return (
    <MarcoDialogo
      abierto
      ancho
      alCerrar={alCerrar}
      ocupado={trabajando}
      titulo={documento ? `Adjuntar a ${serieNumero(documento)}` : "Importar sustentos"}
      acciones={
        <Boton escribe disabled={trabajando || elegidas.size === 0} onClick={archivar}>
          {`Archivar seleccionados (${elegidas.size})`}
        </Boton>
      }
    >
      <div className="flex flex-col gap-3 text-sm">
        <p className="text-muted-foreground">{`RUC ${periodo.ruc} · ${etiquetaPeriodo(periodo)} · ${documento ? documento.razonSocial : "Compras y ventas"}`}</p>
        <p>Elige XML, CDR, PDF o ZIP. Zulk busca los comprobantes existentes de este período. Solo se guardan los adjuntos seleccionados.</p>
        <ElegirArchivo texto="Seleccionar archivos del equipo" acepta=".zip,.xml,.pdf" multiple desactivado={trabajando} alElegir={(a) => void elegir(a)} />
        <p className="text-xs text-muted-foreground">
          {`Hasta 500 adjuntos, 8 MB por original y 32 MB en total. ${documento ? "Comprueba que el PDF corresponda a este documento." : "Para PDF usa RUC-tipo-serie-número.pdf o adjúntalo desde el documento."}`}
        </p>
        {trabajando && <p role="status">Procesando archivos…</p>}
        {error && <p role="alert">{error}</p>}
        {filas && (
          <>
            <div className="flex flex-wrap items-center justify-between gap-2">
              <span className="tabular-nums">{resumenSeleccion(filas, elegidas)}</span>
              <label className="flex items-center gap-2">
                <input type="checkbox" checked={soloIncidencias} onChange={(e) => setSoloIncidencias(e.target.checked)} />
                {`Solo incidencias (${incidencias.length})`}
              </label>
            </div>
            <div className="overflow-x-auto rounded-lg border">
              <table className="w-full text-sm">
                <thead>
                  <tr className="border-b bg-muted/40 text-left text-xs text-muted-foreground">
                    <th scope="col" className="px-2 py-1">Guardar</th>
                    <th scope="col" className="px-2 py-1">Archivo</th>
                    <th scope="col" className="px-2 py-1">Documento</th>
                    <th scope="col" className="px-2 py-1">Resultado</th>
                  </tr>
                </thead>
                <tbody>
                  {vacio && (
                    <tr>
                      <td colSpan={4} className="px-2 py-4 text-center text-muted-foreground">{vacio}</td>
                    </tr>
                  )}
                  {visibles.map((f, i) => {
                    const r = resultadoFila(f);
                    return (
                      <tr key={`${i}:${f.nombre}:${f.huella ?? ""}`} className="border-b align-top last:border-0">
                        <td className="px-2 py-1">
                          {f.clave && (
                            <input
                              type="checkbox"
                              aria-label={`Guardar ${f.nombre}`}
                              checked={elegidas.has(f.clave)}
                              disabled={trabajando}
                              onChange={() => setElegidas((x) => alternar(x, f.clave as string))}
                            />
                          )}
                        </td>
                        <td className="px-2 py-1">
                          <div className="break-all">{f.nombre}</div>
                          <div className="text-xs text-muted-foreground">{f.clase ?? ""}</div>
                        </td>
                        <td className="px-2 py-1">
                          <div className="font-semibold">{f.comprobante ?? ""}</div>
                          <div className="text-xs text-muted-foreground">{[f.libro, f.tercero].filter(Boolean).join(" · ")}</div>
                        </td>
                        <td className="px-2 py-1">
                          <div className={`font-semibold ${r.incidencia ? TONO.incidencia : TONO.bien}`}>{r.titulo}</div>
                          <div className="text-xs text-muted-foreground">{r.detalle}</div>
                        </td>
                      </tr>
                    );
                  })}
                </tbody>
              </table>
            </div>
            <p className="text-xs text-muted-foreground">
              Las filas marcadas para revisar requieren selección manual. Se incluyen las seleccionadas fuera del filtro. El cotejo es local y no valida firmas ni aprueba ajustes contables.
            </p>
          </>
        )}
      </div>
    </MarcoDialogo>
  );
}
