import { describe, expect, it } from "vitest";
import { panelDePrueba as panel, RUC_A as A, RUC_B as B } from "./prueba";
import { carpetas, nombreDe } from "./panel";

const propia = { hora: "21:30", conservar: 30 };

describe("the panel", () => {
  it("lists each backup folder once, without the empty ones", () =>
    expect(carpetas(panel({ carpeta: "/srv/zulk/respaldos", individuales: { [A]: { ...propia, carpeta: "/mnt/alfa" }, [B]: { ...propia, carpeta: "/mnt/beta" } } }))).toEqual(["/srv/zulk/respaldos", "/mnt/alfa", "/mnt/beta"]));
  it.each([[A, "Alfa SAC"], ["20999999999", "Empresa ausente"]])("names %s", (ruc, nombre) => expect(nombreDe(panel(), ruc)).toBe(nombre));
});
