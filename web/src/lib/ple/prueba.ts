// Small valid files of the formats that have checks of their own, for the tests to spoil one field at a time.
import { formato, type Parametros } from "./formatos";

export const PARAMETROS: Parametros = { ruc: "20100070970", year: 2026, month: 3, moneda: "PEN", operacion: "1", oportunidad: "07" };

/** A row of `codigo` with every field empty but the given positions (counted from 1). */
export function filaCon(codigo: string, campos: Record<number, string>): string[] {
  const fila = formato(codigo).campos.map(() => "");
  for (const [posicion, valor] of Object.entries(campos)) fila[Number(posicion) - 1] = valor;
  return fila;
}

/** Replaces positions (from 1) of a row. */
export function cambiar(fila: readonly string[], campos: Record<number, string>): string[] {
  const r = [...fila];
  for (const [posicion, valor] of Object.entries(campos)) r[Number(posicion) - 1] = valor;
  return r;
}

const MES = "20260300";
const CORTE = "20260331";

export const DIARIO: string[][] = [
  [MES, "C1", "M1", "1011", "", "", "PEN", "", "", "00", "", "0", "15/03/2026", "", "15/03/2026", "Cobro", "", "100.00", "0.00", "", "1"],
  [MES, "C1", "M2", "1212", "", "", "PEN", "6", "20100070970", "01", "F001", "123", "15/03/2026", "", "15/03/2026", "Cobro", "", "0.00", "100.00", "", "1"],
];

export const BALANCE_317: string[][] = [
  [CORTE, "1011", "100.00", "0.00", "50.00", "20.00", "150.00", "20.00", "130.00", "0.00", "0.00", "0.00", "130.00", "0.00", "0.00", "0.00", "", "", "1"],
  [CORTE, "5011", "0.00", "100.00", "0.00", "30.00", "0.00", "130.00", "0.00", "130.00", "0.00", "0.00", "0.00", "130.00", "0.00", "0.00", "", "", "1"],
];

/** One valid row per format with checks of its own. */
export const VALIDAS: Record<string, string[][]> = {
  "050100": DIARIO,
  "060100": DIARIO,
  "031700": BALANCE_317,
  "010100": [[MES, "C1", "M1", "1011", "", "", "PEN", "00", "", "0", "15/03/2026", "", "15/03/2026", "Cobro", "", "100.00", "0.00", "", "1"]],
  "010200": [[MES, "C2", "M1", "02", "123-456", "15/03/2026", "001", "Deposito", "6", "20100070970", "Cliente", "OP1", "100.00", "0.00", "1"]],
  "030200": [[CORTE, "1011", "99", "-", "PEN", "130.00", "0.00", "1"]],
  "030300": [[CORTE, "C1", "M2", "6", "20100070970", "Cliente SAC", "15/03/2026", "100.00", "1"]],
  "030600": [[CORTE, "C1", "M2", "6", "20100070970", "Cliente SAC", "01", "F001", "123", "15/03/2026", "-50.00", "1"]],
  "031200": [[CORTE, "C3", "M2", "1", "12345678", "15/03/2026", "Proveedor", "80.00", "1"]],
  "031601": [[CORTE, "1000.00", "10.00", "100.00", "100.00", "1"]],
  "031602": [[CORTE, "6", "20100070970", "01", "Socio SAC", "100", "50.5", "1"]],
  "050300": [[MES, "1011", "Caja", "01", "", "", "", "1"]],
  "080100": [filaCon("080100", { 1: MES, 2: "C4", 3: "M1", 4: "15/03/2026", 6: "01", 7: "F001", 9: "123", 11: "6", 12: "20100070970", 13: "Proveedor", 14: "100.00", 15: "18.00", 24: "118.00", 25: "PEN", 42: "1" })],
  "080300": [filaCon("080300", { 1: MES, 2: "C4", 3: "M1", 4: "15/03/2026", 6: "01", 7: "F001", 8: "123", 13: "100.00", 14: "18.00", 17: "118.00", 32: "1" })],
  "140100": [filaCon("140100", { 1: MES, 2: "C5", 3: "M1", 4: "15/03/2026", 6: "01", 7: "F001", 8: "77", 14: "100.00", 16: "18.00", 25: "118.00", 26: "PEN", 35: "1" })],
};
