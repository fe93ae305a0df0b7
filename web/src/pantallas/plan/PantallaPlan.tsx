// "Plan de cuentas": the company header, the chart table with its actions, and the account sheet.
import { RotateCw } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useAccion } from "../../lib/accion";
import { Formulario } from "../../lib/Formulario";
import { textoDeFallo } from "../../lib/invocar";
import { Alerta, Boton, CLASE_ENTRADA, Campo, LineaCarga, useSoloLectura } from "../../lib/ui";
import { apiEmpresas, type FichaEmpresa } from "../empresas/api";
import { Casilla } from "../empresas/Casilla";
import { apiPlan } from "./api";
import { ANEXOS, NIVELES, etiquetaDe, filtrarCuentas, nombreClase, necesitaRevision, reglaDe, type FilaCuenta, type Modo } from "./ficha";
import { FichaCuenta } from "./FichaCuenta";
import { DestinosMigracion } from "./DestinosMigracion";
import { destinoUnicoPendiente, opcionesDe } from "./mastercont";

export interface PropsPantallaPlan {
  empresa: { ruc: string; razon_social: string };
  /** Pass false while the workspace is read-only. */
  esAdmin: boolean;
  servidor: boolean;
  /** Opened from the chart alert of this company: starts filtered to the accounts to review. */
  revision?: boolean;
  /** After every change, so that the alerts refresh. */
  alCambiar?: () => void;
}

