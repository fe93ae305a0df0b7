// The voucher's heading: journal, tax register, date, glosa, currency and exchange rate, and the
// common supporting document.
import type { Ref } from "react";
import { CampoFecha } from "../../lib/CamposFecha";
import type { Periodo } from "../../lib/dinero";
import type { DocumentoComun } from "../../lib/modelo/comprobante";
import { CLASE_ENTRADA } from "../../lib/ui";
import type { SubdiarioDiario } from "./api";
import { BloqueDocumento } from "./BloqueDocumento";
import type { Borrador } from "./borradores";
import { ControlesCambio, type Consulta } from "./ControlesCambio";
import type { EstadoCambio } from "./conversion";
import { cambiarFecha, cambiarSubdiario, primerDia, ultimoDia, type Arrastre, type Registro } from "./editor";
import { SelectorSubdiario } from "./EditorSelector";

export function CabeceraComprobante({
  cabecera, glosa, b, periodo, subdiarios, editando, arrastre, registro, porSubdiario, moneda, cambio, consulta, alActualizarCambio, comunRequerido, conocidos, cambiar, nombrarRuc,
}: {
  cabecera: Ref<HTMLElement>;
  glosa: Ref<HTMLInputElement>;
  b: Borrador;
  periodo: Pick<Periodo, "ruc" | "year" | "month">;
  subdiarios: readonly SubdiarioDiario[];
  /** A posted voucher is being edited: its journal stays. */
  editando: boolean;
  arrastre: Arrastre | null;
  registro: Registro;
  porSubdiario: boolean;
  moneda: "PEN" | "USD" | null;
  cambio: EstadoCambio;
  consulta: Consulta | null;
  alActualizarCambio: () => void;
  comunRequerido: boolean;
  conocidos: readonly { ruc: string; nombre: string }[];
  cambiar: (f: (x: Borrador) => Borrador) => void;
  nombrarRuc: (ruc: string, nombre: string) => void;
}) {
  return (
    <section ref={cabecera} className="flex min-w-0 flex-col gap-4 rounded-xl border bg-card p-4">
      <h2 className="text-base font-semibold">Comprobante</h2>
      <SelectorSubdiario subdiarios={subdiarios} valor={b.subdiario} alElegir={(v) => cambiar((x) => cambiarSubdiario(x, v, subdiarios, arrastre))} fijo={editando} />
      <label className="flex flex-col gap-1.5 text-sm font-medium">
        Registro tributario
        <select
          className={CLASE_ENTRADA}
          disabled={porSubdiario || Boolean(b.documentoId)}
          value={registro ?? ""}
          onChange={(e) => cambiar((x) => ({ ...x, compra: e.target.value === "compra", venta: e.target.value === "venta" }))}
        >
          <option value="">Sin registro</option>
          <option value="compra">Compras</option>
          <option value="venta">Ventas e ingresos</option>
        </select>
      </label>
      {b.resumenCompra && <p className="text-sm text-muted-foreground">{b.resumenCompra}</p>}
      <label className="flex flex-col gap-1.5 text-sm font-medium">
        Fecha contable
        <CampoFecha required min={primerDia(periodo)} max={ultimoDia(periodo)} valor={b.fecha} alCambiar={(v) => cambiar((x) => cambiarFecha(x, v))} />
      </label>
      <label className="flex flex-col gap-1.5 text-sm font-medium">
        {`Glosa del comprobante${b.fuenteGlosa ? ` · ${b.fuenteGlosa}` : ""}`}
        <input
          ref={glosa}
          required
          className={CLASE_ENTRADA}
          value={b.glosa}
          onChange={(e) => cambiar((x) => ({ ...x, glosa: e.target.value, fuenteGlosa: undefined }))}
        />
      </label>
      <ControlesCambio b={b} moneda={moneda} cambio={cambio} consulta={consulta} alCambiar={cambiar} alActualizar={alActualizarCambio} />
      <BloqueDocumento
        titulo="Documento de sustento común"
        datos={b.documentoComun}
        requerido={comunRequerido}
        alCambiar={(d) => cambiar((x) => ({ ...x, documentoComun: { ...x.documentoComun, ...d } as DocumentoComun }))}
        empresa={periodo.ruc}
        alEncontrar={nombrarRuc}
        conocidos={conocidos}
        extra={
          !editando && (
            <label className="flex flex-col gap-1.5 text-sm font-medium">
              Autonumeración
              <select className={CLASE_ENTRADA} value={b.numeracion ?? "manual"} onChange={(e) => cambiar((x) => ({ ...x, numeracion: e.target.value as Borrador["numeracion"] }))}>
                <option value="manual">Manual</option>
                <option value="subir">Aumentar (+1)</option>
                <option value="bajar">Disminuir (−1)</option>
              </select>
            </label>
          )
        }
      />
    </section>
  );
}
