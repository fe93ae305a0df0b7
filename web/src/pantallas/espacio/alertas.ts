// The alerts bell: the groups one answer of `alertas_zulk` gives for the selected company and
// open period, and the collector that asks for them on a change of key, on refresh, on focus and
// 60 s after the previous run, dropping late answers. A plain store, tested with fake timers.
import { clavePeriodo, type Periodo } from "../../lib/dinero";
import { invocar, textoDeFallo } from "../../lib/invocar";
import type { EstadoImportacion } from "../cambios";
import type { Libro } from "../../lib/sire/panel";
import { prefijoNuevos, type Almacen } from "../comprobantes/borradores";
import type { PedidoNavegacion } from "./navegacion";

export type { Libro };
export type Vista = "conciliacionFinanciera" | "estados" | "especiales" | "sustentos" | "621";

export interface DestinoAlerta {
  ruc: string;
  empresa: string;
  ejercicio: number;
  mes: number;
}

export interface GrupoAlerta {
  seccion: string;
  titulo: string;
  cantidad: number;
  libro?: Libro;
  destino?: DestinoAlerta;
  /** Only the chart group, which concerns every year. */
  rucPlan?: string;
  vista?: Vista;
}

export interface FilaGlobal {
  ruc: string;
  ejercicio: number;
  mes: number;
  seccion: string;
  titulo: string;
  libro: Libro | null;
  cantidad: number;
  empresa: string;
}

export interface ControlLibro {
  pendientes?: number | null;
  cambios?: number | null;
  /** The archived definitive register of the book, when there is one. */
  registro?: { id?: string | number | null } | null;
}

/** The SIRE month report as the bell reads it. */
export interface ControlMes {
  cerrado?: boolean;
  destinosPendientes?: number | null;
  RCE?: ControlLibro | null;
  RVIE?: ControlLibro | null;
}

export interface RespuestaAlertas {
  globales: FilaGlobal[];
  control: ControlMes | null;
  vencidas: number | null;
  observadas: number | null;
  plan: number;
}

export const apiAlertas = {
  consultar: (ruc: string, ejercicio: number | null, mes: number | null) => invocar<RespuestaAlertas>("alertas_zulk", { ruc, ejercicio, mes }),
};

export const LIBROS: readonly Libro[] = ["RCE", "RVIE"];
export const TITULO_PENDIENTES = "Asientos por regularizar";

/** This user's drafts of new vouchers of the company and month, as the drafts module keys them. */
export function contarBorradores(almacen: Almacen | null, usuario: string, p: Pick<Periodo, "ruc" | "year" | "month">): number {
  if (!almacen) return 0;
  const prefijo = prefijoNuevos({ usuario, ruc: p.ruc, year: p.year, month: p.month });
  let n = 0;
  try {
    for (let i = 0; i < almacen.length; i++) if (almacen.key(i)?.startsWith(prefijo)) n++;
  } catch {
    return 0;
  }
  return n;
}

export interface Contexto {
  ruc: string;
  /** The period the answer was asked for; null after the fallback without period. */
  periodo: Periodo | null;
}

