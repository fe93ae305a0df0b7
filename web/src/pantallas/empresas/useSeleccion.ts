// The workspace's company and period: the companies list, the last place of work restored on the
// first load, choosing a company, opening a period and the changes the company dialog makes.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import type { Periodo } from "../../lib/dinero";
import { textoDeFallo } from "../../lib/invocar";
import { apiCambios, crearImportacion, type ControlImportacion } from "../cambios";
import { apiEmpresas } from "./api";
import { periodoTrasEditar, reabreMismoMes } from "./periodo";
import type { FilaEmpresa } from "./texto";

export interface EmpresaActiva extends FilaEmpresa {
  firstYear: number;
}

export type Dialogo = "empresa" | "periodo" | null;

export function useSeleccion(soloLectura: boolean) {
  const [empresas, setEmpresas] = useState<FilaEmpresa[]>([]);
  const [cargando, setCargando] = useState(true);
  const [errorCarga, setErrorCarga] = useState<string | null>(null);
  const [empresa, setEmpresa] = useState<EmpresaActiva | null>(null);
  const [periodo, setPeriodo] = useState<Periodo | null>(null);
  const [dialogo, setDialogo] = useState<Dialogo>(null);
  const [recargas, setRecargas] = useState(0);
  const restaurado = useRef(false);
  // A change of company or period in flight: the selectors wait for it, and a second one is dropped.
  const [cambiando, setCambiando] = useState(false);
  const enCurso = useRef(false);
  const cambiar = useCallback(async (f: () => Promise<void>) => {
    if (enCurso.current) return;
    enCurso.current = true;
    setCambiando(true);
    try {
      await f();
    } finally {
      enCurso.current = false;
      setCambiando(false);
    }
  }, []);

  useEffect(() => {
    let vigente = true;
    setCargando(true);
    (async () => {
      try {
        const lista = await apiEmpresas.empresas();
        if (!vigente) return;
        setEmpresas(lista);
        setErrorCarga(null);
        if (!restaurado.current) {
          restaurado.current = true;
          const ultimo = await apiEmpresas.recuperarTrabajo();
          const fila = ultimo && lista.find((e) => e.ruc === ultimo.ruc);
          // Applied even when a reload started meanwhile: the restore happens only once.
          if (ultimo && fila) {
            setEmpresa({ ...fila, firstYear: ultimo.ejercicio_inicial });
            if (ultimo.ejercicio !== null && ultimo.mes !== null) {
              setPeriodo({ ruc: fila.ruc, nombre: fila.razon_social, year: String(ultimo.ejercicio), month: ultimo.mes });
            }
          }
        }
      } catch (fallo) {
        if (vigente) setErrorCarga(textoDeFallo(fallo));
      } finally {
        if (vigente) setCargando(false);
      }
    })();
    return () => {
      vigente = false;
    };
  }, [recargas]);

  const recargar = useCallback(() => setRecargas((n) => n + 1), []);

  // SUNAT's quotes of every period opened, unless read-only; the screen "cambios" shows the state.
  const importacion = useRef<ControlImportacion | null>(null);
  importacion.current ??= crearImportacion(apiCambios.importar);
  const control = importacion.current;
  const estadoCambios = useSyncExternalStore(control.suscribir, control.estado);
  const abierto = periodo && { ruc: periodo.ruc, year: periodo.year, month: periodo.month };
  const claveAbierto = abierto ? `${abierto.ruc}:${abierto.year}:${abierto.month}` : null;
  useEffect(() => {
    if (abierto && !soloLectura) void control.importar(abierto, false);
    // Once per period opened, not on every change of its name.
  }, [claveAbierto, soloLectura, control]);
  const cambios = useMemo(
    () => ({
      estado: estadoCambios,
      importar: () => {
        if (abierto) void control.importar(abierto, true);
      },
      avisar: control.avisar,
      vuelta: control.vuelta,
      /** A restore of the company forgets its imports. */
      olvidar: control.olvidar,
    }),
    [estadoCambios, claveAbierto, control],
  );

  /** Rejects with the message to show in the dialog; nothing changes then. */
  const elegirEmpresa = useCallback(
    (fila: FilaEmpresa) =>
      cambiar(async () => {
        const ficha = await apiEmpresas.ficha(fila.ruc);
        const firstYear = ficha.ejercicio_inicial ?? 1;
        if (reabreMismoMes(periodo, firstYear, soloLectura)) {
          const nombre = await apiEmpresas.abrirPeriodo(fila.ruc, Number(periodo.year), periodo.month);
          setPeriodo({ ruc: fila.ruc, nombre, year: periodo.year, month: periodo.month });
        } else {
          await apiEmpresas.recordarEmpresa(fila.ruc);
          setPeriodo(null);
        }
        setEmpresa({ ...fila, firstYear });
        setDialogo(null);
      }),
    [periodo, soloLectura, cambiar],
  );

  const abrirPeriodo = useCallback(
    (anio: number, mes: number) =>
      cambiar(async () => {
        if (!empresa) return;
        const nombre = await apiEmpresas.abrirPeriodo(empresa.ruc, anio, mes);
        setPeriodo({ ruc: empresa.ruc, nombre, year: String(anio), month: mes });
        setDialogo(null);
      }),
    [empresa, cambiar],
  );

  const trasEditar = useCallback((ruc: string, nombre: string, firstYear: number) => {
    setEmpresa((e) => (e && e.ruc === ruc ? { ...e, razon_social: nombre, firstYear } : e));
    setPeriodo((p) => periodoTrasEditar(p, ruc, nombre, firstYear));
    recargar();
  }, [recargar]);

  const trasEliminar = useCallback((ruc: string) => {
    if (empresa?.ruc === ruc) {
      setEmpresa(null);
      setPeriodo(null);
    }
    setEmpresas((lista) => lista.filter((e) => e.ruc !== ruc));
    recargar();
  }, [empresa, recargar]);

  const trasCrear = useCallback((fila: FilaEmpresa, firstYear: number) => {
    setEmpresa({ ...fila, firstYear });
    setPeriodo(null);
    setDialogo(null);
    recargar();
  }, [recargar]);

  return {
    empresas, cargando, errorCarga, empresa, periodo, dialogo, setDialogo, recargar, cambiando, cambios,
    elegirEmpresa, abrirPeriodo, trasEditar, trasEliminar, trasCrear,
    /** For the workspace's own changes (migration, restore). */
    setEmpresa, setPeriodo,
  };
}

export type Seleccion = ReturnType<typeof useSeleccion>;
