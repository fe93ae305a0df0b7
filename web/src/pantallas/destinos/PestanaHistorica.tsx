// "Conciliación histórica": origins of months closed in Control SIRE, the loose transfers that may
// duplicate their coverage, and the decisions recorded for them in the open month.
import { useEffect, useMemo, useState } from "react";
import { CampoFecha } from "../../lib/CamposFecha";
import { MESES, comaComoPunto, etiquetaPeriodo, leerImporte, mostrarImporte } from "../../lib/dinero";
import { mostrarFecha, mostrarFechaHora } from "../../lib/fecha";
import { useAccion } from "../../lib/accion";
import { textoDeFallo } from "../../lib/invocar";
import { Boton, CLASE_ENTRADA, LineaCarga, MarcoDialogo } from "../../lib/ui";
import { apiDestinos, type Propuesta } from "./api";
import {
  ETIQUETAS_CLASE, atribucionInicial, criterioInicial, etiquetaOrigen, etiquetaVoucher, filtrarGrupos, mesesDeGrupos, origenesElegibles, revisarDecision,
  saldo, textoAprobado, type Caso, type Clase, type Criterio, type FiltroEstado, type Grupo, type Manual, type VistaHistorica,
} from "./historica";
import { DialogoComprobante, TablaLineas, type LineaTabla } from "./Lineas";
import { operarEnDialogo, type MarcoPestana } from "./marco";

const imp = (t: string) => mostrarImporte(leerImporte(t));

/** The filters of the origins' table; the loader keeps them, so that they outlive a reload. */
export interface Filtros {
  mes: string;
  estado: FiltroEstado;
  busqueda: string;
}
export const SIN_FILTROS: Filtros = { mes: "", estado: "", busqueda: "" };

export interface Apertura {
  clase: Clase;
  grupos: Grupo[];
  manual?: Manual;
}

export function PestanaHistorica({ marco }: { marco: MarcoPestana }) {
  const { periodo, datos } = marco;
  const [vista, setVista] = useState<VistaHistorica | null>(null);
  const [fallo, setFallo] = useState<string | null>(null);
  const [filtros, setFiltros] = useState<Filtros>(SIN_FILTROS);
  const [apertura, setApertura] = useState<Apertura | null>(null);
  const [ver, setVer] = useState<string | null>(null);

  useEffect(() => {
    let vigente = true;
    setVista(null);
    setFallo(null);
    apiDestinos.historico(periodo).then(
      (v) => vigente && setVista(v),
      (e) => vigente && setFallo(textoDeFallo(e)),
    );
    return () => {
      vigente = false;
    };
  }, [periodo, datos.diario]);

  if (!vista) return fallo ? <p role="alert" className="text-sm text-destructive">{fallo}</p> : <LineaCarga texto="Revisando la cobertura de los períodos cerrados…" />;
  const referencia = (v: { fecha: string; subdiario: string; numero: number }) => etiquetaVoucher(v, datos.subdiarios);
  return (
    <>
      <VistaConciliacionHistorica marco={marco} vista={vista} filtros={filtros} alFiltrar={setFiltros} alDecidir={setApertura} alVer={setVer} />
      <DialogoComprobante ruc={periodo.ruc} id={ver} titulo={ver ?? ""} delMes={datos.diario.comprobantes} alCerrar={() => setVer(null)} />
      {apertura && <DialogoDecision key={JSON.stringify([apertura.clase, apertura.grupos[0]?.clave, apertura.manual?.id])} marco={marco} vista={vista} apertura={apertura} referencia={referencia} alCerrar={() => setApertura(null)} />}
    </>
  );
}

