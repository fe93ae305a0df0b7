// "Destinos de una migración anterior": the single destinations an earlier migration left
// pending, proposed by the server and applied at 100 % with the proposal's fingerprint.
import { useState } from "react";
import { useAccion } from "../../lib/accion";
import { Alerta, Boton } from "../../lib/ui";
import { apiDestinosMigracion, type ResumenDestinos } from "./api";

export function DestinosMigracion({ ruc, alAplicar }: { ruc: string; alAplicar: () => void }) {
  const [propuesta, setPropuesta] = useState<ResumenDestinos | null>(null);
  const [hecho, setHecho] = useState<string | null>(null);
  const { ocupado, error, ocupar: ejecutar } = useAccion();


  return (
    <section className="flex flex-col gap-2 rounded-xl border bg-card p-4 text-sm">
      <h2 className="text-base font-semibold">Destinos de una migración anterior</h2>
      {hecho && <p>{hecho}</p>}
      {!propuesta && (
        <div>
          <Boton
            variante="contorno"
            disabled={ocupado}
            onClick={() =>
              void ejecutar(async () => {
                setHecho(null);
                setPropuesta(await apiDestinosMigracion.revisar(ruc));
              })
            }
          >
            Detectar destinos únicos
          </Boton>
        </div>
      )}
      {propuesta && propuesta.cuentas > 0 && (
        <>
          <p>Se aplicarán al 100 % por asiento en todos los ejercicios. Las reglas guardadas y las partidas históricas se conservan.</p>
          <details>
            <summary>{`Origen · cargo / abono (${propuesta.reglas.length})`}</summary>
            <ul className="mt-1 list-disc pl-5">
              {propuesta.reglas.map((r) => (
                <li key={r}>{r}</li>
              ))}
            </ul>
          </details>
        </>
      )}
      {propuesta && propuesta.cuentas === 0 && (
        <p>Las propuestas guardadas no permiten aplicar más reglas seguras. Puedes volver a analizar la copia en Migración contable.</p>
      )}
      {propuesta && (
        <div className="flex flex-wrap gap-2">
          {propuesta.cuentas > 0 && (
            <Boton
              escribe
              disabled={ocupado}
              onClick={() =>
                void ejecutar(async () => {
                  const r = await apiDestinosMigracion.aplicar(ruc, propuesta.huella);
                  setPropuesta(null);
                  setHecho(`Se configuraron ${r.cuentas} destinos únicos. Se conservó el diario histórico.`);
                  alAplicar();
                })
              }
            >
              {`Aplicar ${propuesta.cuentas} destinos únicos`}
            </Boton>
          )}
          <Boton variante="contorno" disabled={ocupado} onClick={() => setPropuesta(null)}>
            Cerrar
          </Boton>
        </div>
      )}
      <Alerta texto={error} />
    </section>
  );
}
