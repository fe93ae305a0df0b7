// The restore fields: for one company, which RUC of the file and where it goes; for the whole
// server, what is replaced; for both, the administrator's password and the typed confirmation.
import { Campo, CLASE_ENTRADA } from "../../lib/ui";
import type { Panel, Verificacion } from "./api";

export function CamposRestauracion({
  modo, verificacion, ruc, elegida, enServidor, destino, password, confirmacion, alElegirRuc, alDestino, alPassword, alConfirmacion,
}: {
  modo: "selectiva" | "restaurar";
  verificacion: Verificacion | null;
  ruc: string;
  /** The RUC and name chosen from the file. */
  elegida: [string, string] | undefined;
  enServidor: Panel["empresas"][number] | undefined;
  destino: "importar" | "recuperar";
  password: string;
  confirmacion: string;
  alElegirRuc: (ruc: string) => void;
  alDestino: (destino: "importar" | "recuperar") => void;
  alPassword: (password: string) => void;
  alConfirmacion: (confirmacion: string) => void;
}) {
  const enArchivo = verificacion?.resumen.empresas ?? [];
  return (
    <>
      {modo === "selectiva" && verificacion && (
        <>
          {enArchivo.length > 1 && (
            <Campo etiqueta="Empresa del respaldo">
              <select
                className={CLASE_ENTRADA}
                value={ruc}
                onChange={(e) => alElegirRuc(e.target.value)}
              >
                <option value="">Selecciona el RUC que quieres recuperar</option>
                {enArchivo.map(([r, n]) => (
                  <option key={r} value={r}>{`${r} · ${n}`}</option>
                ))}
              </select>
            </Campo>
          )}
          {elegida && (
            <div className="text-sm">
              <p className="font-medium">{elegida[1]}</p>
              <p className="text-muted-foreground">{`RUC ${elegida[0]} · Todos los ejercicios`}</p>
            </div>
          )}
          {elegida && enServidor && (
            <div className="rounded-md border border-destructive/40 bg-destructive/5 p-3 text-sm text-destructive">
              <p>{`Se reemplazarán los datos de ${enServidor.razon_social} · ${ruc}.`}</p>
              <p>Los cambios posteriores a la copia quedarán en un respaldo previo local, cifrado con la contraseña del archivo elegido. Pide a los demás puestos que salgan de esta empresa.</p>
            </div>
          )}
          {elegida && !enServidor && (
            <fieldset className="flex flex-col gap-2 text-sm">
              <legend className="font-medium">Este RUC no está registrado en el servidor</legend>
              <label className="flex items-center gap-2">
                <input type="radio" name="destino" checked={destino === "importar"} onChange={() => alDestino("importar")} />
                Importar como empresa nueva
              </label>
              <label className="flex items-center gap-2">
                <input type="radio" name="destino" checked={destino === "recuperar"} onChange={() => alDestino("recuperar")} />
                Recuperar empresa eliminada
              </label>
              <p className="text-muted-foreground">Después de la carga, asigna los asistentes que corresponda y configura las credenciales SUNAT de esta empresa.</p>
            </fieldset>
          )}
          <p className="text-sm text-muted-foreground">Las demás empresas, las cuentas de usuario, los permisos y las claves SUNAT locales se conservarán.</p>
        </>
      )}
      {modo === "restaurar" && (
        <div className="rounded-md border border-destructive/40 bg-destructive/5 p-3 text-sm text-destructive">
          <p>Se reemplazarán todas las empresas, usuarios y permisos del servidor.</p>
          <p>Cierra las demás sesiones. Se guardará una copia previa local con la misma contraseña del archivo seleccionado. Tu sesión terminará.</p>
          <p>Confirma que conoces una contraseña de administrador de la copia. En otra cuenta de Windows puede ser necesario volver a configurar SUNAT.</p>
        </div>
      )}
      <Campo etiqueta="Tu contraseña actual de administrador">
        <input type="password" className={CLASE_ENTRADA} value={password} required onChange={(e) => alPassword(e.target.value)} />
      </Campo>
      <Campo etiqueta={modo === "restaurar" ? "Escribe RESTAURAR para confirmar" : `Escribe el RUC ${ruc} para confirmar`}>
        <input className={CLASE_ENTRADA} inputMode={modo === "selectiva" ? "numeric" : undefined} value={confirmacion} required onChange={(e) => alConfirmacion(e.target.value)} />
      </Campo>
    </>
  );
}
