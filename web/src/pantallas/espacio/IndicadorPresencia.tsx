// The users-online badge of the title bar, bound to the current company's RUC.
import { Building2, Users } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { comandos } from "../../lib/comandos";
import { esConflicto, type Conflicto } from "../../lib/invocar";
import { cicloPresencia, cifrasPresencia, descripcionPresencia, leerPresencia, type EstadoPresencia } from "../../lib/presencia";

export function IndicadorPresencia({ ruc, alConflicto }: { ruc: string | null; alConflicto: (c: Conflicto) => void }) {
  const [estado, setEstado] = useState<EstadoPresencia>({ fase: "consultando" });
  const avisar = useRef(alConflicto);
  avisar.current = alConflicto;

  useEffect(() => {
    setEstado({ fase: "consultando" });
    const ciclo = cicloPresencia(
      () => comandos.presencia(ruc),
      (r) => {
        if ("ok" in r) return setEstado(leerPresencia(r.ok));
        if (esConflicto(r.fallo)) avisar.current(r.fallo);
        setEstado({ fase: "fallo" });
      },
    );
    addEventListener("focus", ciclo.ahora);
    return () => {
      removeEventListener("focus", ciclo.ahora);
      ciclo.detener();
    };
  }, [ruc]);

  const conEmpresa = ruc !== null;
  const [sistema, empresa] = cifrasPresencia(estado);
  const descripcion = descripcionPresencia(estado, conEmpresa);
  return (
    <span
      role="status"
      aria-label={descripcion}
      title={descripcion}
      className="inline-flex h-7 items-center gap-1.5 rounded-full border px-2.5 text-xs font-medium text-muted-foreground tabular-nums"
    >
      <span aria-hidden className={`size-2 rounded-full ${estado.fase === "listo" ? "bg-emerald-500" : "bg-zinc-400"}`} />
      <Users aria-hidden className="size-3.5" />
      <span aria-hidden>{sistema}</span>
      <span aria-hidden className="max-lg:hidden">en línea</span>
      {conEmpresa && (
        <>
          <span aria-hidden className="mx-0.5 h-3 w-px bg-border" />
          <Building2 aria-hidden className="size-3.5" />
          <span aria-hidden>{empresa}</span>
          <span aria-hidden className="max-lg:hidden">en esta empresa</span>
        </>
      )}
    </span>
  );
}
