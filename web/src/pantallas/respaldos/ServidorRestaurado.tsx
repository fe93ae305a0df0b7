// What is left of the section after a server restore: the session is over, and what to do next.
import { Check } from "lucide-react";
import { Boton } from "../../lib/ui";
import type { ResultadoRestauracion } from "./api";

export function ServidorRestaurado({ resultado, alVolver }: { resultado: ResultadoRestauracion; alVolver: () => void }) {
  return (
    <section className="flex flex-col items-start gap-3 rounded-xl border bg-card p-6">
      <h2 className="flex items-center gap-2 text-lg font-semibold">
        <Check aria-hidden className="size-5 text-primary" />
        Servidor restaurado
      </h2>
      <p className="text-sm">Se cerró tu sesión. Ingresa con una cuenta y contraseña vigentes en la fecha de la copia.</p>
      {resultado.reconfigurar > 0 && (
        <p role="alert" className="text-sm text-destructive">
          {`Vuelve a configurar las credenciales SUNAT de ${resultado.reconfigurar === 1 ? "una empresa" : `${resultado.reconfigurar} empresas`}. Windows no pudo abrir las claves guardadas.`}
        </p>
      )}
      <div className="text-sm">
        <p className="font-medium">Respaldo del estado anterior</p>
        <p className="break-all text-muted-foreground">{resultado.anterior}</p>
      </div>
      <Boton onClick={alVolver}>Volver a iniciar sesión</Boton>
    </section>
  );
}
