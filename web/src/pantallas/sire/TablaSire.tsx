// The table of the steps "Comparativo" and "Preliminar": search, state filter, 40 rows a page.
import { useEffect, useState } from "react";
import { estadoDecision, type FilaComparada } from "../../lib/sire/comparar";
import { etiquetaDocumento, sumaGrupo, type FilaSire } from "../../lib/sire/filas";
import { textoDiferencia } from "../../lib/redondeos/redondeos";
import { Boton, CLASE_ENTRADA } from "../../lib/ui";
import { textoMonto } from "../controlSire/Insignia";
import type { PasoSire } from "../espacio/navegacion";
import { asientoCorto, textoPendientes } from "./tabla";
import type { ResumenSire, TablaVista } from "./vista";

const VERDES = new Set(["Conforme", "Incluido", "Redondeo revisado"]);
const AMBAR = new Set(["Diferencias", "Falta contabilizar", "Pendiente", "Revisar"]);

export function Insignia({ texto }: { texto: string }) {
  const color = VERDES.has(texto)
    ? "bg-emerald-100 text-emerald-900 dark:bg-emerald-950 dark:text-emerald-200"
    : AMBAR.has(texto)
      ? "bg-amber-100 text-amber-900 dark:bg-amber-950 dark:text-amber-200"
      : "bg-muted text-muted-foreground";
  return <span className={`inline-flex rounded-full px-2 py-0.5 text-xs font-medium whitespace-nowrap ${color}`}>{texto}</span>;
}

const total = (f: FilaSire | null) => (f ? sumaGrupo(f, "total") : null);

