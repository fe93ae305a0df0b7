// The backups panel the tests start from: two companies, no schedule, nothing saved yet.
import type { Panel } from "./api";

export const RUC_A = "20100000001";
export const RUC_B = "20100000002";

export const panelDePrueba = (extra: Partial<Panel> = {}): Panel => ({
  individuales: {},
  empresas: [{ ruc: RUC_A, razon_social: "Alfa SAC" }, { ruc: RUC_B, razon_social: "Beta SRL" }],
  alcance: "servidor",
  ultimas: {},
  local: "/srv/zulk/respaldos",
  carpeta: null,
  hora: null,
  conservar: 7,
  ultimo: null,
  aviso: null,
  archivos: [],
  actividad: [],
  ...extra,
});
