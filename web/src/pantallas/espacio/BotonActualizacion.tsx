// The update button and its dialog: the workspace's icon in the title bar, checking by itself
// 500 ms after it appears, and the login footer's full button, checking only when asked.
import { Download, RefreshCw } from "lucide-react";
import { useCallback, useEffect, useReducer } from "react";
import {
  avisoInstalacion,
  buscarAlAbrir,
  estadoInicial,
  lineaAvance,
  lineasVersion,
  megabytes,
  pie,
  puedeInstalar,
  reducir,
  SIN_PERMISO,
  textoSinPublicacion,
  tituloBoton,
  tituloDialogo,
  type Entradas,
  type Publicacion,
} from "../../lib/actualizacion";
import { Canal, invocar, textoDeFallo } from "../../lib/invocar";
import { Boton, LineaCarga, MarcoDialogo } from "../../lib/ui";

const VERSION = __ZULK_VERSION__;

export function BotonActualizacion({ ocupado, ...entradas }: Entradas & { ocupado: boolean }) {
  const inicio = entradas.inicio ?? false;
  const [e, despachar] = useReducer(reducir, inicio, estadoInicial);
  const puede = puedeInstalar(entradas);

  const buscar = useCallback(
    async (automatica: boolean) => {
      despachar({ tipo: "buscar" });
      try {
        const publicacion = await invocar<Publicacion | null>("buscar_actualizacion");
        despachar({ tipo: "encontrada", publicacion, automatica, puede });
      } catch (fallo) {
        despachar({ tipo: "fallo_busqueda", error: textoDeFallo(fallo) });
      }
    },
    [puede],
  );

  useEffect(() => {
    if (inicio) return;
    const reloj = setTimeout(() => void buscar(true), 500);
    return () => clearTimeout(reloj);
    // Once per title bar: later checks only when the user asks.
  }, []);

  const abrir = () => {
    despachar({ tipo: "abrir" });
    if (buscarAlAbrir(e)) void buscar(false);
  };

  const instalar = async () => {
    if (!e.publicacion) return;
    despachar({ tipo: "instalar" });
    try {
      await invocar<null>("instalar_actualizacion", {
        sha256: e.publicacion.sha256,
        avance: new Canal((avance) => despachar({ tipo: "avance", avance })),
      });
      // The program is closing to run the installer: nothing more to do here.
    } catch (fallo) {
      despachar({ tipo: "fallo_instalacion", error: textoDeFallo(fallo) });
    }
  };

  const titulo = tituloBoton(e, entradas);
  const botones = pie(e, entradas, ocupado);
  const aviso = avisoInstalacion(entradas.servidor);
  return (
    <>
      {inicio ? (
        <Boton variante={entradas.debeActualizar ? "principal" : "contorno"} disabled={ocupado} onClick={abrir} className="w-full">
          <Download aria-hidden />
          {titulo}
        </Boton>
      ) : (
        <Boton variante="fantasma" tamano="icono" aria-label={titulo} title={titulo} disabled={ocupado} onClick={abrir} className="relative">
          <Download aria-hidden />
          {e.publicacion && <span aria-hidden className="absolute top-1 right-1 size-2 rounded-full bg-green-500" />}
        </Boton>
      )}
      <MarcoDialogo
        abierto={e.abierto}
        alCerrar={() => despachar({ tipo: "cerrar" })}
        titulo={tituloDialogo(e)}
        ocupado={e.avance !== null}
        cerrarEsquina="Cerrar"
        cerrar={botones?.cerrar ?? null}
        acciones={
          botones && (
            <>
              {botones.buscarDeNuevo && (
                <Boton variante="contorno" onClick={() => void buscar(false)}>
                  <RefreshCw aria-hidden />
                  Buscar de nuevo
                </Boton>
              )}
              {botones.instalar && (
                <Boton disabled={!botones.instalar.habilitado} onClick={() => void instalar()}>
                  <Download aria-hidden />
                  Descargar e instalar
                </Boton>
              )}
            </>
          )
        }
      >
        <div className="flex flex-col gap-3 text-sm">
          <div className="text-muted-foreground">
            {lineasVersion(VERSION, entradas).map((l) => (
              <p key={l}>{l}</p>
            ))}
          </div>
          {e.buscando && <LineaCarga texto="Buscando actualizaciones…" />}
          {e.publicacion && (
            <>
              <section className="rounded-lg border bg-muted/40 p-3">
                <h3 className="font-medium">Novedades · {megabytes(e.publicacion.bytes)}</h3>
                <p className="mt-1 whitespace-pre-line">{e.publicacion.notas}</p>
              </section>
              {!puede ? (
                <p>{SIN_PERMISO}</p>
              ) : e.avance ? (
                <div className="flex flex-col gap-2">
                  <p role="status">{lineaAvance(e.avance)}</p>
                  <progress aria-label="Descarga" value={e.avance.total ? e.avance.hechos : undefined} max={e.avance.total || 1} className="h-2 w-full accent-primary" />
                </div>
              ) : (
                <>
                  <p>{aviso.consejo}</p>
                  {aviso.caja && (
                    <section className="rounded-lg border p-3">
                      <h3 className="font-medium">{aviso.caja.titulo}</h3>
                      <p className="mt-1 text-muted-foreground">{aviso.caja.texto}</p>
                    </section>
                  )}
                  <label className="flex items-start gap-2">
                    <input type="checkbox" checked={e.confirmado} onChange={(ev) => despachar({ tipo: "confirmar", valor: ev.target.checked })} className="mt-0.5" />
                    {aviso.confirmacion}
                  </label>
                </>
              )}
            </>
          )}
          {!e.publicacion && !e.buscando && !e.error && e.buscado && <p>{textoSinPublicacion(entradas.debeActualizar ?? false)}</p>}
          {e.error && !e.buscando && <p role="alert">{e.error}</p>}
        </div>
      </MarcoDialogo>
    </>
  );
}
