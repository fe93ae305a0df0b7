// The step "Operaciones especiales": notes, customs, foreign currency, operations without IGV and
// the regimes, with the auxiliary control of each document's regime movements.
import { useState } from "react";
import { CampoFecha } from "../../lib/CamposFecha";
import { comaComoPunto } from "../../lib/dinero";
import { useAccion } from "../../lib/accion";
import type { FilaComparada } from "../../lib/sire/comparar";
import {
  REGIMENES, estimarRegimen, movimientoNuevo, revisarMovimiento, type ControlRegimen, type Movimiento,
  type OperacionEspecial, type Regimen,
} from "../../lib/sire/especiales";
import { etiquetaDocumento } from "../../lib/sire/filas";
import { Alerta, Boton, CLASE_ENTRADA, MarcoDialogo } from "../../lib/ui";
import { textoImporte } from "../controlSire/Insignia";
import { apiSire, periodoDePanel } from "./api";
import { ESPECIALES, TODOS, type EspecialesVista, type PedidoEspeciales } from "./especiales";
import type { ResumenSire } from "./vista";

export function PasoEspeciales({
  panel, vista, pedido, setPedido, ocupado, alAbrir, alGuardado,
}: {
  panel: ResumenSire;
  /** The page of operations the worker sent, with the counts. */
  vista: EspecialesVista;
  pedido: PedidoEspeciales;
  setPedido: (p: PedidoEspeciales) => void;
  ocupado: boolean;
  alAbrir: (f: FilaComparada) => void;
  alGuardado: (aviso: string) => void;
}) {
  const { filtro, busqueda } = pedido;
  const [regimen, setRegimen] = useState<OperacionEspecial | null>(null);
  const { pagina: actual, paginas, filas: vistos } = vista;
  const movimiento = panel.movimiento;
  const observaciones = panel.propuesta?.observaciones ?? [];

  return (
    <div className="flex flex-col gap-3 text-sm">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <div>
          <h3 className="text-base font-semibold">{`Operaciones especiales · ${panel.libro}`}</h3>
          <p className="text-muted-foreground">Revisa notas, moneda, aduanas y operaciones sin IGV. Para añadir una constancia busca en todos los documentos.</p>
        </div>
        <Boton tamano="chico" variante="contorno" onClick={() => setPedido({ filtro: TODOS, busqueda: "", pagina: 1 })}>{`Ver todos (${vista.total})`}</Boton>
      </div>
      {movimiento && <p className="text-muted-foreground">{movimiento}</p>}
      {observaciones.length > 0 && (
        <details className="rounded-md border p-2">
          <summary className="cursor-pointer">{`Filas de origen por revisar (${observaciones.length})`}</summary>
          <ul className="mt-1 list-disc pl-5 text-xs">{observaciones.map((o, i) => <li key={i}>{o}</li>)}</ul>
        </details>
      )}
      <div className="flex flex-wrap gap-2">
        {vista.sumas.map(([k, v]) => <span key={k} className="rounded-full border px-2 py-0.5 text-xs">{`${k} · ${v}`}</span>)}
      </div>
      <div className="flex flex-wrap gap-2">
        <select aria-label="Clase de operación" value={filtro} onChange={(e) => setPedido({ ...pedido, filtro: e.target.value, pagina: 1 })} className={CLASE_ENTRADA.replace("w-full", "w-auto")}>
          {vista.filtros.map((o) => <option key={o.valor} value={o.valor}>{o.texto}</option>)}
        </select>
        <input type="search" aria-label="Buscar operación" placeholder="Comprobante, original, tercero o constancia" value={busqueda}
          onChange={(e) => setPedido({ ...pedido, busqueda: e.target.value, pagina: 1 })} className={`${CLASE_ENTRADA} max-w-sm`} />
      </div>
      <div className="overflow-x-auto rounded-lg border">
        <table className="w-full">
          <thead className="bg-muted/40 text-left text-xs text-muted-foreground">
            <tr>
              <th className="px-2 py-1.5">Comprobante</th>
              <th className="px-2 py-1.5">Operación</th>
              <th className="px-2 py-1.5 text-right">{`Total · ${panel.moneda ?? ""}`}</th>
              <th className="px-2 py-1.5">Revisión</th>
              <th className="px-2 py-1.5">Control</th>
            </tr>
          </thead>
          <tbody className="tabular-nums">
            {vistos.map((o) => (
              <tr key={o.fila.llave} className="border-t align-top">
                <td className="px-2 py-1.5">
                  <button type="button" className="font-medium text-primary hover:underline" onClick={() => alAbrir(o.fila)}>{etiquetaDocumento(o.f)}</button>
                  <div className="text-xs text-muted-foreground">{o.f.nombre || o.f.id}</div>
                </td>
                <td className="px-2 py-1.5">{o.tipos.join(" · ") || "General"}<div className="text-xs text-muted-foreground">{o.detalle.join(" · ")}</div></td>
                <td className="px-2 py-1.5 text-right">{textoImporte(o.total)}</td>
                <td className="px-2 py-1.5 text-xs">{o.alertas.length ? <span className="font-medium text-amber-800 dark:text-amber-300">{o.alertas.join(" · ")}</span> : o.fila.estado}</td>
                <td className="px-2 py-1.5">
                  {o.d && o.d.periodo === panel.periodo ? (
                    <Boton tamano="chico" variante="contorno" disabled={ocupado} onClick={() => setRegimen(o)}>{`Regímenes (${o.movimientos.length})`}</Boton>
                  ) : (
                    <span className="text-xs text-muted-foreground">Revisa el período de origen en Documentos tributarios</span>
                  )}
                </td>
              </tr>
            ))}
            {vistos.length === 0 && <tr><td colSpan={5} className="px-2 py-6 text-center text-muted-foreground">No hay documentos para este filtro.</td></tr>}
          </tbody>
        </table>
      </div>
      <div className="flex flex-wrap items-center justify-between gap-2">
        <p className="text-muted-foreground">Los regímenes son controles auxiliares del período. No cambian asientos, cierres ni archivos fiscales.</p>
        <div className="flex items-center gap-2">
          <span>{`${vista.resultados} resultados · ${actual}/${paginas}`}</span>
          <Boton tamano="chico" variante="contorno" disabled={actual <= 1} onClick={() => setPedido({ ...pedido, pagina: actual - 1 })}>Anterior</Boton>
          <Boton tamano="chico" variante="contorno" disabled={actual >= paginas} onClick={() => setPedido({ ...pedido, pagina: actual + 1 })}>Siguiente</Boton>
        </div>
      </div>
      {regimen && (
        <DialogoRegimenes panel={panel} op={regimen} alCerrar={() => setRegimen(null)} alGuardado={() => {
          setRegimen(null);
          setPedido({ ...pedido, filtro: ESPECIALES });
          alGuardado("Control auxiliar actualizado. El registro fiscal se conserva.");
        }} />
      )}
    </div>
  );
}

