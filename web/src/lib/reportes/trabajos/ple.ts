// The electronic books' jobs that answer a value: each answer carries its job's number.
import type { TrabajoPle } from "../../ple/trabajo";
import type { Trabajo } from "./trabajo";

export const trabajoPle: Trabajo<{ ple: TrabajoPle; id: number }> = {
  clave: "ple",
  async ejecutar({ ple, id }, hilo) {
    try {
      const { ejecutarPle } = await import("../../ple/trabajo");
      hilo.enviar({ id, resultado: await ejecutarPle(ple) });
    } catch (e) {
      hilo.enviar({ id, error: e instanceof Error ? e.message : String(e) });
    }
  },
};
