// The company dialog: the list to choose from, and the creation, edit and deletion views.
import { Building2, KeyRound, Pencil, Plus, Trash2 } from "lucide-react";
import { useEffect, useState, type FormEvent, type ReactNode } from "react";
import { ElegirArchivo } from "../../lib/ElegirArchivo";
import { useAccion } from "../../lib/accion";
import { Formulario } from "../../lib/Formulario";
import { Alerta, Boton, CLASE_ENTRADA, Campo, LineaCarga, MarcoDialogo, PanelAvance, useSoloLectura } from "../../lib/ui";
import { apiEmpresas, type Moneda } from "./api";
import { decodificarPlan } from "./archivo";
import { useConsultaRuc } from "./consultaRuc";
import { Casilla } from "./Casilla";
import { filtrarEmpresas, type FilaEmpresa } from "./texto";
import type { Seleccion } from "./useSeleccion";

type Vista =
  | { tipo: "lista" }
  | { tipo: "crear" }
  | { tipo: "editar"; fila: FilaEmpresa; domicilio: string; ejercicio: number | null }
  | { tipo: "eliminar"; fila: FilaEmpresa }
  | { tipo: "credenciales"; fila: FilaEmpresa };

const TITULOS: Record<Vista["tipo"], string> = {
  lista: "Seleccionar empresa", crear: "Nueva empresa", editar: "Editar empresa", eliminar: "Eliminar empresa", credenciales: "Credenciales SUNAT · SIRE",
};

export interface PropsDialogoEmpresa {
  seleccion: Seleccion;
  esAdmin: boolean;
  gestionar: boolean;
  /** After a company is created: the workspace shows "inicio". */
  alCrear: () => void;
  /** The SIRE credentials view of a company, drawn with the dialog's busy wrapper; without it the "SUNAT" buttons are not shown. */
  credenciales?: (empresa: FilaEmpresa, marco: { accion: (f: () => Promise<void>) => void; ocupado: boolean }) => ReactNode;
}

export function DialogoEmpresa({ seleccion, esAdmin, gestionar, alCrear, credenciales }: PropsDialogoEmpresa) {
  const soloLectura = useSoloLectura();
  const administra = esAdmin && !soloLectura;
  const { dialogo, setDialogo, recargar } = seleccion;
  const abierto = dialogo === "empresa";
  const [vista, setVista] = useState<Vista>({ tipo: "lista" });
  const { error, ocupado, ocupar: accion, setError } = useAccion();

  // Every opening starts at the list, freshly loaded.
  useEffect(() => {
    if (!abierto) return;
    setVista({ tipo: "lista" });
    setError(null);
    recargar();
  }, [abierto, recargar]);

  const alCerrar = () => {
    if (vista.tipo === "lista") setDialogo(null);
    else {
      setError(null);
      setVista({ tipo: "lista" });
    }
  };

  return (
    <MarcoDialogo abierto={abierto} alCerrar={alCerrar} ocupado={ocupado} titulo={TITULOS[vista.tipo]} ancho={vista.tipo === "lista" || vista.tipo === "credenciales"}>
      <div className="flex flex-col gap-4">
        {vista.tipo === "lista" && (
          <VistaLista
            seleccion={seleccion}
            administra={administra}
            gestionar={gestionar && credenciales !== undefined}
            ocupado={ocupado}
            alNueva={() => setVista({ tipo: "crear" })}
            alElegir={(fila) => accion(() => seleccion.elegirEmpresa(fila))}
            alEditar={(fila) =>
              accion(async () => {
                const ficha = await apiEmpresas.ficha(fila.ruc);
                setVista({ tipo: "editar", fila, domicilio: ficha.domicilio ?? "", ejercicio: ficha.ejercicio_inicial });
              })
            }
            alEliminar={(fila) => setVista({ tipo: "eliminar", fila })}
            alCredenciales={(fila) => setVista({ tipo: "credenciales", fila })}
          />
        )}
        {vista.tipo === "eliminar" && (
          <div className="flex flex-col gap-3 text-sm">
            <p>
              ¿Eliminar <strong>{vista.fila.razon_social}</strong> (RUC {vista.fila.ruc})?
            </p>
            <p className="text-muted-foreground">Se borrarán definitivamente sus períodos, comprobantes, asientos, terceros, plan de cuentas y asignaciones de acceso.</p>
            <Boton
              escribe
              variante="peligro"
              disabled={ocupado}
              onClick={() =>
                accion(async () => {
                  await apiEmpresas.eliminarEmpresa(vista.fila.ruc);
                  seleccion.trasEliminar(vista.fila.ruc);
                  setVista({ tipo: "lista" });
                })
              }
            >
              Eliminar definitivamente
            </Boton>
          </div>
        )}
        {(vista.tipo === "crear" || vista.tipo === "editar") && (
          <FormularioEmpresa
            vista={vista}
            empresas={seleccion.empresas}
            ocupado={ocupado}
            alGuardar={(f) => accion(() => f())}
            trasCrear={(fila, anio) => {
              seleccion.trasCrear(fila, anio);
              alCrear();
            }}
            trasEditar={(fila, anio) => {
              seleccion.trasEditar(fila.ruc, fila.razon_social, anio);
              setVista({ tipo: "lista" });
            }}
          />
        )}
        {vista.tipo === "credenciales" && credenciales?.(vista.fila, { accion, ocupado })}
        <Alerta texto={error} />
      </div>
    </MarcoDialogo>
  );
}

