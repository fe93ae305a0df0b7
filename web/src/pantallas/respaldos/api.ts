// The backup commands of the server: the panel, backups, schedules, verification and restores.
import { Canal, invocar, type Avance } from "../../lib/invocar";

export type Alcance = "servidor" | { empresas: string[] };

export interface ArchivoRespaldo {
  nombre: string;
  ruta: string;
  bytes: number;
  fecha: string;
}

export interface Evento {
  fecha: string;
  accion: string;
  responsable: string;
  ruta?: string | null;
  correcto: boolean;
}

export interface Individual {
  carpeta: string;
  hora: string;
  conservar: number;
}

export interface Panel {
  individuales: Record<string, Individual>;
  empresas: { ruc: string; razon_social: string }[];
  alcance: Alcance;
  ultimas: Record<string, string | null>;
  local: string;
  carpeta: string | null;
  hora: string | null;
  conservar: number;
  ultimo: string | null;
  aviso: string | null;
  archivos: ArchivoRespaldo[];
  actividad: Evento[];
}

export interface Resumen {
  individual: boolean;
  fecha: string;
  version: string;
  empresas: [string, string][];
  administradores: string[];
  usuarios: number;
  comprobantes: number;
  documentos: number;
  sustentos: number;
  periodos: number;
}

export interface Verificacion {
  resumen: Resumen;
  huella: string;
}

export interface Destino {
  ruc: string;
  modo: "reemplazar" | "importar" | "recuperar";
  actual?: string;
}

export interface ResultadoEmpresa {
  ruc: string;
  nombre: string;
  anterior: string | null;
  comprobantes: number;
  documentos: number;
  periodos: number;
}

export interface ResultadoRestauracion {
  anterior: string;
  reconfigurar: number;
}

export const apiRespaldos = {
  panel: () => invocar<Panel>("panel_respaldos"),
  abrir: (ruta: string) => invocar<null>("abrir_respaldos", { ruta }),
  elegir: (carpeta: boolean) => invocar<string | null>("elegir_respaldo", { carpeta }),
  crear: (carpeta: string, clave: string, ruc: string | null) => invocar<string>("crear_respaldo", { carpeta, clave, ruc }),
  programar: (a: { individual: string | null; carpeta: string; hora: string | null; conservar: number; clave: string; alcance: Alcance }) =>
    invocar<null>("programar_respaldos", a),
  verificar: (ruta: string, clave: string) => invocar<Verificacion>("verificar_respaldo", { ruta, clave }),
  recuperarClave: (ruta: string, password: string) => invocar<string>("recuperar_clave_actualizacion", { ruta, password }),
  restaurarEmpresa: (a: { ruta: string; clave: string; huella: string; confirmacion: string; password: string; destino: Destino }, alAvance: (a: Avance) => void) =>
    invocar<ResultadoEmpresa>("restaurar_empresa", { ...a, avance: new Canal(alAvance) }),
  restaurarServidor: (a: { ruta: string; clave: string; huella: string; confirmacion: string; password: string }) =>
    invocar<ResultadoRestauracion>("restaurar_respaldo", a),
};
