// The panel "Intereses diferidos · 373" above the financial position: how the debit balance of
// each 373 account of the cut-off is presented against the debts that include it.
import { useMemo, useState } from "react";
import { mostrarImporteConSigno } from "../../lib/dinero";
import { tituloRubro } from "../../lib/estados/clasificacion";
import { apiEstados, etiquetaMes, type FilaInteres } from "../../lib/estados/datos";
import type { EstadoFinanciero } from "../../lib/estados/estados";
import { netoPorPlazo, validarDistribucion } from "../../lib/estados/intereses373";
import { useAccion } from "../../lib/accion";
import { Alerta, Boton, CLASE_ENTRADA } from "../../lib/ui";
import { admitePlazos, candidatas, conPlazos, cuentasDelPanel, elegirDeuda, filaNueva, pendiente, pideRevision, textoImporte, type CuentaPanel } from "./intereses";

export function PanelIntereses({ ruc, puedeEditar, estado, guardadas, moneda, alGuardar }: {
  ruc: string;
  puedeEditar: boolean;
  estado: EstadoFinanciero;
  guardadas: FilaInteres[];
  moneda: string | null;
  alGuardar: () => void;
}) {
  const [filas, setFilas] = useState<FilaInteres[]>(guardadas);
  const { ocupado: guardando, error: fallo, ocupar } = useAccion();
  // Opened by the user or by something to review; it stays open once the review is done.
  const [abierto, setAbierto] = useState(false);
  const { saldos, corte } = estado;
  const cuentas = cuentasDelPanel(saldos, guardadas, filas);
  const errores = useMemo(() => validarDistribucion(saldos, filas).errores, [saldos, filas]);
  const opciones = useMemo(() => candidatas(saldos, mostrarImporteConSigno), [saldos]);
  if (cuentas.length === 0) return null;
  const revisar = errores.size > 0 || cuentas.some(pideRevision);
  const cambiadas = JSON.stringify(filas) !== JSON.stringify(guardadas);
  const divisa = moneda ?? "";
  const cambiar = (i: number, f: FilaInteres) => setFilas((x) => x.map((y, k) => (k === i ? f : y)));
  const guardar = () =>
    ocupar(async () => {
      await apiEstados.guardarIntereses(ruc, corte.anio, corte.mes, guardadas, filas);
      alGuardar();
    });
  return (
    <details open={abierto || revisar} onToggle={(e) => setAbierto(e.currentTarget.open)} className={`rounded-lg border px-4 py-3 text-sm ${revisar ? "border-amber-500/50 bg-amber-500/10" : ""}`}>
      <summary className="cursor-pointer font-semibold">{`Intereses diferidos · 373 · ${etiquetaMes(corte)} · ${revisar ? "Revisar clasificación" : "Ver distribución"}`}</summary>
      <div className="mt-3 flex flex-col gap-4">
        <p className="text-muted-foreground">Selecciona solo deudas que incluyan intereses futuros. Comprueba el cronograma para evitar descontarlos dos veces. Usa una fila por cuenta de deuda.</p>
        {cuentas.map((c) => (
          <Cuenta key={c.cuenta} c={c} divisa={divisa} editable={puedeEditar && !guardando} error={errores.get(c.cuenta)} opciones={opciones} filas={filas}
            alCambiar={cambiar} alQuitar={(i) => setFilas((x) => x.filter((_, k) => k !== i))} alAnadir={(f) => setFilas((x) => [...x, f])} />
        ))}
        <p className="text-muted-foreground">{`Solo afecta la presentación de ${etiquetaMes(corte)}. Al quitar todas las filas de una cuenta se vuelve al rubro del plan. Los asientos y saldos se conservan.`}</p>
        {puedeEditar ? (
          <div className="flex flex-wrap items-center gap-2">
            <Boton tamano="chico" escribe disabled={!cambiadas || guardando || errores.size > 0} onClick={() => void guardar()}>
              {guardando ? "Guardando…" : "Guardar distribución"}
            </Boton>
            <Boton variante="contorno" tamano="chico" disabled={!cambiadas || guardando} onClick={() => setFilas(guardadas)}>Descartar cambios</Boton>
          </div>
        ) : (
          <p className="text-muted-foreground">Solo un administrador con permiso de escritura puede modificar la distribución.</p>
        )}
        <Alerta texto={fallo} />
      </div>
    </details>
  );
}