function DialogoRegimenes({ panel, op, alCerrar, alGuardado }: { panel: ResumenSire; op: OperacionEspecial; alCerrar: () => void; alGuardado: () => void }) {
  const control = (op.e?.control ?? null) as ControlRegimen | null;
  const [movs, setMovs] = useState<Movimiento[]>(() => op.movimientos.map((m) => ({ ...movimientoNuevo("Detracción"), ...m })));
  const [motivo, setMotivo] = useState("");
  const { ocupado, error, ocupar, setError } = useAccion();
  const cerrado = panel.cerrado;
  const inactivo = ocupado || cerrado;
  const cambiar = (i: number, cambio: Partial<Movimiento>) => setMovs((l) => l.map((m, j) => (j === i ? { ...m, ...cambio } : m)));

  const guardar = async () => {
    for (const m of movs) {
      const fallo = revisarMovimiento(m);
      if (fallo) return setError(fallo);
    }
    if (motivo.trim().length < 3) return setError("Indica el motivo de la revisión.");
    await ocupar(async () => {
      await apiSire.guardarRegimenes(periodoDePanel(panel), panel.libro, op.d!.id, control?.revision ?? null, movs, motivo.trim());
      alGuardado();
    });
  };

  const decimal = (i: number, campo: "importe" | "base" | "tasa") => (e: React.ChangeEvent<HTMLInputElement>) => cambiar(i, { [campo]: comaComoPunto(e.target.value) });

  return (
    <MarcoDialogo abierto ancho alCerrar={alCerrar} titulo={`Regímenes · ${etiquetaDocumento(op.f)}`} ocupado={ocupado}
      acciones={!cerrado && (
        <Boton escribe disabled={inactivo || (movs.length === 0 && !control)} onClick={() => void guardar()}>
          {movs.length ? "Guardar control auxiliar" : "Retirar movimientos y conservar historial"}
        </Boton>
      )}
    >
      <div className="flex flex-col gap-3 text-sm">
        <p>{`${op.f.nombre} · ${op.f.moneda} ${textoImporte(op.total)}`}</p>
        {op.detalle.length > 0 && <p className="text-muted-foreground">{op.detalle.join(" · ")}</p>}
        {control?.autor && <p className="text-muted-foreground">{`Última revisión · ${control.autor} · ${control.fecha ? new Date(control.fecha).toLocaleString("es-PE") : ""} · ${control.motivo ?? ""}`}</p>}
        <p>Registra el importe de cada pago o constancia. La base y tasa son opcionales. La estimación sirve de referencia y no determina si corresponde aplicar el régimen.</p>
        {movs.map((m, i) => {
          const estimado = estimarRegimen(m.base, m.tasa);
          return (
            <fieldset key={i} disabled={inactivo} className="grid gap-2 rounded-md border p-3 sm:grid-cols-4">
              <label className="flex flex-col gap-1">Régimen
                <select value={m.tipo} onChange={(e) => cambiar(i, { tipo: e.target.value })} className={CLASE_ENTRADA}>{REGIMENES.map((r) => <option key={r}>{r}</option>)}</select>
              </label>
              <label className="flex flex-col gap-1">Estado
                <select value={m.estado} onChange={(e) => cambiar(i, { estado: e.target.value })} className={CLASE_ENTRADA}><option>Pendiente</option><option>Sustentado</option></select>
              </label>
              <label className="flex flex-col gap-1">Moneda
                <select value={m.moneda} onChange={(e) => cambiar(i, { moneda: e.target.value })} className={CLASE_ENTRADA}><option>PEN</option><option>USD</option></select>
              </label>
              <label className="flex flex-col gap-1">Importe<input inputMode="decimal" value={m.importe} onChange={decimal(i, "importe")} className={CLASE_ENTRADA} /></label>
              <label className="flex flex-col gap-1">Base opcional<input inputMode="decimal" value={m.base} onChange={decimal(i, "base")} className={CLASE_ENTRADA} /></label>
              <label className="flex flex-col gap-1">Tasa (%)<input inputMode="decimal" value={m.tasa} onChange={decimal(i, "tasa")} className={CLASE_ENTRADA} /></label>
              <label className="flex flex-col gap-1">Fecha<CampoFecha valor={m.fecha} alCambiar={(v) => cambiar(i, { fecha: v })} /></label>
              <label className="flex flex-col gap-1">N.º de sustento<input maxLength={50} value={m.numero} onChange={(e) => cambiar(i, { numero: e.target.value.trim() })} className={CLASE_ENTRADA} /></label>
              <div className="flex flex-wrap gap-2 sm:col-span-4">
                {estimado && <Boton type="button" tamano="chico" variante="contorno" onClick={() => cambiar(i, { importe: estimado })}>{`Usar estimación · ${m.moneda} ${estimado}`}</Boton>}
                <Boton type="button" tamano="chico" variante="fantasma" onClick={() => setMovs((l) => l.filter((_, j) => j !== i))}>Quitar</Boton>
              </div>
            </fieldset>
          );
        })}
        {!cerrado && (
          <>
            <div className="flex flex-wrap gap-2">
              {REGIMENES.map((r: Regimen) => (
                <Boton key={r} tamano="chico" variante="contorno" disabled={inactivo || movs.length >= 50} onClick={() => setMovs((l) => [...l, movimientoNuevo(r)])}>{r}</Boton>
              ))}
            </div>
            <label className="flex flex-col gap-1">
              <span className="font-medium">Motivo de la revisión</span>
              <textarea maxLength={500} placeholder="Referencia del pago o motivo de la corrección" value={motivo} disabled={inactivo} onChange={(e) => setMotivo(e.target.value)} className={`${CLASE_ENTRADA} h-16 py-2`} />
            </label>
          </>
        )}
        <Alerta texto={error} />
      </div>
    </MarcoDialogo>
  );
}