export function TablaSire({
  panel, tabla, paso, filtro, setFiltro, busqueda, setBusqueda, setPagina, ocupado, alAbrir, alAnadir, alRedondeos, alPendientes, alDocumentos,
}: {
  panel: ResumenSire;
  /** The page of rows the worker sent, with the counts. */
  tabla: TablaVista;
  paso: PasoSire;
  filtro: string;
  setFiltro: (f: string) => void;
  busqueda: string;
  setBusqueda: (b: string) => void;
  setPagina: (n: number) => void;
  ocupado: boolean;
  alAbrir: (f: FilaComparada) => void;
  alAnadir: () => void;
  alRedondeos: (candidatos: FilaComparada[]) => void;
  alPendientes: () => void;
  alDocumentos: () => void;
}) {
  const preliminar = paso === "Preliminar";
  // The typed text shows at once; the list follows once typing pauses.
  const [escrito, setEscrito] = useState(busqueda);
  useEffect(() => setEscrito(busqueda), [busqueda]);
  useEffect(() => {
    if (escrito === busqueda) return;
    const t = setTimeout(() => setBusqueda(escrito), 200);
    return () => clearTimeout(t);
  }, [escrito, busqueda, setBusqueda]);

  const { opciones, pendientes } = tabla;
  const candidatos = tabla.candidatos.length;
  const vacio = tabla.total ? "Sin resultados para el filtro." : panel.movimiento || "No hay comprobantes cargados en este registro.";

  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap items-center gap-2">
        <input
          type="search"
          aria-label="Buscar comprobante"
          placeholder="Buscar comprobante, tercero, CAR, asiento o diferencia"
          value={escrito}
          onChange={(e) => setEscrito(e.target.value)}
          className={`${CLASE_ENTRADA} max-w-md`}
        />
        <select aria-label="Estado" value={filtro} onChange={(e) => setFiltro(e.target.value)} className={CLASE_ENTRADA.replace("w-full", "w-auto")}>
          {opciones.map((o) => <option key={o.valor} value={o.valor}>{o.texto}</option>)}
        </select>
        {preliminar ? (
          <>
            <Boton tamano="chico" variante="contorno" escribe disabled={ocupado || panel.cerrado} onClick={alAnadir}>Añadir fila</Boton>
            {candidatos > 0 && (
              <Boton tamano="chico" variante="contorno" escribe disabled={ocupado} onClick={() => alRedondeos(tabla.candidatos)}>{`Revisar redondeos (${candidatos})`}</Boton>
            )}
          </>
        ) : (
          <Boton tamano="chico" variante="contorno" onClick={alDocumentos}>Documentos tributarios</Boton>
        )}
      </div>
      <div className="flex flex-wrap items-center justify-between gap-2 text-sm text-muted-foreground">
        <p>
          {preliminar
            ? "Los conformes se incluyen automáticamente. Cada diferencia requiere una decisión. Los cambios solo afectan a este preliminar."
            : "Zulk muestra importes del sustento en moneda contable. Abre cada fila para revisar las partidas, el total y el IGV de la cuenta 40111. Los documentos sin asiento no suman en el resumen contable."}
        </p>
        {pendientes > 0 && <Boton tamano="chico" variante="fantasma" disabled={ocupado} onClick={alPendientes}>{textoPendientes(pendientes)}</Boton>}
      </div>
      <div className="overflow-x-auto rounded-lg border">
        <table className="w-full text-sm">
          <thead className="bg-muted/40 text-left text-xs text-muted-foreground">
            <tr>
              <th scope="col" className="px-2 py-1.5">Comprobante</th>
              <th scope="col" className="px-2 py-1.5">{preliminar ? "Decisión" : "Resultado"}</th>
              {preliminar ? (
                <>
                  <th scope="col" className="px-2 py-1.5 text-right">Base</th>
                  <th scope="col" className="px-2 py-1.5 text-right">IGV</th>
                  <th scope="col" className="px-2 py-1.5 text-right">Total</th>
                </>
              ) : (
                <>
                  <th scope="col" className="px-2 py-1.5 text-right">Propuesta</th>
                  <th scope="col" className="px-2 py-1.5 text-right">Zulk</th>
                </>
              )}
              <th scope="col" className="px-2 py-1.5">{preliminar ? "Revisión" : "Diferencias"}</th>
              <th scope="col" className="px-2 py-1.5"><span className="sr-only">Acción</span></th>
            </tr>
          </thead>
          <tbody className="tabular-nums">
            {tabla.filas.map((f) => {
              const r = preliminar ? (f.borrador ?? f.sunat) : (f.sunat ?? f.zulk ?? f.borrador);
              const etiqueta = r ? etiquetaDocumento(r) : "Fila observada";
              const debajo = r ? r.nombre || r.id : (f.observacion ?? "");
              const revision = preliminar
                ? [
                    ...(f.redondeo && !f.cambio ? [`Redondeo de base ${textoDiferencia(f.redondeo.diferencia)}`] : []),
                    ...f.pendientes,
                    ...(f.cambio?.motivo ? [f.cambio.motivo] : []),
                    ...(f.cambio?.autor ? [f.cambio.autor] : []),
                  ].join(" · ")
                : (f.diferencias.length ? f.diferencias : f.pendientes).join(" · ");
              return (
                <tr key={f.llave} className="border-t align-top">
                  <td className="px-2 py-1.5">
                    <button type="button" className="font-medium text-primary hover:underline" onClick={() => alAbrir(f)}>{etiqueta}</button>
                    <div className="text-xs text-muted-foreground">{debajo}</div>
                    {f.asientos.length > 0 && <div className="text-xs text-muted-foreground">{f.asientos.map(asientoCorto).join(", ")}</div>}
                  </td>
                  <td className="px-2 py-1.5"><Insignia texto={preliminar ? estadoDecision(f) : f.estado} /></td>
                  {preliminar ? (
                    <>
                      <td className="px-2 py-1.5 text-right">{f.omitida || !r ? "—" : textoMonto(sumaGrupo(r, "base"))}</td>
                      <td className="px-2 py-1.5 text-right">{f.omitida || !r ? "—" : textoMonto(sumaGrupo(r, "igv"))}</td>
                      <td className="px-2 py-1.5 text-right">{f.omitida || !r ? "—" : textoMonto(sumaGrupo(r, "total"))}</td>
                    </>
                  ) : (
                    <>
                      <td className="px-2 py-1.5 text-right">{textoMonto(total(f.sunat))}</td>
                      <td className="px-2 py-1.5 text-right">{textoMonto(total(f.zulk))}</td>
                    </>
                  )}
                  <td className="max-w-md px-2 py-1.5 text-xs">{revision}</td>
                  <td className="px-2 py-1.5 text-right">
                    <Boton tamano="chico" variante="contorno" onClick={() => alAbrir(f)} aria-label={`${preliminar ? "Editar" : "Revisar"} ${etiqueta}`}>
                      {preliminar ? "Editar" : "Revisar"}
                    </Boton>
                  </td>
                </tr>
              );
            })}
            {tabla.filas.length === 0 && (
              <tr>
                <td colSpan={preliminar ? 7 : 6} className="px-2 py-6 text-center text-muted-foreground">{vacio}</td>
              </tr>
            )}
          </tbody>
        </table>
      </div>
      <div className="flex items-center justify-end gap-2 text-sm">
        <span>{`${tabla.mostradas} filas · Página ${tabla.pagina} de ${tabla.paginas}`}</span>
        <Boton tamano="chico" variante="contorno" disabled={tabla.pagina <= 1} onClick={() => setPagina(tabla.pagina - 1)}>Anterior</Boton>
        <Boton tamano="chico" variante="contorno" disabled={tabla.pagina >= tabla.paginas} onClick={() => setPagina(tabla.pagina + 1)}>Siguiente</Boton>
      </div>
    </div>
  );
}
