// The inventory-book rows the books propose: the 3.17 trial balance at the cut-off day, cash and
// equivalents (3.2) and capital (3.16.1). Vouchers of class "C" (closing) stay out.
import { escribirImporte, leerImporte } from "../dinero";
import type { Saldo } from "../estados/clasificacion";
import { leerFuente } from "../estados/datos";
import { estadoAlCorte, type EstadoFinanciero } from "../estados/estados";
import { claseDe, type Ajustes, type CortePle } from "./corte";
import type { Avisos } from "./diario";
import { campoPeriodo, ultimoDia, type Parametros } from "./formatos";

interface Acumulado {
  apertura: bigint;
  movDebe: bigint;
  movHaber: bigint;
  trDebe: bigint;
  trHaber: bigint;
}

/** One account of the 3.17 at the cut-off, in cents. */
export interface CuentaInventario extends Acumulado {
  cuenta: string;
  saldo: Saldo | null;
}

const lados = (neto: bigint): [bigint, bigint] => (neto >= 0n ? [neto, 0n] : [0n, -neto]);
const texto = escribirImporte;

/** The accounts of the cut-off and the statements computed on one month that holds all of it. */
export interface Inventario {
  cuentas: CuentaInventario[];
  estado: EstadoFinanciero;
}

/** The year's vouchers up to the cut-off day, accumulated per account by class. */
export function cuentasInventario(corte: CortePle, p: Parametros, a: Ajustes, avisos: Avisos): Inventario {
  const dia = p.dia ?? ultimoDia(p.year, p.month);
  const limite = `${p.year}-${String(p.month).padStart(2, "0")}-${String(dia).padStart(2, "0")}`;
  const cuentas = new Map<string, Acumulado>();
  const comprobantes = [...(corte.anteriores ?? []), ...corte.comprobantes];
  for (const c of comprobantes) {
    const clase = claseDe(a, c.id);
    if (clase === "C" || c.fecha > limite) continue;
    let cuadre = 0n;
    for (const l of c.lineas ?? []) {
      const [debe, haber] = [leerImporte(l.debe || "0"), leerImporte(l.haber || "0")];
      cuadre += debe - haber;
      const x = cuentas.get(l.cuenta) ?? { apertura: 0n, movDebe: 0n, movHaber: 0n, trDebe: 0n, trHaber: 0n };
      if (clase === "A") x.apertura += debe - haber;
      else if (clase === "T") [x.trDebe, x.trHaber] = [x.trDebe + debe, x.trHaber + haber];
      else [x.movDebe, x.movHaber] = [x.movDebe + debe, x.movHaber + haber];
      cuentas.set(l.cuenta, x);
    }
    if (cuadre !== 0n) avisos.observaciones.push(`Asiento descuadrado · ${c.subdiario ?? ""} ${c.numero ?? ""}`);
  }

  // The statements' classification of each account, on one month that holds the whole cut-off.
  const fuente = leerFuente(corte.fuente);
  const enFuente = new Set(fuente.cuentas.map((c) => c.cuenta));
  for (const cuenta of cuentas.keys()) if (!enFuente.has(cuenta)) avisos.pendientes.push(`La cuenta ${cuenta} falta en los saldos del ejercicio.`);
  const reducida = {
    ...fuente,
    cuentas: fuente.cuentas
      .filter((c) => cuentas.has(c.cuenta))
      .map((c) => {
        const x = cuentas.get(c.cuenta)!;
        const [ad, ah] = lados(x.apertura);
        return { ...c, meses: [{ anio: p.year, mes: p.month, debe: ad + x.movDebe + x.trDebe, haber: ah + x.movHaber + x.trHaber }] };
      }),
  };
  const estado = estadoAlCorte(reducida, { anio: p.year, mes: p.month });
  const saldos = new Map(estado.saldos.map((s) => [s.cuenta, s]));
  const lista = [...cuentas.entries()]
    .sort(([x], [y]) => (x < y ? -1 : x > y ? 1 : 0))
    .map(([cuenta, x]) => ({ cuenta, ...x, saldo: saldos.get(cuenta) ?? null }));
  return { cuentas: lista, estado };
}

