// The template editor dialog of the templates screen and of batch posting: code, name, currency,
// journal, bases with their batch origins, lines with formulas, and the assignment rules.
import { Trash2 } from "lucide-react";
import { useMemo, useState } from "react";
import { mostrarImporte } from "../../lib/dinero";
import { useAccion } from "../../lib/accion";
import { Boton, CLASE_ENTRADA, MarcoDialogo } from "../../lib/ui";
import type { CuentaPlan } from "./api";
import { apiLista, type BasePlantilla, type LineaPlantilla, type Plantilla, type PlantillaEditable, type ReglaPlantilla } from "./apiLista";
import { SelectorCuenta, SelectorSubdiario } from "./EditorSelector";
import { DialogoFormula } from "./PlantillasFormula";
import { esValorBase, LARGO_FORMULA, quitarLinea } from "./formulas";
import { CAMPOS_IMPORTE, etiquetaOrigen } from "../../lib/modelo/camposImporte";
import {
  comoPunto,
  prepararGuardado,
  quitarBase,
  resultados,
  siguienteBase,
  TEXTOS_PLANTILLA,
  totalesPlantilla,
  validarPlantilla,
  valoresUsados,
} from "./plantillas";
import type { RegistrosPeriodo } from "./registros";
import { TIPOS_DOCUMENTO } from "../../lib/tiposDocumento";

const lineaVacia = (): LineaPlantilla => ({ cuenta: "", concepto: "", lado: "debe", formula: "", importe: "", centroCosto: "", area: "" });

function pide(c: CuentaPlan | undefined, campo: "centroCosto" | "area"): boolean {
  return c?.configuracion?.[campo] === true;
}