/** The groups of one answer, in the bell's order. */
export function gruposDeRespuesta(r: RespuestaAlertas, c: Contexto): GrupoAlerta[] {
  const grupos: GrupoAlerta[] = [];
  const agregar = (g: GrupoAlerta) => {
    if (g.cantidad) grupos.push(g);
  };
  if (r.plan > 0) grupos.push({ seccion: "plan", titulo: "Cuentas con varios destinos por revisar", cantidad: r.plan, rucPlan: c.ruc });
  for (const f of r.globales) {
    if (f.ruc !== c.ruc) continue;
    agregar({
      seccion: f.seccion,
      titulo: f.titulo,
      cantidad: f.cantidad,
      ...(f.libro ? { libro: f.libro } : {}),
      destino: { ruc: f.ruc, empresa: f.empresa, ejercicio: f.ejercicio, mes: f.mes },
    });
  }
  const p = c.periodo;
  if (p) {
    const destino = { ruc: p.ruc, empresa: p.nombre, ejercicio: Number(p.year), mes: p.month };
    const control = r.control;
    if (control && !control.cerrado) {
      for (const libro of LIBROS) {
        agregar({ seccion: "controlSire", titulo: `${libro} · Diferencias por revisar`, cantidad: control[libro]?.pendientes ?? 0, libro, destino });
        agregar({ seccion: "controlSire", titulo: `${libro} · Cambios frente a la propuesta`, cantidad: control[libro]?.cambios ?? 0, libro, destino });
      }
      agregar({ seccion: "destinos", titulo: "Observaciones de destino", cantidad: control.destinosPendientes ?? 0, destino });
    }
    agregar({ seccion: "cartera", titulo: "Partidas vencidas al fin de mes", cantidad: r.vencidas ?? 0, destino });
    agregar({ seccion: "cartera", titulo: "Partidas de cartera por revisar", cantidad: r.observadas ?? 0, destino });
  }
  return grupos;
}

export function grupoBorradores(p: Periodo, cantidad: number): GrupoAlerta | null {
  return cantidad > 0
    ? { seccion: "asientos", titulo: "Borradores en este equipo", cantidad, destino: { ruc: p.ruc, empresa: p.nombre, ejercicio: Number(p.year), mes: p.month } }
    : null;
}

/** The group of failed or incomplete SUNAT quote imports of the open period, if any. */
export function grupoCotizaciones(p: Periodo, e: EstadoImportacion): GrupoAlerta | null {
  if (!e.error && !(e.pendientes > 0)) return null;
  return {
    seccion: "cambios",
    titulo: e.error ? "Reintentar consulta de cotizaciones" : "Cotizaciones pendientes",
    cantidad: e.pendientes > 0 ? e.pendientes : 1,
    destino: { ruc: p.ruc, empresa: p.nombre, ejercicio: Number(p.year), mes: p.month },
  };
}

export function clavePeriodoAlertas(ruc: string, p: Periodo | null): string {
  return p ? `${ruc}:${clavePeriodo(p)}` : `${ruc}:`;
}

// ---- The collector ----

export interface Publicada {
  /** "ruc:yyyy-mm" or "ruc:" */
  clave: string;
  grupos: GrupoAlerta[];
  incompleta: boolean;
}

export interface Revision {
  clave: string;
  grupos: GrupoAlerta[];
  incompleta: boolean;
}

export interface EstadoAlertas {
  publicada: Publicada | null;
  revision: Revision | null;
  revisando: boolean;
}

export interface Llave {
  ruc: string | null;
  /** The open period, only when it belongs to the selected company. */
  periodo: Periodo | null;
  usuario: string;
  /** Changes whenever the companies list is reloaded. */
  empresas: number;
}

export interface DependenciasAlertas {
  consultar: (ruc: string, ejercicio: number | null, mes: number | null) => Promise<RespuestaAlertas>;
  borradores: (usuario: string, p: Periodo) => number;
  /** The deep review of the open period; rejects when any half failed, with what it found. */
  revisar?: (p: Periodo, control: ControlMes) => Promise<{ grupos: GrupoAlerta[]; incompleta: boolean }>;
}

export const PAUSA_ALERTAS = 60_000;

const VACIO: EstadoAlertas = { publicada: null, revision: null, revisando: false };

const textoLlave = (l: Llave) => [l.ruc ?? "", l.periodo ? clavePeriodoAlertas(l.periodo.ruc, l.periodo) : "", l.usuario, l.empresas].join("|");

export class RecolectorAlertas {
  private estado: EstadoAlertas = VACIO;
  private oyentes = new Set<() => void>();
  private llave: Llave = { ruc: null, periodo: null, usuario: "", empresas: 0 };
  /** Raised by every change of key and refresh: answers of an older generation are dropped. */
  private generacion = 0;
  private enCurso: number | null = null;
  private reloj: ReturnType<typeof setTimeout> | null = null;
  private menuAbierto = false;

