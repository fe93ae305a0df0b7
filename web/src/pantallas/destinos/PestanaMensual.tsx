// "Conciliación mensual": the month's map of destination coverage and the operations on it.
import { useEffect, useMemo, useState } from "react";
import { CampoFecha } from "../../lib/CamposFecha";
import { MESES, comaComoPunto, etiquetaPeriodo, leerImporte, mostrarImporte } from "../../lib/dinero";
import { mostrarFecha, mostrarFechaHora } from "../../lib/fecha";
import { useAccion } from "../../lib/accion";
import { textoDeFallo } from "../../lib/invocar";
import { Boton, CLASE_ENTRADA, LineaCarga, MarcoDialogo } from "../../lib/ui";
import { type ComprobanteDiario, etiquetaComprobante } from "../../lib/modelo/comprobante";
import { DetalleComprobante } from "../comprobantes/DetalleComprobante";
import { apiDestinos } from "./api";
import { etiquetaVoucher } from "./historica";
import { DialogoComprobante, TablaLineas } from "./Lineas";
import {
  ETIQUETAS_ACCION, conDiferencia, disponible, elegible, enlacesDeAsignaciones, etiquetaPar, excesoDelPar, filasDelPeriodo, lineasConsolidadas,
  mensajeBloqueo, mesesAnteriores, pendienteDelMes, resumenPorCuenta, revisarAsignaciones, sugerirVinculo, textoResultado, trasladoAnteriorQueBloquea,
  type Accion, type Asignacion, type EnlaceConsolidado, type FilaMapa, type Mapa,
} from "./mensual";
import { etiquetaModo } from "./reglas";
import { operarEnDialogo, type MarcoPestana } from "./marco";

const imp = (t: string) => mostrarImporte(leerImporte(t));
interface Dialogo {
  accion: Accion;
  manual?: string;
  fila?: number;
}

interface Evento {
  fecha?: string;
  autor?: string;
  accion?: keyof typeof ETIQUETAS_ACCION;
  motivo?: string;
  destino?: string;
  enlaces?: EnlaceConsolidado[];
}

