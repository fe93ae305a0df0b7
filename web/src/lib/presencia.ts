// What the users-online badge says about its last presence answer.

export type EstadoPresencia = { fase: "consultando" } | { fase: "fallo" } | { fase: "listo"; sistema: number; empresa: number };

export function descripcionPresencia(estado: EstadoPresencia, conEmpresa: boolean): string {
  if (estado.fase === "consultando") return "Consultando usuarios en línea";
  if (estado.fase === "fallo") return "No se pudo consultar la conexión de los usuarios";
  const sistema = `${estado.sistema} en línea en Zulk`;
  return conEmpresa ? `${sistema}, ${estado.empresa} en esta empresa` : sistema;
}

export function cifrasPresencia(estado: EstadoPresencia): [string, string] {
  return estado.fase === "listo" ? [String(estado.sistema), String(estado.empresa)] : ["—", "—"];
}

/** The presence answer is two counts; anything else is treated as a failure. */
export function leerPresencia(valor: unknown): EstadoPresencia {
  if (Array.isArray(valor) && valor.length === 2 && valor.every((n) => Number.isInteger(n) && n >= 0)) {
    return { fase: "listo", sistema: valor[0], empresa: valor[1] };
  }
  return { fase: "fallo" };
}

export const PAUSA_PRESENCIA_MS = 15_000;

/**
 * The presence cycle: a call at once, the next 15 s after each answer, one more on `ahora()`
 * (window focus) unless a call is in flight. After `detener()` no answer is delivered.
 */
export function cicloPresencia(
  consultar: () => Promise<unknown>,
  alResponder: (resultado: { ok: unknown } | { fallo: unknown }) => void,
): { ahora: () => void; detener: () => void } {
  let vigente = true;
  let enCurso = false;
  let reloj: ReturnType<typeof setTimeout> | undefined;

  const ahora = () => {
    if (enCurso || !vigente) return;
    enCurso = true;
    clearTimeout(reloj);
    consultar()
      .then(
        (ok) => vigente && alResponder({ ok }),
        (fallo: unknown) => vigente && alResponder({ fallo }),
      )
      .finally(() => {
        enCurso = false;
        if (vigente) reloj = setTimeout(ahora, PAUSA_PRESENCIA_MS);
      });
  };

  ahora();
  return {
    ahora,
    detener: () => {
      vigente = false;
      clearTimeout(reloj);
    },
  };
}
