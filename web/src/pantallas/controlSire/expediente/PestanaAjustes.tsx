// The tab "Ajustes": the comparison of two archived definitive versions and the follow-up of
// later adjustments and rectifications.
import { useState } from "react";
import { mostrarFechaHora } from "../../../lib/fecha";
import type { Libro } from "../../../lib/sire/panel";
import { Boton, CLASE_ENTRADA, Campo, MarcoDialogo } from "../../../lib/ui";
import { apiExpediente } from "./datos";
import { ponerFila, type FilaRevision } from "../../../lib/sire/expediente/datos";
import { pasoDeDialogo, type MarcoPestana } from "./marco";
import { TablaExpediente } from "./TablaExpediente";
import { compararVersiones, type ContenidoDefinitivo, type LineaVersion } from "../../../lib/sire/expediente/versiones";

const ACCIONES = ["Agregar", "Modificar", "Excluir"];
const ESTADOS = ["Pendiente", "Revisado", "Rectificado", "Descartado"];
const IMPORTE = /^-?\d{1,15}(\.\d{1,2})?$/;
const MONTOS = ["antes", "despues", "baseAntes", "baseDespues", "igvAntes", "igvDespues"];

/** An adjustment put into the rows: its amounts checked, one open follow-up per document. */
export function incluirAjuste(filas: readonly FilaRevision[], a: FilaRevision): FilaRevision[] {
  if (MONTOS.some((c) => a[c] && !IMPORTE.test(a[c]))) throw "Revisa el monto anterior y posterior.";
  const abierto = filas.some((f) => f.id !== a.id && f.libro === a.libro && f.documento === a.documento && f.tercero === a.tercero && (f.estado === "Pendiente" || f.estado === "Revisado"));
  if (abierto) throw "Ya existe un seguimiento abierto para ese documento.";
  return ponerFila(filas, a);
}

/** The form may be included: a document, a detail of three characters, and a constancia when rectified. */
export function ajusteCompleto(a: FilaRevision): boolean {
  return (a.documento ?? "").trim() !== "" && (a.detalle ?? "").trim().length >= 3 && (a.estado !== "Rectificado" || (a.constancia ?? "").trim() !== "");
}

function nuevo(libro: Libro, base: Partial<FilaRevision> = {}): FilaRevision {
  const vacio = Object.fromEntries(["documento", "tercero", "car", "baseAntes", "baseDespues", "igvAntes", "igvDespues", "antes", "despues", "constancia", "detalle"].map((c) => [c, ""]));
  return { ...vacio, libro, accion: "Modificar", ...base, estado: "Pendiente", id: crypto.randomUUID() } as FilaRevision;
}

