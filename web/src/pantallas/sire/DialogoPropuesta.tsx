// Obtains SUNAT's proposal of one register and month, from SUNAT or from a downloaded file, and
// either imports the chosen documents as tax documents or only refreshes the comparison's proposal.
import { LoaderCircle } from "lucide-react";
import { useEffect, useMemo, useRef, useState, type FormEvent } from "react";
import { MESES, leerImporteLibreConSigno, mostrarImporteConSigno, type Periodo } from "../../lib/dinero";
import { ElegirArchivo } from "../../lib/ElegirArchivo";
import { Formulario } from "../../lib/Formulario";
import { useAccion } from "../../lib/accion";
import { textoDeFallo } from "../../lib/invocar";
import type { Libro } from "../../lib/sire/panel";
import { aLaDerecha, Alerta, Boton, Campo, CLASE_ENTRADA, EncabezadoTabla, MarcoDialogo } from "../../lib/ui";
import { periodoComando } from "../documentos/api";
import { paginar } from "../../lib/paginas";
import { normalizar } from "../empresas/texto";
import { CamposCredenciales, leerCredenciales } from "../empresas";
import { apiSire, type VistaPreviaSire } from "./api";
import { TIPO_REGISTRO, avisoImportacion, avisoSincronizado, leerPropuestaArchivo, lineaConteo, nuevas } from "./importacion";

type Fuente = "completa" | "fechas" | "archivo";
const POR_PAGINA = 30;