  constructor(private readonly dep: DependenciasAlertas) {}

  leer = (): EstadoAlertas => this.estado;

  suscribir = (oyente: () => void): (() => void) => {
    this.oyentes.add(oyente);
    return () => this.oyentes.delete(oyente);
  };

  /** A new company, period, user or companies list: everything of the old key is dropped. */
  fijar(llave: Llave): void {
    if (textoLlave(llave) === textoLlave(this.llave)) return;
    this.llave = llave;
    this.reiniciar();
  }

  /** After a screen saved: the deep review is dropped and the list asked again. */
  refrescar = (): void => {
    this.reiniciar();
  };

  enfocar = (): void => {
    void this.correr();
  };

  abrirMenu = (abierto: boolean): void => {
    this.menuAbierto = abierto;
    if (abierto) void this.correr();
  };

  detener(): void {
    this.generacion++;
    this.enCurso = null;
    if (this.reloj) clearTimeout(this.reloj);
    this.reloj = null;
  }

  private reiniciar() {
    this.detener();
    this.fijarEstado({ publicada: this.estado.publicada, revision: null, revisando: false });
    void this.correr();
  }

  private async correr(): Promise<void> {
    const gen = this.generacion;
    if (this.enCurso === gen) return;
    if (this.reloj) clearTimeout(this.reloj);
    this.reloj = null;
    const { ruc, periodo, usuario } = this.llave;
    if (!ruc) {
      this.fijarEstado(VACIO);
      return;
    }
    this.enCurso = gen;
    const clave = clavePeriodoAlertas(ruc, periodo);
    let respuesta: RespuestaAlertas | null = null;
    let conPeriodo = periodo;
    let incompleta = false;
    try {
      respuesta = await this.dep.consultar(ruc, periodo ? Number(periodo.year) : null, periodo ? periodo.month : null);
    } catch {
      incompleta = true;
      if (periodo) {
        conPeriodo = null;
        try {
          respuesta = await this.dep.consultar(ruc, null, null);
        } catch {
          respuesta = null;
        }
      }
    }
    if (gen !== this.generacion) return;
    let grupos: GrupoAlerta[] = [];
    if (respuesta) {
      grupos = gruposDeRespuesta(respuesta, { ruc, periodo: conPeriodo });
      // Local drafts: whenever a period is open, also after the fallback without period.
      const borradores = periodo && grupoBorradores(periodo, this.dep.borradores(usuario, periodo));
      if (borradores) grupos.push(borradores);
    }
    const control = conPeriodo ? respuesta?.control : null;
    if (this.menuAbierto && periodo && control && this.dep.revisar) {
      this.fijarEstado({ ...this.estado, publicada: { clave, grupos, incompleta }, revisando: true });
      let revision: Revision;
      try {
        const r = await this.dep.revisar(periodo, control);
        revision = { clave, ...r };
      } catch {
        revision = { clave, grupos: [], incompleta: true };
      }
      if (gen !== this.generacion) return;
      this.fijarEstado({ ...this.estado, revision, revisando: false });
    }
    this.fijarEstado({ ...this.estado, publicada: { clave, grupos, incompleta } });
    this.enCurso = null;
    this.reloj = setTimeout(() => void this.correr(), PAUSA_ALERTAS);
  }

  private fijarEstado(e: EstadoAlertas) {
    this.estado = e;
    for (const o of this.oyentes) o();
  }
}

export interface VistaCampana {
  grupos: GrupoAlerta[];
  incompleta: boolean;
  /** A company is selected and no list for it has arrived yet. */
  cargando: boolean;
}

