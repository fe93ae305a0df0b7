// The tab "Sustentos": each document's attachments and alerts, SUNAT's validity per document and
// the state chosen by hand.
import { useMemo, useState } from "react";
import { Boton, CLASE_ENTRADA } from "../../../lib/ui";
import { apiExpediente } from "./datos";
import { ponerFila } from "../../../lib/sire/expediente/datos";
import type { MarcoPestana } from "./marco";
import { cumpleFiltroSustento, estadoConsultado, ESTADOS_VALIDEZ, FILTROS_SUSTENTOS, type FilaEstado } from "../../../lib/sire/expediente/sustentos";
import { estadosVigentes, tablaSustentos } from "../../../lib/sire/expediente/tablas";
import { TablaExpediente } from "./TablaExpediente";

export function PestanaSustentos(m: MarcoPestana) {
  const [filtro, setFiltro] = useState<(typeof FILTROS_SUSTENTOS)[number]>("Todos");
  const filas = useMemo(() => tablaSustentos(m.datos, estadosVigentes(m.datos, m.filas)), [m.datos, m.filas]);
  const poner = (e: FilaEstado) => m.editar(ponerFila(m.filas, { ...e }));
  const consultar = (id: string) =>
    m.operar("Consultando la validez del comprobante en SUNAT…", async () => {
      poner(estadoConsultado(id, await apiExpediente.estadoCpe(m.periodo, id), new Date()));
    });
  return (
    <div className="flex flex-col gap-3 text-sm">
      <p className="text-muted-foreground">
        Consulta individual de validez con la API de Consulta Integrada. Requiere acceso al servicio y el monto original. Revisa el CDR antes de confirmar un rechazo. Para adjuntar archivos usa Documentos tributarios → Importar sustentos.
      </p>
      <label className="flex items-center gap-2">
        Filtrar sustentos
        <select className={`${CLASE_ENTRADA} w-auto`} value={filtro} onChange={(e) => setFiltro(e.target.value as typeof filtro)}>
          {FILTROS_SUSTENTOS.map((f) => <option key={f}>{f}</option>)}
        </select>
      </label>
      <TablaExpediente
        filas={filas.filter((f) => cumpleFiltroSustento(f, filtro))}
        columnas={["libro", "documento", "nombre", "xml", "pdf", "cdr", "alertas", "estado", "fuente"]}
        acciones={m.cerrado ? undefined : (f) => (
          <div className="flex flex-wrap gap-1">
            <Boton variante="contorno" tamano="chico" disabled={m.ocupado} aria-label={`Consultar SUNAT ${f.documento}`} onClick={() => void consultar(f.id)}>Consultar SUNAT</Boton>
            <select
              className={`${CLASE_ENTRADA} h-8 w-auto`}
              aria-label={`Estado ${f.documento}`}
              disabled={m.ocupado}
              value={ESTADOS_VALIDEZ.includes(f.estado as (typeof ESTADOS_VALIDEZ)[number]) ? f.estado : ""}
              onChange={(e) => poner({ id: f.id, estado: e.target.value, fuente: "Revisión manual" })}
            >
              <option value="" disabled>Sin consulta</option>
              {ESTADOS_VALIDEZ.map((s) => <option key={s}>{s}</option>)}
            </select>
          </div>
        )}
      />
    </div>
  );
}
