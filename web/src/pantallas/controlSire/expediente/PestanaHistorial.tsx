// The tab "Historial": the saved revisions and, on request, one revision's rows; for the 621 the
// boxes whose declared figure changed against the nearest older revision.
import { useState } from "react";
import { mostrarFechaHora } from "../../../lib/fecha";
import { Boton } from "../../../lib/ui";
import { apiExpediente } from "./datos";
import type { FilaRevision, Revision } from "../../../lib/sire/expediente/datos";
import type { MarcoPestana } from "./marco";
import { TablaExpediente } from "./TablaExpediente";

/** Boxes whose `declarado` differs between an older and a newer 621 revision. */
export function casillasModificadas(antes: readonly FilaRevision[], despues: readonly FilaRevision[]): { id: string; antes: string; despues: string }[] {
  const a = new Map(antes.map((f) => [f.id, f.declarado ?? ""]));
  const b = new Map(despues.map((f) => [f.id, f.declarado ?? ""]));
  const ids = [...new Set([...a.keys(), ...b.keys()])].sort();
  return ids.filter((id) => (a.get(id) ?? "") !== (b.get(id) ?? "")).map((id) => ({ id, antes: a.get(id) ?? "", despues: b.get(id) ?? "" }));
}

export function PestanaHistorial(m: MarcoPestana) {
  const [vista, setVista] = useState<{ revision: Revision; filas: FilaRevision[]; cambios: ReturnType<typeof casillasModificadas> | null } | null>(null);
  const revisiones = m.datos.carpeta.revisiones;
  const ver = (r: Revision) =>
    m.operar("Leyendo versión…", async () => {
      const filas = await apiExpediente.version<FilaRevision[]>(m.periodo, r.clase, r.id);
      let cambios = null;
      const anterior = r.clase === "621" ? revisiones.slice(revisiones.indexOf(r) + 1).find((x) => x.clase === "621") : undefined;
      if (anterior) cambios = casillasModificadas(await apiExpediente.version<FilaRevision[]>(m.periodo, "621", anterior.id), filas);
      setVista({ revision: r, filas, cambios });
    });
  return (
    <div className="flex flex-col gap-3 text-sm">
      <p className="text-muted-foreground">Selecciona una revisión para consultar sus datos. En el 621 también verás los cambios frente a la declaración anterior.</p>
      <TablaExpediente
        filas={revisiones.map((r) => ({ id: r.id, clase: r.clase, autor: r.autor, fecha: mostrarFechaHora(r.fecha), motivo: r.motivo }))}
        columnas={["id", "clase", "autor", "fecha", "motivo"]}
        acciones={(f) => (
          <Boton variante="contorno" tamano="chico" disabled={m.ocupado} aria-label={`Ver revisión ${f.id}`} onClick={() => void ver(revisiones.find((r) => r.id === f.id)!)}>Ver revisión</Boton>
        )}
      />
      {vista && (
        <section className="flex flex-col gap-2 rounded-lg border p-3">
          <h4 className="font-semibold">{`Revisión ${vista.revision.id} · ${vista.revision.clase}`}</h4>
          {vista.cambios && (
            <>
              <p className="font-medium">{`Casillas modificadas · ${vista.cambios.length}`}</p>
              <TablaExpediente filas={vista.cambios} columnas={["id", "antes", "despues"]} />
            </>
          )}
          <TablaExpediente filas={vista.filas} columnas={Object.keys(vista.filas[0] ?? {})} />
        </section>
      )}
    </div>
  );
}
