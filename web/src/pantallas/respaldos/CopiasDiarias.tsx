// The daily copies card: the shared schedule with its companies, each company's own schedule, and
// the buttons that set or turn them off.
import { Boton } from "../../lib/ui";
import type { Panel } from "./api";
import type { Abierto } from "./dialogo";
import { nombreDe } from "./panel";
import { copias, ultimaCopia } from "./respaldos";
import { Tarjeta } from "./Tarjeta";

export function CopiasDiarias({ panel, alAbrir }: { panel: Panel; alAbrir: (a: Abierto) => void }) {
  const propias = Object.entries(panel.individuales).sort(([, a], [, b]) => a.hora.localeCompare(b.hora));
  const lista = typeof panel.alcance === "object" ? panel.alcance.empresas : null;
  const sinPropio = panel.empresas.filter((e) => !panel.individuales[e.ruc]);
  return (
    <Tarjeta titulo="Copias diarias">
      {!panel.hora ? (
        <p className="text-sm text-muted-foreground">
          Sin horario compartido. Puedes programar todo el servidor, agrupar empresas o darles horarios propios. Mantén Zulk abierta en el servidor, incluso en la bandeja.
        </p>
      ) : !lista ? (
        <div className="text-sm">
          <p>
            <strong>{`Todos los días a las ${panel.hora}`}</strong> · Todo el servidor
          </p>
          <p className="text-muted-foreground">{`${panel.conservar === 1 ? "Se conserva" : "Se conservan"} ${copias(panel.conservar)}.`}</p>
          <p className="text-muted-foreground">{ultimaCopia(panel.ultimo)}</p>
        </div>
      ) : (
        <div className="text-sm">
          <p>
            <strong>{`Todos los días a las ${panel.hora}`}</strong>
            {` · ${lista.length === 1 ? "1 empresa" : `${lista.length} empresas`}`}
          </p>
          <p className="text-muted-foreground">{`${copias(panel.conservar)} por empresa`}</p>
          <ul>
            {lista.map((ruc) => (
              <li key={ruc}>
                {`${ruc} · ${nombreDe(panel, ruc)} · `}
                {panel.empresas.some((e) => e.ruc === ruc) ? (
                  ultimaCopia(panel.ultimas[ruc])
                ) : (
                  <span className="text-destructive">Revisa la selección o recupera esta empresa.</span>
                )}
              </li>
            ))}
          </ul>
        </div>
      )}
      <div className="flex flex-wrap gap-2">
        <Boton variante="contorno" onClick={() => alAbrir({ modo: "programar" })}>
          {panel.hora ? "Editar horario compartido" : "Programar grupo o servidor"}
        </Boton>
        <Boton variante="contorno" disabled={sinPropio.length === 0} onClick={() => alAbrir({ modo: "individual" })}>
          Horario por empresa
        </Boton>
        {panel.hora && (
          <Boton variante="contorno" onClick={() => alAbrir({ modo: "desactivar" })}>
            Desactivar horario compartido
          </Boton>
        )}
      </div>
      {propias.length > 0 && (
        <ul className="flex flex-col divide-y text-sm">
          {propias.map(([ruc, p]) => (
            <li key={ruc} className="flex items-center gap-3 py-2">
              <div className="flex flex-1 flex-col">
                <span className="font-medium">{`${p.hora} · ${nombreDe(panel, ruc)}`}</span>
                <span className="text-muted-foreground">{`RUC ${ruc} · ${copias(p.conservar)}`}</span>
                <span className="text-muted-foreground">{p.carpeta}</span>
                <span className="text-muted-foreground">{ultimaCopia(panel.ultimas[ruc])}</span>
              </div>
              <Boton variante="contorno" tamano="chico" disabled={!panel.empresas.some((e) => e.ruc === ruc)} onClick={() => alAbrir({ modo: "individual", ruc })}>
                Editar
              </Boton>
              <Boton variante="contorno" tamano="chico" onClick={() => alAbrir({ modo: "desactivar", ruc })}>
                Desactivar
              </Boton>
            </li>
          ))}
        </ul>
      )}
    </Tarjeta>
  );
}
