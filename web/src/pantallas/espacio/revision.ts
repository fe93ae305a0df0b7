// The bell's deep review of the open period, run when the user opens the bell. Each half computes
// its groups with the modules of the screens it names: the statements and their reconciliation
// with MasterCont from `estados_financieros`; the SIRE comparison, special operations, dossier
// states and form 621 from both register panels, their archived registers and the dossier.
import type { Periodo } from "../../lib/dinero";
import { invocar } from "../../lib/invocar";
import { apiEstados, leerFuente, type DatosEstados } from "../../lib/estados/datos";
import { estadoAlCorte } from "../../lib/estados/estados";
import { conciliarMastercont } from "../../lib/estados/mastercont";
import { compararRegistro } from "../../lib/sire/comparar";
import { clasificarOperaciones } from "../../lib/sire/especiales";
import type { Libro, PanelSire } from "../../lib/sire/panel";
import type { PeriodoSire } from "../../lib/sire/control";
import { apiExpediente } from "../controlSire/expediente/datos";
import type { Carpeta, DatosExpediente, FinalRegistro } from "../../lib/sire/expediente/datos";
import { filas621 } from "../../lib/sire/expediente/entradas621";
import { estadosVigentes, tablaSustentos } from "../../lib/sire/expediente/tablas";
import { LIBROS, type ControlMes, type DestinoAlerta, type GrupoAlerta } from "./alertas";

/** The answers the review reads; the tests give recorded ones. */
export interface FuentesRevision {
  estados: (ruc: string, ejercicio: number, mes: number) => Promise<DatosEstados>;
  panel: (periodo: PeriodoSire, libro: Libro) => Promise<PanelSire>;
  version: (periodo: PeriodoSire, libro: Libro, id: string) => Promise<FinalRegistro>;
  carpeta: (periodo: PeriodoSire) => Promise<Carpeta>;
}

export const fuentesRevision: FuentesRevision = {
  estados: apiEstados.datos,
  // Read-only: the bell never creates the month's SIRE rows.
  panel: (periodo, libro) => invocar<PanelSire>("panel_sire", { periodo, libro, soloLectura: true }),
  version: (periodo, libro, id) => apiExpediente.version<FinalRegistro>(periodo, libro, id),
  carpeta: apiExpediente.carpeta,
};

function destinoDe(p: Periodo): DestinoAlerta {
  return { ruc: p.ruc, empresa: p.nombre, ejercicio: Number(p.year), mes: p.month };
}

export async function revisarEstados(p: Periodo, fuentes: FuentesRevision = fuentesRevision): Promise<GrupoAlerta[]> {
  const corte = { anio: Number(p.year), mes: p.month };
  const fuente = leerFuente(await fuentes.estados(p.ruc, corte.anio, corte.mes));
  const estado = estadoAlCorte(fuente, corte, false);
  const destino = destinoDe(p);
  const conciliacion = conciliarMastercont(fuente.origenFinanciero, estado, fuente.moneda);
  const grupos: GrupoAlerta[] = [];
  if (conciliacion && conciliacion.alertas.length > 0)
    grupos.push({ seccion: "reportes", titulo: "Conciliación financiera · Diferencias entre balance y resultados", cantidad: conciliacion.alertas.length, vista: "conciliacionFinanciera", destino });
  if (estado.avisos.length > 0) grupos.push({ seccion: "reportes", titulo: "Observaciones de estados financieros", cantidad: estado.avisos.length, vista: "estados", destino });
  return grupos;
}

/** What the SIRE half read: each register's panel and archived register, and the dossier. */
export interface LecturaSire {
  mes: Record<Libro, { panel: PanelSire; final: FinalRegistro | null }>;
  carpeta: Carpeta;
}

export async function leerSire(p: Periodo, control: ControlMes, fuentes: FuentesRevision = fuentesRevision): Promise<LecturaSire> {
  const periodo = { ruc: p.ruc, ejercicio: Number(p.year), mes: p.month };
  const mes = {} as LecturaSire["mes"];
  for (const libro of LIBROS) {
    const panel = await fuentes.panel(periodo, libro);
    const id = control[libro]?.registro?.id;
    mes[libro] = { panel, final: id === undefined || id === null ? null : await fuentes.version(periodo, libro, String(id)) };
  }
  return { mes, carpeta: await fuentes.carpeta(periodo) };
}

/** The SIRE half's groups, in the bell's order: each register's, then the dossier's. */
export function gruposSire(p: Periodo, control: ControlMes, l: LecturaSire): GrupoAlerta[] {
  const destino = destinoDe(p);
  const grupos: GrupoAlerta[] = [];
  const agregar = (g: GrupoAlerta) => {
    if (g.cantidad > 0) grupos.push(g);
  };
  for (const libro of LIBROS) {
    const panel = l.mes[libro].panel;
    const filas = compararRegistro(panel);
    const especiales = clasificarOperaciones(panel, filas).filter((o) => o.tipos.length > 0 && o.alertas.length > 0).length;
    agregar({ seccion: "sire", titulo: `${libro} · Operaciones especiales con alertas`, cantidad: especiales, libro, vista: "especiales", destino });
    if (!control.cerrado) {
      const pendientes = filas.filter((f) => !f.omitida && f.pendientes.length > 0).length;
      agregar({ seccion: "sire", titulo: `${libro} · Pendientes del comparativo`, cantidad: pendientes, libro, destino });
    }
  }
  // The dossier's tables read only the panels, the archived registers and the folder.
  const datos: DatosExpediente = { mes: l.mes, carpeta: l.carpeta, control: {} as DatosExpediente["control"], cuentas: [] };
  const sustentos = tablaSustentos(datos, estadosVigentes(datos, null)).filter((f) => f.alertas !== "").length;
  agregar({ seccion: "controlSire", titulo: "Sustentos con alertas", cantidad: sustentos, vista: "sustentos", destino });
  // The estimate without the stored revision's rows: only what the registers themselves say.
  const formulario = filas621({ datos, edicion: [] }).alertas.length;
  agregar({ seccion: "controlSire", titulo: "Observaciones del formulario 621", cantidad: formulario, vista: "621", destino });
  return grupos;
}

export async function revisarSire(p: Periodo, control: ControlMes, fuentes: FuentesRevision = fuentesRevision): Promise<GrupoAlerta[]> {
  return gruposSire(p, control, await leerSire(p, control, fuentes));
}

/**
 * Both halves run side by side; the review is incomplete when either failed, and keeps the other's
 * groups. The bell runs the SIRE half in the SIRE worker: its panels are too large for the page.
 */
export async function revisionProfunda(
  p: Periodo,
  control: ControlMes,
  fuentes: FuentesRevision = fuentesRevision,
  sire: (p: Periodo, control: ControlMes) => Promise<GrupoAlerta[]> = (p, control) => revisarSire(p, control, fuentes),
): Promise<{ grupos: GrupoAlerta[]; incompleta: boolean }> {
  const mitades = await Promise.allSettled([revisarEstados(p, fuentes), sire(p, control)]);
  return {
    grupos: mitades.flatMap((m) => (m.status === "fulfilled" ? m.value : [])),
    incompleta: mitades.some((m) => m.status === "rejected"),
  };
}
