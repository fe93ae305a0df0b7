// The automatic import of SUNAT's quotes of the open period, kept by the workspace: its state,
// and the imports in flight keyed by "ruc:year:month", so that two quick changes to one month
// ask the program once. A plain store, tested without a browser.

export interface EstadoImportacion {
  enCurso: boolean;
  aviso: string | null;
  pendientes: number;
  error: string | null;
}

export interface ResultadoImportacion {
  guardadas: number;
  pendientes: number;
}

export interface PeriodoImportado {
  ruc: string;
  year: string;
  month: number;
}

export const SIN_IMPORTACION: EstadoImportacion = { enCurso: false, aviso: null, pendientes: 0, error: null };

export type Importar = (ruc: string, ejercicio: number, mes: number) => Promise<ResultadoImportacion>;

/** The notice of a finished import; null when there is nothing to say. */
export function avisoImportacion({ guardadas, pendientes }: ResultadoImportacion, pedida: boolean): string | null {
  if (pendientes > 0)
    return `Se guardaron ${guardadas} cotizaciones. Quedan ${pendientes} fechas pendientes. Reintenta la consulta o revisa el PDF de SUNAT.`;
  if (guardadas > 0) return `Cotizaciones SUNAT incorporadas: ${guardadas}.`;
  return pedida ? "Sin cotizaciones nuevas para este mes." : null;
}

export interface ControlImportacion {
  estado(): EstadoImportacion;
  suscribir(alCambiar: () => void): () => void;
  /** Imports the period's quotes; `pedida` when the user asked for it. */
  importar(periodo: PeriodoImportado, pedida: boolean): Promise<void>;
  /** Replaces the notice and clears the failure (after a PDF import), unless an import started since `vuelta`. */
  avisar(texto: string, vuelta?: number): void;
  /** Counts the imports started, for `avisar`. */
  vuelta(): number;
  /** A restore of the company: its imports in flight, and the state if it is about that company, are forgotten. */
  olvidar(ruc: string): void;
}

export function crearImportacion(llamar: Importar): ControlImportacion {
  let estado = SIN_IMPORTACION;
  let vuelta = 0;
  let rucEstado: string | null = null;  // the company the shown state is about
  const enVuelo = new Map<string, Promise<ResultadoImportacion>>();
  const oyentes = new Set<() => void>();
  const poner = (e: EstadoImportacion) => {
    estado = e;
    oyentes.forEach((o) => o());
  };
  return {
    estado: () => estado,
    suscribir(alCambiar) {
      oyentes.add(alCambiar);
      return () => oyentes.delete(alCambiar);
    },
    async importar({ ruc, year, month }, pedida) {
      const clave = `${ruc}:${year}:${month}`;
      const mia = ++vuelta;
      rucEstado = ruc;
      poner({ ...SIN_IMPORTACION, enCurso: true });
      let promesa = enVuelo.get(clave);
      if (!promesa) {
        promesa = llamar(ruc, Number(year), month);
        enVuelo.set(clave, promesa);
        const quitar = () => enVuelo.get(clave) === promesa && enVuelo.delete(clave);
        promesa.then(quitar, quitar);
      }
      try {
        const r = await promesa;
        if (mia === vuelta) poner({ enCurso: false, aviso: avisoImportacion(r, pedida), pendientes: r.pendientes, error: null });
      } catch (fallo) {
        if (mia === vuelta) poner({ ...SIN_IMPORTACION, error: typeof fallo === "string" ? fallo : fallo instanceof Error ? fallo.message : String(fallo) });
      }
    },
    avisar(texto, desde = vuelta) {
      // What the notice reports supersedes the last import's failure.
      if (desde === vuelta) poner({ ...estado, aviso: texto, error: null });
    },
    vuelta: () => vuelta,
    olvidar(ruc) {
      for (const k of [...enVuelo.keys()]) if (k.startsWith(`${ruc}:`)) enVuelo.delete(k);
      // Another company's import and its notice stay.
      if (rucEstado !== ruc) return;
      ++vuelta;
      poner(SIN_IMPORTACION);
    },
  };
}
