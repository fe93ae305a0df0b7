// The electronic books' jobs: each value's answer carries its job's number, and a file goes to the
// page thread piece by piece. The screen's month lives in this worker for the worker's life.
import type { SesionPle } from "../../ple/sesion";
import type { ArchivoTrabajoPle, TrabajoPle } from "../../ple/trabajo";
import { escribirArchivo, type Trabajo } from "./trabajo";

export type MensajePle = { ple: TrabajoPle; id: number } | { ple: ArchivoTrabajoPle; escribir: true };

let sesion: SesionPle | null = null;

async function modulos() {
  const [trabajo, { SesionPle }] = await Promise.all([import("../../ple/trabajo"), import("../../ple/sesion")]);
  sesion ??= new SesionPle();
  return { ...trabajo, sesion };
}

export const trabajoPle: Trabajo<MensajePle> = {
  clave: "ple",
  async ejecutar(m, hilo) {
    if ("escribir" in m) {
      const t = m.ple;
      return escribirArchivo(hilo, async (salida) => {
        const { escribirDeSesion, sesion } = await modulos();
        await escribirDeSesion(t, sesion, salida);
      });
    }
    const { ple, id } = m;
    try {
      const { ejecutarPle, sesion } = await modulos();
      hilo.enviar({ id, resultado: await ejecutarPle(sesion, ple) });
    } catch (e) {
      hilo.enviar({ id, error: e instanceof Error ? e.message : typeof e === "string" ? e : JSON.stringify(e) });
    }
  },
};