/** The 3.17 text rows: per account its opening, movements, sums, balance, transfers and distribution. */
export function filasBalance317({ cuentas, estado }: Inventario, p: Parametros, avisos: Avisos): string[][] {
  const periodo = campoPeriodo("031700", p);
  let activoPasivo = 0n;
  let resultado = 0n;
  const filas = cuentas.map((c) => {
    const [ad, ah] = lados(c.apertura);
    const [md, mh] = [ad + c.movDebe, ah + c.movHaber];
    const [deudor, acreedor] = lados(md - mh);
    const ajustado = md - mh + c.trDebe - c.trHaber;
    const [activo, pasivo] = c.saldo?.balance ? lados(ajustado) : [0n, 0n];
    const [perdida, ganancia] = c.saldo?.naturaleza ? lados(ajustado) : [0n, 0n];
    activoPasivo += activo - pasivo;
    resultado += ganancia - perdida;
    return [periodo, c.cuenta, ...[ad, ah, c.movDebe, c.movHaber, md, mh, deudor, acreedor, c.trDebe, c.trHaber, activo, pasivo, perdida, ganancia].map(texto), "", "", "1"];
  });
  if (activoPasivo !== resultado || estado.diferencia !== 0n || estado.neto !== estado.porFuncion) avisos.pendientes.push("Revisa las diferencias de situación financiera y resultados antes de generar los estados.");
  const prefijos = ["Sin rubro", "Rubro de", "Título", "Cuenta ausente"];
  const saldoNoNulo = (c: CuentaInventario) => c.apertura + c.movDebe - c.movHaber + c.trDebe - c.trHaber !== 0n;
  if (cuentas.some((c) => saldoNoNulo(c) && c.saldo?.revision.some((r) => prefijos.some((x) => r.startsWith(x)))))
    avisos.pendientes.push("Revisa la clasificación de las cuentas con saldo en el plan.");
  avisos.observaciones.push("3.17 · Verifica los códigos de cuenta del balance para la declaración anual, las adiciones y las deducciones.");
  return filas;
}

const saldoDe = (c: CuentaInventario) => c.apertura + c.movDebe - c.movHaber + c.trDebe - c.trHaber;

/** 3.2: the accounts of 10 with a balance; cash (101, 102) as bank "99" and account "-". */
export function filasEfectivo(corte: CortePle, cuentas: readonly CuentaInventario[], p: Parametros): string[][] {
  const periodo = campoPeriodo("030200", p);
  const fichas = new Map(corte.fuente.cuentas.map((c) => [c.cuenta, c.configuracion]));
  return cuentas
    .filter((c) => c.cuenta.startsWith("10") && c.saldo && saldoDe(c) !== 0n)
    .map((c) => {
      const caja = /^10[12]/.test(c.cuenta);
      const moneda = fichas.get(c.cuenta)?.moneda;
      const [deudor, acreedor] = lados(saldoDe(c));
      return [periodo, c.cuenta, caja ? "99" : "", caja ? "-" : "", typeof moneda === "string" && moneda ? moneda : p.moneda, texto(deudor), texto(acreedor), "1"];
    });
}

/** 3.16.1: the capital of the accounts of 50, a credit balance written as a positive amount. */
export function filasCapital(cuentas: readonly CuentaInventario[], p: Parametros, avisos: Avisos): string[][] {
  const suma = cuentas.filter((c) => c.cuenta.startsWith("50")).reduce((s, c) => s + saldoDe(c), 0n);
  if (suma === 0n) return [];
  avisos.observaciones.push("3.16.1 · Capital según la cuenta 50. Completa el valor nominal y las participaciones suscritas y pagadas.");
  return [[campoPeriodo("031601", p), texto(-suma), "", "", "", "1"]];
}
