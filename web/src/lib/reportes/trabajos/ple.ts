// The electronic books' jobs: each value's answer carries its job's number, and a file goes to the
// page thread piece by piece. The screen's month lives in this worker for the worker's life; what
// reads the cut-off itself runs in a worker of its own for each job. Jobs run one after another, as
// they came: a file is written from the revision asked for before it.
import { textoDeFallo } from "../../invocar";
import type { SesionPle } from "../../ple/sesion";
import type { ArchivoTrabajoPle, TrabajoPle } from "../../ple/trabajo";
import { escribirArchivo, type Hilo, type Trabajo } from "./trabajo";

export type MensajePle = { ple: TrabajoPle; id: number } | { ple: ArchivoTrabajoPle; escribir: true };

let sesion: SesionPle | null = null;
// The jobs before the next one.
let cola: Promise<unknown> = Promise.resolve();

async function modulos() {
  const [trabajo, { SesionPle }, { delMesAparte }] = await Promise.all([import("../../ple/trabajo"), import("../../ple/sesion"), import("../../ple/delMes")]);
  sesion ??= new SesionPle(delMesAparte);
  return { ...trabajo, sesion };
}

async function atender(m: MensajePle, hilo: Hilo): Promise<void> {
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
    hilo.enviar({ id, error: textoDeFallo(e) });
  }
}

export const trabajoPle: Trabajo<MensajePle> = {
  clave: "ple",
  async ejecutar(m, hilo) {
    const hecho = cola.then(() => atender(m, hilo));
    cola = hecho;
    await hecho;
  },
};
