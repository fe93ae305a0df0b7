// The electronic books' jobs: each value's answer carries its job's number, and a file goes to the
// page thread piece by piece. The screen's month lives in this worker for the worker's life.
import type { SesionPle } from "../../ple/sesion";
import type { ArchivoTrabajoPle, TrabajoPle } from "../../ple/trabajo";
import { escribirArchivo, type Trabajo } from "./trabajo";

export type MensajePle =
  | { ple: TrabajoPle; id: number }
  | { ple: ArchivoTrabajoPle; escribir: true }
  /** The file saved by the program from here, with the page's token for its calls. */
  | { ple: ArchivoTrabajoPle; guardar: { nombre: string; token: string | null }; id: number };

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
    const { id } = m;
    try {
      const { ejecutarPle, guardarDeSesion, sesion } = await modulos();
      if ("guardar" in m) {
        (await import("../../invocar")).fijarToken(m.guardar.token);
        hilo.enviar({ id, resultado: await guardarDeSesion(m.ple, sesion, m.guardar.nombre) });
      } else hilo.enviar({ id, resultado: await ejecutarPle(sesion, m.ple) });
    } catch (e) {
      hilo.enviar({ id, error: e instanceof Error ? e.message : typeof e === "string" ? e : JSON.stringify(e) });
    }
  },
};
