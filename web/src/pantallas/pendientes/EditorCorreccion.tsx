// The correction of a pending item: its rows, required data, totals, the one-cent suggestion and
// the destinations posting will add, then "Guardar y contabilizar".
import { useCallback, useEffect, useMemo, useState } from "react";
import { CampoFecha } from "../../lib/CamposFecha";
import { comaComoPunto } from "../../lib/dinero";
import { useAccion } from "../../lib/accion";
import { textoDeFallo } from "../../lib/invocar";
import { Boton, CLASE_ENTRADA } from "../../lib/ui";
import { calcularDestinos, planPorCodigo } from "../comprobantes/destinos";
import { CajaAmarre, TablaDestinos } from "../comprobantes/EditorDestinos";
import { apiPendientes, type DatosCorreccion, type Pendiente, type PlanPendiente } from "./api";
import {
  aplicarSugerencia, camposExigidos, CAMPOS_DOCUMENTO, cuentasOfrecidas, etiquetaPeriodoPendiente, filasIniciales, filaVacia, lineasEnviadas, MENSAJE_DATOS,
  mensajeFila, puedeGuardar, revisarFilas, sugerenciaCentavo, textoTotales, type Fila,
} from "./pendientes";

const COLUMNAS = [
  ["cuenta", "Cuenta"],
  ["anexo", "Anexo"],
  ["referencia", "Referencia"],
  ["centroCosto", "Centro de costo"],
  ["debe", "Debe"],
  ["haber", "Haber"],
] as const;