function VistaLista({ seleccion, administra, gestionar, ocupado, alNueva, alElegir, alEditar, alEliminar, alCredenciales }: {
  seleccion: Seleccion;
  administra: boolean;
  gestionar: boolean;
  ocupado: boolean;
  alNueva: () => void;
  alElegir: (fila: FilaEmpresa) => void;
  alEditar: (fila: FilaEmpresa) => void;
  alEliminar: (fila: FilaEmpresa) => void;
  alCredenciales: (fila: FilaEmpresa) => void;
}) {
  const { empresas, cargando, errorCarga, empresa } = seleccion;
  const [consulta, setConsulta] = useState("");
  const visibles = filtrarEmpresas(empresas, consulta);

  return (
    <>
      <div className="flex gap-2">
        <input
          autoFocus
          type="search"
          aria-label="Buscar empresa por razón social o RUC"
          placeholder="Buscar por razón social o RUC"
          value={consulta}
          onChange={(e) => setConsulta(e.target.value)}
          onKeyDown={(e) => {
            // Acts on the list on screen, as a click would, even while a fresh copy loads.
            if (e.key === "Enter" && !e.nativeEvent.isComposing && visibles.length === 1 && !ocupado) {
              e.preventDefault();
              alElegir(visibles[0]);
            }
          }}
          className={CLASE_ENTRADA}
        />
        {administra && (
          <Boton escribe disabled={ocupado || cargando} onClick={alNueva}>
            <Plus aria-hidden />
            Nueva empresa
          </Boton>
        )}
      </div>
      {cargando && empresas.length === 0 ? (
        <LineaCarga texto="Cargando empresas…" />
      ) : errorCarga ? (
        <p role="alert">{errorCarga}</p>
      ) : empresas.length === 0 ? (
        <p className="text-sm text-muted-foreground">{administra ? "Aún no hay empresas registradas." : "Aún no tienes empresas asignadas."}</p>
      ) : visibles.length === 0 ? (
        <p className="text-sm text-muted-foreground">No se encontraron empresas con ese nombre o RUC.</p>
      ) : (
        <ul className="flex flex-col gap-1.5">
          {visibles.map((fila) => {
            const activa = empresa?.ruc === fila.ruc;
            const nombre = `${fila.razon_social}, RUC ${fila.ruc}`;
            return (
              <li key={fila.ruc} className="flex items-center gap-1.5">
                <button
                  type="button"
                  aria-pressed={activa}
                  disabled={ocupado}
                  onClick={() => alElegir(fila)}
                  className={`flex min-w-0 flex-1 items-center gap-3 rounded-lg border p-2.5 text-left text-sm hover:border-primary disabled:opacity-60 ${activa ? "border-primary bg-accent" : "bg-card"}`}
                >
                  <Building2 aria-hidden className="size-4 shrink-0 text-muted-foreground" />
                  <span className="flex min-w-0 flex-1 flex-col">
                    <span className="truncate font-medium">{fila.razon_social}</span>
                    <span className="text-xs text-muted-foreground">RUC {fila.ruc}</span>
                  </span>
                  {activa && <span className="rounded-full bg-green-600/15 px-2 py-0.5 text-xs font-medium text-green-700 dark:text-green-300">Activa</span>}
                </button>
                {gestionar && (
                  <Boton variante="contorno" tamano="chico" disabled={ocupado} title="Credenciales SUNAT" aria-label={`Credenciales SUNAT de ${fila.razon_social}`} onClick={() => alCredenciales(fila)}>
                    <KeyRound aria-hidden />
                    SUNAT
                  </Boton>
                )}
                {administra && (
                  <>
                    <Boton variante="fantasma" tamano="icono" disabled={ocupado} title="Editar empresa" aria-label={`Editar ${nombre}`} onClick={() => alEditar(fila)}>
                      <Pencil aria-hidden />
                    </Boton>
                    <Boton variante="fantasma" tamano="icono" disabled={ocupado} title="Eliminar empresa" aria-label={`Eliminar ${nombre}`} onClick={() => alEliminar(fila)}>
                      <Trash2 aria-hidden />
                    </Boton>
                  </>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </>
  );
}

function FormularioEmpresa({ vista, empresas, ocupado, alGuardar, trasCrear, trasEditar }: {
  vista: Extract<Vista, { tipo: "crear" | "editar" }>;
  empresas: readonly FilaEmpresa[];
  ocupado: boolean;
  alGuardar: (f: () => Promise<void>) => void;
  trasCrear: (fila: FilaEmpresa, anio: number) => void;
  trasEditar: (fila: FilaEmpresa, anio: number) => void;
}) {
  const crear = vista.tipo === "crear";
  const anioInicial = crear ? String(new Date().getFullYear()) : vista.ejercicio === null ? "" : String(vista.ejercicio);
  const [ruc, setRuc] = useState(crear ? "" : vista.fila.ruc);
  const [autocompletar, setAutocompletar] = useState(crear);
  // The user's own text wins over the lookup's; null means "not typed".
  const [nombre, setNombre] = useState<string | null>(crear ? null : vista.fila.razon_social);
  const [direccion, setDireccion] = useState<string | null>(crear ? null : vista.domicilio);
  const [moneda, setMoneda] = useState<Moneda>("PEN");
  const [anio, setAnio] = useState(anioInicial);
  const [origen, setOrigen] = useState("base");
  const [archivo, setArchivo] = useState<File | null>(null);
  const { encontrado, estado, fallida, reintentar } = useConsultaRuc(ruc, null, crear && autocompletar);

  // The names found for an earlier RUC give way to the new RUC's.
  const cambiarRuc = (valor: string) => {
    if (encontrado) {
      setNombre(null);
      setDireccion(null);
    }
    setRuc(valor);
  };

  const nombreVisto = nombre ?? encontrado?.nombre ?? "";
  const direccionVista = direccion ?? encontrado?.direccion ?? "";

  const enviar = (e: FormEvent) => {
    e.preventDefault();
    const razon = nombreVisto.trim();
    alGuardar(async () => {
      if (crear) {
        if (origen === "archivo" && !archivo) throw "Selecciona el archivo del plan contable";
        const texto = origen === "archivo" && archivo ? decodificarPlan(new Uint8Array(await archivo.arrayBuffer())) : undefined;
        await apiEmpresas.crearEmpresa(ruc, razon, direccionVista, moneda, Number(anio), origen, texto);
        trasCrear({ ruc, razon_social: razon }, Number(anio));
      } else {
        const cambiado = anio.trim() !== "" && anio !== anioInicial ? Number(anio) : null;
        const resultado = await apiEmpresas.editarEmpresa(ruc, razon, direccionVista, cambiado);
        trasEditar({ ruc, razon_social: razon }, resultado ?? 1);
      }
    });
  };

  return (
    <Formulario alEnviar={enviar} alFallar={(t) => alGuardar(() => Promise.reject(t))} className="flex flex-col gap-4">
      <Campo etiqueta="RUC">
        <input
          autoFocus={crear}
          required
          readOnly={!crear}
          inputMode="numeric"
          pattern="\d{11}"
          maxLength={11}
          title="11 dígitos"
          value={ruc}
          onChange={(e) => cambiarRuc(e.target.value)}
          className={CLASE_ENTRADA}
        />
      </Campo>
      {crear && (
        <div className="flex flex-col gap-1.5">
          <Casilla etiqueta="Autocompletar por RUC" marcada={autocompletar} alCambiar={setAutocompletar} />
          {autocompletar && (
            <div className="flex items-center gap-2">
              <p role="status" className="text-xs text-muted-foreground">{estado ?? "Ingresa los 11 dígitos del RUC."}</p>
              {fallida && (
                <Boton type="button" variante="contorno" tamano="chico" onClick={reintentar}>
                  Reintentar consulta
                </Boton>
              )}
            </div>
          )}
        </div>
      )}
      <Campo etiqueta="Razón social">
        <input required value={nombreVisto} onChange={(e) => setNombre(e.target.value)} className={CLASE_ENTRADA} />
      </Campo>
      <Campo etiqueta="Domicilio fiscal (opcional)">
        <input value={direccionVista} onChange={(e) => setDireccion(e.target.value)} className={CLASE_ENTRADA} />
      </Campo>
      {crear && (
        <Campo etiqueta="Moneda contable">
          <select value={moneda} onChange={(e) => setMoneda(e.target.value as Moneda)} className={CLASE_ENTRADA}>
            <option value="PEN">PEN · Sol</option>
            <option value="USD">USD · Dólar</option>
          </select>
        </Campo>
      )}
      <Campo etiqueta="Primer ejercicio">
        <input
          type="number"
          min={1}
          max={9999}
          step={1}
          required={crear || vista.ejercicio !== null}
          placeholder="Sin límite inicial"
          value={anio}
          onChange={(e) => setAnio(e.target.value)}
          className={CLASE_ENTRADA}
        />
      </Campo>
      {!crear && <p className="-mt-2 text-xs text-muted-foreground">Podrás abrir períodos a partir de este año.</p>}
      {crear && (
        <Campo etiqueta="Plan de cuentas inicial">
          <select value={origen} onChange={(e) => setOrigen(e.target.value)} className={CLASE_ENTRADA}>
            <option value="base">PCGE 2020 · 1961 cuentas</option>
            <option value="vacio">Plan propio · empezar vacío</option>
            <option value="archivo">Importar catálogo tabulado</option>
            {empresas.map((e) => (
              <option key={e.ruc} value={e.ruc}>{`Copiar de ${e.razon_social} · ${e.ruc}`}</option>
            ))}
          </select>
        </Campo>
      )}
      {crear && origen === "archivo" && (
        <Campo etiqueta="Archivo de cuentas">
          <ElegirArchivo acepta=".tsv,.txt" required elegido={archivo?.name ?? null} alElegir={(a) => setArchivo(a[0] ?? null)} />
          <span className="text-xs font-normal text-muted-foreground">
            Desde Excel, guarda dos columnas (código y descripción) como texto tabulado UTF-8 o Unicode. Incluye las cuentas superiores.
          </span>
        </Campo>
      )}
      {ocupado ? (
        <PanelAvance titulo={crear ? "Creando la empresa y su plan de cuentas…" : "Guardando los cambios…"} detalle={nombreVisto.trim()} />
      ) : (
        <Boton escribe type="submit">{crear ? "Crear empresa" : "Guardar cambios"}</Boton>
      )}
    </Formulario>
  );
}