export function DialogoPropuesta({
  modo, empresa, periodo, libro, alCerrar, alTerminar,
}: {
  modo: "importar" | "comparar";
  empresa: string;
  periodo: Pick<Periodo, "ruc" | "year" | "month">;
  libro: Libro;
  alCerrar: () => void;
  alTerminar: (aviso: string) => void;
}) {
  const [fuente, setFuente] = useState<Fuente>("completa");
  const [archivo, setArchivo] = useState<File | null>(null);
  const [otras, setOtras] = useState(false);
  const [vista, setVista] = useState<VistaPreviaSire | null>(null);
  const [elegidas, setElegidas] = useState<Set<number>>(new Set());
  const { ocupado, error, ocupar, setError } = useAccion();
  const [pagina, setPagina] = useState(1);
  const [filtro, setFiltro] = useState("");
  const [configurada, setConfigurada] = useState<{ valor: boolean } | { error: string } | null>(null);
  const formulario = useRef<HTMLFormElement>(null);
  const importar = modo === "importar";

  useEffect(() => {
    let vigente = true;
    apiSire.configurada(periodo.ruc).then(
      (valor) => vigente && setConfigurada({ valor }),
      (e) => vigente && setConfigurada({ error: textoDeFallo(e) }),
    );
    return () => {
      vigente = false;
    };
  }, [periodo.ruc]);

  const elegirFuente = (f: Fuente) => {
    setFuente(f);
    setArchivo(null);
    setError("");
    setPagina(1);
    setFiltro("");
    setVista(null);
  };

  const guardadas = configurada !== null && "valor" in configurada && configurada.valor && !otras;
  const pendiente = configurada === null;
  const titulo = `${importar ? "Importar" : "Sincronizar"} ${TIPO_REGISTRO[libro]} de SIRE`;

  const consultar = async (e: FormEvent) => {
    e.preventDefault();
    if (fuente === "archivo" && !archivo) return;
    // Typed credentials leave the form at once; they live only for this call.
    const credenciales = fuente !== "archivo" && !guardadas && formulario.current ? leerCredenciales(formulario.current) : null;
    await ocupar(async () => {
      const contenido = fuente === "archivo" && archivo ? await leerPropuestaArchivo(archivo) : null;
      const v = await apiSire.consultar(periodoComando(periodo), libro, credenciales, fuente === "fechas", contenido);
      if (!importar) {
        alTerminar(avisoSincronizado(v));
        return;
      }
      setVista(v);
      setElegidas(new Set(nuevas(v)));
      setPagina(1);
    });
  };

  const confirmar = async () => {
    if (!vista) return;
    await ocupar(async () => {
      const n = await apiSire.confirmar(periodoComando(periodo), vista.id, [...elegidas].sort((a, b) => a - b));
      alTerminar(avisoImportacion(libro, vista, elegidas.size, n));
    });
  };

  const explicacion = fuente === "fechas"
    ? "Solo se solicitan documentos emitidos durante el mes. Compara el recuento con el resumen de CP de SUNAT. Esta consulta conserva el comparativo anterior."
    : `${fuente === "archivo" ? "Cargar el archivo" : "Descargar"} actualiza la propuesta del ${libro} para el comparativo de la empresa. ${importar ? "Solo se importan los documentos que confirmes." : "Se conservarán tus decisiones y se marcarán los cambios para revisión."} No se generan asientos ni se acepta nada en SUNAT.`;
  const envio = ocupado ? "Consultando la propuesta…"
    : fuente === "archivo" ? "Cargar vista previa" : !importar ? "Descargar y comparar" : fuente === "fechas" ? "Consultar por fechas" : "Descargar vista previa";

  return (
    <MarcoDialogo abierto ancho alCerrar={alCerrar} titulo={titulo} ocupado={ocupado}
      acciones={vista && (
        <Boton escribe disabled={ocupado || elegidas.size === 0} onClick={() => void confirmar()}>
          {ocupado ? "Guardando…" : `Importar seleccionadas (${elegidas.size})`}
        </Boton>
      )}
    >
      <div className="flex flex-col gap-3 text-sm">
        <div className="rounded-md border bg-muted/30 p-3">
          <p className="font-medium">{empresa}</p>
          <p className="text-muted-foreground">{`RUC ${periodo.ruc} · ${MESES[periodo.month - 1]} ${periodo.year}`}</p>
        </div>
        {vista ? (
          <Vista vista={vista} libro={libro} elegidas={elegidas} setElegidas={setElegidas} filtro={filtro} setFiltro={(f) => { setFiltro(f); setPagina(1); }}
            pagina={pagina} setPagina={setPagina} alCambiarFuente={() => elegirFuente("completa")} />
        ) : (
          <Formulario ref={formulario} alEnviar={(e) => void consultar(e)} alFallar={setError} className="flex flex-col gap-3">
            {importar && (
              <fieldset className="flex flex-col gap-1">
                <legend className="font-medium">Fuente de los comprobantes</legend>
                {([["completa", "Propuesta completa de SUNAT"], ...(libro === "RVIE" ? [["fechas", "SUNAT · Por fecha de emisión del mes"]] : []), ["archivo", "Propuesta descargada · TXT o ZIP"]] as [Fuente, string][]).map(([v, t]) => (
                  <label key={v} className="flex items-center gap-2">
                    <input type="radio" name="fuente" checked={fuente === v} disabled={ocupado} onChange={() => elegirFuente(v)} />
                    {t}
                  </label>
                ))}
              </fieldset>
            )}
            <p className="text-muted-foreground">{explicacion}</p>
            {fuente === "archivo" ? (
              <Campo etiqueta={`Propuesta completa de ${libro} · TXT o ZIP original de SUNAT`}>
                <ElegirArchivo acepta=".txt,.zip" required desactivado={ocupado} elegido={archivo?.name ?? null} alElegir={(a) => setArchivo(a[0] ?? null)} />
                <span className="text-xs font-normal text-muted-foreground">Descarga la propuesta sin filtros. El resumen de CP, el preliminar y el registro generado son archivos distintos.</span>
              </Campo>
            ) : (
              <>
                {pendiente && <p className="text-muted-foreground">Consultando configuración…</p>}
                {configurada && "valor" in configurada && configurada.valor && (
                  <div className="flex flex-wrap items-center gap-2 rounded-md border p-2">
                    <span>{otras ? "Las credenciales manuales solo se usarán esta vez." : "Se usarán las credenciales guardadas de esta empresa."}</span>
                    <Boton type="button" tamano="chico" variante="contorno" disabled={ocupado} onClick={() => setOtras((v) => !v)}>{otras ? "Usar guardadas" : "Ingresar otras"}</Boton>
                  </div>
                )}
                {configurada && "error" in configurada && <p role="alert">{`No se pudo consultar la configuración compartida. ${configurada.error}`}</p>}
                {!pendiente && !guardadas && (
                  <div className="grid gap-3 sm:grid-cols-2">
                    <CamposCredenciales />
                    <p className="text-xs text-muted-foreground sm:col-span-2">
                      {`Zulk añade el RUC ${periodo.ruc} al usuario SOL. Un administrador o jefe puede guardar las credenciales en Empresas → SUNAT.`}
                    </p>
                  </div>
                )}
              </>
            )}
            <div>
              <Boton type="submit" disabled={ocupado || (fuente === "archivo" ? !archivo : pendiente)}>
                {ocupado && <LoaderCircle aria-hidden className="animate-spin" />}
                {envio}
              </Boton>
            </div>
          </Formulario>
        )}
        <Alerta texto={error} />
        {error?.includes("HTTP 422") && importar && fuente !== "archivo" && (
          <div className="flex flex-wrap gap-2">
            {libro === "RVIE" && fuente !== "fechas" && <Boton tamano="chico" variante="contorno" onClick={() => elegirFuente("fechas")}>Probar por fecha de emisión</Boton>}
            <Boton tamano="chico" variante="contorno" onClick={() => elegirFuente("archivo")}>Usar TXT o ZIP de la propuesta</Boton>
          </div>
        )}
      </div>
    </MarcoDialogo>
  );
}

