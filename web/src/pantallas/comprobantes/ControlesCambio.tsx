// The voucher's currency and exchange rate: the currency, the kind of rate, the rate itself and
// the date whose quote it takes.
import { CampoFecha } from "../../lib/CamposFecha";
import { comaComoPunto, mostrarTasa } from "../../lib/dinero";
import type { Cotizacion } from "../../lib/modelo/comprobante";
import { Boton, CLASE_ENTRADA } from "../../lib/ui";
import type { Borrador } from "./borradores";
import { resumenCambio, type EstadoCambio, type Modalidad } from "./conversion";

/** The quote lookup of one date, kept with the key it was asked for. */
export interface Consulta {
  clave: string;
  cargando: boolean;
  cotizacion: Cotizacion | null;
  error: string | null;
}

export function ControlesCambio({
  b, moneda, cambio, consulta, alCambiar, alActualizar,
}: {
  b: Borrador;
  moneda: "PEN" | "USD" | null;
  cambio: EstadoCambio;
  consulta: Consulta | null;
  alCambiar: (f: (x: Borrador) => Borrador) => void;
  alActualizar: () => void;
}) {
  const operacion = cambio.operacion ?? moneda;
  const otra = moneda === "PEN" ? "USD" : "PEN";
  const etiquetaMoneda = (m: "PEN" | "USD") => (m === moneda ? `${m} (contable)` : m === "PEN" ? "PEN · Sol" : "USD · Dólar");
  const resumen = resumenCambio({ estado: cambio, fecha: b.fecha, consultando: cambio.consultar && (consulta === null || consulta.cargando), fallo: consulta?.error ?? null });
  return (
    <div className="flex flex-col gap-3">
      <div className="grid gap-3 sm:grid-cols-2">
        <label className="flex flex-col gap-1.5 text-sm font-medium">
          Moneda
          <select
            className={CLASE_ENTRADA}
            disabled={!moneda}
            value={moneda ? (operacion ?? moneda) : ""}
            onChange={(e) => alCambiar((x) => ({ ...x, monedaOperacion: e.target.value as "PEN" | "USD", modalidadCambio: undefined, tasaPactada: undefined }))}
          >
            {moneda ? (
              <>
                <option value={moneda}>{etiquetaMoneda(moneda)}</option>
                <option value={otra}>{etiquetaMoneda(otra)}</option>
              </>
            ) : (
              <option value="">Sin configurar</option>
            )}
          </select>
        </label>
        {moneda && (
          <label className="flex flex-col gap-1.5 text-sm font-medium">
            Tipo de cambio
            <select
              className={CLASE_ENTRADA}
              required={cambio.extranjera}
              value={cambio.extranjera ? (cambio.modalidad ?? "venta") : (b.modalidadCambio ?? "")}
              onChange={(e) => alCambiar((x) => ({ ...x, modalidadCambio: (e.target.value || undefined) as Modalidad | undefined }))}
            >
              {cambio.extranjera ? (
                <>
                  <option value="compra">Compra del día</option>
                  <option value="venta">Venta del día</option>
                  <option value="pactado">Tasa pactada</option>
                </>
              ) : (
                <>
                  <option value="">Del día</option>
                  <option value="pactado">Manual</option>
                </>
              )}
            </select>
          </label>
        )}
      </div>
      {moneda && b.cambioSire && operacion === moneda && (
        <p className="text-sm text-muted-foreground">
          {`TC aplicado por SIRE ${mostrarTasa(b.cambioSire.tasa)} · Importes en ${moneda}.`}
          {cambio.cotizacion && cambio.cotizacion.venta !== b.cambioSire.tasa ? ` Revisa la diferencia con la venta del ${cambio.cotizacion.fecha}.` : ""}
        </p>
      )}
      {moneda && (cambio.modalidad || cambio.extranjera) && (
        <label className="flex flex-col gap-1.5 text-sm font-medium">
          Soles por US$ 1
          {cambio.modalidad === "pactado" ? (
            <input
              className={CLASE_ENTRADA}
              required
              inputMode="decimal"
              pattern="[0-9]{1,4}([.][0-9]{1,6})?"
              title="Usa una tasa con hasta seis decimales, como 3.712"
              value={b.tasaPactada ?? ""}
              onChange={(e) => {
                const v = comaComoPunto(e.target.value);
                alCambiar((x) => ({ ...x, tasaPactada: v }));
              }}
            />
          ) : (
            <input className={CLASE_ENTRADA} readOnly value={cambio.tasa ? mostrarTasa(cambio.tasa) : ""} />
          )}
        </label>
      )}
      {moneda && cambio.modalidad !== "pactado" && (
        <details className="rounded-lg border px-3 py-2 text-sm">
          <summary className="cursor-pointer">{resumen}</summary>
          <div className="flex flex-wrap items-end gap-3 pt-3">
            <label className="flex flex-col gap-1.5 font-medium">
              Fecha de cambio
              <CampoFecha
                required
                valor={b.fechaCambio ?? b.fecha}
                alCambiar={(v) => alCambiar(({ fechaCambio: _anterior, ...x }) => (v === x.fecha && !x.documentoId && !x.cambioSire ? x : { ...x, fechaCambio: v }))}
              />
            </label>
            <Boton variante="contorno" tamano="chico" onClick={alActualizar}>
              Actualizar
            </Boton>
          </div>
        </details>
      )}
    </div>
  );
}