export function EditorCorreccion({ item, alOcupado, alContabilizado }: { item: Pendiente; alOcupado: (si: boolean) => void; alContabilizado: (numero: number) => void }) {
  const mes = { ruc: item.ruc, ejercicio: item.ejercicio, mes: item.mes };
  const [filas, setFilas] = useState<Fila[]>(() => filasIniciales(item.original.lineas));
  const [glosa, setGlosa] = useState(item.original.glosa ?? "");
  const [motivo, setMotivo] = useState("");
  const [plan, setPlan] = useState<PlanPendiente | null>(null);
  const { error, ocupado: guardando, ocupar, setError } = useAccion();
  // The link confirmed, for the lines as they were when ticked.
  const [confirmado, setConfirmado] = useState(false);

  const cargarPlan = useCallback(async () => {
    try {
      setPlan(await apiPendientes.plan(mes));
      setError(null);
    } catch (fallo) {
      setError(textoDeFallo(fallo));
    }
    // The item's month is fixed for the editor's life.
  }, [item.id]);
  useEffect(() => void cargarPlan(), [cargarPlan]);

  const ofrecidas = useMemo(() => cuentasOfrecidas(plan?.cuentas ?? []), [plan]);
  const porCodigo = useMemo(() => planPorCodigo(plan?.cuentas ?? []), [plan]);
  const revision = revisarFilas(filas, ofrecidas);
  const cuadra = revision.erronea === 0 && revision.descuadre === 0n && revision.debe > 0n;
  const calculo = useMemo(
    () =>
      calcularDestinos({
        lineas: cuadra ? filas.map((f) => ({ cuenta: f.cuenta.trim(), debe: f.debe, haber: f.haber, centroCosto: f.centroCosto.trim() })) : [],
        plan: porCodigo,
        reservas: plan?.reservas ?? [],
        fecha: item.original.fecha,
      }),
    [cuadra, filas, porCodigo, plan, item.original.fecha],
  );
  const sugerencia = sugerenciaCentavo(filas, revision);
  const [sumas, diferencia] = textoTotales(revision);

  const editar = (nuevas: Fila[]) => {
    setFilas(nuevas);
    setConfirmado(false);
  };
  const cambiar = (i: number, k: keyof Fila, valor: string) => editar(filas.map((f, n) => (n === i ? { ...f, [k]: valor } : f)));

  const guardable =
    !guardando && puedeGuardar({ plan: plan !== null, glosa, motivo, filas, revision, errores: calculo.errores, amarre: calculo.amarre, confirmado });

  const guardar = async () => {
    const datos: DatosCorreccion = { glosa, motivo, lineas: lineasEnviadas(filas, ofrecidas), destinos: calculo.destinos };
    if (calculo.amarre) {
      datos.amarre = calculo.amarre;
      datos.confirmarAmarre = confirmado;
    }
    alOcupado(true);
    await ocupar(async () => alContabilizado(await apiPendientes.corregir(mes, item.id, datos)));
    alOcupado(false);
  };

  return (
    <section aria-label="Corrección" className="flex flex-col gap-3 rounded-lg border p-4 text-sm">
      <h3 className="font-semibold">{`Corregir y contabilizar en ${etiquetaPeriodoPendiente(item)} · PEN`}</h3>
      <label className="flex flex-col gap-1.5 font-medium">
        Glosa
        <input className={CLASE_ENTRADA} value={glosa} onChange={(e) => setGlosa(e.target.value)} />
      </label>
      <datalist id={`cuentas-${item.id}`}>
        {[...ofrecidas.values()].map((c) => (
          <option key={c.cuenta} value={c.cuenta}>{`${c.cuenta} ${c.descripcion}`}</option>
        ))}
      </datalist>
      <div className="overflow-x-auto rounded-lg border">
        <table className="w-full">
          <thead className="border-b bg-muted/50 text-left text-muted-foreground">
            <tr>
              {COLUMNAS.map(([, t]) => (
                <th key={t} className="px-2 py-1.5 font-medium">{t}</th>
              ))}
              <th className="px-2 py-1.5" />
            </tr>
          </thead>
          <tbody>
            {filas.map((f, i) => (
              <tr key={i} className="border-b last:border-0">
                {COLUMNAS.map(([k, t]) => (
                  <td key={k} className="px-2 py-1">
                    <input
                      aria-label={`${t} ${i + 1}`}
                      className={`${CLASE_ENTRADA} ${k === "debe" || k === "haber" ? "text-right" : ""}`}
                      list={k === "cuenta" ? `cuentas-${item.id}` : undefined}
                      inputMode={k === "debe" || k === "haber" ? "decimal" : undefined}
                      value={f[k]}
                      onChange={(e) => cambiar(i, k, k === "debe" || k === "haber" ? comaComoPunto(e.target.value) : e.target.value)}
                    />
                  </td>
                ))}
                <td className="px-2 py-1">
                  <Boton variante="fantasma" tamano="chico" disabled={filas.length <= 2} onClick={() => editar(filas.filter((_, n) => n !== i))}>
                    {`Quitar partida ${i + 1}`}
                  </Boton>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      {filas.map((f, i) => {
        const campos = camposExigidos(ofrecidas.get(f.cuenta.trim())?.configuracion);
        if (campos.length === 0) return null;
        return (
          <fieldset key={i} className="flex flex-wrap gap-3 rounded-md border p-3">
            <legend className="px-1 font-medium">{`Partida ${i + 1}`}</legend>
            {CAMPOS_DOCUMENTO.filter(([k]) => campos.includes(k)).map(([k, etiqueta]) => (
              <label key={k} className="flex flex-col gap-1">
                {etiqueta}
                {k === "fechaDocumento" || k === "vencimiento" ? (
                  <CampoFecha valor={f[k] ?? ""} alCambiar={(v) => cambiar(i, k, v)} />
                ) : (
                  <input className={CLASE_ENTRADA} value={f[k] ?? ""} onChange={(e) => cambiar(i, k, e.target.value)} />
                )}
              </label>
            ))}
          </fieldset>
        );
      })}
      {plan && revision.erronea > 0 && <p className="text-destructive">{mensajeFila(revision.erronea)}</p>}
      {plan && revision.faltan && <p className="text-destructive">{MENSAJE_DATOS}</p>}
      <p className="tabular-nums">
        {sumas}
        <span className={revision.descuadre !== 0n ? "text-destructive" : ""}>{diferencia}</span>
      </p>
      {sugerencia && (
        <div className="flex flex-wrap items-center gap-3 rounded-lg border border-amber-300 bg-amber-50 p-3 dark:bg-amber-950">
          <p className="flex-1">{sugerencia.texto}</p>
          <Boton variante="contorno" tamano="chico" onClick={() => editar(aplicarSugerencia(filas, sugerencia))}>
            Aplicar a las tres partidas
          </Boton>
        </div>
      )}
      {calculo.errores.length > 0 ? (
        calculo.errores.map((e) => (
          <p key={e} className="text-destructive">{e}</p>
        ))
      ) : (
        <>
          <CajaAmarre amarre={calculo.amarre} moneda="PEN" pendientes={calculo.destinos} confirmado={confirmado} alConfirmar={setConfirmado} />
          <TablaDestinos filas={calculo.destinos} moneda="PEN" titulo="Destinos que se añadirán al contabilizar" />
          <TablaDestinos filas={calculo.diferidos} moneda="PEN" titulo="Destinos diferidos · fuera de este asiento" />
        </>
      )}
      <Boton variante="contorno" tamano="chico" className="w-fit" onClick={() => editar([...filas, filaVacia()])}>
        Añadir partida
      </Boton>
      <label className="flex flex-col gap-1.5 font-medium">
        Motivo de la corrección
        <textarea
          className={`${CLASE_ENTRADA} h-20 py-2`}
          maxLength={500}
          placeholder="Explica el cambio y su sustento (mínimo 5 caracteres)"
          value={motivo}
          onChange={(e) => setMotivo(e.target.value)}
        />
      </label>
      {error && (
        <div className="flex flex-wrap items-center gap-3">
          <p role="alert" className="text-destructive">{error}</p>
          <Boton variante="contorno" tamano="chico" disabled={guardando} onClick={() => void cargarPlan()}>
            Actualizar plan sin perder cambios
          </Boton>
        </div>
      )}
      <Boton escribe className="w-fit" disabled={!guardable} onClick={() => void guardar()}>
        {guardando ? "Contabilizando…" : "Guardar y contabilizar"}
      </Boton>
    </section>
  );
}
