import { describe, expect, it } from "vitest";
import type { Panel } from "./api";
import { carpetas, nombreDe } from "./panel";

const A = "20100000001";
const panel = (extra: Partial<Panel> = {}): Panel => ({
  individuales: {},
  empresas: [{ ruc: A, razon_social: "Alfa SAC" }],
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
const propia = { hora: "21:30", conservar: 30 };

describe("the panel", () => {
  it("lists each backup folder once, without the empty ones", () =>
    expect(carpetas(panel({ carpeta: "/srv/zulk/respaldos", individuales: { [A]: { ...propia, carpeta: "/mnt/alfa" }, "20100000002": { ...propia, carpeta: "/mnt/beta" } } }))).toEqual(["/srv/zulk/respaldos", "/mnt/alfa", "/mnt/beta"]));
  it.each([[A, "Alfa SAC"], ["20999999999", "Empresa ausente"]])("names %s", (ruc, nombre) => expect(nombreDe(panel(), ruc)).toBe(nombre));
});
