// The section "Migración contable": the copy's two folders, its companies and years, then either the
// preview and import of a new company or the plan, references and templates reviews of one that
// is already registered.
import { Check } from "lucide-react";
import { useState, type ReactNode } from "react";
import { textoDeFallo, type Avance } from "../../lib/invocar";
import { Boton, CLASE_ENTRADA, MarcoDialogo, PanelAvance } from "../../lib/ui";
import type { FilaEmpresa } from "../empresas/texto";
import { apiMigracion, SISTEMA, type EmpresaOrigen, type Modalidad, type Pedido, type VistaPlan, type VistaPlantillas, type VistaPrevia, type VistaReferencias } from "./api";
import { alternarEjercicio, botonImportar, CARPETAS, filtrarOrigen, lineaOrigen, PASOS, pasoActual, puedeImportar, textoAcepto } from "./migracion";
import { ListaTextos, ResumenVista, VistaPlanMigracion, VistaPlantillasMigracion } from "./VistasMigracion";

type Revision =
  | { tipo: "plan"; vista: VistaPlan; hechas?: number }
  | { tipo: "referencias"; vista: VistaReferencias; guardada?: boolean }
  | { tipo: "plantillas"; vista: VistaPlantillas; anadidas?: number };

const ESTRICTA: Modalidad = { modo: "estricta" };

