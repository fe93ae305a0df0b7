// The RUC lookup of a form: 300 ms after the last change of an 11-digit RUC, `consultar_ruc` for
// that RUC and company; an answer for an earlier RUC or company is dropped.
import { useCallback, useEffect, useRef, useState } from "react";
import { textoDeFallo } from "../../lib/invocar";
import { apiEmpresas } from "./api";

const RUC = /^\d{11}$/;

export interface EstadoConsultaRuc {
  /** The data found for the current RUC and company. */
  encontrado: { nombre: string; direccion: string } | null;
  /** "Buscando RUC…", "Razón social encontrada." or the failure text; null before any lookup. */
  estado: string | null;
  fallida: boolean;
  reintentar: () => void;
}

export function useConsultaRuc(ruc: string, empresa: string | null, activa: boolean): EstadoConsultaRuc {
  const [resultado, setResultado] = useState<{ clave: string; estado: string; fallida: boolean; datos: { nombre: string; direccion: string } | null } | null>(null);
  const clave = `${ruc}|${empresa ?? ""}`;
  const actual = useRef(clave);
  actual.current = clave;

  const consultar = useCallback(async (numero: string, deEmpresa: string | null) => {
    const pedida = `${numero}|${deEmpresa ?? ""}`;
    setResultado({ clave: pedida, estado: "Buscando RUC…", fallida: false, datos: null });
    try {
      const datos = await apiEmpresas.consultarRuc(numero, deEmpresa);
      if (actual.current === pedida) setResultado({ clave: pedida, estado: "Razón social encontrada.", fallida: false, datos });
    } catch (fallo) {
      if (actual.current === pedida) setResultado({ clave: pedida, estado: textoDeFallo(fallo), fallida: true, datos: null });
    }
  }, []);

  const vigente = resultado?.clave === clave ? resultado : null;
  const hecha = vigente !== null;
  useEffect(() => {
    if (!activa || !RUC.test(ruc) || hecha) return;
    const espera = setTimeout(() => void consultar(ruc, empresa), 300);
    return () => clearTimeout(espera);
  }, [activa, ruc, empresa, hecha, consultar]);

  return {
    encontrado: vigente?.datos ?? null,
    estado: vigente?.estado ?? null,
    fallida: vigente?.fallida ?? false,
    reintentar: () => void consultar(ruc, empresa),
  };
}