export function PestanaMensual({ marco }: { marco: MarcoPestana }) {
  const { periodo, datos } = marco;
  const { diario, moneda, subdiarios } = datos;
  const [mapa, setMapa] = useState<Mapa | null>(null);
  const [fallo, setFallo] = useState<string | null>(null);
  const [origenPeriodo, setOrigenPeriodo] = useState("");
  const [cuenta, setCuenta] = useState("");
  const [soloDiferencias, setSoloDiferencias] = useState(false);
  const [dialogo, setDialogo] = useState<Dialogo | null>(null);
  const [ver, setVer] = useState<string | null>(null);

  useEffect(() => {
    let vigente = true;
    setMapa(null);
    setFallo(null);
    apiDestinos.mapa(periodo).then(
      (m) => vigente && setMapa(m),
      (e) => vigente && setFallo(textoDeFallo(e)),
    );
    return () => {
      vigente = false;
    };
  }, [periodo, diario]);

  const delMes = diario.comprobantes;
  const porId = useMemo(() => new Map(delMes.map((c) => [c.id, c])), [delMes]);
  const referencia = (id: string, v?: { fecha: string; subdiario: string; numero: number; documento?: string | null }) => {
    const c = porId.get(id);
    if (c) {
      const d = c.documentoComun;
      return `${mostrarFecha(c.fecha)} · ${etiquetaComprobante(c)}${d?.referencia ? ` · ${d.serieDocumento ?? ""}-${d.referencia}` : ""}`;
    }
    if (v) {
      const doc = v.documento ? ` · ${v.documento.replaceAll("|", " / ")}` : "";
      return `${etiquetaVoucher(v, subdiarios)}${doc}`;
    }
    return id;
  };

  // What the tab derives from the map, once per map and choice of origin period.
  const cifras = useMemo(() => {
    if (!mapa) return null;
    const indices = filasDelPeriodo(mapa.filas, origenPeriodo);
    return {
      bloqueo: mensajeBloqueo(mapa),
      porAsiento: pendienteDelMes(mapa.filas, "asiento"),
      porMes: pendienteDelMes(mapa.filas, "mensual"),
      indices,
      resumen: resumenPorCuenta(mapa.filas, indices),
      bases: [...new Set(indices.map((i) => mapa.filas[i].base))].sort(),
      meses: mesesAnteriores(mapa.filas),
      pendienteAnterior: mapa.filas.reduce((s, f) => (f.anterior ? s + leerImporte(f.pendiente) : s), 0n),
      conCerrados: mapa.filas.some((f) => f.anterior && f.cerrado),
    };
  }, [mapa, origenPeriodo]);

  if (fallo) return <p role="alert" className="text-sm text-destructive">{fallo}</p>;
  if (!mapa || !cifras) return <LineaCarga texto="Conciliando las partidas del mes…" />;

  const cerrado = diario.cerradoSire === true;
  const puede = marco.gestionar && !cerrado && !marco.ocupado;
  const { bloqueo, porAsiento, porMes, indices } = cifras;
  const consolidado = delMes.find((c) => c.consolidadoDestino && (c.enlacesDestino?.length ?? 0) > 0);
  const detalle = indices.filter((i) => (!cuenta || mapa.filas[i].base === cuenta) && (!soloDiferencias || conDiferencia(mapa.filas[i])));
  const transferencias = [...new Set(mapa.sueltos.map((s) => s.id))];
  const independientes = delMes.filter((c) => c.independienteDestino === true);
  const vinculados = delMes.filter((c) => (c.enlacesDestino?.length ?? 0) > 0);
  const etiquetaFila = (f: FilaMapa) => referencia(f.origen, f);

  return (
    <div className="flex flex-col gap-4">
      <div>
        <h3 className="font-semibold">{`Conciliación mensual · ${moneda}`}</h3>
        <p className="text-sm text-muted-foreground">Importes por lado. Los saldos incluyen los amarres posteriores ya vinculados. Las notas de crédito se revisan por separado.</p>
      </div>
      <div className="flex flex-wrap gap-2">
        {porAsiento !== 0n && (
          <Boton escribe disabled={!puede || bloqueo !== null} onClick={() => setDialogo({ accion: "completar" })}>{`Completar por asiento · ${mostrarImporte(porAsiento)}`}</Boton>
        )}
        <Boton escribe disabled={!puede || bloqueo !== null || porMes === 0n} onClick={() => setDialogo({ accion: "generar" })}>
          {`${consolidado ? "Actualizar consolidado" : "Consolidar mes"} · ${mostrarImporte(porMes)}`}
        </Boton>
      </div>
      {cerrado && <p className="text-sm text-amber-700 dark:text-amber-300">Mes cerrado en Control SIRE. Solo consulta.</p>}
      {!cerrado && !marco.gestionar && <p className="text-sm text-muted-foreground">Solo un administrador o jefe puede confirmar operaciones.</p>}

      <div className="flex flex-col gap-2 rounded-lg border p-3 text-sm">
        <label className="flex flex-wrap items-center gap-2">
          Período de origen
          <select className={`${CLASE_ENTRADA} w-auto`} value={origenPeriodo} onChange={(e) => { setOrigenPeriodo(e.target.value); setCuenta(""); }}>
            <option value="">{`Mes activo · ${etiquetaPeriodo(periodo)}`}</option>
            <option value="*">Acumulado de todos los ejercicios</option>
            {cifras.meses.map((m) => <option key={m} value={m}>{etiquetaPeriodo({ year: m.slice(0, 4), month: Number(m.slice(5, 7)) })}</option>)}
          </select>
        </label>
        <button type="button" className="self-start text-primary underline" onClick={() => { setOrigenPeriodo("*"); setCuenta(""); setSoloDiferencias(true); }}>
          {`Pendiente de meses anteriores · ${mostrarImporte(cifras.pendienteAnterior)}`}
        </button>
        <p className="text-muted-foreground">{`Para un amarre tardío, selecciona el mes de origen o el acumulado y usa Crear amarre manual. El traslado se registrará en ${MESES[periodo.month - 1]} de ${periodo.year}.`}</p>
        <p className="text-muted-foreground">Los botones de generación solo completan saldos habilitados del mes activo. Las partidas en espera admiten amarres manuales.</p>
        {cifras.conCerrados && (
          <p>Para un origen cerrado, usa la pestaña <strong>Conciliación histórica</strong> desde un período abierto. Allí puedes reconocer la cobertura, regularizar una diferencia o revisar duplicidades.</p>
        )}
      </div>
      {bloqueo && <p className="rounded-md border border-amber-500/40 bg-amber-500/10 px-3 py-2 text-sm text-amber-900 dark:text-amber-200">{bloqueo}</p>}
      {mapa.futuros.length > 0 && (
        <div className="flex flex-wrap items-center gap-2 text-sm">
          <span className="font-medium">Posibles amarres posteriores</span>
          {mapa.futuros.map((t) => <Boton key={t.id} variante="contorno" tamano="chico" onClick={() => setVer(t.id)}>{`Ver traslado del ${mostrarFecha(t.fecha)}`}</Boton>)}
        </div>
      )}
      {mapa.sinVincular.length > 0 && (
        <details className="text-sm">
          <summary className="cursor-pointer">{`Traslados anteriores sin vincular · ${mapa.sinVincular.length}`}</summary>
          <p className="text-muted-foreground">Abre el mes del traslado y revisa sus orígenes antes de crear otro amarre compatible.</p>
          <div className="flex flex-wrap gap-2 pt-1">
            {mapa.sinVincular.map((t) => <Boton key={t.id} variante="contorno" tamano="chico" onClick={() => setVer(t.id)}>{`Ver traslado del ${mostrarFecha(t.fecha)}`}</Boton>)}
          </div>
        </details>
      )}
      {mapa.problemas.map((p) => <p key={p.id} className="text-sm text-destructive">{`${referencia(p.id)} · ${p.mensaje}`}</p>)}

      {transferencias.length > 0 && <div className="flex flex-col gap-2">
        <h4 className="font-medium">Traslados manuales por vincular</h4>
        {transferencias.map((id) => {
          const c = porId.get(id);
          return (
            <div key={id} className="flex flex-col gap-1 rounded-lg border p-3 text-sm">
              <button type="button" className="self-start font-medium text-primary underline" onClick={() => setVer(id)}>{referencia(id)}</button>
              {c && <span className="text-muted-foreground">{c.glosa}</span>}
              {mapa.sueltos.filter((s) => s.id === id).map((s, k) => {
                const exceso = excesoDelPar(s, mapa.filas);
                return (
                  <span key={k}>
                    {`${etiquetaPar(s)} · ${imp(s.importe)}`}
                    {exceso > 0n && <span className="text-destructive">{` · Exceso sobre orígenes compatibles ${mostrarImporte(exceso)}`}</span>}
                  </span>
                );
              })}
              <div className="flex gap-2 pt-1">
                <Boton variante="contorno" tamano="chico" escribe disabled={!puede} onClick={() => setDialogo({ accion: "independiente", manual: id })}>Es independiente</Boton>
                <Boton tamano="chico" escribe disabled={!puede} onClick={() => setDialogo({ accion: "vincular", manual: id })}>Revisar y vincular</Boton>
              </div>
            </div>
          );
        })}
      </div>}

      <div className="overflow-x-auto rounded-lg border">
        <table className="w-full text-sm">
          <thead className="border-b bg-muted/50 text-left text-muted-foreground">
            <tr>
              {["Origen", "Importe", "Manual", "Por asiento", "Consolidado", "Pendiente", "Exceso"].map((t, i) => (
                <th key={t} className={`px-3 py-1.5 font-medium ${i > 0 ? "text-right" : ""}`}>{t}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {cifras.resumen.map((r) => (
              <tr key={r.base} className="border-b last:border-0">
                <td className="px-3 py-1.5">
                  <button type="button" className="font-mono text-primary underline" onClick={() => setCuenta(r.base)}>{r.base}</button>
                  <div className="text-xs text-muted-foreground">{etiquetaModo(r.modo)}</div>
                </td>
                <td className="px-3 py-1.5 text-right tabular-nums">{mostrarImporte(r.importe)}</td>
                <td className="px-3 py-1.5 text-right tabular-nums">{mostrarImporte(r.manual)}</td>
                <td className="px-3 py-1.5 text-right tabular-nums">{mostrarImporte(r.automatico)}</td>
                <td className="px-3 py-1.5 text-right tabular-nums">{mostrarImporte(r.mensual)}</td>
                <td className={`px-3 py-1.5 text-right tabular-nums ${r.pendiente !== 0n ? "font-bold" : ""}`}>{mostrarImporte(r.pendiente)}</td>
                <td className={`px-3 py-1.5 text-right tabular-nums ${r.exceso !== 0n ? "text-destructive" : ""}`}>{mostrarImporte(r.exceso)}</td>
              </tr>
            ))}
          </tbody>
        </table>
        {indices.length === 0 && <p className="px-3 py-4 text-sm text-muted-foreground">No hay movimientos con reglas de destino en este mes.</p>}
      </div>

      <div className="flex flex-wrap items-center gap-3">
        <h4 className="font-medium">{`Partidas de origen · ${detalle.length}`}</h4>
        <select aria-label="Cuenta de origen" className={`${CLASE_ENTRADA} w-auto`} value={cuenta} onChange={(e) => setCuenta(e.target.value)}>
          <option value="">Todas las cuentas</option>
          {cifras.bases.map((b) => <option key={b} value={b}>{b}</option>)}
        </select>
        <label className="flex items-center gap-2 text-sm">
          <input type="checkbox" checked={soloDiferencias} onChange={(e) => setSoloDiferencias(e.target.checked)} />
          Solo diferencias
        </label>
      </div>
      <div className="overflow-x-auto rounded-lg border">
        <table className="w-full text-sm">
          <thead className="border-b bg-muted/50 text-left text-muted-foreground">
            <tr>
              {["Asiento", "Debe / Haber", "Importe", "Cobertura", "Saldo", "Acción"].map((t) => <th key={t} className="px-3 py-1.5 font-medium">{t}</th>)}
            </tr>
          </thead>
          <tbody>
            {detalle.map((i) => {
              const f = mapa.filas[i];
              const bloqueoAnterior = trasladoAnteriorQueBloquea(f, mapa.sinVincular);
              const propios = mapa.vinculos.filter((v) => v.origen === f.origen && v.base === f.base);
              return (
                <tr key={i} className="border-b align-top last:border-0">
                  <td className="px-3 py-1.5">
                    <button type="button" className="text-primary underline" onClick={() => setVer(f.origen)}>{etiquetaFila(f)}</button>
                    <div className="text-xs text-muted-foreground">{`${f.base} · ${f.glosa}`}</div>
                  </td>
                  <td className="px-3 py-1.5">{etiquetaPar(f)}{f.inverso && <div className="text-xs text-muted-foreground">Sentido inverso</div>}</td>
                  <td className="px-3 py-1.5 text-right tabular-nums">{imp(f.importe)}</td>
                  <td className="px-3 py-1.5 text-xs">
                    <div>{`Manual ${mostrarImporte(leerImporte(f.interno) + leerImporte(f.manual))}`}</div>
                    <div>{`Automático ${mostrarImporte(leerImporte(f.mensual) + leerImporte(f.automatico))}`}</div>
                  </td>
                  <td className="px-3 py-1.5 tabular-nums">
                    {f.revisar ? "Revisar amarre" : leerImporte(f.exceso) !== 0n ? <span className="text-destructive">{`Exceso ${imp(f.exceso)}`}</span> : leerImporte(f.pendiente) !== 0n ? imp(f.pendiente) : "Cubierto"}
                  </td>
                  <td className="px-3 py-1.5 text-xs">
                    {f.cerrado ? "Período cerrado" : f.anterior && !f.entrePeriodos ? "Regla limitada al mes de origen" : (
                      <>
                        {f.espera && leerImporte(f.pendiente) > 0n && <div>{`En espera hasta ${f.espera}`}</div>}
                        {elegible(f) && (bloqueoAnterior ? <div>Revisar traslado anterior</div> : (
                          <Boton tamano="chico" escribe disabled={!puede || mapa.sueltos.length > 0 || mapa.futuros.length > 0} onClick={() => setDialogo({ accion: "crear", fila: i })}>Crear amarre manual</Boton>
                        ))}
                      </>
                    )}
                    {propios.length > 0 && (
                      <details>
                        <summary className="cursor-pointer">Amarres de la cuenta</summary>
                        {propios.map((v, k) => <div key={k}>{`${referencia(v.destino, v)} · ${imp(v.importe)}`}</div>)}
                      </details>
                    )}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
      <p className="text-xs text-muted-foreground">Cada acción de generación abarca todas las cuentas del mes activo de su modalidad, incluso las ocultas por el filtro. Los saldos manuales requieren un amarre del contador.</p>

      {independientes.map((c) => {
        const ultimo = (c.historialMensual as Evento[] | null | undefined)?.at(-1);
        return (
          <div key={c.id} className="flex flex-wrap items-center gap-2 text-sm">
            <span>{`${referencia(c.id)} · Independiente · ${ultimo?.motivo ?? ""}`}</span>
            <Boton variante="contorno" tamano="chico" escribe disabled={!puede} onClick={() => setDialogo({ accion: "revisar", manual: c.id })}>Volver a revisar</Boton>
          </div>
        );
      })}

      {vinculados.length > 0 && <div className="flex flex-col gap-2">
        <h4 className="font-medium">Traslados vinculados</h4>
        {vinculados.map((c) => {
          const enlaces = (c.enlacesDestino ?? []) as unknown as (EnlaceConsolidado & { origen: string; base: string })[];
          const desdeCerrado = enlaces.some((e) => mapa.filas.some((f) => f.origen === e.origen && f.cerrado));
          const esConsolidado = Boolean(c.consolidadoDestino);
          return (
            <div key={c.id} className="flex flex-col gap-1 rounded-lg border p-3 text-sm">
              <div className="flex flex-wrap items-center gap-2">
                <button type="button" className="text-primary underline" onClick={() => setVer(c.id)}>{referencia(c.id)}</button>
                <span>{` · ${esConsolidado ? "Consolidado mensual" : "Amarre manual"} · ${c.glosa}`}</span>
                <Boton variante={esConsolidado ? "peligro" : "contorno"} tamano="chico" escribe disabled={!puede || desdeCerrado}
                  onClick={() => setDialogo({ accion: esConsolidado ? "revertir" : "desvincular", manual: c.id })}>
                  {esConsolidado ? "Revertir consolidado" : "Desvincular"}
                </Boton>
              </div>
              <details>
                <summary className="cursor-pointer">{`Asignaciones (${enlaces.length})`}</summary>
                {enlaces.map((e, k) => {
                  const f = mapa.filas.find((x) => x.origen === e.origen && x.base === e.base);
                  return <div key={k}>{`${f ? etiquetaFila(f) : e.origen} · ${e.base} · ${etiquetaPar({ ...e, centro: e.centro ?? "", inverso: Boolean(e.inverso) })} · ${imp(e.importe)}`}</div>;
                })}
              </details>
            </div>
          );
        })}
      </div>}

      <DialogoComprobante ruc={periodo.ruc} id={ver} titulo={ver ? referencia(ver) : ""} delMes={delMes} alCerrar={() => setVer(null)}>
        {(c) => <HistorialMensual c={c} referencia={referencia} />}
      </DialogoComprobante>
      {dialogo && (
        <DialogoOperacion key={`${dialogo.accion}:${dialogo.manual ?? ""}:${dialogo.fila ?? ""}`} marco={marco} mapa={mapa} dialogo={dialogo} consolidado={consolidado}
          referencia={referencia} alCerrar={() => setDialogo(null)} />
      )}
    </div>
  );
}

function HistorialMensual({ c, referencia }: { c: ComprobanteDiario; referencia: (id: string) => string }) {
  const eventos = (c.historialMensual ?? []) as Evento[];
  return (
    <>
      {eventos.map((e, i) => (
        <details key={i} className="rounded-md border p-2 text-sm">
          <summary className="cursor-pointer">{`${e.fecha ? mostrarFechaHora(e.fecha) : ""} · ${e.autor ?? ""} · ${e.accion ? ETIQUETAS_ACCION[e.accion] : ""} · ${e.motivo ?? ""}`}</summary>
          {e.destino && <p className="pt-1">{`Traslado · ${referencia(e.destino)}`}</p>}
          {e.enlaces && <TablaLineas lineas={lineasConsolidadas(e.enlaces)} />}
        </details>
      ))}
    </>
  );
}

const ultimoDia = (anio: number, mes: number) => `${anio}-${String(mes).padStart(2, "0")}-${String(new Date(Date.UTC(anio, mes, 0)).getUTCDate()).padStart(2, "0")}`;

interface OpcionesOrigen {
  filas: { f: FilaMapa; i: number; etiqueta: string }[];
  etiquetas: Map<number, string>;
}
const SIN_OPCIONES: OpcionesOrigen = { filas: [], etiquetas: new Map() };

/**
 * The select "Origen y saldo disponible" of one assignment. A transfer of many pairs is suggested
 * hundreds of assignments over thousands of eligible rows: each list is drawn once the user
 * reaches its select (focus or pointer), and until then holds the chosen row alone.
 */
function SelectorOrigen({ valor, opciones, propia, alElegir }: { valor: number; opciones: OpcionesOrigen; propia: string | null; alElegir: (fila: number) => void }) {
  const [abierto, setAbierto] = useState(false);
  const elegida = opciones.etiquetas.get(valor);
  return (
    <select className={`${CLASE_ENTRADA} w-96`} value={valor} onFocus={() => setAbierto(true)} onPointerDown={() => setAbierto(true)}
      onChange={(e) => alElegir(Number(e.target.value))}>
      {elegida === undefined && propia !== null && <option value={valor}>{propia}</option>}
      {abierto
        ? opciones.filas.map(({ i, etiqueta }) => <option key={i} value={i}>{etiqueta}</option>)
        : elegida !== undefined && <option value={valor}>{elegida}</option>}
    </select>
  );
}

function DialogoOperacion({
  marco, mapa, dialogo, consolidado, referencia, alCerrar,
}: {
  marco: MarcoPestana;
  mapa: Mapa;
  dialogo: Dialogo;
  consolidado: ComprobanteDiario | undefined;
  referencia: (id: string, v?: FilaMapa) => string;
  alCerrar: () => void;
}) {
  const { periodo, datos } = marco;
  const { accion, manual } = dialogo;
  const anio = Number(periodo.year);
  const fin = ultimoDia(anio, periodo.month);
  const inicio = `${fin.slice(0, 8)}01`;
  const [asignaciones, setAsignaciones] = useState<Asignacion[]>(() => {
    if (accion === "vincular" && manual) return sugerirVinculo(mapa.filas, mapa.sueltos, manual);
    if (accion === "crear" && dialogo.fila !== undefined) {
      const f = mapa.filas[dialogo.fila];
      const monto = leerImporte(f.pendiente) > 0n ? f.pendiente : mostrarImporte(disponible(f)).replace(/,/g, "");
      return [{ fila: dialogo.fila, importe: monto, cargo: f.cargo, abono: f.abono, centro: f.centro }];
    }
    return [];
  });
  const [fecha, setFecha] = useState(fin);
  const [glosa, setGlosa] = useState("Amarre manual de destinos");
  const [motivo, setMotivo] = useState("");
  const [sustituir, setSustituir] = useState(false);
  const [cruce, setCruce] = useState(false);
  const { error, ocupado, ocupar, setError } = useAccion();
  const cambiar = (a: Asignacion[]) => {
    setAsignaciones(a);
    setSustituir(false);
    setCruce(false);
    setError(null);
  };
  const conAsignaciones = accion === "crear" || accion === "vincular";
  const revision = conAsignaciones ? revisarAsignaciones(accion, asignaciones, mapa, manual) : null;
  const pares = accion === "vincular" ? mapa.sueltos.map((s, k) => ({ s, k })).filter(({ s }) => s.id === manual) : [];
  const traslado = manual ? datos.diario.comprobantes.find((c) => c.id === manual) : undefined;
  const enlacesPrevios = (consolidado?.enlacesDestino ?? []) as unknown as EnlaceConsolidado[];
  const pendientesMes = mapa.filas.filter((f) => !f.anterior && !f.espera && !f.cerrado && f.modo === "mensual" && leerImporte(f.pendiente) > 0n);
  const pendientesAsiento = mapa.filas.filter((f) => !f.anterior && !f.espera && !f.cerrado && f.modo === "asiento" && leerImporte(f.pendiente) > 0n);
  const cruceFilas = revision?.cruce ?? [];
  const cruceDesvincular = accion === "desvincular" && mapa.vinculos.some((v) => v.destino === manual && mapa.filas.some((f) => f.origen === v.origen && f.anterior));
  const hayCruce = cruceFilas.length > 0 || cruceDesvincular;
  const deshabilitado = ocupado || marco.ocupado || motivo.trim().length < 5 ||
    (revision !== null && (revision.mensaje !== null || (revision.sustituir > 0n && !sustituir))) || (hayCruce && !cruce) ||
    (accion === "crear" && (fecha === "" || glosa.trim() === ""));
  const etiquetaOpcion = (f: FilaMapa) => `${referencia(f.origen, f)} · ${f.base} · ${etiquetaPar(f)} · ${mostrarImporte(disponible(f))}`;
  // Eligible rows per pair of the transfer (key -1: any row, for crear) with their labels, once per
  // map (the labels read only the map and the section's journals, which `referencia` is made from).
  const porPar = useMemo(() => {
    const m = new Map<number, OpcionesOrigen>();
    const todas = mapa.filas.map((f, i) => ({ f, i, etiqueta: "" }));
    const opciones = (lista: typeof todas): OpcionesOrigen => {
      const filas = lista.map((o) => ({ ...o, etiqueta: etiquetaOpcion(o.f) }));
      return { filas, etiquetas: new Map(filas.map((o) => [o.i, o.etiqueta])) };
    };
    m.set(-1, opciones(todas.filter(({ f }) => elegible(f))));
    mapa.sueltos.forEach((s, k) => { if (s.id === manual) m.set(k, opciones(todas.filter(({ f }) => elegible(f, s)))); });
    return m;
  }, [mapa, manual]);
  const opcionesDe = (par?: (typeof mapa.sueltos)[number]) => porPar.get(par ? mapa.sueltos.indexOf(par) : -1) ?? SIN_OPCIONES;
  const elegibles = (par?: (typeof mapa.sueltos)[number]) => opcionesDe(par).filas;

  const confirmar = () =>
    operarEnDialogo(marco, ocupar, async () => {
      const r = await apiDestinos.operar(periodo, {
        accion, firma: mapa.firma, motivo: motivo.trim(), ...(manual ? { manual } : {}),
        ...(conAsignaciones ? { asignaciones, sustituir: revision!.sustituir > 0n, confirmarCruce: hayCruce } : {}),
        ...(accion === "desvincular" ? { confirmarCruce: hayCruce } : {}),
        ...(accion === "crear" ? { fecha, glosa: glosa.trim() } : {}),
      });
      return textoResultado(r);
    }, alCerrar);

  const filaAsignacion = (a: Asignacion, idx: number, par?: (typeof mapa.sueltos)[number]) => {
    const f = mapa.filas[a.fila];
    const poner = (cambio: Partial<Asignacion>) => cambiar(asignaciones.map((x, k) => (k === idx ? { ...x, ...cambio } : x)));
    return (
      <div key={idx} className="flex flex-wrap items-end gap-2">
        <label className="flex flex-col gap-1 text-xs">
          Origen y saldo disponible
          <SelectorOrigen valor={a.fila} opciones={opcionesDe(par)} propia={f ? etiquetaOpcion(f) : null} alElegir={(fila) => {
            const nueva = mapa.filas[fila];
            poner(accion === "crear" ? { fila, importe: "", cargo: nueva.cargo, abono: nueva.abono, centro: nueva.centro } : { fila, importe: "" });
          }} />
        </label>
        <label className="flex flex-col gap-1 text-xs">
          Importe
          <input className={`${CLASE_ENTRADA} w-32`} inputMode="decimal" value={a.importe} onChange={(e) => poner({ importe: comaComoPunto(e.target.value) })} />
        </label>
        {accion === "crear" && (
          <>
            <label className="flex flex-col gap-1 text-xs">Cargo de la regla<input className={`${CLASE_ENTRADA} w-28`} value={a.cargo ?? ""} onChange={(e) => poner({ cargo: e.target.value.trim() })} /></label>
            <label className="flex flex-col gap-1 text-xs">Abono de la regla<input className={`${CLASE_ENTRADA} w-28`} value={a.abono ?? ""} onChange={(e) => poner({ abono: e.target.value.trim() })} /></label>
            <label className="flex flex-col gap-1 text-xs">Centro<input className={`${CLASE_ENTRADA} w-28`} maxLength={80} value={a.centro ?? ""} onChange={(e) => poner({ centro: e.target.value })} /></label>
          </>
        )}
        <Boton variante="fantasma" tamano="chico" onClick={() => cambiar(asignaciones.filter((_, k) => k !== idx))}>Quitar</Boton>
        {par && f && etiquetaPar(par) !== etiquetaPar(f) && <p className="w-full text-xs text-amber-700 dark:text-amber-300">El reparto manual difiere de la regla. Se conservará el registro del contador.</p>}
      </div>
    );
  };
  const anadir = (traslado?: number) => {
    const par = traslado === undefined ? undefined : mapa.sueltos[traslado];
    const opciones = elegibles(par);
    const libre = opciones.find(({ i }) => !asignaciones.some((a) => a.fila === i)) ?? opciones[0];
    if (!libre) return;
    cambiar([...asignaciones, { fila: libre.i, importe: "", ...(traslado !== undefined ? { traslado } : { cargo: libre.f.cargo, abono: libre.f.abono, centro: libre.f.centro }) }]);
  };
  const etiquetaConsolidado = consolidado ? referencia(consolidado.id) : "";

  return (
    <MarcoDialogoOperacion titulo={ETIQUETAS_ACCION[accion]} ocupado={ocupado} alCerrar={alCerrar}
      confirmar={<Boton variante={accion === "revertir" ? "peligro" : "principal"} escribe disabled={deshabilitado} onClick={() => void confirmar()}>{`Confirmar · ${ETIQUETAS_ACCION[accion]}`}</Boton>}>
      <p className="text-sm">{`${periodo.nombre} · ${periodo.ruc} · ${etiquetaPeriodo(periodo)} · ${datos.moneda}`}</p>
      {manual && (
        <div className="flex flex-col gap-1 text-sm">
          <p className="font-medium">{referencia(manual)}</p>
          {traslado && <p className="text-muted-foreground">{traslado.glosa}</p>}
          {traslado && <DetalleComprobante comprobante={traslado} />}
        </div>
      )}
      <TextoAccion accion={accion} etiquetaConsolidado={etiquetaConsolidado} fin={fin} consolidado={Boolean(consolidado)} pendientesAsiento={pendientesAsiento}
        pendientesMes={pendientesMes} enlacesPrevios={enlacesPrevios} referencia={referencia} />
      {accion === "crear" && (
        <div className="flex flex-wrap gap-3">
          <label className="flex flex-col gap-1 text-xs">Fecha en General<CampoFecha className={`${CLASE_ENTRADA} w-44`} min={inicio} max={fin} valor={fecha} alCambiar={(v) => { setFecha(v); cambiar(asignaciones); }} /></label>
          <label className="flex flex-1 flex-col gap-1 text-xs">Glosa<input className={CLASE_ENTRADA} maxLength={300} value={glosa} onChange={(e) => setGlosa(e.target.value)} /></label>
        </div>
      )}
      {conAsignaciones && revision && (
        <div className="flex flex-col gap-2">
          <p className="text-sm text-muted-foreground">
            {accion === "vincular"
              ? "La sugerencia considera documentos, cuentas, centros y saldos de este mes y anteriores. Comprueba cada origen y ejercicio antes de confirmar."
              : "Elige las partidas que cubrirá este asiento. Puedes combinar meses y ejercicios abiertos, modificar las cuentas manuales y el centro."}
          </p>
          {accion === "vincular"
            ? pares.map(({ s, k }) => (
              <fieldset key={k} className="flex flex-col gap-2 rounded-md border p-2">
                <legend className="px-1 text-sm font-medium">{`Debe / Haber · ${etiquetaPar(s)} · ${imp(s.importe)}`}</legend>
                {asignaciones.map((a, idx) => (a.traslado === k ? filaAsignacion(a, idx, s) : null))}
                <Boton variante="contorno" tamano="chico" className="self-start" onClick={() => anadir(k)}>Añadir origen</Boton>
              </fieldset>
            ))
            : (
              <fieldset className="flex flex-col gap-2 rounded-md border p-2">
                {asignaciones.map((a, idx) => filaAsignacion(a, idx))}
                <Boton variante="contorno" tamano="chico" className="self-start" onClick={() => anadir()}>Añadir origen</Boton>
              </fieldset>
            )}
          <p className="text-sm font-medium">{`Total manual · ${mostrarImporte(revision.total)}`}</p>
          {revision.mensaje && <p role="alert" className="text-sm text-destructive">{revision.mensaje}</p>}
          {!revision.mensaje && revision.sustituir > 0n && (
            <label className="flex items-center gap-2 text-sm">
              <input type="checkbox" checked={sustituir} onChange={(e) => setSustituir(e.target.checked)} />
              {`Confirmo sustituir ${datos.moneda} ${mostrarImporte(revision.sustituir)} por lado. Se reducirán primero los destinos por asiento y después el consolidado automático.`}
            </label>
          )}
          {accion === "crear" && !revision.mensaje && <TablaLineas lineas={lineasConsolidadas(enlacesDeAsignaciones(asignaciones, mapa.filas))} />}
        </div>
      )}
      {hayCruce && (
        <div className="flex flex-col gap-1 rounded-md border border-amber-500/40 bg-amber-500/10 p-2 text-sm">
          <p className="font-medium">{`Amarre entre períodos · Traslado del ${mostrarFecha(accion === "crear" ? fecha : traslado?.fecha ?? "")}`}</p>
          {cruceFilas.map((i) => {
            const f = mapa.filas[i];
            const monto = asignaciones.filter((a) => a.fila === i).reduce((s, a) => s + (/^\d{1,12}(\.\d{1,2})?$/.test(a.importe) ? leerImporte(a.importe) : 0n), 0n);
            return <p key={i}>{`${referencia(f.origen, f)} · ${f.base} · ${mostrarImporte(monto)}`}</p>;
          })}
          {cruceDesvincular && mapa.vinculos.filter((v) => v.destino === manual).map((v, k) => {
            const f = mapa.filas.find((x) => x.origen === v.origen && x.base === v.base);
            return <p key={k}>{`${f ? referencia(f.origen, f) : v.origen} · ${v.base} · ${imp(v.importe)}`}</p>;
          })}
          <p>Revisa los estados financieros de cada período afectado. El traslado se registra en su fecha contable. Los automáticos sustituidos se reducen en su mes de origen.</p>
          <label className="flex items-center gap-2">
            <input type="checkbox" checked={cruce} onChange={(e) => setCruce(e.target.checked)} />
            {" Confirmo las fechas, ejercicios e importes de esta operación entre períodos."}
          </label>
        </div>
      )}
      <label className="flex flex-col gap-1 text-sm">
        Motivo
        <textarea className={`${CLASE_ENTRADA} h-20 py-2`} maxLength={300} placeholder="Describe el motivo en al menos cinco caracteres" value={motivo} onChange={(e) => setMotivo(e.target.value)} />
      </label>
      {error && <p role="alert" className="text-sm text-destructive">{error}</p>}
    </MarcoDialogoOperacion>
  );
}

function TextoAccion({
  accion, etiquetaConsolidado, fin, consolidado, pendientesAsiento, pendientesMes, enlacesPrevios, referencia,
}: {
  accion: Accion;
  etiquetaConsolidado: string;
  fin: string;
  consolidado: boolean;
  pendientesAsiento: FilaMapa[];
  pendientesMes: FilaMapa[];
  enlacesPrevios: EnlaceConsolidado[];
  referencia: (id: string, v?: FilaMapa) => string;
}) {
  const p = "text-sm";
  switch (accion) {
    case "independiente":
      return <p className={p}>El asiento quedará fuera de la conciliación y los orígenes conservarán sus saldos. Confirma solo si comprobaste que corresponde a otra operación. El motivo quedará registrado.</p>;
    case "revisar":
      return <p className={p}>Se quitará la clasificación independiente para que puedas vincular el traslado. Las partidas se conservan.</p>;
    case "desvincular":
      return <p className={p}>El asiento manual y sus partidas se conservarán. El traslado volverá a quedar pendiente de vinculación.</p>;
    case "revertir":
      return <p className={p}>{`Se retirará el consolidado automático ${etiquetaConsolidado}. Sus saldos volverán a estar pendientes. Los amarres manuales se mantienen.`}</p>;
    case "completar":
      return (
        <div className={p}>
          <p>Se añadirá únicamente el saldo de cada partida con modalidad automática por asiento. Se conservarán sus amarres manuales y consolidados.</p>
          {pendientesAsiento.map((f, i) => <p key={i}>{`${referencia(f.origen, f)} · ${f.base} · ${etiquetaPar(f)} · ${imp(f.pendiente)}`}</p>)}
        </div>
      );
    case "generar": {
      const suma = pendientesMes.reduce((s, f) => s + leerImporte(f.pendiente), 0n);
      const nuevos: EnlaceConsolidado[] = pendientesMes.map((f) => ({ cargo: f.cargo, abono: f.abono, centro: f.centro, inverso: f.inverso, importe: f.pendiente }));
      return (
        <div className={`${p} flex flex-col gap-2`}>
          <p>{`General · ${fin} · ${consolidado ? `Se actualizará el consolidado ${etiquetaConsolidado}` : "Se creará un solo asiento mensual"}. Saldo adicional por lado ${mostrarImporte(suma)}.`}</p>
          <details>
            <summary className="cursor-pointer">{`Ver orígenes pendientes (${pendientesMes.length})`}</summary>
            {pendientesMes.map((f, i) => <p key={i}>{`${referencia(f.origen, f)} · ${f.base} · ${etiquetaPar(f)} · ${imp(f.pendiente)}`}</p>)}
          </details>
          <TablaLineas titulo="Consolidado resultante" lineas={lineasConsolidadas([...enlacesPrevios, ...nuevos])} />
        </div>
      );
    }
    default:
      return null;
  }
}

function MarcoDialogoOperacion({ titulo, ocupado, alCerrar, confirmar, children }: { titulo: string; ocupado: boolean; alCerrar: () => void; confirmar: React.ReactNode; children: React.ReactNode }) {
  return (
    <MarcoDialogo abierto alCerrar={alCerrar} titulo={titulo} ancho ocupado={ocupado} acciones={confirmar}>
      <div className="flex flex-col gap-3">{children}</div>
    </MarcoDialogo>
  );
}