function Cuenta({ c, divisa, editable, error, opciones, filas, alCambiar, alQuitar, alAnadir }: {
  c: CuentaPanel;
  divisa: string;
  editable: boolean;
  error?: string;
  opciones: ReturnType<typeof candidatas>;
  filas: FilaInteres[];
  alCambiar: (i: number, f: FilaInteres) => void;
  alQuitar: (i: number) => void;
  alAnadir: (f: FilaInteres) => void;
}) {
  const s = c.saldo;
  return (
    <section aria-label={`Cuenta ${c.cuenta}`} className="flex flex-col gap-2 rounded-md border bg-card p-3">
      <div className="flex flex-wrap justify-between gap-2">
        <span className="font-medium">{`${c.cuenta} · ${s?.descripcion ?? "Sin movimientos"}`}</span>
        <span className="tabular-nums">{`Saldo ${divisa} ${mostrarImporteConSigno(s?.neto ?? 0n)}`}</span>
      </div>
      {c.filas.length === 0 && <p className="text-muted-foreground">{`Sin distribución mensual. Se aplica el rubro del plan ${s?.balance ? tituloRubro(s.balance) : "sin rubro de balance"}.`}</p>}
      {c.filas.map(({ fila, indice }) => {
        const elegida = opciones.find((o) => o.cuenta === fila.deuda && o.rubro === fila.rubro);
        const partes = fila.bruto !== undefined ? netoPorPlazo(fila) : null;
        return (
          <div key={indice} className="flex flex-col gap-2 border-t pt-2">
            <div className="flex flex-wrap items-end gap-2">
              <label className="flex min-w-72 flex-1 flex-col gap-1">
                Deuda y rubro de presentación
                <select className={CLASE_ENTRADA} disabled={!editable} value={elegida ? elegida.valor : fila.deuda ? "revisar" : ""}
                  onChange={(e) => { const o = opciones.find((x) => x.valor === e.target.value); if (o) alCambiar(indice, elegirDeuda(fila, o)); }}>
                  <option value="" disabled>Selecciona una cuenta acreedora</option>
                  {!elegida && fila.deuda && <option value="revisar" disabled>{`${fila.deuda} · ${fila.rubro} · Revisar`}</option>}
                  {opciones.map((o) => <option key={o.valor} value={o.valor}>{o.texto}</option>)}
                </select>
              </label>
              <label className="flex w-40 flex-col gap-1">
                {`Intereses (${divisa})`}
                <input className={CLASE_ENTRADA} inputMode="decimal" disabled={!editable} value={fila.importe} onChange={(e) => alCambiar(indice, { ...fila, importe: textoImporte(e.target.value) })} />
              </label>
              {editable && <Boton variante="contorno" tamano="chico" onClick={() => alQuitar(indice)}>Quitar</Boton>}
            </div>
            {admitePlazos(fila.rubro) && (
              <label className="flex items-center gap-2">
                <input type="checkbox" disabled={!editable} checked={fila.bruto !== undefined} onChange={(e) => alCambiar(indice, conPlazos(fila, e.target.checked, elegida?.acreedor ?? 0n))} />
                Separar la deuda y los intereses por vencimiento
              </label>
            )}
            {fila.bruto !== undefined && (
              <div className="flex flex-col gap-2 pl-6">
                <p className="text-muted-foreground">Usa el cronograma de la cuenta completa. El resto se presenta a corto plazo.</p>
                <div className="flex flex-wrap gap-2">
                  <label className="flex w-56 flex-col gap-1">
                    Deuda a largo plazo con intereses
                    <input className={CLASE_ENTRADA} inputMode="decimal" disabled={!editable} value={fila.deudaLarga ?? ""} onChange={(e) => alCambiar(indice, { ...fila, deudaLarga: textoImporte(e.target.value) })} />
                  </label>
                  <label className="flex w-56 flex-col gap-1">
                    Intereses incluidos a largo plazo
                    <input className={CLASE_ENTRADA} inputMode="decimal" disabled={!editable} value={fila.interesLargo ?? ""} onChange={(e) => alCambiar(indice, { ...fila, interesLargo: textoImporte(e.target.value) })} />
                  </label>
                </div>
                {!error && partes && <p className="tabular-nums">{`Deuda neta a corto plazo ${mostrarImporteConSigno(partes.corto)} · A largo plazo ${mostrarImporteConSigno(partes.largo)}`}</p>}
              </div>
            )}
          </div>
        );
      })}
      {editable && s && s.neto > 0n && s.balance !== null && (
        <div className="flex flex-wrap items-center gap-3">
          <Boton variante="contorno" tamano="chico" disabled={opciones.length === 0} onClick={() => alAnadir(filaNueva(s, filas))}>
            {c.filas.length ? "Añadir otra deuda" : "Asignar deuda"}
          </Boton>
          <span className="text-muted-foreground">
            {opciones.length === 0 ? "No hay deudas acreedoras disponibles. Revisa el plan y el Mayor." : `Pendiente de distribuir ${mostrarImporteConSigno(pendiente(s, filas))}`}
          </span>
        </div>
      )}
      <Alerta texto={error} />
    </section>
  );
}
