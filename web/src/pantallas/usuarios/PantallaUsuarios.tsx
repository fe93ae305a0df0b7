// Users and accesses: the office network card on the server, the users list and the user form,
// and for administrators the assistants allowed into each company.
import { Checkbox } from "@base-ui/react/checkbox";
import { ArrowLeft, Building2, Check, Plus, RotateCw } from "lucide-react";
import { useCallback, useEffect, useState, type FormEvent } from "react";
import { comandos, type AccesoOficina, type Rol, type Sesion, type Usuario } from "../../lib/comandos";
import { Formulario } from "../../lib/Formulario";
import { useAccion } from "../../lib/accion";
import { textoDeFallo } from "../../lib/invocar";
import { Alerta, Boton, CLASE_ENTRADA, Campo, LineaCarga, useSoloLectura } from "../../lib/ui";
import type { FilaEmpresa } from "../empresas";
import { Casilla } from "../empresas/Casilla";
import { NOMBRES_ROL } from "../espacio/secciones";
import { apiUsuarios, type OperadorEmpresa } from "./api";
import { alternarEmpresa, datosParaGuardar, formularioDe, formularioNuevo, rolesOfrecidos, type FormularioUsuario } from "./formulario";

const TARJETA = "flex flex-col gap-4 rounded-xl border bg-card p-5 shadow-sm";

/** The workspace's companies list, with its loading flag and load error. */
export interface ListaEmpresas {
  cargando: boolean;
  empresas: FilaEmpresa[];
  error: string | null;
}

export function PantallaUsuarios({ user, servidor, empresas, alTerminarSesion }: { user: Sesion; servidor: boolean; empresas: ListaEmpresas; alTerminarSesion: () => void }) {
  const [vista, setVista] = useState<"usuarios" | "accesos">("usuarios");
  // Only administrators hand out companies; a jefe never gets the second view.
  const accesos = user.es_admin && vista === "accesos";
  return (
    <div className="flex flex-col gap-5">
      {servidor && user.es_admin && <TarjetaAccesoOficina />}
      {user.es_admin && (
        <Boton variante="contorno" className="w-fit" onClick={() => setVista(accesos ? "usuarios" : "accesos")}>
          {accesos ? <ArrowLeft aria-hidden /> : <Building2 aria-hidden />}
          {accesos ? "Volver a usuarios" : "Accesos por empresa"}
        </Boton>
      )}
      {accesos ? (
        <VistaAccesos lista={empresas} />
      ) : (
        <VistaUsuarios user={user} lista={empresas} alTerminarSesion={alTerminarSesion} />
      )}
    </div>
  );
}

const etiquetaEmpresa = (e: FilaEmpresa) => `${e.razon_social} · ${e.ruc}`;

