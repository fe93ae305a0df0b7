// "Seleccionar período": a year and a month of the selected company, opened with `abrir_periodo`.
import { useState, type FormEvent } from "react";
import { MESES } from "../../lib/dinero";
import { Formulario } from "../../lib/Formulario";
import { useAccion } from "../../lib/accion";
import { Alerta, Boton, CLASE_ENTRADA, Campo, MarcoDialogo } from "../../lib/ui";
import { OTRO_ANIO, aniosDelDialogo, leerAnio } from "./periodo";
import type { Seleccion } from "./useSeleccion";

export function DialogoPeriodo({ seleccion, alOcupado }: { seleccion: Seleccion; alOcupado?: (ocupado: boolean) => void }) {
  const { empresa, periodo, dialogo, setDialogo } = seleccion;
  const [ocupado, setOcupado] = useState(false);
  const abierto = dialogo === "periodo" && empresa !== null;
  const marcarOcupado = (v: boolean) => {
    setOcupado(v);
    alOcupado?.(v);
  };
  return (
    <MarcoDialogo abierto={abierto} ocupado={ocupado} alCerrar={() => setDialogo(null)} titulo="Seleccionar período">
      {/* Keyed so that every opening starts from the open period. */}
      {abierto && <FormularioPeriodo key={`${empresa.ruc}-${periodo?.year}-${periodo?.month}`} seleccion={seleccion} ocupado={ocupado} alOcupado={marcarOcupado} />}
    </MarcoDialogo>
  );
}

function FormularioPeriodo({ seleccion, ocupado, alOcupado }: { seleccion: Seleccion; ocupado: boolean; alOcupado: (ocupado: boolean) => void }) {
  const { empresa, periodo } = seleccion;
  const hoy = new Date();
  const primer = empresa?.firstYear ?? 1;
  const { anios, inicial } = aniosDelDialogo(primer, periodo ? Number(periodo.year) : hoy.getFullYear(), hoy.getFullYear());
  const [anio, setAnio] = useState(String(inicial));
  const [otro, setOtro] = useState("");
  const [mes, setMes] = useState(periodo?.month ?? hoy.getMonth() + 1);
  const { error, ocupar, setError } = useAccion();

  const enviar = async (e: FormEvent) => {
    e.preventDefault();
    const elegido = anio === OTRO_ANIO ? leerAnio(otro, primer) : Number(anio);
    if (elegido === null) return;
    // The dialog around the form holds the busy state.
    alOcupado(true);
    await ocupar(() => seleccion.abrirPeriodo(elegido, mes));
    alOcupado(false);
  };

  return (
    <Formulario alEnviar={enviar} alFallar={setError} className="flex flex-col gap-4">
      <Campo etiqueta="Año">
        <select value={anio} onChange={(e) => setAnio(e.target.value)} className={CLASE_ENTRADA}>
          {anios.map((a) => (
            <option key={a} value={a}>{a}</option>
          ))}
          <option value={OTRO_ANIO}>Otro año…</option>
        </select>
      </Campo>
      {anio === OTRO_ANIO && (
        <Campo etiqueta="Ingresar año">
          <input type="number" required min={primer} max={9999} step={1} value={otro} onChange={(e) => setOtro(e.target.value)} className={CLASE_ENTRADA} />
        </Campo>
      )}
      <Campo etiqueta="Mes">
        <select value={mes} onChange={(e) => setMes(Number(e.target.value))} className={CLASE_ENTRADA}>
          {MESES.map((nombre, i) => (
            <option key={nombre} value={i + 1}>{nombre}</option>
          ))}
        </select>
      </Campo>
      <Alerta texto={error} />
      <Boton type="submit" disabled={ocupado}>Abrir período</Boton>
    </Formulario>
  );
}