/** The template editor dialog: a new template or a stored one, saved with `guardar_plantilla`. */
export function EditorPlantilla({
  inicial,
  nueva,
  registros,
  postables,
  alCerrar,
  alGuardar,
  alEliminar,
}: {
  inicial: PlantillaEditable;
  nueva: boolean;
  registros: RegistrosPeriodo;
  postables: ReadonlySet<string>;
  alCerrar: () => void;
  alGuardar: (p: Plantilla) => void;
  alEliminar: (codigo: string) => void;
}) {
  const ruc = registros.periodo.ruc;
  const [p, setP] = useState<PlantillaEditable>(inicial);
  const [prueba, setPrueba] = useState<Record<string, string>>({});
  const { ocupado, error: mensaje, ocupar, setError: setMensaje } = useAccion();
  const [confirmar, setConfirmar] = useState(false);
  const [formulaDe, setFormulaDe] = useState<number | null>(null);
  const guardada = !nueva && inicial.version !== undefined;

  const plan = useMemo(() => new Map(registros.cuentas.map((c) => [c.cuenta, c])), [registros.cuentas]);
  const valores = valoresUsados(p.bases, prueba);
  const rs = resultados(p, valores);
  const totales = totalesPlantilla(p, rs);
  const moneda = p.moneda ?? "";

  // Any edit drops a pending deletion and the last message.
  const cambiar = (f: (x: PlantillaEditable) => PlantillaEditable) => {
    setP(f);
    setConfirmar(false);
    setMensaje(null);
  };
  const linea = (i: number, cambio: Partial<LineaPlantilla>) => cambiar((x) => ({ ...x, lineas: x.lineas.map((l, j) => (j === i ? { ...l, ...cambio } : l)) }));
  const base = (i: number, cambio: Partial<BasePlantilla>) => cambiar((x) => ({ ...x, bases: x.bases.map((b, j) => (j === i ? { ...b, ...cambio } : b)) }));
  const regla = (i: number, cambio: Partial<ReglaPlantilla>) => cambiar((x) => ({ ...x, reglas: x.reglas.map((r, j) => (j === i ? { ...r, ...cambio } : r)) }));

  const guardar = async () => {
    const previo = prepararGuardado(p);
    if ("error" in previo) return setMensaje(previo.error);
    const error = validarPlantilla(previo.datos, postables, valoresUsados(previo.datos.bases), "guardar");
    if (error) return setMensaje(error);
    await ocupar(async () => {
      const version = await apiLista.guardarPlantilla(ruc, previo.datos);
      alGuardar({ ...previo.datos, version, predeterminada: false });
    });
  };
  const eliminar = async () => {
    if (!inicial.version) return;
    const { codigo, version } = inicial;
    // The last message stays up while the deletion runs.
    await ocupar(
      async () => {
        await apiLista.eliminarPlantilla(ruc, codigo, version);
        alEliminar(codigo);
      },
      { conservar: true },
    );
    // After a failure the question closes; after a success the editor is gone already.
    setConfirmar(false);
  };

  return (
    <MarcoDialogo abierto alCerrar={alCerrar} titulo={guardada ? "Editar plantilla" : "Nueva plantilla"} ocupado={ocupado} ancho cerrar={null} cerrarEsquina="Cerrar plantillas">
      <div className="flex flex-col gap-5 text-sm">
        {!guardada && p.reglas.length > 0 && <p role="note" className="rounded border border-amber-500/40 bg-amber-500/10 p-2">{TEXTOS_PLANTILLA.modelo}</p>}

        <div className="grid gap-3 sm:grid-cols-2">
          <label className="flex flex-col gap-1 font-medium">
            Código
            <input className={CLASE_ENTRADA} maxLength={24} placeholder="PLAN-AGRO" readOnly={guardada} value={p.codigo} onChange={(e) => cambiar((x) => ({ ...x, codigo: e.target.value.toUpperCase() }))} />
          </label>
          <label className="flex flex-col gap-1 font-medium">
            Nombre de plantilla
            <input className={CLASE_ENTRADA} maxLength={100} placeholder="Planilla agro" value={p.nombre} onChange={(e) => cambiar((x) => ({ ...x, nombre: e.target.value }))} />
          </label>
          <label className="flex flex-col gap-1 font-medium">
            Moneda
            <select className={CLASE_ENTRADA} value={moneda} onChange={(e) => cambiar((x) => ({ ...x, moneda: e.target.value as "PEN" | "USD" }))}>
              {p.moneda === null && <option value="">Sin definir</option>}
              <option value="PEN">PEN · Sol</option>
              <option value="USD">USD · Dólar</option>
            </select>
          </label>
          <div className="flex flex-col gap-1">
            <SelectorSubdiario subdiarios={registros.diario.subdiarios ?? []} valor={p.subdiario ?? ""} alElegir={(v) => cambiar((x) => ({ ...x, subdiario: v || null }))} opcional />
            {p.subdiario && (
              <button type="button" className="self-start text-xs text-primary underline" onClick={() => cambiar((x) => ({ ...x, subdiario: null }))}>
                Usar el subdiario del asiento
              </button>
            )}
          </div>
        </div>

        <section className="flex flex-col gap-2">
          <div className="flex flex-wrap items-center justify-between gap-2">
            <h3 className="font-semibold">Bases de cálculo</h3>
            <div className="flex gap-2">
              <Boton variante="contorno" tamano="chico" onClick={() => cambiar((x) => ({ ...x, bases: [...x.bases, { codigo: siguienteBase(x.bases), concepto: "", origen: "", defecto: "" }] }))}>
                Añadir base
              </Boton>
              <Boton variante="contorno" tamano="chico" onClick={() => setPrueba({})}>Restablecer valores</Boton>
            </div>
          </div>
          <p className="text-xs text-muted-foreground">En lotes, el origen toma el importe del documento. Las bases manuales se pueden completar en la vista previa o con Excel. Los valores de prueba no se guardan.</p>
          <table className="w-full">
            <thead>
              <tr className="text-left text-xs text-muted-foreground">
                <th scope="col" className="pr-2">Base</th>
                <th scope="col" className="pr-2">Concepto</th>
                <th scope="col" className="pr-2">Origen en lotes</th>
                <th scope="col" className="pr-2">Por defecto</th>
                <th scope="col" className="pr-2">Prueba {moneda}</th>
                <th scope="col" className="pr-2"><span className="sr-only">Quitar</span></th>
              </tr>
            </thead>
            <tbody>
              {p.bases.map((b, i) => {
                const defectoMalo = b.defecto.trim() !== "" && !esValorBase(comoPunto(b.defecto));
                const pruebaMala = (prueba[b.codigo] ?? "").trim() !== "" && !esValorBase(comoPunto(prueba[b.codigo]));
                return (
                  <tr key={b.codigo}>
                    <td className="pr-2 font-mono">{b.codigo}</td>
                    <td className="pr-2"><input aria-label={`Concepto de ${b.codigo}`} className={CLASE_ENTRADA} placeholder="Nombre de la base" value={b.concepto} onChange={(e) => base(i, { concepto: e.target.value })} /></td>
                    <td className="pr-2">
                      <select aria-label={`Origen en lotes de ${b.codigo}`} className={CLASE_ENTRADA} value={b.origen} onChange={(e) => base(i, { origen: e.target.value })}>
                        <option value="">{etiquetaOrigen("")}</option>
                        {CAMPOS_IMPORTE.map(([v, t]) => <option key={v} value={v}>{t}</option>)}
                      </select>
                    </td>
                    <td className="pr-2"><input aria-label={`Por defecto de ${b.codigo}`} aria-invalid={defectoMalo || undefined} className={CLASE_ENTRADA} placeholder="Opcional" value={b.defecto} onChange={(e) => base(i, { defecto: e.target.value })} /></td>
                    <td className="pr-2"><input aria-label={`Prueba de ${b.codigo}`} aria-invalid={pruebaMala || undefined} className={CLASE_ENTRADA} placeholder="Ingresar valor" value={prueba[b.codigo] ?? ""} onChange={(e) => setPrueba((x) => ({ ...x, [b.codigo]: e.target.value }))} /></td>
                    <td>
                      <Boton variante="fantasma" tamano="icono" aria-label={`Quitar base ${b.codigo}`} onClick={() => {
                        const r = quitarBase(p, b.codigo);
                        if ("error" in r) setMensaje(r.error);
                        else cambiar((x) => ({ ...x, bases: r.bases }));
                      }}>
                        <Trash2 aria-hidden />
                      </Boton>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </section>

        <section className="flex flex-col gap-2">
          <h3 className="font-semibold">Cuentas y fórmulas</h3>
          <details className="text-xs text-muted-foreground">
            <summary className="cursor-pointer">Cómo escribir fórmulas</summary>
            <div className="mt-1 flex flex-col gap-1">
              <p>Usa +, −, *, /, porcentajes y paréntesis. Puedes empezar con =.</p>
              <p>Para repartir 1,000: «B1 * 70%» y «B1 * 30%» en el debe y «B1» en el haber.</p>
              <p>En L3 puedes escribir «L1 + L2» o «B1 - L1 - L2»; cada L toma el importe de esa línea redondeado a céntimos.</p>
              <p>Puedes usar líneas anteriores o posteriores. Evita que una línea dependa de sí misma, incluso a través de otra línea.</p>
              <p>Para redondear: «REDONDEAR(B1 / 3)» o «REDONDEAR(B1;0)». También «MAX(B1 - B2;0)» y «SI(B1 &gt;= 100;B1 * 5%;0)».</p>
              <p>Para omitir una línea que da cero, márcalo en fx.</p>
            </div>
          </details>
          <p className="text-xs text-muted-foreground">Usa bases como B1 y líneas como L1 + L2. Pulsa fx para insertarlas y probar el cálculo. Deja la fórmula vacía para escribir el importe.</p>
          <table className="w-full">
            <thead>
              <tr className="text-left text-xs text-muted-foreground">
                <th scope="col" className="pr-2">Línea</th>
                <th scope="col" className="pr-2">Cuenta contable</th>
                <th scope="col" className="pr-2">Concepto</th>
                <th scope="col" className="pr-2">Fórmula</th>
                <th scope="col" className="pr-2"><span className="sr-only">Funciones y ejemplos</span></th>
                <th scope="col" className="pr-2">Movimiento</th>
                <th scope="col" className="pr-2">Importe {moneda}</th>
                <th scope="col" className="pr-2"><span className="sr-only">Quitar</span></th>
              </tr>
            </thead>
            <tbody>
              {p.lineas.map((l, i) => {
                const n = i + 1;
                const r = rs[i];
                const conFormula = l.formula.trim() !== "";
                const c = plan.get(l.cuenta);
                return (
                  <FilaLinea
                    key={i}
                    n={n}
                    l={l}
                    cuentas={registros.postables}
                    conFormula={conFormula}
                    resultado={conFormula ? (r.error ? "—" : r.falta ? `Falta ${r.falta}` : r.importe || "—") : null}
                    error={r.error ?? null}
                    pideCentro={pide(c, "centroCosto")}
                    pideArea={pide(c, "area")}
                    puedeQuitar={p.lineas.length > 2}
                    alFormula={() => setFormulaDe(n)}
                    alCambiar={(cambio) => linea(i, cambio)}
                    alQuitar={() => {
                      const q = quitarLinea(p.lineas, n);
                      if ("error" in q) setMensaje(q.error);
                      else cambiar((x) => ({ ...x, lineas: q.lineas }));
                    }}
                  />
                );
              })}
            </tbody>
          </table>
          <div className="flex gap-2">
            <Boton variante="contorno" tamano="chico" onClick={() => cambiar((x) => ({ ...x, lineas: [...x.lineas, lineaVacia()] }))}>Añadir línea</Boton>
            {p.lineas.some((l) => l.importe !== "") && (
              <Boton variante="contorno" tamano="chico" onClick={() => cambiar((x) => ({ ...x, lineas: x.lineas.map((l) => ({ ...l, importe: "" })) }))}>Limpiar importes fijos</Boton>
            )}
          </div>
        </section>

        <section className="flex flex-col gap-2">
          <div className="flex items-center justify-between">
            <h3 className="font-semibold">Reglas de asignación por empresa</h3>
            <Boton variante="contorno" tamano="chico" onClick={() => cambiar((x) => ({ ...x, reglas: [...x.reglas, { libro: x.subdiario === "Ventas" ? "RVIE" : "RCE", tipo: "", serie: "", ruc: "", impuesto: "" }] }))}>
              Añadir regla
            </Boton>
          </div>
          <p className="text-xs text-muted-foreground">Cada fila es una alternativa. Gana la regla con más campos específicos. La frase debe aparecer en un ítem del XML cotejado. Se ignoran tildes y mayúsculas. Los empates requieren revisión y las notas requieren su propio tipo.</p>
          {p.reglas.map((r, i) => (
            <div key={i} className="grid gap-2 rounded border p-2 sm:grid-cols-6">
              <label className="flex flex-col gap-1 text-xs">Registro
                <select className={CLASE_ENTRADA} value={r.libro} onChange={(e) => regla(i, { libro: e.target.value as "RCE" | "RVIE" })}>
                  <option value="RCE">Compras</option>
                  <option value="RVIE">Ventas</option>
                </select>
              </label>
              <label className="flex flex-col gap-1 text-xs">Tipo
                <select className={CLASE_ENTRADA} value={r.tipo} onChange={(e) => regla(i, { tipo: e.target.value })}>
                  <option value="">Facturas y boletas</option>
                  {TIPOS_DOCUMENTO.filter((t) => /^\d{2}$/.test(t.codigo)).map((t) => <option key={t.codigo} value={t.codigo}>{`${t.codigo} · ${t.descripcion}`}</option>)}
                </select>
              </label>
              <label className="flex flex-col gap-1 text-xs">Serie
                <input className={CLASE_ENTRADA} placeholder="Todas" maxLength={20} value={r.serie} onChange={(e) => regla(i, { serie: e.target.value.toUpperCase().replace(/[^A-Z0-9]/g, "") })} />
              </label>
              <label className="flex flex-col gap-1 text-xs">RUC del tercero
                <input className={CLASE_ENTRADA} placeholder="Todos" maxLength={11} inputMode="numeric" value={r.ruc} onChange={(e) => regla(i, { ruc: e.target.value.replace(/\D/g, "") })} />
              </label>
              <label className="flex flex-col gap-1 text-xs">IGV
                <select className={CLASE_ENTRADA} value={r.impuesto} onChange={(e) => regla(i, { impuesto: e.target.value as "" | "con" | "sin" })}>
                  <option value="">Cualquiera</option>
                  <option value="con">Con IGV</option>
                  <option value="sin">Sin IGV</option>
                </select>
              </label>
              <div className="flex items-end">
                <Boton variante="fantasma" tamano="chico" onClick={() => cambiar((x) => ({ ...x, reglas: x.reglas.filter((_, j) => j !== i) }))}>Quitar regla</Boton>
              </div>
              <label className="flex flex-col gap-1 text-xs sm:col-span-6">Descripción del XML contiene
                <input className={CLASE_ENTRADA} maxLength={100} placeholder="Opcional · Ej. energía eléctrica" value={r.descripcion ?? ""} onChange={(e) => regla(i, { descripcion: e.target.value })} />
              </label>
            </div>
          ))}
        </section>

        <div className="flex flex-wrap gap-4 border-t pt-3 tabular-nums">
          {totales ? (
            <>
              <span>Debe {mostrarImporte(totales.debe)}</span>
              <span>Haber {mostrarImporte(totales.haber)}</span>
              <span className={totales.diferencia !== 0n ? "font-semibold text-destructive" : ""}>Diferencia {mostrarImporte(totales.diferencia)}</span>
            </>
          ) : (
            <span className="text-muted-foreground">Completa las bases y revisa las líneas para ver los totales.</span>
          )}
        </div>

        {mensaje && <p role="alert">{mensaje}</p>}
        {confirmar && (
          <div role="note" className="flex flex-wrap items-center gap-2 rounded border border-destructive/40 p-2">
            <span>Se eliminará la plantilla {inicial.codigo} para toda la empresa.</span>
            <Boton variante="contorno" tamano="chico" disabled={ocupado} onClick={() => setConfirmar(false)}>Cancelar</Boton>
            <Boton variante="peligro" tamano="chico" escribe disabled={ocupado} onClick={eliminar}>Confirmar eliminación</Boton>
          </div>
        )}
        <div className="flex justify-between gap-2">
          {guardada ? (
            <Boton variante="contorno" escribe disabled={ocupado || confirmar} onClick={() => setConfirmar(true)}>
              <Trash2 aria-hidden />
              Eliminar plantilla
            </Boton>
          ) : <span />}
          <Boton escribe disabled={ocupado} onClick={guardar}>{guardada ? "Guardar cambios" : "Guardar plantilla"}</Boton>
        </div>
      </div>
      {formulaDe !== null && (
        <DialogoFormula
          n={formulaDe}
          plantilla={p}
          prueba={prueba}
          alCerrar={() => setFormulaDe(null)}
          alAplicar={(f) => {
            linea(formulaDe - 1, { formula: f.formula, importe: "", omitirCero: f.omitirCero || undefined });
            setPrueba(f.prueba);
            setFormulaDe(null);
          }}
        />
      )}
    </MarcoDialogo>
  );
}

function FilaLinea({
  n,
  l,
  cuentas,
  conFormula,
  resultado,
  error,
  pideCentro,
  pideArea,
  puedeQuitar,
  alCambiar,
  alQuitar,
  alFormula,
}: {
  n: number;
  l: LineaPlantilla;
  cuentas: readonly CuentaPlan[];
  conFormula: boolean;
  resultado: string | null;
  error: string | null;
  pideCentro: boolean;
  pideArea: boolean;
  puedeQuitar: boolean;
  alCambiar: (c: Partial<LineaPlantilla>) => void;
  alQuitar: () => void;
  alFormula: () => void;
}) {
  return (
    <>
      <tr className="align-top">
        <td className="pt-7 pr-2 font-mono">L{n}</td>
        <td className="min-w-52 pr-2">
          <SelectorCuenta linea={n} cuentas={cuentas} valor={l.cuenta} alElegir={(cuenta) => alCambiar({ cuenta, centroCosto: "", area: "" })} />
        </td>
        <td className="min-w-28 pt-6 pr-2"><input aria-label={`Concepto de la línea ${n}`} className={CLASE_ENTRADA} placeholder={`Concepto ${n}`} value={l.concepto} onChange={(e) => alCambiar({ concepto: e.target.value })} /></td>
        <td className="pt-6 pr-2">
          <input
            aria-label={`Fórmula de la línea ${n}`}
            className={`${CLASE_ENTRADA} font-mono`}
            maxLength={LARGO_FORMULA}
            placeholder="B1 * 30%"
            value={l.formula}
            onChange={(e) => {
              const formula = e.target.value;
              alCambiar(formula.trim() ? { formula, importe: "" } : { formula, omitirCero: undefined });
            }}
          />
        </td>
        <td className="pt-6 pr-2">
          <Boton variante="contorno" tamano="chico" title="Funciones y ejemplos" aria-label={`Editar fórmula de la línea ${n}`} onClick={alFormula}>fx</Boton>
        </td>
        <td className="pt-6 pr-2">
          <select aria-label={`Movimiento de la línea ${n}`} className={`${CLASE_ENTRADA} min-w-24`} value={l.lado} onChange={(e) => alCambiar({ lado: e.target.value as "debe" | "haber" })}>
            <option value="debe">Debe</option>
            <option value="haber">Haber</option>
          </select>
        </td>
        <td className="pt-6 pr-2 text-right tabular-nums">
          {conFormula ? (
            <span className="inline-block pt-2">{resultado}</span>
          ) : (
            <input aria-label={`Importe de la línea ${n}`} className={CLASE_ENTRADA} inputMode="decimal" placeholder="0.00" value={l.importe} onChange={(e) => alCambiar({ importe: e.target.value })} />
          )}
        </td>
        <td className="pt-6">
          <Boton variante="fantasma" tamano="icono" disabled={!puedeQuitar} aria-label={`Quitar línea ${n}`} onClick={alQuitar}>
            <Trash2 aria-hidden />
          </Boton>
        </td>
      </tr>
      {(error || (conFormula && l.omitirCero) || pideCentro || pideArea) && (
        <tr>
          <td />
          <td colSpan={7} className="pb-2">
            {error && <p className="text-xs text-destructive">Línea {n} · {error}</p>}
            {conFormula && l.omitirCero && <p className="text-xs text-muted-foreground">Se omitirá esta línea si da cero.</p>}
            <div className="flex gap-2">
              {pideCentro && <label className="flex flex-col gap-1 text-xs">Centro de costo<input className={CLASE_ENTRADA} value={l.centroCosto} onChange={(e) => alCambiar({ centroCosto: e.target.value })} /></label>}
              {pideArea && <label className="flex flex-col gap-1 text-xs">Área<input className={CLASE_ENTRADA} value={l.area} onChange={(e) => alCambiar({ area: e.target.value })} /></label>}
            </div>
          </td>
        </tr>
      )}
    </>
  );
}