function Vista({
  vista, libro, elegidas, setElegidas, filtro, setFiltro, pagina, setPagina, alCambiarFuente,
}: {
  vista: VistaPreviaSire;
  libro: Libro;
  elegidas: Set<number>;
  setElegidas: (s: Set<number>) => void;
  filtro: string;
  setFiltro: (f: string) => void;
  pagina: number;
  setPagina: (n: number) => void;
  alCambiarFuente: () => void;
}) {
  const nuevos = nuevas(vista);
  const todas = nuevos.length > 0 && nuevos.every((i) => elegidas.has(i));
  const indices = useMemo(() => {
    const q = normalizar(filtro.trim());
    return vista.documentos.flatMap((d, i) => {
      const texto = normalizar([d.razonSocial, d.rucTercero, d.identidad, `${d.serieDocumento ?? ""}-${d.referencia ?? ""}`, vista.motivos[i] ?? ""].join(" "));
      return q === "" || texto.includes(q) ? [i] : [];
    });
  }, [vista, filtro]);
  const { pagina: actual, paginas, filas: vistos } = paginar(indices, pagina, POR_PAGINA);
  const importe = (t: unknown) => mostrarImporteConSigno(leerImporteLibreConSigno(typeof t === "string" ? t : ""));

  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap items-center gap-2">
        <p className="mr-auto">{lineaConteo(vista)}</p>
        <Boton tamano="chico" variante="contorno" onClick={alCambiarFuente}>Cambiar fuente</Boton>
        <Boton tamano="chico" variante="contorno" disabled={nuevos.length === 0} onClick={() => setElegidas(todas ? new Set() : new Set(nuevos))}>
          {todas ? "Quitar selección" : "Seleccionar todas las nuevas"}
        </Boton>
      </div>
      {vista.observaciones.length > 0 && (
        <details className="rounded-md border p-2">
          <summary className="cursor-pointer">{`Filas excluidas de la importación (${vista.observaciones.length})`}</summary>
          <ul className="mt-1 list-disc pl-5 text-xs">{vista.observaciones.map((o, i) => <li key={i}>{o}</li>)}</ul>
        </details>
      )}
      {vista.documentos.length === 0 ? (
        <p className="text-muted-foreground">La propuesta no contiene documentos disponibles para importar.</p>
      ) : (
        <>
          <p className="text-muted-foreground">{`Los importes se muestran tal como figuran en el ${libro}. La moneda indicada corresponde al comprobante original.`}</p>
          <input type="search" aria-label="Filtrar propuesta" placeholder={libro === "RVIE" ? "Buscar documento, cliente o motivo" : "Buscar documento, proveedor o motivo"}
            value={filtro} onChange={(e) => setFiltro(e.target.value)} className={`${CLASE_ENTRADA} max-w-sm`} />
          <div className="max-h-[45vh] overflow-auto rounded-md border">
            <table className="w-full tabular-nums">
              <EncabezadoTabla
                columnas={["Importar", libro === "RVIE" ? "Cliente" : "Proveedor", "Documento", aLaDerecha("Base"), aLaDerecha("IGV"), aLaDerecha(`Total ${libro}`)]}
                celda="px-2 py-1"
                className="sticky top-0 bg-muted text-left text-xs text-muted-foreground"
              />
              <tbody>
                {vistos.map((i) => {
                  const d = vista.documentos[i];
                  const numero = `${d.serieDocumento ?? ""}-${d.referencia ?? ""}`;
                  const motivo = vista.motivos[i];
                  return (
                    <tr key={i} className="border-t align-top">
                      <td className="px-2 py-1">
                        {motivo === null ? (
                          <input type="checkbox" aria-label={`Importar ${numero}`} checked={elegidas.has(i)} onChange={(e) => {
                            const s = new Set(elegidas);
                            if (e.target.checked) s.add(i);
                            else s.delete(i);
                            setElegidas(s);
                          }} />
                        ) : <span className="text-xs text-muted-foreground">{motivo}</span>}
                      </td>
                      <td className="px-2 py-1">{d.razonSocial}<div className="text-xs text-muted-foreground">{d.rucTercero || d.identidad}</div></td>
                      <td className="px-2 py-1">{`${d.tipoDocumento ?? ""} · ${numero}`}<div className="text-xs text-muted-foreground">{`${d.fechaDocumento ?? ""} · ${d.moneda ?? ""}`}</div></td>
                      <td className="px-2 py-1 text-right">{importe(d.base)}</td>
                      <td className="px-2 py-1 text-right">{importe(d.igv)}</td>
                      <td className="px-2 py-1 text-right">{importe(d.total)}</td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
          {indices.length > POR_PAGINA && (
            <div className="flex items-center justify-end gap-2">
              <span>{`${actual} de ${paginas}`}</span>
              <Boton tamano="chico" variante="contorno" disabled={actual <= 1} onClick={() => setPagina(actual - 1)}>Anterior</Boton>
              <Boton tamano="chico" variante="contorno" disabled={actual >= paginas} onClick={() => setPagina(actual + 1)}>Siguiente</Boton>
            </div>
          )}
        </>
      )}
    </div>
  );
}