export function PantallaMigracion({
  registradas,
  alOcupado,
  alCambiarEmpresas,
  alRegularizar,
  alAbrirEmpresa,
}: {
  /** The companies of the workspace's list. */
  registradas: readonly FilaEmpresa[];
  alOcupado: (ocupado: boolean) => void;
  /** Reloads the workspace's list of companies. */
  alCambiarEmpresas: () => void;
  alRegularizar: (ruc: string) => void;
  alAbrirEmpresa: (fila: FilaEmpresa, primerEjercicio: number) => void;
}) {
  const [carpetas, setCarpetas] = useState<Record<string, string>>({});
  const [empresas, setEmpresas] = useState<EmpresaOrigen[] | null>(null);
  const [consulta, setConsulta] = useState("");
  const [elegida, setElegida] = useState<EmpresaOrigen | null>(null);
  const [ejercicios, setEjercicios] = useState<number[]>([]);
  const [vista, setVista] = useState<VistaPrevia | null>(null);
  const [importada, setImportada] = useState(false);
  const [revision, setRevision] = useState<Revision | null>(null);
  const [modalidad, setModalidad] = useState<Modalidad>(ESTRICTA);
  const [revisado, setRevisado] = useState(false);
  const [escrito, setEscrito] = useState("");
  const [trabajo, setTrabajo] = useState<{ titulo: string; avance: Avance | null } | null>(null);
  const [error, setError] = useState<string | null>(null);

  const porRuc = new Map(registradas.map((e) => [e.ruc, e]));
  const registrada = elegida ? porRuc.get(elegida.ruc) : undefined;
  const pedido = (): Pedido => ({ sistema: SISTEMA, carpetas, ruc: elegida?.ruc ?? "", ejercicios });

  const descartar = () => {
    setVista(null);
    setImportada(false);
    setRevision(null);
    setModalidad(ESTRICTA);
    setRevisado(false);
    setEscrito("");
  };

  /** Runs one step under its busy label; a failure shows its message and keeps what is shown. */
  async function paso<T>(titulo: string, llamada: (alAvance: (a: Avance) => void) => Promise<T>): Promise<T | undefined> {
    setError(null);
    setTrabajo({ titulo, avance: null });
    alOcupado(true);
    try {
      return await llamada((avance) => setTrabajo({ titulo, avance }));
    } catch (fallo) {
      setError(textoDeFallo(fallo));
      return undefined;
    } finally {
      setTrabajo(null);
      alOcupado(false);
    }
  }

  const elegirCarpeta = async (clave: string) => {
    const ruta = await paso(`Seleccionando ${clave}…`, () => apiMigracion.elegirCarpeta(clave));
    if (!ruta) return;
    const nuevas = { ...carpetas, [clave]: ruta };
    descartar();
    setElegida(null);
    setEjercicios([]);
    setEmpresas(null);
    setCarpetas(nuevas);
    if (CARPETAS.every((c) => nuevas[c.clave])) {
      const lista = await paso("Buscando empresas…", () => apiMigracion.explorar(nuevas));
      if (lista) setEmpresas(lista);
    }
  };

  const elegirEmpresa = (e: EmpresaOrigen) => {
    descartar();
    setElegida(e);
    setEjercicios([...e.ejercicios].sort((a, b) => a - b));
  };

  const revisarNueva = async () => {
    const v = await paso("Revisando la empresa…", (alAvance) => apiMigracion.revisar(pedido(), alAvance));
    if (v) {
      descartar();
      setVista(v);
    }
  };

  const importar = async () => {
    if (!vista || !elegida) return;
    const a = { pedido: pedido(), huella: vista.huella, confirmacion: escrito, modalidad };
    const v = await paso("Importando empresa…", (alAvance) => apiMigracion.confirmar(a, alAvance));
    if (v) {
      setVista(v);
      setImportada(true);
      alCambiarEmpresas();
    }
  };

  const revisarPlan = async () => {
    const v = await paso("Revisando cuentas, plantillas y movimientos…", () => apiMigracion.plan(pedido()));
    if (v) setRevision({ tipo: "plan", vista: v });
  };
  const revisarReferencias = async () => {
    const v = await paso("Leyendo formatos financieros y saldos de la copia…", () => apiMigracion.referencias(pedido()));
    if (v) setRevision({ tipo: "referencias", vista: v });
  };
  const revisarPlantillas = async () => {
    const v = await paso("Revisando plantillas…", () => apiMigracion.plantillas(pedido()));
    if (v) setRevision({ tipo: "plantillas", vista: v });
  };

  const confirmarRevision = async () => {
    if (!revision) return;
    const r = { huella: revision.vista.huella, confirmacion: escrito };
    if (revision.tipo === "plan") {
      const v = await paso("Actualizando el plan…", () => apiMigracion.plan(pedido(), r));
      if (v) {
        setRevision({ tipo: "plan", vista: v, hechas: v.cuentas });
        alCambiarEmpresas();
      }
    } else if (revision.tipo === "referencias") {
      const v = await paso("Guardando referencias…", () => apiMigracion.referencias(pedido(), r));
      if (v) {
        setRevision({ tipo: "referencias", vista: v, guardada: true });
        alCambiarEmpresas();
      }
    } else {
      const v = await paso("Guardando plantillas…", () => apiMigracion.plantillas(pedido(), r));
      if (v) setRevision({ tipo: "plantillas", vista: revision.vista, anadidas: revision.vista.compatibles.length });
    }
  };

  const escritoRevision = revision && (revision.tipo === "plan" ? revision.hechas !== undefined : revision.tipo === "referencias" ? revision.guardada : revision.anadidas !== undefined);
  const actual = pasoActual({ escrito: importada || Boolean(escritoRevision), revisando: vista !== null || revision !== null, empresas: empresas !== null });
  const detalle = elegida ? `${elegida.nombre || elegida.ruc} · ${elegida.ruc}` : undefined;

  return (
    <div className="flex flex-col gap-4">
      <p className="text-sm text-muted-foreground">Importa una empresa nueva o actualiza el plan, las referencias financieras o las plantillas de una empresa registrada.</p>
      <ol aria-label="Pasos de la migración" className="flex flex-wrap gap-4 text-sm">
        {PASOS.map((p, i) => (
          <li key={p} aria-current={i === actual ? "step" : undefined} className={`flex items-center gap-1.5 ${i === actual ? "font-semibold" : "text-muted-foreground"}`}>
            {i < actual && <Check aria-hidden className="size-4 text-green-600" />}
            {`${i + 1}. ${p}`}
          </li>
        ))}
      </ol>
      <MarcoDialogo abierto={trabajo !== null} alCerrar={() => {}} titulo={trabajo?.titulo ?? ""} ocupado cerrar={null}>
        {trabajo && <PanelAvance titulo={trabajo.titulo} detalle={detalle} avance={trabajo.avance} />}
      </MarcoDialogo>
      {vista && elegida ? (
        <VistaNueva
          vista={vista}
          empresa={elegida}
          ejercicios={ejercicios}
          importada={importada}
          modalidad={modalidad}
          revisado={revisado}
          escrito={escrito}
          alModalidad={setModalidad}
          alRevisado={setRevisado}
          alEscribir={setEscrito}
          alVolver={descartar}
          alImportar={importar}
          alRegularizar={() => alRegularizar(elegida.ruc)}
          alAbrir={() => alAbrirEmpresa({ ruc: elegida.ruc, razon_social: vista.nombre || elegida.nombre }, ejercicios[0])}
          alOtra={() => {
            descartar();
            setElegida(null);
            setEjercicios([]);
          }}
        />
      ) : (
        <div className="grid gap-4 lg:grid-cols-[minmax(0,3fr)_minmax(0,2fr)]">
          <div className="flex flex-col gap-4">
            <section className="flex flex-col gap-3 rounded-xl border bg-card p-5">
              <h2 className="text-lg font-semibold">MasterCont</h2>
              <p className="text-sm text-muted-foreground">Selecciona las dos carpetas de la misma copia. Pueden estar en ubicaciones distintas.</p>
              {CARPETAS.map(({ clave, ayuda }) => (
                <div key={clave} className="flex flex-wrap items-center gap-3 rounded-lg border p-3 text-sm">
                  <div className="flex min-w-0 flex-1 flex-col">
                    <span className="flex items-center gap-1.5 font-medium">
                      {clave}
                      {carpetas[clave] && <Check aria-label="Elegida" className="size-4 text-green-600" />}
                    </span>
                    <span className="break-all text-muted-foreground">{carpetas[clave] ?? ayuda}</span>
                  </div>
                  <Boton variante="contorno" tamano="chico" disabled={trabajo !== null} onClick={() => void elegirCarpeta(clave)}>
                    {carpetas[clave] ? `Cambiar ${clave}` : `Elegir ${clave}`}
                  </Boton>
                </div>
              ))}
            </section>
            {empresas === null ? (
              <p className="text-sm text-muted-foreground">
                Zulk lee la copia en este servidor. Podrás revisar el plan de cuentas, los terceros y el diario en soles antes de guardar. Las claves y los usuarios quedan fuera de la migración.
              </p>
            ) : (
              <ListaOrigen empresas={empresas} consulta={consulta} alConsultar={setConsulta} elegida={elegida} registradas={porRuc} ocupado={trabajo !== null} alElegir={elegirEmpresa} />
            )}
          </div>
          <section className="flex flex-col gap-3 rounded-xl border bg-card p-5 text-sm">
            <h2 className="text-lg font-semibold">{elegida ? elegida.nombre || elegida.ruc : "Ejercicios a importar"}</h2>
            {!elegida ? (
              <p className="text-muted-foreground">Selecciona una empresa para ver las opciones disponibles.</p>
            ) : !registrada ? (
              <>
                <Ejercicios empresa={elegida} elegidos={ejercicios} alCambiar={setEjercicios} />
                <p className="text-muted-foreground">Selecciona todos los años que quieras conservar. Una vez creado el RUC, esta versión no permite agregar más ejercicios de origen.</p>
                <Boton className="w-fit" disabled={ejercicios.length === 0 || trabajo !== null} onClick={() => void revisarNueva()}>
                  Revisar datos
                </Boton>
              </>
            ) : (
              <Registrada
                empresa={elegida}
                nombre={registrada.razon_social}
                ejercicios={ejercicios}
                alEjercicios={setEjercicios}
                revision={revision}
                escrito={escrito}
                alEscribir={setEscrito}
                ocupado={trabajo !== null}
                alPlan={revisarPlan}
                alReferencias={revisarReferencias}
                alPlantillas={revisarPlantillas}
                alConfirmar={confirmarRevision}
                alVolver={descartar}
              />
            )}
          </section>
        </div>
      )}
      {error && <p role="alert" className="text-sm text-destructive">{error}</p>}
    </div>
  );
}

