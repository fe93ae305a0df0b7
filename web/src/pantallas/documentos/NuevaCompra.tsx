// "Nueva compra": a purchase typed by hand into the month's purchase register.
import { useMemo, useRef, useState, type FormEvent } from "react";
import { comaComoPunto } from "../../lib/dinero";
import { Alerta, Boton, CLASE_ENTRADA, MarcoDialogo } from "../../lib/ui";
import { revisarFormulario } from "../../lib/validacion";
import { BloqueDocumento, type DatosDocumento } from "../comprobantes/BloqueDocumento";
import { documentoVacio, nombresConocidos } from "../comprobantes/editor";
import type { RegistrosPeriodo } from "../comprobantes/registros";
import { apiDocumentos } from "./api";
import { compraManual, type FormularioCompra } from "./bandeja";
import { useAccion } from "../../lib/accion";

const IMPORTES = [
  ["base", "Base gravada"],
  ["igv", "IGV / IPM"],
  ["total", "Total"],
] as const;

export function NuevaCompra({ registros, alCerrar, alListo }: { registros: RegistrosPeriodo; alCerrar: () => void; alListo: (mensaje: string) => void }) {
  const { periodo, diario } = registros;
  const [f, setF] = useState<FormularioCompra>(() => ({ ...documentoVacio(""), tipoDocumento: "01", moneda: "PEN", base: "", igv: "", total: "" }));
  const { ocupado, error, ocupar, setError } = useAccion();
  const conocidos = useMemo(() => nombresConocidos([], [], diario.terceros), [diario.terceros]);
  const primero = useRef<HTMLInputElement>(null);
  // A name found for the RUC typed fills the name while it is still empty.
  const nombrar = (ruc: string, nombre: string) => setF((x) => (x.rucTercero === ruc && x.razonSocial.trim() === "" ? { ...x, razonSocial: nombre } : x));

  const cambiar = (c: Partial<FormularioCompra>) => {
    setF((x) => ({ ...x, ...c }));
    setError(null);
  };

  const guardar = async (e: FormEvent<HTMLFormElement>) => {
    e.preventDefault();
    // The party's data first, in one sentence; then each field in its order.
    const documento = compraManual(f);
    if ("error" in documento) return setError(documento.error);
    const problema = revisarFormulario(e.currentTarget);
    if (problema) return setError(problema);
    await ocupar(async () => {
      await apiDocumentos.guardarCompra(periodo, documento);
      alListo("Compra guardada. Puedes preparar el asiento cuando termines de revisarla.");
    });
  };

  return (
    <MarcoDialogo abierto alCerrar={alCerrar} titulo="Nueva compra" ocupado={ocupado} ancho cerrar={null} cerrarEsquina="Cerrar" focoInicial={primero}>
      <form noValidate onSubmit={guardar} aria-label="Nueva compra">
        <fieldset disabled={ocupado} className="flex flex-col gap-4">
          <BloqueDocumento
            titulo="Comprobante del proveedor"
            datos={f}
            requerido
            conocidos={conocidos}
            empresa={periodo.ruc}
            alEncontrar={nombrar}
            alCambiar={(d: DatosDocumento) => cambiar(d)}
            refTipo={primero}
          />
          <div className="grid gap-3 sm:grid-cols-4">
            <label className="flex flex-col gap-1.5 text-sm font-medium">
              Moneda
              <select className={CLASE_ENTRADA} value={f.moneda} onChange={(e) => cambiar({ moneda: e.target.value as "PEN" | "USD" })}>
                <option value="PEN">PEN</option>
                <option value="USD">USD</option>
              </select>
            </label>
            {IMPORTES.map(([k, etiqueta]) => (
              <label key={k} className="flex flex-col gap-1.5 text-sm font-medium">
                {etiqueta}
                <input
                  className={`${CLASE_ENTRADA} text-right tabular-nums`}
                  required
                  inputMode="decimal"
                  placeholder="0.00"
                  pattern="-?[0-9]{1,15}([.][0-9]{1,2})?"
                  title="Usa un importe con hasta dos decimales, como 118.00"
                  value={f[k]}
                  onChange={(e) => cambiar({ [k]: comaComoPunto(e.target.value) })}
                />
              </label>
            ))}
          </div>
          <Alerta texto={error} />
          <div className="flex justify-end">
            <Boton type="submit" escribe>Guardar compra</Boton>
          </div>
        </fieldset>
      </form>
    </MarcoDialogo>
  );
}