export function PantallaPlan({ empresa, esAdmin, servidor, revision = false, alCambiar }: PropsPantallaPlan) {
  const soloLectura = useSoloLectura();
  const [ficha, setFicha] = useState<FichaEmpresa | null>(null);
  const [filas, setFilas] = useState<FilaCuenta[] | null>(null);
  const [cargando, setCargando] = useState(true);
  const { error, aviso, ocupado, ocupar: ejecutar, setError, setAviso } = useAccion();
  const [busqueda, setBusqueda] = useState("");
  const [filtroMc, setFiltroMc] = useState("todas");
  const [soloRevision, setSoloRevision] = useState(revision);
  const [elegida, setElegida] = useState<string | null>(null);
  const [eliminando, setEliminando] = useState(false);
  const [modo, setModo] = useState<Modo | null>(null);
  const [moneda, setMoneda] = useState("");
  const [recargas, setRecargas] = useState(0);
  const buscador = useRef<HTMLInputElement>(null);

  useEffect(() => {
    let vigente = true;
    setCargando(true);
    Promise.all([apiEmpresas.ficha(empresa.ruc), apiPlan.cuentas(empresa.ruc)])
      .then(([f, c]) => {
        if (!vigente) return;
        setFicha(f);
        setFilas(c);
        setError(null);
      })
      .catch((fallo) => {
        if (!vigente) return;
        setFilas(null);
        setError(textoDeFallo(fallo));
      })
      .finally(() => vigente && setCargando(false));
    return () => {
      vigente = false;
    };
  }, [empresa.ruc, recargas]);

  const recargar = useCallback(() => setRecargas((n) => n + 1), []);
  const lista = filas ?? [];
  const conMastercont = lista.some((f) => f.configuracion?.mastercont);
  const porRevisar = lista.filter((f) => necesitaRevision(f.configuracion));
  const tiposMc = [...new Set(lista.map((f) => f.configuracion?.mastercont?.tipo).filter((t): t is string => typeof t === "string"))].sort();

  const visibles = useMemo(() => {
    let base = soloRevision ? lista.filter((f) => necesitaRevision(f.configuracion)) : lista;
    if (filtroMc === "destinos") base = base.filter((f) => opcionesDe(f.configuracion).length > 0);
    else if (filtroMc.startsWith("tipo:")) base = base.filter((f) => f.configuracion?.mastercont?.tipo === filtroMc.slice(5));
    return filtrarCuentas(base, busqueda);
  }, [lista, soloRevision, filtroMc, busqueda]);

  const fila = lista.find((f) => f.cuenta === elegida) ?? null;

  const abrir = (m: Modo) => {
    setEliminando(false);
    setError(null);
    setAviso(null);
    setModo(m);
  };

  const cambiarFiltro = (f: () => void) => {
    f();
    setBusqueda("");
    setEliminando(false);
  };

  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-col gap-2 text-sm">
        {esAdmin && ficha && ficha.moneda === null && (
          <Formulario
            className="flex flex-wrap items-end gap-2"
            alFallar={setError}
            alEnviar={(e) => {
              e.preventDefault();
              void ejecutar(async () => {
                await apiPlan.definirMoneda(empresa.ruc, moneda as "PEN" | "USD");
                recargar();
                alCambiar?.();
              });
            }}
          >
            <Campo etiqueta="Moneda para registrar los comprobantes">
              <select required value={moneda} onChange={(e) => setMoneda(e.target.value)} className={`${CLASE_ENTRADA} w-56!`}>
                <option value="">Seleccionar</option>
                <option value="PEN">PEN · Sol</option>
                <option value="USD">USD · Dólar</option>
              </select>
            </Campo>
            <Boton type="submit" escribe disabled={ocupado}>Definir moneda contable</Boton>
          </Formulario>
        )}
        {ficha && (
          <p className="whitespace-pre-line text-muted-foreground">
            {`Moneda contable · ${ficha.moneda ?? "Sin definir"}\u3000 Primer ejercicio · ${ficha.ejercicio_inicial ?? "Sin definir"}`}
            {ficha.domicilio ? `\n${ficha.domicilio}` : ""}
          </p>
        )}
      </div>

      {esAdmin && servidor && lista.some((f) => destinoUnicoPendiente(f.configuracion)) && (
        <DestinosMigracion
          ruc={empresa.ruc}
          alAplicar={() => {
            recargar();
            alCambiar?.();
          }}
        />
      )}

      <section className="flex flex-col gap-3 rounded-xl border bg-card p-4">
        <div className="flex flex-wrap items-center justify-between gap-2">
          <h2 className="text-base font-semibold">Mantenimiento del plan de cuentas</h2>
          <Boton variante="contorno" tamano="chico" disabled={cargando} onClick={recargar}>
            <RotateCw aria-hidden />
            Actualizar
          </Boton>
        </div>
        <div className="flex flex-wrap gap-2">
          {esAdmin && (
            <>
              <Boton tamano="chico" accessKey="c" disabled={!ficha || ocupado} onClick={() => abrir("Crear")}>Crear</Boton>
              <Boton tamano="chico" variante="contorno" accessKey="m" disabled={!fila || ocupado} onClick={() => abrir("Modificar")}>Modificar</Boton>
              <Boton tamano="chico" variante="contorno" accessKey="e" disabled={!fila || ocupado} onClick={() => setEliminando(true)}>Eliminar</Boton>
            </>
          )}
          <Boton tamano="chico" variante="contorno" accessKey="t" disabled={!fila} onClick={() => abrir("Consultar")}>Consultar</Boton>
          <Boton tamano="chico" variante="contorno" accessKey="b" onClick={() => buscador.current?.focus()}>Buscar</Boton>
        </div>
        <div className="flex flex-wrap items-center gap-3">
          <input
            ref={buscador}
            type="search"
            aria-label="Buscar cuenta"
            placeholder="Buscar por código o descripción"
            value={busqueda}
            onChange={(e) => {
              setBusqueda(e.target.value);
              setEliminando(false);
            }}
            className={`${CLASE_ENTRADA} max-w-sm`}
          />
          {conMastercont && (
            <select aria-label="Filtrar cuentas de MasterCont" value={filtroMc} onChange={(e) => cambiarFiltro(() => setFiltroMc(e.target.value))} className={`${CLASE_ENTRADA} w-64!`}>
              <option value="todas">Todas las cuentas</option>
              <option value="destinos">{`Con destinos detectados (${lista.filter((f) => opcionesDe(f.configuracion).length > 0).length})`}</option>
              {tiposMc.length > 0 && (
                <optgroup label="Tipo en MasterCont">
                  {tiposMc.map((t) => (
                    <option key={t} value={`tipo:${t}`}>{t}</option>
                  ))}
                </optgroup>
              )}
            </select>
          )}
          {(conMastercont || revision) && (
            <Casilla etiqueta={`Varios destinos por revisar (${porRevisar.length})`} marcada={soloRevision} alCambiar={(v) => cambiarFiltro(() => setSoloRevision(v))} />
          )}
        </div>

        {eliminando && fila && (
          <div className="flex flex-wrap items-center gap-2 rounded-lg border p-3 text-sm">
            <span>{`¿Eliminar ${fila.cuenta} · ${fila.descripcion}?`}</span>
            <Boton
              escribe
              variante="peligro"
              tamano="chico"
              disabled={ocupado}
              onClick={() =>
                ejecutar(async () => {
                  await apiPlan.eliminarCuenta(empresa.ruc, fila.cuenta);
                  setEliminando(false);
                  setElegida(null);
                  setAviso(`Cuenta ${fila.cuenta} eliminada.`);
                  recargar();
                  alCambiar?.();
                })
              }
            >
              Confirmar eliminación
            </Boton>
            <Boton variante="contorno" tamano="chico" disabled={ocupado} onClick={() => setEliminando(false)}>Cancelar</Boton>
          </div>
        )}
        {!modo && <Alerta texto={error} />}
        {aviso && <p role="status" className="text-sm text-green-700 dark:text-green-300">{aviso}</p>}

        {modo && (
          <FichaCuenta
            key={`${modo}-${modo === "Crear" ? "" : fila?.cuenta}`}
            modo={modo === "Consultar" || soloLectura || !esAdmin ? "Consultar" : modo}
            ruc={empresa.ruc}
            fila={modo === "Crear" ? null : fila}
            plan={lista}
            alCerrar={() => setModo(null)}
            alGuardar={(codigo) => {
              setModo(null);
              setElegida(codigo);
              if (!soloRevision) setBusqueda(codigo);
              setAviso(`Cuenta ${codigo} guardada.`);
              recargar();
              alCambiar?.();
            }}
          />
        )}

        <div className="overflow-x-auto rounded-lg border">
          <table className="w-full text-sm">
            <thead className="bg-muted text-left text-xs text-muted-foreground">
              <tr>
                <th className="px-3 py-2">Cuenta</th>
                <th className="px-3 py-2">Descripción</th>
                <th className="px-3 py-2">Tipo</th>
                {conMastercont && <th className="px-3 py-2">MasterCont</th>}
                <th className="px-3 py-2">Nivel de saldo</th>
                <th className="px-3 py-2">Anexo</th>
                <th className="px-3 py-2">Doc. ref.</th>
              </tr>
            </thead>
            <tbody>
              {cargando && filas === null ? (
                <tr><td colSpan={7} className="px-3 py-3"><LineaCarga texto="Cargando cuentas…" /></td></tr>
              ) : filas === null ? (
                <tr><td colSpan={7} className="px-3 py-3 text-muted-foreground">Datos no disponibles.</td></tr>
              ) : visibles.length === 0 ? (
                <tr><td colSpan={7} className="px-3 py-3 text-muted-foreground">Sin cuentas para mostrar.</td></tr>
              ) : (
                visibles.map((f) => {
                  const c = f.configuracion;
                  const mc = c?.mastercont;
                  const par = reglaDe(c)[0];
                  return (
                    <tr
                      key={f.cuenta}
                      aria-selected={f.cuenta === elegida}
                      onClick={() => {
                        setElegida(f.cuenta);
                        setEliminando(false);
                      }}
                      onDoubleClick={() => {
                        setElegida(f.cuenta);
                        abrir("Consultar");
                      }}
                      className={`cursor-default border-t ${f.cuenta === elegida ? "bg-accent text-accent-foreground" : "hover:bg-muted/60"}`}
                    >
                      <td className="px-3 py-1.5 font-mono">{f.cuenta}</td>
                      <td className="px-3 py-1.5">{f.descripcion}</td>
                      <td className="px-3 py-1.5" title={nombreClase(c?.clase)}>{c?.clase ?? "—"}</td>
                      {conMastercont && (
                        <td className="px-3 py-1.5">
                          {typeof mc?.tipo === "string" ? mc.tipo : "—"}
                          {par && <span className="ml-2 font-mono text-xs">{`${par.cargo} / ${par.abono}`}</span>}
                          {necesitaRevision(c) && (
                            <Boton
                              tamano="chico"
                              variante="fantasma"
                              className="ml-2"
                              onClick={(e) => {
                                e.stopPropagation();
                                setElegida(f.cuenta);
                                abrir(esAdmin ? "Modificar" : "Consultar");
                              }}
                            >
                              Revisar
                            </Boton>
                          )}
                        </td>
                      )}
                      <td className="px-3 py-1.5">{c?.nivel ? etiquetaDe(NIVELES, c.nivel) : "—"}</td>
                      <td className="px-3 py-1.5">{c?.anexo ? etiquetaDe(ANEXOS, c.anexo) : "—"}</td>
                      <td className="px-3 py-1.5">{c?.documento === true ? "Sí" : "—"}</td>
                    </tr>
                  );
                })
              )}
            </tbody>
          </table>
        </div>
      </section>
    </div>
  );
}
