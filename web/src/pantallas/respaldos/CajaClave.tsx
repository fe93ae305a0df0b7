// The key recovery box of a pre-update backup: this server keeps the generated password for the
// account that made the copy, and hands it back to an administrator who types her own password.
import { useState } from "react";
import { textoDeFallo } from "../../lib/invocar";
import { Boton, Campo, CLASE_ENTRADA } from "../../lib/ui";
import { apiRespaldos } from "./api";

export function CajaClave({
  ruta,
  alRecuperar,
  alTrabajar,
  alFallar,
}: {
  ruta: string;
  /** Fills the dialog's backup password. */
  alRecuperar: (clave: string) => void;
  /** Raised while the call runs: the dialog's form and the workspace are held meanwhile. */
  alTrabajar: (trabajando: boolean) => void;
  alFallar: (texto: string | null) => void;
}) {
  const [password, setPassword] = useState("");
  const [recuperada, setRecuperada] = useState<string | null>(null);
  const [trabajando, setTrabajando] = useState(false);
  const [visible, setVisible] = useState(true);
  if (!visible) return null;

  const mostrar = async () => {
    if (!password || trabajando) return;
    alFallar(null);
    setTrabajando(true);
    alTrabajar(true);
    try {
      const clave = await apiRespaldos.recuperarClave(ruta, password);
      setRecuperada(clave);
      alRecuperar(clave);
    } catch (fallo) {
      alFallar(textoDeFallo(fallo));
    } finally {
      setPassword("");
      setTrabajando(false);
      alTrabajar(false);
    }
  };

  return (
    <details className="rounded-md border p-3 text-sm">
      <summary className="cursor-pointer font-medium">Recuperar clave en este servidor</summary>
      <div className="mt-3 flex flex-col gap-3">
        <p className="text-muted-foreground">Usa la cuenta de Windows que creó la copia y el archivo original de la carpeta local.</p>
        <Campo etiqueta="Tu contraseña de administrador de Zulk">
          <input
            type="password"
            className={CLASE_ENTRADA}
            value={password}
            onChange={(e) => setPassword(e.target.value)}
            onKeyDown={(e) => {
              // Enter asks for the key here instead of submitting the verification.
              if (e.key === "Enter") {
                e.preventDefault();
                void mostrar();
              }
            }}
          />
        </Campo>
        <Boton type="button" variante="contorno" className="w-fit" disabled={!password || trabajando} onClick={() => void mostrar()}>
          Mostrar clave
        </Boton>
        {recuperada !== null && (
          <>
            <Campo etiqueta="Clave recuperada">
              <input className={CLASE_ENTRADA} value={recuperada} readOnly onFocus={(e) => e.target.select()} />
            </Campo>
            <p className="text-muted-foreground">Guarda esta clave en un lugar seguro, separado del archivo. Ya puedes verificar la copia.</p>
            <Boton type="button" variante="fantasma" tamano="chico" className="w-fit" onClick={() => setVisible(false)}>
              Ocultar clave
            </Boton>
          </>
        )}
      </div>
    </details>
  );
}