function VistaAccesos({ lista }: { lista: ListaEmpresas }) {
  const soloLectura = useSoloLectura();
  const [elegida, setElegida] = useState<string | null>(null);
  // Tagged with its company, so that rows of the previous one are never shown for the new one.
  const [respuesta, setRespuesta] = useState<{ ruc: string; filas: OperadorEmpresa[] } | null>(null);
  const { ocupado: asignando, error, ocupar, setError } = useAccion();
  const ruc = lista.empresas.some((e) => e.ruc === elegida) ? elegida : (lista.empresas[0]?.ruc ?? null);

  useEffect(() => {
    setRespuesta(null);
    setError(null);
    if (ruc === null) return;
    // An answer for a company no longer chosen is dropped.
    let vigente = true;
    apiUsuarios.operadores(ruc).then(
      (filas) => vigente && setRespuesta({ ruc, filas }),
      (fallo: unknown) => vigente && setError(textoDeFallo(fallo)),
    );
    return () => {
      vigente = false;
    };
  }, [ruc]);

  const asignar = (empresa: string, fila: OperadorEmpresa, permitir: boolean) =>
    ocupar(async () => {
      await apiUsuarios.asignarEmpresa(empresa, fila.id, permitir);
      setRespuesta((r) => r && r.ruc === empresa ? { ruc: empresa, filas: r.filas.map((f) => (f.id === fila.id ? { ...f, asignado: permitir } : f)) } : r);
    });

  return (
    <section className={TARJETA} aria-labelledby="titulo-accesos">
      <h2 id="titulo-accesos" className="text-base font-semibold">Asistentes con acceso</h2>
      {lista.cargando && <LineaCarga texto="Cargando empresas…" />}
      <Alerta texto={lista.error} />
      {!lista.cargando && !lista.error && ruc === null && <p className="text-sm text-muted-foreground">Aún no hay empresas registradas.</p>}
      {ruc !== null && (
        <>
          <Campo etiqueta="Empresa">
            <select disabled={asignando} value={ruc} onChange={(e) => setElegida(e.target.value)} className={`${CLASE_ENTRADA} max-w-xl`}>
              {lista.empresas.map((e) => (
                <option key={e.ruc} value={e.ruc}>
                  {etiquetaEmpresa(e)}
                </option>
              ))}
            </select>
          </Campo>
          {respuesta?.ruc === ruc && (
            <div role="group" aria-label="Asistentes" className="flex flex-col gap-2">
              {respuesta.filas.map((f) => (
                <Casilla
                  key={f.id}
                  etiqueta={`${f.nombre} (${f.usuario})`}
                  marcada={f.asignado}
                  deshabilitada={asignando || soloLectura}
                  alCambiar={(marcada) => void asignar(ruc, f, marcada)}
                />
              ))}
            </div>
          )}
          <Alerta texto={error} />
        </>
      )}
    </section>
  );
}

const MODOS_OFICINA = { true: "Red local y detección de servidor", false: "Solo este equipo", null: "Conexión manual heredada" } as const;

function TarjetaAccesoOficina() {
  const soloLectura = useSoloLectura();
  const [acceso, setAcceso] = useState<AccesoOficina | null>(null);
  const [ocupado, setOcupado] = useState(true);
  const [error, setError] = useState<string | null>(null);

  const llamar = useCallback(async (activar: boolean | null) => {
    setOcupado(true);
    setError(null);
    try {
      setAcceso(await comandos.accesoOficina(activar));
    } catch (fallo) {
      setError(textoDeFallo(fallo));
    } finally {
      setOcupado(false);
    }
  }, []);

  useEffect(() => {
    void llamar(null);
  }, [llamar]);

  return (
    <section className={TARJETA} aria-labelledby="titulo-oficina">
      <h2 id="titulo-oficina" className="text-base font-semibold">Acceso de la oficina</h2>
      {acceso && (
        <p className="text-sm">
          {acceso.nombre} · Puerto {acceso.puerto} · {MODOS_OFICINA[String(acceso.oficina) as keyof typeof MODOS_OFICINA]}
        </p>
      )}
      <p className="text-sm text-muted-foreground">
        Activa la red solo en una oficina de confianza. Los demás puestos necesitarán sus propias credenciales. El cambio se aplica al reiniciar Zulk.
      </p>
      {acceso?.reiniciar && (
        <p className="text-sm font-medium">
          Guarda el trabajo de todos los puestos, selecciona «Salir y desconectar los puestos» junto al reloj de Windows y vuelve a abrir Zulk.
        </p>
      )}
      {error && <p role="alert">{error}</p>}
      {acceso && (
        <div className="flex flex-wrap gap-2">
          {acceso.oficina !== true && (
            <Boton escribe variante="contorno" disabled={ocupado || soloLectura} onClick={() => void llamar(true)}>
              Habilitar acceso en red
            </Boton>
          )}
          {acceso.oficina !== false && (
            <Boton escribe variante="contorno" disabled={ocupado || soloLectura} onClick={() => void llamar(false)}>
              Usar solo este equipo
            </Boton>
          )}
        </div>
      )}
    </section>
  );
}

