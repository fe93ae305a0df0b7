// The section "Pendientes de migración": the pending items of every visible company, each source
// entry with its data, the correction editor and the history of corrections.
import { RefreshCw } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { mostrarFechaHora } from "../../lib/fecha";
import { textoDeFallo } from "../../lib/invocar";
import { Boton, CLASE_ENTRADA, LineaCarga } from "../../lib/ui";
import { TablaDestinos } from "../comprobantes/EditorDestinos";
import { apiPendientes, type Pendiente } from "./api";
import { EditorCorreccion } from "./EditorCorreccion";
import { etiquetaPeriodoPendiente, filtrarPendientes, type FiltroPendientes } from "./pendientes";
import { DatosOrigen, VistaAsiento } from "./VistaAsiento";

export function PantallaPendientes({
  filtro: filtroInicial,
  corrige,
  alOcupado,
  alRefrescarAlertas,
}: {
  filtro: FiltroPendientes | null;
  /** An administrador or jefe, not read-only. */
  corrige: boolean;
  alOcupado: (si: boolean) => void;
  alRefrescarAlertas: () => void;
}) {
  const [items, setItems] = useState<Pendiente[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [filtro, setFiltro] = useState(filtroInicial);
  const [busqueda, setBusqueda] = useState("");
  const [historial, setHistorial] = useState(false);
  const [abierto, setAbierto] = useState<string | null>(null);
  const [exito, setExito] = useState<string | null>(null);
  // A correction being posted: the section and the workspace wait for it.
  const [ocupada, setOcupada] = useState(false);
  const ocupar = (si: boolean) => {
    setOcupada(si);
    alOcupado(si);
  };

  const cargar = useCallback(async () => {
    setError(null);
    setItems(null);
    try {
      setItems(await apiPendientes.bandeja());
    } catch (fallo) {
      setError(textoDeFallo(fallo));
    }
  }, []);
  useEffect(() => void cargar(), [cargar]);

  const { pendientes, historial: corregidos } = filtrarPendientes(items ?? [], filtro, busqueda);
  const lista = historial ? corregidos : pendientes;
  const item = lista.find((p) => p.id === abierto) ?? null;

  const alternar = (h: boolean) => {
    setHistorial(h);
    setAbierto(null);
  };

  const contabilizado = (p: Pendiente, numero: number) => {
    setExito(`Asiento ${p.original.subdiario} #${numero} contabilizado. La corrección quedó en Historial.`);
    setAbierto(null);
    void cargar();
    alRefrescarAlertas();
  };

  return (
    <div className="flex flex-col gap-4">
      <p className="text-sm text-muted-foreground">
        Los asientos pendientes quedan fuera del diario y del balance hasta su regularización. Solo un administrador o jefe puede contabilizarlos.
      </p>
      <div className="flex flex-wrap items-center gap-2">
        <Boton variante={historial ? "contorno" : "principal"} tamano="chico" aria-pressed={!historial} disabled={ocupada} onClick={() => alternar(false)}>
          {`Pendientes (${pendientes.length})`}
        </Boton>
        <Boton variante={historial ? "principal" : "contorno"} tamano="chico" aria-pressed={historial} disabled={ocupada} onClick={() => alternar(true)}>
          {`Historial (${corregidos.length})`}
        </Boton>
        <input
          className={`${CLASE_ENTRADA} max-w-80`}
          aria-label="Buscar pendientes"
          placeholder="Empresa, RUC, período o referencia"
          value={busqueda}
          onChange={(e) => setBusqueda(e.target.value)}
        />
        <Boton
          variante="contorno"
          tamano="chico"
          disabled={ocupada}
          onClick={() => {
            void cargar();
            alRefrescarAlertas();
          }}
        >
          <RefreshCw aria-hidden />
          Actualizar
        </Boton>
      </div>
      {filtro && (
        <p className="flex flex-wrap items-center gap-2 text-sm">
          <span>{`RUC ${filtro.ruc}${filtro.mes !== undefined ? ` · ${String(filtro.mes).padStart(2, "0")}/${filtro.ejercicio}` : ""}`}</span>
          <button type="button" className="text-primary underline" disabled={ocupada} onClick={() => setFiltro(null)}>
            Ver todas las empresas
          </button>
        </p>
      )}
      {exito && <p role="status" className="text-sm text-green-700 dark:text-green-300">{exito}</p>}
      {error ? (
        <p role="alert" className="text-sm text-destructive">{error}</p>
      ) : items === null ? (
        <LineaCarga texto="Consultando migraciones…" />
      ) : lista.length === 0 ? (
        <p className="text-sm text-muted-foreground">{historial ? "No hay correcciones con estos filtros." : "No hay pendientes con estos filtros."}</p>
      ) : (
        <ul aria-label={historial ? "Historial" : "Pendientes"} className="flex flex-col gap-1.5">
          {lista.map((p) => (
            <li key={p.id}>
              <button
                type="button"
                disabled={ocupada}
                aria-expanded={p.id === abierto}
                onClick={() => setAbierto(p.id === abierto ? null : p.id)}
                className={`flex w-full flex-wrap items-baseline gap-x-3 gap-y-0.5 rounded-lg border p-2.5 text-left text-sm hover:border-primary ${p.id === abierto ? "border-primary bg-accent/40" : ""}`}
              >
                <span className="font-mono">{etiquetaPeriodoPendiente(p)}</span>
                <span className="font-semibold">{p.empresa}</span>
                <span className="text-muted-foreground">{p.ruc}</span>
                <span>{p.original.referenciaMigracion}</span>
                <span className="text-muted-foreground">{p.correccion ? `Corregido por ${p.correccion.autor}` : (p.original.incidencias ?? []).join(" · ")}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
      {item && <ItemAbierto key={item.id} item={item} corrige={corrige} alOcupado={ocupar} alContabilizado={(n) => contabilizado(item, n)} />}
    </div>
  );
}

function ItemAbierto({ item, corrige, alOcupado, alContabilizado }: { item: Pendiente; corrige: boolean; alOcupado: (si: boolean) => void; alContabilizado: (n: number) => void }) {
  const o = item.original;
  const c = item.correccion;
  return (
    <section aria-label="Pendiente abierto" className="flex flex-col gap-3 rounded-xl border bg-card p-5 text-sm">
      <h2 className="text-base font-semibold">{`${item.empresa} · RUC ${item.ruc} · ${etiquetaPeriodoPendiente(item)} · ${o.referenciaMigracion}`}</h2>
      {item.responsable && <p className="text-muted-foreground">{`Importación aceptada por ${item.responsable} · ${item.aceptado ? mostrarFechaHora(item.aceptado) : ""}`}</p>}
      {(o.incidencias ?? []).length > 0 && <p className="text-amber-700 dark:text-amber-300">{(o.incidencias ?? []).join(" · ")}</p>}
      <h3 className="font-semibold">Asiento original en soles</h3>
      <VistaAsiento fecha={o.fecha} subdiario={o.subdiario} glosa={o.glosa} lineas={o.lineas} />
      <DatosOrigen original={o} />
      {c ? (
        <>
          <h3 className="font-semibold">{`Corrección contabilizada · ${o.subdiario} #${c.numero}`}</h3>
          <p>{`${c.autor} · ${mostrarFechaHora(c.fecha)} · ${c.motivo}`}</p>
          <VistaAsiento fecha={c.asiento.fecha} subdiario={c.asiento.subdiario} glosa={c.asiento.glosa} lineas={c.asiento.lineas} />
          <TablaDestinos filas={c.asiento.destinos ?? []} moneda="PEN" titulo="Destinos añadidos al contabilizar" />
        </>
      ) : (
        corrige && !item.cerrado && <EditorCorreccion item={item} alOcupado={alOcupado} alContabilizado={alContabilizado} />
      )}
    </section>
  );
}
