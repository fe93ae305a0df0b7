// The account sheet form: "Datos principales" and "Formatos"; "Consultar" shows it read-only.
import { useState, type FormEvent, type ReactNode } from "react";
import { mostrarPorcentaje } from "../../lib/dinero";
import { Formulario } from "../../lib/Formulario";
import { useAccion } from "../../lib/accion";
import { Alerta, Boton, CLASE_ENTRADA, Campo } from "../../lib/ui";
import { Casilla } from "../empresas/Casilla";
import { apiPlan } from "./api";
import { ANEXOS, CLASES, INDICADORES, MODOS_DESTINO, MONEDAS_REFERENCIA, NIVELES, REGISTROS, TASAS, esBalance, fichaInicial, fichaParaGuardar, reglaDe, rubrosAplicables, validarRegla, type FilaCuenta, type Modo } from "./ficha";
import { NOMBRES_RUBRO, RUBROS_ALTERNOS, opcionesRubro } from "../../lib/estados/rubros";
import { type Ficha } from "../../lib/modelo/ficha";
import { hojaDeTrabajo, opcionesDe } from "./mastercont";

type Pestana = "principal" | "formatos";

export function FichaCuenta({ modo, ruc, fila, plan, alCerrar, alGuardar }: {
  modo: Modo;
  ruc: string;
  fila: FilaCuenta | null;
  plan: readonly FilaCuenta[];
  alCerrar: () => void;
  alGuardar: (codigo: string) => void;
}) {
  const lectura = modo === "Consultar";
  const [codigo, setCodigo] = useState(fila?.cuenta ?? "");
  const [descripcion, setDescripcion] = useState(fila?.descripcion ?? "");
  const [ficha, setFicha] = useState<Ficha>(() => fichaInicial(modo, fila?.configuracion ?? null));
  const [pestana, setPestana] = useState<Pestana>("principal");
  const { error, ocupado, ocupar, setError } = useAccion();

  const titulo = ficha.clase === "X";
  const regla = Array.isArray(ficha.reparto) ? reglaDe(ficha) : [];
  const aplica = rubrosAplicables(codigo, ficha);
  const poner = (cambios: Partial<Ficha>) => setFicha((f) => ({ ...f, ...cambios }));
  const texto = (clave: string) => (typeof ficha[clave] === "string" ? (ficha[clave] as string) : "");

  const enviar = async (e: FormEvent) => {
    e.preventDefault();
    if (lectura) return;
    const r = fichaParaGuardar(modo, codigo, descripcion, ficha, fila?.configuracion ?? null);
    if ("error" in r) {
      setError(r.error);
      setPestana(r.pestana);
      return;
    }
    await ocupar(async () => {
      await apiPlan.guardarCuenta(ruc, codigo, descripcion, modo === "Modificar", r.configuracion);
      alGuardar(codigo);
    });
  };

  const selector = (etiqueta: string, clave: string, lista: readonly (readonly [string, string])[], vacio: string, deshabilitado = false) => (
    <Campo etiqueta={etiqueta}>
      <select disabled={lectura || deshabilitado} value={texto(clave)} onChange={(e) => poner({ [clave]: e.target.value || undefined })} className={CLASE_ENTRADA}>
        <option value="">{vacio}</option>
        {lista.map(([v, t]) => (
          <option key={v} value={v}>{t}</option>
        ))}
      </select>
    </Campo>
  );

  const sugerencias = plan.filter((f) => f.cuenta !== codigo && f.configuracion?.clase !== "X");

  return (
    <Formulario alEnviar={enviar} alFallar={setError} className="flex flex-col gap-4 rounded-lg border bg-background p-4">
      <h3 className="text-base font-semibold">{`${modo} cuenta${fila ? ` · ${fila.cuenta}` : ""}`}</h3>
      <div role="tablist" className="flex gap-1 border-b">
        {([["principal", "Datos principales"], ["formatos", "Formatos"]] as const).map(([p, t]) => (
          <button
            key={p}
            type="button"
            role="tab"
            aria-selected={pestana === p}
            onClick={() => setPestana(p)}
            className={`-mb-px border-b-2 px-3 py-1.5 text-sm ${pestana === p ? "border-primary font-medium text-primary" : "border-transparent text-muted-foreground"}`}
          >
            {t}
          </button>
        ))}
      </div>

      {pestana === "principal" ? (
        <div className="flex flex-col gap-4">
          {ficha.mastercont && <BloqueMastercont ficha={ficha} plan={plan} codigo={codigo} lectura={lectura} poner={poner} />}
          <div className="grid gap-3 sm:grid-cols-[10rem_1fr]">
            <Campo etiqueta="Cuenta">
              <input
                required
                readOnly={modo !== "Crear"}
                inputMode="numeric"
                pattern="\d*"
                maxLength={modo === "Crear" ? 8 : 12}
                value={codigo}
                onChange={(e) => setCodigo(e.target.value)}
                className={CLASE_ENTRADA}
              />
            </Campo>
            <Campo etiqueta="Descripción">
              <input required readOnly={lectura} value={descripcion} onChange={(e) => setDescripcion(e.target.value)} className={CLASE_ENTRADA} />
            </Campo>
          </div>
          <div className="grid gap-3 sm:grid-cols-2">
            {selector("Tipo de cuenta", "clase", CLASES, lectura ? "Sin configurar" : "Seleccionar")}
            <Campo etiqueta="Nivel de saldo">
              <select
                disabled={lectura || titulo}
                value={texto("nivel")}
                onChange={(e) => poner(e.target.value === "3" ? { nivel: "3", documento: true } : { nivel: e.target.value })}
                className={CLASE_ENTRADA}
              >
                {lectura && <option value="">—</option>}
                {NIVELES.map(([v, t]) => (
                  <option key={v} value={v}>{t}</option>
                ))}
              </select>
            </Campo>
          </div>
          {!titulo && (
            <>
              <div className="grid gap-3 sm:grid-cols-3">
                {selector("Tipo de anexo", "anexo", ANEXOS, "Sin anexo")}
                {selector("Anexo de referencia", "anexoRef", ANEXOS, "Sin anexo")}
                {selector("Tasa", "tasa", TASAS, "Sin tasa")}
              </div>
              <div className="grid gap-2 sm:grid-cols-2">
                {INDICADORES.map(([clave, etiqueta]) => {
                  const bloqueadaNivel3 = clave === "documento" && ficha.nivel === "3";
                  const sinArea = clave === "area" && !codigo.startsWith("10");
                  return (
                    <Casilla
                      key={clave}
                      etiqueta={etiqueta}
                      marcada={bloqueadaNivel3 || (!sinArea && ficha[clave] === true)}
                      deshabilitada={lectura || bloqueadaNivel3 || sinArea}
                      alCambiar={(v) => poner(clave === "centroCosto" && v ? { centroCosto: true, cargo: undefined, abono: undefined } : { [clave]: v })}
                    />
                  );
                })}
              </div>
              <div className="grid gap-3 sm:grid-cols-2">
                <Campo etiqueta="Registro de la cuenta">
                  <select disabled={lectura} value={texto("registro")} onChange={(e) => poner({ registro: e.target.value })} className={CLASE_ENTRADA}>
                    {lectura && <option value="">—</option>}
                    {REGISTROS.map(([v, t]) => (
                      <option key={v} value={v}>{t}</option>
                    ))}
                  </select>
                </Campo>
                {esBalance(ficha) && selector("Moneda de referencia", "moneda", MONEDAS_REFERENCIA, "Sin moneda")}
              </div>
              {regla.length > 0 ? (
                <p className="text-sm">
                  {regla.map((p) => `Destino ${MODOS_DESTINO[texto("modoDestino") || "asiento"] ?? texto("modoDestino")} · ${mostrarPorcentaje(p.puntos)} a ${p.cargo} / ${p.abono}`).join(" · ")}
                  . Modifica la distribución en Asientos de destino.
                </p>
              ) : (
                <div className="flex flex-col gap-2">
                  <div className="grid gap-3 sm:grid-cols-2">
                    {(["cargo", "abono"] as const).map((lado) => (
                      <Campo key={lado} etiqueta={`Cuenta de ${lado}`}>
                        <input
                          list="cuentas-destino"
                          inputMode="numeric"
                          readOnly={lectura}
                          disabled={ficha.centroCosto === true}
                          value={ficha.centroCosto ? "" : texto(lado)}
                          onChange={(e) => poner({ [lado]: e.target.value || undefined })}
                          className={CLASE_ENTRADA}
                        />
                      </Campo>
                    ))}
                  </div>
                  <datalist id="cuentas-destino">
                    {sugerencias.map((f) => (
                      <option key={f.cuenta} value={f.cuenta}>{f.descripcion}</option>
                    ))}
                  </datalist>
                  <p className="text-xs text-muted-foreground">El cargo y el abono generan un destino al 100 %. Para repartir entre varias cuentas usa Asientos de destino.</p>
                </div>
              )}
            </>
          )}
        </div>
      ) : (
        <div className="flex flex-col gap-4 text-sm">
          <p className="text-muted-foreground">
            Los estados financieros usan los rubros estándar de esta cuenta en todos los ejercicios. AUTO aplica el criterio del PCGE. Usa la clase G para asignar una función y DESTINO solo para cuentas de enlace o distribución.
          </p>
          {codigo.startsWith("373") && (
            <p className="text-muted-foreground">
              Para descontar intereses de una deuda en un cierre concreto, usa Estados financieros → Situación financiera → Intereses diferidos. La distribución por mes tiene prioridad sobre el rubro estándar. Conserva la clase de la cuenta.
            </p>
          )}
          <Grupo titulo="Estándares">
            {(["balance", "funcion", "naturaleza"] as const).map((clave) => (
              <Campo key={clave} etiqueta={`${NOMBRES_RUBRO[clave]}${aplica[clave] ? " *" : ""}`}>
                <select disabled={lectura || !aplica[clave]} value={texto(clave)} onChange={(e) => poner({ [clave]: e.target.value || undefined })} className={CLASE_ENTRADA}>
                  <option value="">Seleccionar rubro</option>
                  {opcionesRubro(clave, ficha[clave]).map((o) => (
                    <option key={o.valor} value={o.valor}>{o.texto}</option>
                  ))}
                </select>
              </Campo>
            ))}
            <Campo etiqueta={`${NOMBRES_RUBRO.costos}${aplica.costos ? " *" : ""}`}>
              <input placeholder="Código de rubro" readOnly={lectura} disabled={!aplica.costos} value={texto("costos")} onChange={(e) => poner({ costos: e.target.value })} className={CLASE_ENTRADA} />
            </Campo>
          </Grupo>
          <Grupo titulo="Alternos">
            {RUBROS_ALTERNOS.map(([clave, etiqueta]) => (
              <Campo key={clave} etiqueta={etiqueta}>
                <input readOnly={lectura} disabled={titulo} value={texto(clave)} onChange={(e) => poner({ [clave]: e.target.value || undefined })} className={CLASE_ENTRADA} />
              </Campo>
            ))}
          </Grupo>
        </div>
      )}

      <Alerta texto={error} />
      <div className="flex justify-end gap-2">
        <Boton type="button" variante="contorno" disabled={ocupado} onClick={alCerrar}>{lectura ? "Cerrar" : "Cancelar"}</Boton>
        {!lectura && <Boton type="submit" escribe disabled={ocupado}>Guardar cuenta</Boton>}
      </div>
    </Formulario>
  );
}