type Lista = { fase: "cargando" } | { fase: "error"; texto: string } | { fase: "lista"; usuarios: Usuario[] };

function VistaUsuarios({ user, lista: companias, alTerminarSesion }: { user: Sesion; lista: ListaEmpresas; alTerminarSesion: () => void }) {
  const soloLectura = useSoloLectura();
  const [lista, setLista] = useState<Lista>({ fase: "cargando" });
  const [recarga, setRecarga] = useState(0);
  const [formulario, setFormulario] = useState<FormularioUsuario>(formularioNuevo);
  const { ocupado: guardando, error, aviso, ocupar, setError, setAviso } = useAccion();

  useEffect(() => {
    let vigente = true;
    setLista({ fase: "cargando" });
    comandos.usuarios().then(
      (usuarios) => vigente && setLista({ fase: "lista", usuarios }),
      (fallo: unknown) => vigente && setLista({ fase: "error", texto: textoDeFallo(fallo) }),
    );
    return () => {
      vigente = false;
    };
  }, [recarga]);

  const elegir = (f: FormularioUsuario) => {
    setFormulario(f);
    setError(null);
    setAviso(null);
  };

  const guardar = async (e: FormEvent) => {
    e.preventDefault();
    const propia = formulario.id === user.user_id;
    await ocupar(async () => {
      await comandos.guardarUsuario(datosParaGuardar(formulario));
      if (propia) {
        // One's own account changed: the session must be opened again with it.
        try {
          await comandos.cerrarSesion();
        } finally {
          alTerminarSesion();
        }
        return;
      }
      setFormulario(formularioNuevo());
      setRecarga((n) => n + 1);
      return formulario.id === null ? "Usuario creado." : "Cambios guardados.";
    });
  };

  const existente = formulario.id !== null;
  const campos = guardando || soloLectura;
  return (
    <div className="grid gap-5 lg:grid-cols-[minmax(0,1fr)_minmax(0,1.3fr)]">
      <section className={TARJETA} aria-labelledby="titulo-usuarios">
        <div className="flex items-center justify-between gap-2">
          <h2 id="titulo-usuarios" className="text-base font-semibold">Usuarios</h2>
          <Boton escribe tamano="chico" disabled={guardando} onClick={() => elegir(formularioNuevo())}>
            <Plus aria-hidden />
            Nuevo usuario
          </Boton>
        </div>
        {lista.fase === "cargando" && <LineaCarga texto="Cargando usuarios…" />}
        {lista.fase === "error" && (
          <div className="flex flex-col gap-2">
            <p role="alert">{lista.texto}</p>
            <Boton variante="contorno" tamano="chico" className="w-fit" onClick={() => setRecarga((n) => n + 1)}>
              <RotateCw aria-hidden />
              Reintentar
            </Boton>
          </div>
        )}
        {lista.fase === "lista" && (
          <ul className="flex flex-col gap-1">
            {lista.usuarios.map((u) => (
              <li key={u.id}>
                <button
                  type="button"
                  aria-pressed={formulario.id === u.id}
                  disabled={guardando}
                  onClick={() => elegir(formularioDe(u))}
                  className="flex w-full flex-col items-start rounded-md border border-transparent px-3 py-2 text-left hover:bg-muted disabled:opacity-50 aria-pressed:border-primary/40 aria-pressed:bg-accent"
                >
                  <span className="text-sm font-medium">{u.nombre}</span>
                  <span className="text-xs text-muted-foreground">
                    {u.usuario} · {NOMBRES_ROL[u.rol]}
                    {u.activo ? "" : " · Inactivo"}
                  </span>
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>

      <section className={TARJETA} aria-labelledby="titulo-formulario">
        <h2 id="titulo-formulario" className="text-base font-semibold">
          {soloLectura ? "Datos del usuario" : existente ? "Editar usuario" : "Crear usuario"}
        </h2>
        {soloLectura && !existente ? (
          <p className="text-sm text-muted-foreground">Selecciona un usuario para consultar sus datos.</p>
        ) : (
          <Formulario alEnviar={guardar} alFallar={setError} className="flex flex-col gap-4">
            <Campo etiqueta="Nombre completo">
              <input required disabled={campos} value={formulario.nombre} onChange={(e) => setFormulario({ ...formulario, nombre: e.target.value })} className={CLASE_ENTRADA} />
            </Campo>
            <Campo etiqueta="Usuario de ingreso">
              <input required autoComplete="off" disabled={campos} value={formulario.usuario} onChange={(e) => setFormulario({ ...formulario, usuario: e.target.value })} className={CLASE_ENTRADA} />
            </Campo>
            {!soloLectura && (
              <Campo etiqueta={existente ? "Nueva contraseña (opcional)" : "Contraseña"}>
                <input
                  type="password"
                  required={!existente}
                  autoComplete="new-password"
                  disabled={campos}
                  value={formulario.password}
                  onChange={(e) => setFormulario({ ...formulario, password: e.target.value })}
                  className={CLASE_ENTRADA}
                />
              </Campo>
            )}
            <Campo etiqueta="Rol">
              <select disabled={campos} value={formulario.rol} onChange={(e) => setFormulario({ ...formulario, rol: e.target.value as Rol })} className={CLASE_ENTRADA}>
                {rolesOfrecidos(user.es_admin).map((r) => (
                  <option key={r} value={r}>
                    {NOMBRES_ROL[r]}
                  </option>
                ))}
              </select>
            </Campo>
            {formulario.rol === "asistente" ? (
              <fieldset className="flex flex-col gap-1.5">
                <legend className="mb-1.5 text-sm font-medium">Empresas asignadas</legend>
                {companias.cargando ? (
                  <LineaCarga texto="Cargando empresas…" />
                ) : companias.error ? (
                  <Alerta texto={companias.error} />
                ) : companias.empresas.length === 0 ? (
                  <p className="text-sm text-muted-foreground">No hay empresas disponibles.</p>
                ) : (
                  companias.empresas.map((e) => (
                    <Casilla
                      key={e.ruc}
                      etiqueta={etiquetaEmpresa(e)}
                      marcada={formulario.empresas.includes(e.ruc)}
                      deshabilitada={campos}
                      alCambiar={(marcada) => setFormulario({ ...formulario, empresas: alternarEmpresa(formulario.empresas, e.ruc, marcada) })}
                    />
                  ))
                )}
              </fieldset>
            ) : (
              <p className="text-sm text-muted-foreground">
                {formulario.rol === "administrador" ? "Control total de empresas y usuarios." : "Acceso a todas las empresas y gestión de jefes y asistentes."}
              </p>
            )}
            {existente && (
              <label className="flex items-center gap-2.5 text-sm">
                <Checkbox.Root
                  checked={formulario.activo}
                  disabled={campos}
                  onCheckedChange={(activo) => setFormulario({ ...formulario, activo })}
                  className="flex size-4 shrink-0 items-center justify-center rounded-sm border border-input data-[checked]:border-primary data-[checked]:bg-primary data-[disabled]:opacity-50"
                >
                  <Checkbox.Indicator className="text-primary-foreground">
                    <Check aria-hidden className="size-3" />
                  </Checkbox.Indicator>
                </Checkbox.Root>
                Cuenta activa
              </label>
            )}
            {existente && formulario.id === user.user_id && !soloLectura && (
              <p className="text-sm text-muted-foreground">Al guardar tu cuenta, volverás a iniciar sesión.</p>
            )}
            {error && <p role="alert">{error}</p>}
            {aviso && (
              <p role="status" className="text-sm font-medium text-emerald-700 dark:text-emerald-400">
                {aviso}
              </p>
            )}
            {!soloLectura && (
              <Boton escribe type="submit" disabled={guardando || companias.cargando} className="w-fit">
                {existente ? "Guardar cambios" : "Crear usuario"}
              </Boton>
            )}
          </Formulario>
        )}
      </section>
    </div>
  );
}
