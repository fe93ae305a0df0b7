// The rounding review dialog, in its two forms: the SIRE preliminary register and the batch.
import { useState } from "react";
import { textoDeFallo } from "../invocar";
import { Alerta, Boton, MarcoDialogo } from "../ui";
import { pieRedondeos, puedeAprobar, textoDiferencia, TEXTOS_REDONDEO, type FormaRedondeo, type LineaRedondeo } from "./redondeos";

export function DialogoRedondeos({
  forma,
  titulo,
  moneda,
  lineas,
  alConfirmar,
  alCerrar,
}: {
  forma: FormaRedondeo;
  /** Shown under the dialog's own title, with the currency. */
  titulo: string;
  moneda: string;
  lineas: readonly LineaRedondeo[];
  /** Receives the marked ids; a rejection is shown in the dialog, which stays open. */
  alConfirmar: (ids: Set<string>) => void | Promise<void>;
  alCerrar: () => void;
}) {
  const [marcadas, setMarcadas] = useState<Set<string>>(new Set());
  const [ocupado, setOcupado] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const justificadas = lineas.filter((l) => l.justificado);
  const todas = lineas.length > 0 && lineas.every((l) => marcadas.has(l.id));
  const marcar = (id: string, si: boolean) =>
    setMarcadas((m) => {
      const n = new Set(m);
      if (si) n.add(id);
      else n.delete(id);
      return n;
    });

  const confirmar = async () => {
    setOcupado(true);
    setError(null);
    try {
      await alConfirmar(marcadas);
      alCerrar();
    } catch (fallo) {
      setError(textoDeFallo(fallo));
    } finally {
      setOcupado(false);
    }
  };

  return (
    <MarcoDialogo
      abierto
      alCerrar={alCerrar}
      titulo={TEXTOS_REDONDEO.titulo[forma]}
      ocupado={ocupado}
      ancho
      acciones={
        <Boton escribe disabled={!puedeAprobar(marcadas, ocupado)} onClick={confirmar}>
          {ocupado ? "Guardando…" : TEXTOS_REDONDEO.confirmar[forma]}
        </Boton>
      }
    >
      <div className="flex flex-col gap-3 text-sm">
        <p className="text-muted-foreground">{`${titulo} · ${moneda}`}</p>
        <p>{TEXTOS_REDONDEO.comun}</p>
        <p>{TEXTOS_REDONDEO.forma[forma]}</p>
        {justificadas.length > 0 && (
          <div className="flex flex-wrap items-center gap-2">
            <span>{`${justificadas.length} con redondeo justificado por XML`}</span>
            <Boton variante="contorno" tamano="chico" onClick={() => setMarcadas(new Set(justificadas.map((l) => l.id)))}>
              Marcar solo justificados
            </Boton>
          </div>
        )}
        <div className="max-h-[50vh] overflow-auto rounded-lg border">
          <table className="w-full">
            <thead className="sticky top-0 bg-muted text-left text-xs text-muted-foreground">
              <tr>
                <th scope="col" className="px-2 py-1.5">
                  <input type="checkbox" aria-label="Marcar todos los redondeos mostrados" checked={todas} onChange={(e) => setMarcadas(e.target.checked ? new Set(lineas.map((l) => l.id)) : new Set())} />
                </th>
                <th scope="col" className="px-2 py-1.5">Comprobante</th>
                <th scope="col" className="px-2 py-1.5 text-right">Base fiscal</th>
                <th scope="col" className="px-2 py-1.5 text-right">IGV</th>
                <th scope="col" className="px-2 py-1.5 text-right">Total</th>
                <th scope="col" className="px-2 py-1.5 text-right">Ajuste contable</th>
                <th scope="col" className="px-2 py-1.5 text-right">Partida contable</th>
              </tr>
            </thead>
            <tbody className="tabular-nums">
              {lineas.map((l) => (
                <tr key={l.id} className={`border-t ${marcadas.has(l.id) ? "bg-accent" : ""}`}>
                  <td className="px-2 py-1.5">
                    <input type="checkbox" aria-label={`Aprobar ${l.comprobante}`} checked={marcadas.has(l.id)} onChange={(e) => marcar(l.id, e.target.checked)} />
                  </td>
                  <td className="px-2 py-1.5">
                    <div className="font-medium">{l.comprobante}</div>
                    <div className="text-xs text-muted-foreground">{l.tercero}</div>
                    {l.justificado !== undefined && <div className="text-xs">{l.justificado ? "Justificado por XML" : "Sin justificar por XML"}</div>}
                  </td>
                  <td className="px-2 py-1.5 text-right">{l.ajuste.original}</td>
                  <td className="px-2 py-1.5 text-right">{l.ajuste.igv}</td>
                  <td className="px-2 py-1.5 text-right">{l.ajuste.total}</td>
                  <td className="px-2 py-1.5 text-right">{textoDiferencia(l.ajuste.diferencia)}</td>
                  <td className="px-2 py-1.5 text-right">{l.ajuste.ajustada}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
        <p className="tabular-nums">{pieRedondeos(lineas, marcadas, moneda)}</p>
        <Alerta texto={error} />
      </div>
    </MarcoDialogo>
  );
}