function Grupo({ titulo, children }: { titulo: string; children: ReactNode }) {
  return (
    <fieldset className="grid gap-3 rounded-lg border p-3 sm:grid-cols-2">
      <legend className="px-1 text-sm font-semibold">{titulo}</legend>
      {children}
    </fieldset>
  );
}

function BloqueMastercont({ ficha, plan, codigo, lectura, poner }: {
  ficha: Ficha;
  plan: readonly FilaCuenta[];
  codigo: string;
  lectura: boolean;
  poner: (cambios: Partial<Ficha>) => void;
}) {
  const mc = ficha.mastercont ?? {};
  const opciones = opcionesDe(ficha);
  const tieneRegla = Array.isArray(ficha.reparto);
  const sinPar = !ficha.cargo && !tieneRegla;
  const mapa = new Map(plan.map((f) => [f.cuenta, f.configuracion]));
  const banco = mc.banco as { detalle?: string; moneda?: number; cuenta?: string } | undefined;
  const cadena = (v: unknown) => (typeof v === "string" || typeof v === "number" ? String(v) : "");
  return (
    <div className="flex flex-col gap-1.5 rounded-lg border bg-muted/40 p-3 text-sm">
      <p className="font-medium">
        {`MasterCont · ${cadena(mc.ejercicio)} · ${cadena(mc.tipo)}`}
        {mc.baja ? " · De baja en origen" : ""}
      </p>
      {opciones.length > 1 && <p>{mc.pendiente === true && sinPar ? "Varios destinos por revisar" : "Destino revisado"}</p>}
      <p>{`Hoja de trabajo · ${hojaDeTrabajo(mc.hoja, mc.inventario)}`}</p>
      {banco && (
        <p>
          {`Caja y bancos · ${banco.detalle || "Sin detalle"} · ${banco.moneda === 1 ? "PEN" : banco.moneda === 2 ? "USD" : "Moneda sin definir"}`}
          {banco.cuenta ? ` · Cuenta ${banco.cuenta}` : ""}
        </p>
      )}
      {mc.tipo === "Destino" && <p>Esta cuenta puede recibir cargos o abonos. La regla se define en la cuenta de origen.</p>}
      {Array.isArray(mc.revision) && mc.revision.map((t, i) => <p key={i}>{cadena(t)}</p>)}
      {Array.isArray(mc.referencias) && mc.referencias.map((r, i) => <p key={i}>{`Referencia original · ${Array.isArray(r) ? r.map(cadena).join(" / ") : cadena(r)}`}</p>)}
      {opciones.length > 0 && (
        <div className="flex flex-col gap-1">
          <p className="font-medium">Destinos detectados · cargo / abono</p>
          {opciones.map((o) => {
            const mensaje = validarRegla(codigo, [{ cargo: o.cargo, abono: o.abono, puntos: 10000, centro: "" }], mapa);
            const elegido = ficha.cargo === o.cargo && ficha.abono === o.abono;
            const puedeElegir = !lectura && ficha.clase !== "X" && !tieneRegla;
            return (
              <div key={`${o.cargo}/${o.abono}`} className="flex flex-wrap items-center gap-2">
                <span className="font-mono">{`${o.cargo} / ${o.abono} · ${o.evidencia?.asientos ?? 0} asientos`}</span>
                {o.evidencia?.directa && <span>· Configuración directa</span>}
                {o.evidencia?.plantillas?.length ? <span className="text-muted-foreground">{o.evidencia.plantillas.join(", ")}</span> : null}
                {mensaje ? (
                  <span className="text-destructive">{mensaje}</span>
                ) : (
                  puedeElegir && (
                    <Boton
                      type="button"
                      tamano="chico"
                      variante="contorno"
                      disabled={ficha.centroCosto === true || ficha.registro === "A"}
                      onClick={() => poner(elegido ? { cargo: undefined, abono: undefined } : { cargo: o.cargo, abono: o.abono })}
                    >
                      {elegido ? "Quitar selección" : "Usar al 100 %"}
                    </Boton>
                  )
                )}
              </div>
            );
          })}
        </div>
      )}
      {typeof mc.sinPar === "number" && mc.sinPar > 0 && <p>{`${mc.sinPar} operaciones sin un par único al 100 %.`}</p>}
      {opciones.length > 0 && (
        <p className="text-xs text-muted-foreground">
          Al guardar, el par seleccionado se aplica por asiento en todos los ejercicios. Si necesitas porcentajes, usa Asientos de destino. El historial permanece intacto.
        </p>
      )}
      {opciones.length > 1 && sinPar && !lectura && (
        <Casilla
          etiqueta="Marcar como revisada sin elegir un destino"
          marcada={mc.pendiente === false}
          alCambiar={(v) => poner({ mastercont: { ...mc, pendiente: !v } })}
        />
      )}
    </div>
  );
}
