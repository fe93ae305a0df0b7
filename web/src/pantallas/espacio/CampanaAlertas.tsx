// The alerts bell of the title bar: its collector, kept by the workspace, and its menu.
import { Menu } from "@base-ui/react/menu";
import { Bell } from "lucide-react";
import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { etiquetaPeriodoAlerta, type Periodo } from "../../lib/dinero";
import type { EstadoImportacion } from "../cambios";
import { almacenLocal } from "../comprobantes/borradores";
import {
  RecolectorAlertas, apiAlertas, contarBorradores, encabezadoAlertas, grupoPendientesDelPeriodo, insignia, nombreCampana, vistaCampana, type GrupoAlerta,
} from "./alertas";
import { revisarSireEnHilo } from "../sire/cliente";
import { fuentesRevision, revisionProfunda } from "./revision";

/** A number that changes whenever `valor` is another object. */
function useVersion(valor: unknown): number {
  const anterior = useRef(valor);
  const version = useRef(0);
  if (anterior.current !== valor) {
    anterior.current = valor;
    version.current++;
  }
  return version.current;
}

export function useAlertas({ ruc, periodo, usuario, empresas, cambios }: {
  ruc: string | null;
  periodo: Periodo | null;
  usuario: string;
  empresas: unknown;
  cambios: EstadoImportacion;
}) {
  const [recolector] = useState(
    () =>
      new RecolectorAlertas({
        consultar: apiAlertas.consultar,
        borradores: (u, p) => contarBorradores(almacenLocal(), u, p),
        revisar: (p, c) => revisionProfunda(p, c, fuentesRevision, revisarSireEnHilo),
      }),
  );
  const estado = useSyncExternalStore(recolector.suscribir, recolector.leer);
  const delPeriodo = periodo && periodo.ruc === ruc ? periodo : null;
  const version = useVersion(empresas);
  const clave = delPeriodo ? `${delPeriodo.year}-${delPeriodo.month}` : "";
  useEffect(() => {
    recolector.fijar({ ruc, periodo: delPeriodo, usuario, empresas: version });
    // The period object changes with its name; its month is what counts.
  }, [recolector, ruc, clave, usuario, version]);
  useEffect(() => {
    addEventListener("focus", recolector.enfocar);
    return () => {
      removeEventListener("focus", recolector.enfocar);
      recolector.detener();
    };
  }, [recolector]);
  const vista = useMemo(() => vistaCampana(estado, ruc, delPeriodo, cambios), [estado, ruc, delPeriodo, cambios]);
  return {
    ...vista,
    revisando: estado.revisando,
    pendientes: grupoPendientesDelPeriodo(vista.grupos, delPeriodo),
    abrirMenu: recolector.abrirMenu,
    refrescar: recolector.refrescar,
    ruc,
  };
}

export type Alertas = ReturnType<typeof useAlertas>;

function lugarGrupo(g: GrupoAlerta): string {
  if (g.rucPlan !== undefined) return `${g.rucPlan} · Todos los ejercicios`;
  return g.destino ? `${g.destino.ruc} · ${etiquetaPeriodoAlerta({ year: String(g.destino.ejercicio), month: g.destino.mes })}` : "";
}

export function CampanaAlertas({ alertas, deshabilitada, alAbrir }: { alertas: Alertas; deshabilitada: boolean; alAbrir: (g: GrupoAlerta) => void }) {
  const { grupos, incompleta, revisando, cargando, ruc } = alertas;
  const marca = insignia(alertas);
  const nombre = nombreCampana(ruc, alertas);
  return (
    <Menu.Root onOpenChange={(abierto) => alertas.abrirMenu(abierto)}>
      <Menu.Trigger
        disabled={deshabilitada || !ruc}
        aria-label={nombre}
        title={nombre}
        className="relative flex size-8 items-center justify-center rounded-md hover:bg-muted disabled:opacity-50 data-[popup-open]:bg-muted"
      >
        <Bell aria-hidden className="size-4" />
        {marca && (
          <span aria-hidden className="absolute -top-0.5 -right-0.5 flex h-4 min-w-4 items-center justify-center rounded-full bg-destructive px-1 text-[10px] leading-none font-semibold text-white">
            {marca}
          </span>
        )}
      </Menu.Trigger>
      <Menu.Portal>
        <Menu.Positioner side="bottom" align="end" sideOffset={6} className="z-50">
          <Menu.Popup className="flex max-h-[min(70vh,530px)] w-[min(94vw,390px)] flex-col overflow-y-auto rounded-lg border bg-popover p-1 text-popover-foreground shadow-lg outline-none">
            <div className="flex flex-col gap-1 px-2 py-1.5">
              <span className="text-sm font-semibold">{encabezadoAlertas(grupos.length)}</span>
              {incompleta && <span className="text-xs text-destructive">No se pudieron revisar todas las alertas. Vuelve a abrir la campana para reintentar.</span>}
              {revisando && <span className="text-xs text-muted-foreground">Revisando estados financieros y expediente…</span>}
              {grupos.length === 0 && !incompleta && !revisando && (
                <span className="text-xs text-muted-foreground">{cargando ? "Consultando alertas…" : "Sin alertas pendientes."}</span>
              )}
            </div>
            {grupos.map((g, i) => (
              <Menu.Item
                key={`${g.seccion}:${g.titulo}:${lugarGrupo(g)}:${i}`}
                onClick={() => alAbrir(g)}
                className="flex cursor-default items-start gap-2.5 rounded-md px-2 py-1.5 text-sm outline-none data-[highlighted]:bg-accent data-[highlighted]:text-accent-foreground"
              >
                <span className="flex h-7 min-w-7 shrink-0 items-center justify-center rounded-md bg-muted px-1.5 text-xs font-semibold tabular-nums">
                  {g.cantidad.toLocaleString("es-PE")}
                </span>
                <span className="flex min-w-0 flex-col">
                  <span className="font-medium">{g.titulo}</span>
                  {g.destino && g.rucPlan === undefined && <span className="truncate text-xs text-muted-foreground">{g.destino.empresa}</span>}
                  <span className="text-xs text-muted-foreground tabular-nums">{lugarGrupo(g)}</span>
                </span>
              </Menu.Item>
            ))}
          </Menu.Popup>
        </Menu.Positioner>
      </Menu.Portal>
    </Menu.Root>
  );
}