/** The tab over a view the server answered: audit of transfers, origins, filters and history. */
export function VistaConciliacionHistorica({
  marco, vista, filtros, alFiltrar, alDecidir, alVer,
}: {
  marco: Pick<MarcoPestana, "periodo" | "datos" | "gestionar" | "ocupado">;
  vista: VistaHistorica;
  filtros: Filtros;
  alFiltrar: (f: Filtros) => void;
  alDecidir: (a: Apertura) => void;
  alVer: (id: string) => void;
}) {
  const { periodo, datos } = marco;
  const { mes, estado, busqueda } = filtros;
  const subdiarios = datos.subdiarios;
  const visibles = useMemo(() => filtrarGrupos(vista.grupos, mes, estado, busqueda, subdiarios), [vista, mes, estado, busqueda, subdiarios]);
  const cerrado = datos.diario.cerradoSire === true;
  const puede = marco.gestionar && !cerrado && !marco.ocupado;
  const referencia = (v: { fecha: string; subdiario: string; numero: number }) => etiquetaVoucher(v, subdiarios);

  return (
    <div className="flex flex-col gap-4">
      <div>
        <h3 className="font-semibold">{`Conciliación histórica · ${datos.moneda}`}</h3>
        <p className="text-sm text-muted-foreground">{`Las constancias y los ajustes se registran en ${MESES[periodo.month - 1]} de ${periodo.year}. Los períodos cerrados conservan sus asientos.`}</p>
      </div>
      {!puede && !marco.ocupado && (
        <p className="text-sm text-muted-foreground">
          {cerrado ? "Este mes está cerrado. Selecciona un mes abierto para registrar una revisión." : "Solo un administrador o jefe puede aprobar una revisión."}
        </p>
      )}

      <div className="flex flex-col gap-2">
        <h4 className="font-medium">{`Auditoría de duplicidades · ${vista.manuales.length} por revisar`}</h4>
        <p className="text-sm text-muted-foreground">
          {vista.manuales.length > 0
            ? "Comprueba las coincidencias antes de regularizar. Para un traslado independiente del mes activo usa la clasificación de Conciliación mensual."
            : "No se detectaron traslados sueltos compatibles con estos orígenes cerrados."}
        </p>
        {vista.manuales.map((t) => {
          const opciones = origenesElegibles(vista.grupos, t);
          return (
            <div key={`${t.id}:${t.familia}:${t.inverso}`} className="flex flex-col gap-1 rounded-lg border p-3 text-sm">
              <div className="flex flex-wrap items-center gap-2">
                <button type="button" className="text-primary underline" onClick={() => alVer(t.id)}>{referencia(t)}</button>
                <span>{t.glosa}</span>
                <strong>{imp(t.importe)}</strong>
                <span className="text-xs text-muted-foreground">{t.cerrado ? "Cerrado" : "Abierto"}</span>
              </div>
              <p className="text-xs">
                {t.mixto ? "Asiento mixto. Revisa las partidas en el Mayor." : opciones.length > 0 ? `${opciones.length} posibles orígenes. Verifica las referencias y los centros.` : "Sin origen elegible. Revisa el documento y las reglas."}
              </p>
              <details>
                <summary className="cursor-pointer text-xs">Ver partidas del traslado</summary>
                <TablaLineas lineas={t.partidas} />
              </details>
              <Boton tamano="chico" className="self-start" escribe disabled={!puede || t.mixto || opciones.length === 0}
                onClick={() => alDecidir({ clase: "corregir", grupos: opciones, manual: t })}>
                Revisar duplicidad
              </Boton>
            </div>
          );
        })}
      </div>

      <div className="flex flex-wrap items-end gap-2">
        <label className="flex flex-col gap-1 text-xs">
          Origen cerrado
          <select className={`${CLASE_ENTRADA} w-auto`} value={mes} onChange={(e) => alFiltrar({ ...filtros, mes: e.target.value })}>
            <option value="">Todos los períodos</option>
            {mesesDeGrupos(vista.grupos).map((m) => <option key={m} value={m}>{m}</option>)}
          </select>
        </label>
        <label className="flex flex-col gap-1 text-xs">
          Estado
          <select className={`${CLASE_ENTRADA} w-auto`} value={estado} onChange={(e) => alFiltrar({ ...filtros, estado: e.target.value as FiltroEstado })}>
            <option value="">Todos</option>
            {(["Cubierto", "Pendiente", "Exceso", "Con constancia"] as const).map((e) => <option key={e} value={e}>{e}</option>)}
          </select>
        </label>
        <label className="flex flex-col gap-1 text-xs">
          Buscar
          <input className={`${CLASE_ENTRADA} w-72`} placeholder="Cuenta, documento, asiento o glosa" value={busqueda} onChange={(e) => alFiltrar({ ...filtros, busqueda: e.target.value })} />
        </label>
      </div>

      <div className="overflow-x-auto rounded-lg border">
        <table className="w-full text-sm">
          <thead className="border-b bg-muted/50 text-left text-muted-foreground">
            <tr>{["Origen y cuenta", "Importe", "Cubierto", "Saldo", "Decisión"].map((t) => <th key={t} className="px-3 py-1.5 font-medium">{t}</th>)}</tr>
          </thead>
          <tbody>
            {visibles.map((g) => {
              const s = saldo(g);
              return (
                <tr key={g.clave} className="border-b align-top last:border-0">
                  <td className="px-3 py-1.5">
                    <button type="button" className="text-primary underline" onClick={() => alVer(g.origen)}>{referencia(g)}</button>
                    <div className="text-xs">{`${g.base} · ${g.glosa}${g.inverso ? " · Inverso" : ""}`}</div>
                    {g.documento && <div className="text-xs text-muted-foreground">{g.documento.replaceAll("|", " / ")}</div>}
                    <details>
                      <summary className="cursor-pointer text-xs">Ver cobertura</summary>
                      <TablaLineas lineas={g.actual} />
                      {g.referencias.map((id, k) => (
                        <button key={id} type="button" className="block text-xs text-primary underline" onClick={() => alVer(id)}>{`Ver traslado vinculado ${k + 1}`}</button>
                      ))}
                    </details>
                  </td>
                  <td className="px-3 py-1.5 text-right tabular-nums">{imp(g.importe)}</td>
                  <td className="px-3 py-1.5 text-right tabular-nums">{imp(g.cubierto)}</td>
                  <td className="px-3 py-1.5 tabular-nums">
                    {s < 0n ? <span className="text-destructive">{`Exceso ${mostrarImporte(-s)}`}</span> : s === 0n ? "Cubierto" : mostrarImporte(s)}
                    {g.revisado && <div className="text-xs text-muted-foreground">{`Revisión del ${mostrarFecha(g.revisado)}`}</div>}
                  </td>
                  <td className="px-3 py-1.5 text-xs">
                    {g.bloqueo ?? (
                      <div className="flex flex-wrap gap-1">
                        {s === 0n && !g.revisado && (
                          <Boton variante="contorno" tamano="chico" escribe disabled={!puede} onClick={() => alDecidir({ clase: "reconocer", grupos: [g] })}>Reconocer cobertura</Boton>
                        )}
                        <Boton variante="contorno" tamano="chico" escribe disabled={!puede} onClick={() => alDecidir({ clase: "regularizar", grupos: [g] })}>Regularizar diferencias</Boton>
                      </div>
                    )}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
        {visibles.length === 0 && <p className="px-3 py-4 text-sm text-muted-foreground">No hay orígenes cerrados que coincidan con la selección.</p>}
      </div>
      <p className="text-xs text-muted-foreground">Se muestran los orígenes anteriores al mes activo. Comprueba en el Mayor los asientos mixtos, las cuentas sin regla y cualquier traslado que no figure aquí.</p>

      <div className="flex flex-col gap-2">
        <h4 className="font-medium">{`Historial de constancias y ajustes · ${vista.historial.length}`}</h4>
        {vista.historial.map((d) => (
          <details key={`${d.id}`} className="rounded-md border p-2 text-sm">
            <summary className="cursor-pointer">{`${mostrarFecha(d.dia)} · ${ETIQUETAS_CLASE[d.clase] ?? d.clase} · ${d.autor} · ${d.numero ? `General ${d.numero}` : "Sin asiento"}`}</summary>
            <div className="flex flex-col gap-2 pt-2">
              <p>{`${d.fecha ? mostrarFechaHora(d.fecha) : ""} · ${d.motivo}`}</p>
              <div className="flex flex-wrap gap-2">
                {d.ajuste && <button type="button" className="text-primary underline" onClick={() => alVer(d.ajuste!)}>Ver asiento de ajuste</button>}
                {typeof d.manual === "string" && <button type="button" className="text-primary underline" onClick={() => alVer(d.manual as string)}>Ver traslado revisado</button>}
                {((d.casos ?? []) as CasoPropuesta[]).map((k) => (
                  <button key={k.clave} type="button" className="text-primary underline" onClick={() => alVer(k.origen)}>{`Ver origen del ${referencia(k)}`}</button>
                ))}
              </div>
              <VistaPropuesta propuesta={d as unknown as Propuesta} referencia={referencia} />
            </div>
          </details>
        ))}
      </div>

    </div>
  );
}

interface CasoPropuesta {
  clave: string;
  origen: string;
  base: string;
  fecha: string;
  subdiario: string;
  numero: number;
  importe: string;
  cubierto: string;
  antes?: LineaTabla[];
  resultado?: LineaTabla[];
}

export function VistaPropuesta({ propuesta, referencia }: { propuesta: Propuesta; referencia: (v: { fecha: string; subdiario: string; numero: number }) => string }) {
  const casos = (propuesta.casos ?? []) as CasoPropuesta[];
  const partidas = (propuesta.partidas ?? []) as LineaTabla[];
  const traslado = propuesta.traslado as (Manual & { partidas?: LineaTabla[] }) | undefined;
  return (
    <div className="flex flex-col gap-3 text-sm">
      {traslado && typeof traslado === "object" && traslado.fecha && (
        <div className="flex flex-col gap-1">
          <p className="font-medium">{`Traslado registrado · ${referencia(traslado)}`}</p>
          <p>{`Importe ${imp(String(traslado.importe))} · Superposición calculada ${imp(String(propuesta.superpuesto ?? "0.00"))}`}</p>
          <TablaLineas lineas={traslado.partidas ?? []} />
        </div>
      )}
      {casos.map((k) => (
        <div key={k.clave} className="flex flex-col gap-1">
          <p className="font-medium">{`${referencia(k)} · ${k.base} · Origen ${imp(k.importe)} · Cubierto ${imp(k.cubierto)}`}</p>
          <div className="grid gap-3 md:grid-cols-2">
            <TablaLineas titulo="Cobertura previa" lineas={k.antes ?? []} />
            <TablaLineas titulo="Distribución resultante" lineas={k.resultado ?? []} />
          </div>
        </div>
      ))}
      {partidas.length > 0 ? (
        <div>
          <p className="font-medium">{`Asiento de ajuste · General · ${mostrarFecha(String(propuesta.dia ?? ""))}`}</p>
          <TablaLineas lineas={partidas} />
        </div>
      ) : (
        <p>Solo constancia de revisión. Sin asiento adicional ni cambios en el Diario.</p>
      )}
      {propuesta.otroEjercicio === true && (
        <p className="rounded-md border border-amber-500/40 bg-amber-500/10 p-2 text-amber-900 dark:text-amber-200">
          La revisión abarca ejercicios distintos. El cierre original se conserva. Evalúa el efecto del ajuste en los estados financieros y el tratamiento de cualquier error de ejercicios anteriores.
        </p>
      )}
    </div>
  );
}

type ModoCriterio = "conservar" | "adoptar" | "indicar";

export function DialogoDecision({
  marco, vista, apertura, referencia, alCerrar,
}: {
  marco: MarcoPestana;
  vista: VistaHistorica;
  apertura: Apertura;
  referencia: (v: { fecha: string; subdiario: string; numero: number }) => string;
  alCerrar: () => void;
}) {
  const { periodo, datos } = marco;
  const { clase, manual } = apertura;
  const anio = Number(periodo.year);
  const fin = `${periodo.year}-${String(periodo.month).padStart(2, "0")}-${String(new Date(Date.UTC(anio, periodo.month, 0)).getUTCDate()).padStart(2, "0")}`;
  const inicio = `${fin.slice(0, 8)}01`;
  const ofrecidos = apertura.grupos;
  const porClave = new Map(vista.grupos.map((g) => [g.clave, g]));
  const [dia, setDia] = useState(fin);
  const [casos, setCasos] = useState<Caso[]>(() => (manual ? atribucionInicial(manual, ofrecidos) : ofrecidos.map((g) => ({ clave: g.clave }))));
  const [propuesta, setPropuesta] = useState<Propuesta | null>(null);
  const { error, ocupado, ocupar, setError } = useAccion();
  const [motivo, setMotivo] = useState("");
  const [confirmado, setConfirmado] = useState(false);
  const [ejercicio, setEjercicio] = useState(false);
  const cambiar = (nuevos: Caso[]) => {
    setCasos(nuevos);
    setPropuesta(null);
    setError(null);
    setConfirmado(false);
    setEjercicio(false);
  };
  const poner = (i: number, cambio: Partial<Caso>) => cambiar(casos.map((k, j) => (j === i ? { ...k, ...cambio } : k)));
  const mensaje = revisarDecision(clase, casos, ofrecidos, manual);
  const peticion = () => ({ clase, dia, casos, firma: vista.firma, ...(manual ? { manual: manual.id } : {}) });

  const ver = () => ocupar(async () => setPropuesta(await apiDestinos.previsualizar(periodo, peticion())));
  const aprobar = async () => {
    if (!propuesta) return;
    await operarEnDialogo(marco, ocupar, async () => {
      const r = await apiDestinos.aprobar(periodo, { ...peticion(), revision: propuesta.revision, motivo: motivo.trim(), confirmarEjercicio: ejercicio });
      return textoAprobado(r, dia);
    }, alCerrar);
  };
  const modoDe = (k: Caso): ModoCriterio => (k.tomarManual ? "adoptar" : k.criterio ? "indicar" : "conservar");
  const puedeAdoptar = clase === "corregir" && casos.length === 1 && manual && porClave.get(casos[0].clave)?.importe === manual.importe;

  return (
    <MarcoDialogo abierto alCerrar={alCerrar} titulo={ETIQUETAS_CLASE[clase]} ancho ocupado={ocupado}
      acciones={propuesta ? (
        <>
          <Boton variante="contorno" disabled={ocupado} onClick={() => cambiar(casos)}>Volver a la revisión</Boton>
          <Boton escribe disabled={ocupado || !confirmado || motivo.trim().length < 5 || (propuesta.otroEjercicio === true && !ejercicio)} onClick={() => void aprobar()}>
            {(propuesta.partidas?.length ?? 0) > 0 ? "Aprobar y contabilizar ajuste" : "Guardar constancia sin asiento"}
          </Boton>
        </>
      ) : (
        <Boton disabled={ocupado || mensaje !== null || dia === ""} onClick={() => void ver()}>Ver propuesta</Boton>
      )}>
      <div className="flex flex-col gap-3 text-sm">
        <p className="text-muted-foreground">{`${periodo.nombre} · ${etiquetaPeriodo(periodo)} · ${datos.moneda}`}</p>
        {!propuesta ? (
          <>
            <label className="flex flex-col gap-1">
              Fecha de revisión y ajuste
              <CampoFecha className={`${CLASE_ENTRADA} w-44`} min={inicio} max={fin} valor={dia} alCambiar={(v) => { setDia(v); cambiar(casos); }} />
            </label>
            {manual && (
              <div className="flex flex-col gap-1">
                <p className="font-medium">{`Traslado por revisar · ${referencia(manual)} · ${imp(manual.importe)}`}</p>
                <TablaLineas lineas={manual.partidas} />
                <p className="text-muted-foreground">Verifica los orígenes sugeridos antes de continuar. Dos importes iguales pueden corresponder a operaciones distintas.</p>
              </div>
            )}
            {casos.map((k, i) => {
              const g = porClave.get(k.clave);
              const usados = new Set(casos.map((x) => x.clave));
              return (
                <div key={i} className="flex flex-col gap-2 rounded-md border p-2">
                  {clase === "corregir" ? (
                    <div className="flex flex-wrap items-end gap-2">
                      <label className="flex flex-col gap-1 text-xs">
                        Origen cerrado
                        <select className={`${CLASE_ENTRADA} w-96`} value={k.clave} onChange={(e) => poner(i, { clave: e.target.value, criterio: undefined, tomarManual: undefined })}>
                          {ofrecidos.filter((o) => o.clave === k.clave || !usados.has(o.clave)).map((o) => <option key={o.clave} value={o.clave}>{etiquetaOrigen(o, datos.subdiarios)}</option>)}
                        </select>
                      </label>
                      <label className="flex flex-col gap-1 text-xs">
                        Asignado
                        <input className={`${CLASE_ENTRADA} w-32`} inputMode="decimal" value={k.aplicado ?? ""} onChange={(e) => poner(i, { aplicado: comaComoPunto(e.target.value), tomarManual: undefined })} />
                      </label>
                      <Boton variante="fantasma" tamano="chico" onClick={() => cambiar(casos.filter((_, j) => j !== i))}>Quitar</Boton>
                    </div>
                  ) : (
                    g && <p className="font-semibold">{etiquetaOrigen(g, datos.subdiarios)}</p>
                  )}
                  {g && (
                    <>
                      <p>{`${g.glosa} · Cobertura registrada ${imp(g.cubierto)}${g.inverso ? " · Sentido inverso" : ""}`}</p>
                      <TablaLineas lineas={g.actual} />
                    </>
                  )}
                  {clase !== "reconocer" && g && (
                    <Criterios caso={k} clase={clase} puedeAdoptar={Boolean(puedeAdoptar)} modo={modoDe(k)}
                      alModo={(m) => poner(i, m === "adoptar" ? { tomarManual: true, criterio: undefined } : m === "indicar" ? { tomarManual: undefined, criterio: criterioInicial(g) } : { tomarManual: undefined, criterio: undefined })}
                      alCriterio={(criterio) => poner(i, { criterio })} />
                  )}
                </div>
              );
            })}
            {clase === "corregir" && (
              <Boton variante="contorno" tamano="chico" className="self-start" onClick={() => {
                const libre = ofrecidos.find((o) => !casos.some((k) => k.clave === o.clave));
                if (libre) cambiar([...casos.map((k) => ({ ...k, tomarManual: undefined })), { clave: libre.clave, aplicado: "" }]);
              }}>Añadir origen</Boton>
            )}
            {mensaje && <p role="alert" className="text-destructive">{mensaje}</p>}
          </>
        ) : (
          <>
            <VistaPropuesta propuesta={propuesta} referencia={referencia} />
            <label className="flex flex-col gap-1">
              Motivo y sustento
              <textarea className={`${CLASE_ENTRADA} h-20 py-2`} maxLength={300} placeholder="Describe la decisión del contador" value={motivo} onChange={(e) => setMotivo(e.target.value)} />
            </label>
            {propuesta.otroEjercicio === true && (
              <label className="flex items-center gap-2"><input type="checkbox" checked={ejercicio} onChange={(e) => setEjercicio(e.target.checked)} />{" Revisé el efecto entre ejercicios y el tratamiento contable."}</label>
            )}
            <label className="flex items-center gap-2"><input type="checkbox" checked={confirmado} onChange={(e) => setConfirmado(e.target.checked)} />{" Confirmo los orígenes, importes y fecha de esta propuesta."}</label>
          </>
        )}
        {error && <p role="alert" className="text-destructive">{error}</p>}
      </div>
    </MarcoDialogo>
  );
}

function Criterios({
  caso, clase, puedeAdoptar, modo, alModo, alCriterio,
}: {
  caso: Caso;
  clase: Clase;
  puedeAdoptar: boolean;
  modo: ModoCriterio;
  alModo: (m: ModoCriterio) => void;
  alCriterio: (c: Criterio[]) => void;
}) {
  const filas = caso.criterio ?? [];
  const poner = (i: number, cambio: Partial<Criterio>) => alCriterio(filas.map((f, j) => (j === i ? { ...f, ...cambio } : f)));
  return (
    <div className="flex flex-col gap-2">
      <label className="flex flex-col gap-1 text-xs">
        Criterio del contador
        <select className={`${CLASE_ENTRADA} w-auto`} value={modo} onChange={(e) => alModo(e.target.value as ModoCriterio)}>
          <option value="conservar">{clase === "corregir" ? "Conservar la distribución previa y cubrir el saldo aplicable" : "Conservar lo cubierto y completar el saldo"}</option>
          {puedeAdoptar && <option value="adoptar">Adoptar el reparto del traslado manual</option>}
          <option value="indicar">Indicar la distribución correcta del total</option>
        </select>
      </label>
      {modo === "indicar" && (
        <>
          <p className="text-xs text-muted-foreground">Distribuye el importe completo. La vista previa calculará la diferencia por cuenta y centro.</p>
          {filas.map((f, i) => (
            <div key={i} className="flex flex-wrap items-end gap-2">
              <label className="flex flex-col gap-1 text-xs">Cargo<input className={`${CLASE_ENTRADA} w-28`} value={f.cargo} onChange={(e) => poner(i, { cargo: e.target.value.trim() })} /></label>
              <label className="flex flex-col gap-1 text-xs">Abono<input className={`${CLASE_ENTRADA} w-28`} value={f.abono} onChange={(e) => poner(i, { abono: e.target.value.trim() })} /></label>
              <label className="flex flex-col gap-1 text-xs">Centro<input className={`${CLASE_ENTRADA} w-28`} maxLength={80} value={f.centro} onChange={(e) => poner(i, { centro: e.target.value })} /></label>
              <label className="flex flex-col gap-1 text-xs">Importe<input className={`${CLASE_ENTRADA} w-32`} maxLength={15} inputMode="decimal" value={f.importe} onChange={(e) => poner(i, { importe: comaComoPunto(e.target.value) })} /></label>
              {filas.length > 1 && <Boton variante="fantasma" tamano="chico" onClick={() => alCriterio(filas.filter((_, j) => j !== i))}>Quitar</Boton>}
            </div>
          ))}
          <Boton variante="contorno" tamano="chico" className="self-start" disabled={filas.length >= 50} onClick={() => alCriterio([...filas, { cargo: "", abono: "", centro: "", importe: "" }])}>Añadir reparto</Boton>
        </>
      )}
    </div>
  );
}