function ListaOrigen({
  empresas, consulta, alConsultar, elegida, registradas, ocupado, alElegir,
}: {
  empresas: EmpresaOrigen[];
  consulta: string;
  alConsultar: (q: string) => void;
  elegida: EmpresaOrigen | null;
  registradas: ReadonlyMap<string, FilaEmpresa>;
  ocupado: boolean;
  alElegir: (e: EmpresaOrigen) => void;
}) {
  const visibles = filtrarOrigen(empresas, consulta);
  const rucs = new Set(registradas.keys());
  return (
    <section className="flex flex-col gap-3 rounded-xl border bg-card p-5">
      <h2 className="text-lg font-semibold">{`Empresas encontradas (${empresas.length})`}</h2>
      <input className={CLASE_ENTRADA} aria-label="Buscar empresa" placeholder="Buscar por RUC o razón social" value={consulta} onChange={(e) => alConsultar(e.target.value)} />
      {visibles.length === 0 ? (
        <p className="text-sm text-muted-foreground">Sin coincidencias.</p>
      ) : (
        <ul className="flex flex-col gap-1.5">
          {visibles.map((e) => {
            const { texto, elegible } = lineaOrigen(e, rucs);
            const marcada = elegida?.ruc === e.ruc;
            return (
              <li key={e.ruc}>
                <button
                  type="button"
                  disabled={!elegible || ocupado}
                  aria-pressed={marcada}
                  onClick={() => alElegir(e)}
                  className={`flex w-full items-center gap-2 rounded-lg border p-2.5 text-left text-sm hover:border-primary disabled:cursor-not-allowed disabled:opacity-60 ${marcada ? "border-primary bg-accent/40" : ""}`}
                >
                  <span className="flex min-w-0 flex-1 flex-col">
                    <span className="font-medium">{e.nombre || e.ruc}</span>
                    <span className="text-xs text-muted-foreground">{texto}</span>
                  </span>
                  {marcada && <Check aria-hidden className="size-4 text-primary" />}
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

function Ejercicios({ empresa, elegidos, alCambiar }: { empresa: EmpresaOrigen; elegidos: number[]; alCambiar: (e: number[]) => void }) {
  return (
    <fieldset className="flex flex-wrap gap-3">
      <legend className="sr-only">Ejercicios</legend>
      {[...empresa.ejercicios].sort((a, b) => a - b).map((anio) => (
        <label key={anio} className="flex items-center gap-1.5">
          <input type="checkbox" checked={elegidos.includes(anio)} onChange={(e) => alCambiar(alternarEjercicio(elegidos, anio, e.target.checked))} />
          {anio}
        </label>
      ))}
    </fieldset>
  );
}

function ConfirmarRuc({ ruc, escrito, alEscribir }: { ruc: string; escrito: string; alEscribir: (t: string) => void }) {
  return (
    <label className="flex flex-col gap-1.5 font-medium">
      {`Escribe el RUC ${ruc} para confirmar`}
      <input className={`${CLASE_ENTRADA} max-w-56`} inputMode="numeric" maxLength={11} value={escrito} onChange={(e) => alEscribir(e.target.value)} />
    </label>
  );
}

function Registrada({
  empresa, nombre, ejercicios, alEjercicios, revision, escrito, alEscribir, ocupado, alPlan, alReferencias, alPlantillas, alConfirmar, alVolver,
}: {
  empresa: EmpresaOrigen;
  nombre: string;
  ejercicios: number[];
  alEjercicios: (e: number[]) => void;
  revision: Revision | null;
  escrito: string;
  alEscribir: (t: string) => void;
  ocupado: boolean;
  alPlan: () => void;
  alReferencias: () => void;
  alPlantillas: () => void;
  alConfirmar: () => void;
  alVolver: () => void;
}) {
  const confirmable = escrito === empresa.ruc && !ocupado;
  const confirmar = (boton: string): ReactNode => (
    <>
      <ConfirmarRuc ruc={empresa.ruc} escrito={escrito} alEscribir={alEscribir} />
      <Boton className="w-fit" disabled={!confirmable} onClick={alConfirmar}>
        {boton}
      </Boton>
    </>
  );
  let cuerpo: ReactNode;
  if (revision?.tipo === "referencias") {
    const v = revision.vista;
    cuerpo = (
      <>
        <h3 className="font-semibold">Conciliación financiera · MasterCont</h3>
        <p className="text-muted-foreground">Solo se guardan los formatos y los movimientos mensuales resumidos por cuenta para comparar los informes. No se cambia el cálculo de Zulk.</p>
        {v.formatos.length > 0 && <ListaTextos textos={v.formatos} />}
        {v.avisos.length > 0 && <ListaTextos textos={v.avisos} />}
        {revision.guardada ? (
          <p role="status" className="text-green-700 dark:text-green-300">Referencia guardada. Abre el período en Reportes → Estados financieros → Conciliar con MasterCont.</p>
        ) : (
          v.formatos.length > 0 && (
            <>
              {v.reemplazos.length > 0 && <p>{`Se sustituirá la referencia anterior de ${v.reemplazos.join(", ")}.`}</p>}
              {confirmar("Guardar solo referencias financieras")}
            </>
          )
        )}
      </>
    );
  } else if (revision?.tipo === "plan") {
    cuerpo = (
      <>
        <h3 className="font-semibold">{`Ejercicios de referencia · ${ejercicios.join(", ")}`}</h3>
        <VistaPlanMigracion plan={revision.vista} />
        {revision.hechas !== undefined ? (
          <p role="status" className="text-green-700 dark:text-green-300">{`Se actualizaron ${revision.hechas} fichas. Consulta las alertas en la empresa seleccionada.`}</p>
        ) : revision.vista.cuentas > 0 ? (
          confirmar("Actualizar solo el plan y destinos")
        ) : (
          <p>No hay fichas por completar.</p>
        )}
      </>
    );
  } else if (revision?.tipo === "plantillas") {
    cuerpo = (
      <>
        <VistaPlantillasMigracion plantillas={revision.vista} />
        {revision.anadidas !== undefined ? (
          <p role="status" className="text-green-700 dark:text-green-300">{`Se añadieron ${revision.anadidas} plantillas. Puedes revisarlas en Plantillas contables.`}</p>
        ) : (
          revision.vista.compatibles.length > 0 && confirmar("Importar solo plantillas")
        )}
      </>
    );
  }
  return (
    <>
      <p>{`RUC ${empresa.ruc} · ${nombre}`}</p>
      {revision === null ? (
        <>
          <p className="text-muted-foreground">Elige los ejercicios para actualizar el plan o comparar estados financieros. Se conservan los asientos y las configuraciones locales.</p>
          <Ejercicios empresa={empresa} elegidos={ejercicios} alCambiar={alEjercicios} />
          <div className="flex flex-wrap gap-2">
            <Boton disabled={ejercicios.length === 0 || ocupado} onClick={alPlan}>
              Revisar plan y destinos
            </Boton>
            <Boton variante="contorno" disabled={ejercicios.length === 0 || ocupado} onClick={alReferencias}>
              Revisar conciliación financiera
            </Boton>
          </div>
          <p className="text-muted-foreground">También puedes añadir solo las plantillas compatibles que faltan.</p>
          <Boton variante="contorno" className="w-fit" disabled={ocupado} onClick={alPlantillas}>
            Revisar plantillas
          </Boton>
        </>
      ) : (
        <>
          {cuerpo}
          <Boton variante="contorno" className="w-fit" disabled={ocupado} onClick={alVolver}>
            Volver a la selección
          </Boton>
        </>
      )}
    </>
  );
}

function VistaNueva({
  vista, empresa, ejercicios, importada, modalidad, revisado, escrito, alModalidad, alRevisado, alEscribir, alVolver, alImportar, alRegularizar, alAbrir, alOtra,
}: {
  vista: VistaPrevia;
  empresa: EmpresaOrigen;
  ejercicios: number[];
  importada: boolean;
  modalidad: Modalidad;
  revisado: boolean;
  escrito: string;
  alModalidad: (m: Modalidad) => void;
  alRevisado: (si: boolean) => void;
  alEscribir: (t: string) => void;
  alVolver: () => void;
  alImportar: () => void;
  alRegularizar: () => void;
  alAbrir: () => void;
  alOtra: () => void;
}) {
  const bloqueada = Object.keys(vista.bloqueos).length > 0;
  return (
    <section className="flex flex-col gap-4 rounded-xl border bg-card p-5">
      {importada && (
        <p role="status" className="flex items-center gap-2 font-medium text-green-700 dark:text-green-300">
          <Check aria-hidden className="size-4" />
          Empresa creada y totales verificados
        </p>
      )}
      <div>
        <h2 className="text-lg font-semibold">{vista.nombre || empresa.nombre}</h2>
        <p className="text-sm text-muted-foreground">{`RUC ${empresa.ruc} · ${ejercicios.join(", ")} · Soles`}</p>
      </div>
      <ResumenVista vista={vista} />
      {importada ? (
        <div className="flex flex-wrap gap-2">
          {vista.pendientes > 0 && <Boton onClick={alRegularizar}>{`Regularizar pendientes (${vista.pendientes})`}</Boton>}
          <Boton variante={vista.pendientes > 0 ? "contorno" : "principal"} onClick={alAbrir}>
            Abrir empresa
          </Boton>
          <Boton variante="contorno" onClick={alOtra}>
            Migrar otra empresa
          </Boton>
        </div>
      ) : (
        <div className="flex flex-col gap-3 text-sm">
          {!bloqueada && (
            <fieldset className="flex flex-col gap-2">
              <legend className="pb-1 font-semibold">Modalidad de importación</legend>
              <label className="flex items-start gap-2">
                <input type="radio" name="modalidad" checked={modalidad.modo === "estricta"} onChange={() => alModalidad({ modo: "estricta" })} />
                <span>
                  <strong>Importación estricta</strong> · Requiere que todos los asientos estén completos y cuadren.
                </span>
              </label>
              <label className="flex items-start gap-2">
                <input type="radio" name="modalidad" checked={modalidad.modo === "observaciones"} onChange={() => alModalidad({ modo: "observaciones", acepto: false })} />
                <span>
                  <strong>Importar con observaciones</strong> · Contabiliza los válidos y conserva los demás en Pendientes de migración.
                </span>
              </label>
              {vista.pendientes > 0 &&
                (modalidad.modo === "estricta" ? (
                  <p className="text-amber-700 dark:text-amber-300">Corrige los pendientes en el origen o selecciona la importación con observaciones.</p>
                ) : (
                  <label className="flex items-start gap-2">
                    <input type="checkbox" checked={modalidad.acepto} onChange={(e) => alModalidad({ modo: "observaciones", acepto: e.target.checked })} />
                    {textoAcepto(vista.pendientes)}
                  </label>
                ))}
            </fieldset>
          )}
          <p className="text-muted-foreground">
            Se crearán subdiarios históricos con correlativos propios. La migración conserva referencias de origen y registra los importes en soles sin recalcular destinos históricos. Quedan fuera los documentos tributarios de SIRE y la cartera pendiente.
          </p>
          <label className="flex items-center gap-2">
            <input type="checkbox" checked={revisado} onChange={(e) => alRevisado(e.target.checked)} />
            Revisé los totales y los criterios aplicados con los libros de origen.
          </label>
          <ConfirmarRuc ruc={empresa.ruc} escrito={escrito} alEscribir={alEscribir} />
          <div className="flex flex-wrap gap-2">
            <Boton variante="contorno" onClick={alVolver}>
              Volver a la selección
            </Boton>
            <Boton escribe disabled={!puedeImportar({ vista, revisado, ruc: empresa.ruc, escrito, modalidad })} onClick={alImportar}>
              {botonImportar(vista, modalidad)}
            </Boton>
          </div>
        </div>
      )}
    </section>
  );
}
