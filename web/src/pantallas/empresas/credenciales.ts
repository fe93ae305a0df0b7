// The SIRE credentials view of a company: whether the server keeps them, viewing them for a
// while (the server answers the secrets masked), replacing and removing them. A plain store
// the dialog draws, so that its timing rules are tested without a browser.

export interface Credenciales {
  clientId: string;
  clientSecret: string;
  usuario: string;
  clave: string;
}

export type Modo = "inicio" | "editar" | "eliminar";

export interface EstadoCredenciales {
  /** null while the server is asked. */
  guardadas: boolean | null;
  errorConsulta: string | null;
  modo: Modo;
  mostradas: Credenciales | null;
  aviso: string | null;
}

export interface ApiCredenciales {
  configurada(ruc: string): Promise<boolean>;
  gestionar(ruc: string, accion: "ver" | "guardar" | "eliminar", credenciales: Credenciales | null): Promise<Credenciales | null>;
}

export interface Entorno {
  /** Whether this window has the focus now. */
  tieneFoco(): boolean;
}

export const VISIBLES_MS = 30_000;
export const AVISO_GUARDADAS = "SUNAT validó las credenciales. Ya están disponibles en los puestos autorizados.";
export const AVISO_RETIRADAS = "Se retiraron las credenciales de Zulk para esta empresa.";

export interface ControlCredenciales {
  estado(): EstadoCredenciales;
  suscribir(alCambiar: () => void): () => void;
  /** Starts over for a company; answers still on their way for another one are dropped. */
  abrir(ruc: string): void;
  /** Each action hides what is shown and clears the notice first; a failure rejects. */
  ver(): Promise<void>;
  ocultar(): void;
  guardar(credenciales: Credenciales): Promise<void>;
  eliminar(): Promise<void>;
  cambiarModo(modo: Modo): void;
  /** The window lost the focus. */
  perderFoco(): void;
  cerrar(): void;
}

const INICIAL: EstadoCredenciales = { guardadas: null, errorConsulta: null, modo: "inicio", mostradas: null, aviso: null };

export function crearControlCredenciales(api: ApiCredenciales, entorno: Entorno): ControlCredenciales {
  let estado = INICIAL;
  let ruc: string | null = null;
  let vuelta = 0;
  let temporizador: ReturnType<typeof setTimeout> | undefined;
  const oyentes = new Set<() => void>();

  const poner = (cambio: Partial<EstadoCredenciales>) => {
    estado = { ...estado, ...cambio };
    for (const o of oyentes) o();
  };
  const esconder = () => {
    clearTimeout(temporizador);
    temporizador = undefined;
    if (estado.mostradas) poner({ mostradas: null });
  };
  // The company the action was started for, and a check that it is still the one open.
  const empezar = () => {
    esconder();
    poner({ aviso: null });
    const mia = vuelta;
    const actual = ruc;
    if (actual === null) throw new Error("Sin empresa");
    return { ruc: actual, vigente: () => mia === vuelta };
  };

  return {
    estado: () => estado,
    suscribir(alCambiar) {
      oyentes.add(alCambiar);
      return () => oyentes.delete(alCambiar);
    },
    abrir(nuevo) {
      esconder();
      ruc = nuevo;
      const mia = ++vuelta;
      poner(INICIAL);
      api.configurada(nuevo).then(
        (guardadas) => mia === vuelta && poner({ guardadas }),
        (fallo: unknown) => mia === vuelta && poner({ errorConsulta: typeof fallo === "string" ? fallo : String(fallo) }),
      );
    },
    async ver() {
      const { ruc, vigente } = empezar();
      const vistas = await api.gestionar(ruc, "ver", null);
      // Shown only to someone looking at this window now.
      if (!vigente() || !vistas || !entorno.tieneFoco()) return;
      poner({ mostradas: vistas });
      temporizador = setTimeout(esconder, VISIBLES_MS);
    },
    ocultar: esconder,
    async guardar(credenciales) {
      const { ruc, vigente } = empezar();
      await api.gestionar(ruc, "guardar", credenciales);
      if (vigente()) poner({ guardadas: true, modo: "inicio", aviso: AVISO_GUARDADAS });
    },
    async eliminar() {
      const { ruc, vigente } = empezar();
      await api.gestionar(ruc, "eliminar", null);
      if (vigente()) poner({ guardadas: false, modo: "inicio", aviso: AVISO_RETIRADAS });
    },
    cambiarModo(modo) {
      esconder();
      poner({ modo, aviso: null });
    },
    perderFoco: esconder,
    cerrar() {
      esconder();
      ruc = null;
      ++vuelta;
    },
  };
}