export function PestanaAjustes(m: MarcoPestana) {
  const [libro, setLibro] = useState<Libro>("RCE");
  const [original, setOriginal] = useState("");
  const [posterior, setPosterior] = useState("");
  const [lineas, setLineas] = useState<(LineaVersion & { versiones: string })[] | null>(null);
  const [forma, setForma] = useState<FilaRevision | null>(null);
  const [errorForma, setErrorForma] = useState("");
  const versiones = m.datos.carpeta.versiones.filter((v) => v.libro === libro && v.clase === "registro");
  const filas = m.filas;

  const comparar = () =>
    m.operar("Comparando versiones…", async () => {
      const a = await apiExpediente.version<ContenidoDefinitivo>(m.periodo, libro, original);
      const b = await apiExpediente.version<ContenidoDefinitivo>(m.periodo, libro, posterior);
      if (a.observaciones.length > 0 || b.observaciones.length > 0) throw "Hay observaciones en los originales. Revisa el detalle y los rangos antes de comparar.";
      setLineas(compararVersiones(m.datos.mes[libro].panel, a, b).map((l) => ({ ...l, versiones: `${original} → ${posterior}` })));
    });

  const incluir = () =>
    forma &&
    pasoDeDialogo(m, "Validando…", setErrorForma, () => {
      m.editar(incluirAjuste(filas, forma));
      setForma(null);
    });

  const opcion = (id: string) => {
    const v = versiones.find((x) => x.id === id)!;
    return `#${v.id} · ${mostrarFechaHora(v.fecha)} · ${v.origen}`;
  };
  const puedeIncluir = forma !== null && ajusteCompleto(forma);

  return (
    <div className="flex flex-col gap-4 text-sm">
      <section className="flex flex-col gap-2 rounded-lg border p-3">
        <div className="flex flex-wrap items-end gap-2">
          <Campo etiqueta="Registro">
            <select className={`${CLASE_ENTRADA} w-auto`} value={libro} onChange={(e) => { setLibro(e.target.value as Libro); setOriginal(""); setPosterior(""); setLineas(null); }}>
              <option>RCE</option>
              <option>RVIE</option>
            </select>
          </Campo>
          {(["Original", "Posterior"] as const).map((t) => (
            <Campo key={t} etiqueta={t}>
              <select className={`${CLASE_ENTRADA} w-auto`} value={t === "Original" ? original : posterior} onChange={(e) => (t === "Original" ? setOriginal : setPosterior)(e.target.value)}>
                <option value="">Elegir versión</option>
                {versiones.map((v) => <option key={v.id} value={v.id}>{opcion(v.id)}</option>)}
              </select>
            </Campo>
          ))}
          <Boton variante="contorno" disabled={m.ocupado || !original || !posterior || Number(original) >= Number(posterior)} onClick={() => void comparar()}>Comparar definitivos</Boton>
        </div>
        {versiones.length < 2 && <p className="text-muted-foreground">Se requieren dos versiones archivadas del mismo libro.</p>}
        {lineas && (
          <>
            <p className="font-medium">{`Diferencias entre versiones · ${lineas.length}`}</p>
            <TablaExpediente
              filas={lineas}
              columnas={["accion", "documento", "tercero", "antes", "despues", "detalle"]}
              acciones={m.cerrado ? undefined : (l) => <Boton escribe variante="contorno" tamano="chico" onClick={() => { setErrorForma(""); setForma(nuevo(l.libro as Libro, l as unknown as FilaRevision)); }}>Registrar seguimiento</Boton>}
            />
          </>
        )}
      </section>
      <section className="flex flex-col gap-2">
        <h4 className="font-semibold">Ajustes posteriores y rectificaciones</h4>
        <p className="text-muted-foreground">Control local del período de origen. Para marcar Rectificado registra la constancia externa.</p>
        {!m.cerrado && <Boton escribe variante="contorno" className="self-start" onClick={() => { setErrorForma(""); setForma(nuevo(libro)); }}>Nuevo ajuste</Boton>}
        <TablaExpediente
          filas={filas}
          columnas={["libro", "documento", "tercero", "accion", "antes", "despues", "detalle", "estado", "constancia"]}
          acciones={m.cerrado ? undefined : (f) => <Boton escribe variante="contorno" tamano="chico" onClick={() => { setErrorForma(""); setForma({ ...f }); }}>Editar</Boton>}
        />
      </section>
      {forma && (
        <MarcoDialogo abierto ancho titulo="Ajuste posterior" ocupado={m.ocupado} alCerrar={() => setForma(null)} acciones={<Boton escribe disabled={!puedeIncluir || m.ocupado} onClick={() => void incluir()}>Incluir en revisión</Boton>}>
          <div className="grid gap-2 md:grid-cols-2">
            {([["libro", "Libro", ["RCE", "RVIE"]], ["accion", "Acción", ACCIONES], ["estado", "Estado", ESTADOS]] as const).map(([c, t, ops]) => (
              <Campo key={c} etiqueta={t}>
                <select className={CLASE_ENTRADA} value={forma[c]} onChange={(e) => setForma({ ...forma, [c]: e.target.value })}>
                  {ops.map((o) => <option key={o}>{o}</option>)}
                </select>
              </Campo>
            ))}
            {([["documento", "Comprobante"], ["tercero", "Tercero"], ["car", "CAR"], ["baseAntes", "Base anterior"], ["baseDespues", "Base nueva"], ["igvAntes", "IGV anterior"], ["igvDespues", "IGV nuevo"], ["antes", "Total anterior"], ["despues", "Total nuevo"], ["constancia", "Constancia"]] as const).map(([c, t]) => (
              <Campo key={c} etiqueta={t}>
                <input className={CLASE_ENTRADA} maxLength={c === "constancia" ? 120 : undefined} value={forma[c] ?? ""} onChange={(e) => setForma({ ...forma, [c]: e.target.value })} />
              </Campo>
            ))}
          </div>
          <Campo etiqueta="Detalle del ajuste">
            <textarea className={`${CLASE_ENTRADA} h-20 py-2`} maxLength={2000} value={forma.detalle} onChange={(e) => setForma({ ...forma, detalle: e.target.value })} />
          </Campo>
          {errorForma && <p role="alert" className="text-destructive">{errorForma}</p>}
        </MarcoDialogo>
      )}
    </div>
  );
}