/** What the bell shows: the published list, the deep review and the quotes group of the open period. */
export function vistaCampana(e: EstadoAlertas, ruc: string | null, periodo: Periodo | null, cambios: EstadoImportacion | null): VistaCampana {
  if (!ruc) return { grupos: [], incompleta: false, cargando: false };
  const clave = clavePeriodoAlertas(ruc, periodo);
  const publicada = e.publicada?.clave === clave ? e.publicada : null;
  const revision = e.revision?.clave === clave && periodo ? e.revision : null;
  const grupos = [...(publicada?.grupos ?? []), ...(revision?.grupos ?? [])];
  const cotizaciones = periodo && cambios && grupoCotizaciones(periodo, cambios);
  if (cotizaciones) grupos.push(cotizaciones);
  return {
    grupos,
    incompleta: Boolean(publicada?.incompleta || revision?.incompleta),
    cargando: !e.publicada?.clave.startsWith(`${ruc}:`),
  };
}

/** The badge over the bell: "!" when incomplete, "99+" above 99 groups, else the number. */
export function insignia(v: Pick<VistaCampana, "grupos" | "incompleta">): string | null {
  if (v.incompleta) return "!";
  if (v.grupos.length === 0) return null;
  return v.grupos.length > 99 ? "99+" : String(v.grupos.length);
}

export function encabezadoAlertas(n: number): string {
  return `Alertas · ${n} ${n === 1 ? "grupo" : "grupos"}`;
}

export function nombreCampana(ruc: string | null, v: Pick<VistaCampana, "grupos" | "incompleta">): string {
  if (!ruc) return "Elige una empresa para ver sus alertas";
  return encabezadoAlertas(v.grupos.length) + (v.incompleta ? " · Consulta incompleta" : "");
}

/** The group of migrated entries to regularise of the open period, for the workspace's notice. */
export function grupoPendientesDelPeriodo(grupos: readonly GrupoAlerta[], periodo: Periodo | null): GrupoAlerta | null {
  if (!periodo) return null;
  return (
    grupos.find(
      (g) => g.seccion === "pendientes" && g.destino?.ruc === periodo.ruc && g.destino.ejercicio === Number(periodo.year) && g.destino.mes === periodo.month,
    ) ?? null
  );
}

// ---- Opening a group ----

export interface Apertura {
  ruc: string | null;
  periodo: Periodo | null;
  ocupado: boolean;
  /** Selects the section with the group as alert target and what the section is to open. */
  elegir: (seccion: string, grupo: GrupoAlerta, pedido: PedidoNavegacion) => void;
  /** Selects "pendientes" filtered on the group's company and month. */
  pendientes: (destino: DestinoAlerta) => void;
  /** Opens a month of the selected company; rejects with the message to show. */
  abrirPeriodo: (ejercicio: number, mes: number) => Promise<void>;
  ocupar: (ocupado: boolean) => void;
  fallo: (texto: string) => void;
}

/** What the section opened for a group starts on: its book, the special operations, a dossier tab. */
export function pedidoDeGrupo(g: GrupoAlerta): PedidoNavegacion {
  const pedido: PedidoNavegacion = g.libro ? { libro: g.libro } : {};
  if (g.seccion === "sire" && g.vista === "especiales") pedido.paso = "Operaciones especiales";
  if (g.seccion === "controlSire" && (g.vista === "621" || g.vista === "sustentos")) pedido.pestana = g.vista;
  return pedido;
}

export async function abrirGrupo(g: GrupoAlerta, a: Apertura): Promise<void> {
  if (a.ocupado) return;
  if (g.rucPlan !== undefined) {
    if (g.rucPlan === a.ruc) a.elegir("plan", g, {});
    return;
  }
  const d = g.destino;
  if (!d || d.ruc !== a.ruc) return;
  if (g.seccion === "pendientes") {
    a.pendientes(d);
    return;
  }
  const abierto = a.periodo !== null && a.periodo.ruc === d.ruc && Number(a.periodo.year) === d.ejercicio && a.periodo.month === d.mes;
  if (!abierto) {
    a.ocupar(true);
    try {
      await a.abrirPeriodo(d.ejercicio, d.mes);
    } catch (e) {
      a.fallo(textoDeFallo(e));
      return;
    } finally {
      a.ocupar(false);
    }
  }
  a.elegir(g.seccion, g, pedidoDeGrupo(g));
}
