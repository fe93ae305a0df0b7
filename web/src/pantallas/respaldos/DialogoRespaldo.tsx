// The one dialog of the backups section: it makes a backup, sets or turns off a schedule,
// verifies a file and restores a company or the whole server from it.
import { useState, type FormEvent } from "react";
import { Formulario } from "../../lib/Formulario";
import { useAccion } from "../../lib/accion";
import { textoDeFallo, type Avance } from "../../lib/invocar";
import { Alerta, Boton, Campo, CLASE_ENTRADA, MarcoDialogo, PanelAvance } from "../../lib/ui";
import { apiRespaldos, type Panel, type ResultadoRestauracion, type Verificacion } from "./api";
import { CajaClave } from "./CajaClave";
import { AlcanceProgramacion, HorarioProgramacion } from "./CamposProgramacion";
import { CamposRestauracion } from "./CamposRestauracion";
import { accionEmpresa, camposDe, envioDe, iniciales, solicitudProgramacion, TITULOS, type Abierto, type Modo } from "./dialogo";
import { esPrevioActualizacion, rucsAusentes } from "./respaldos";
import { ResumenArchivo } from "./ResumenArchivo";

export function DialogoRespaldo({
  panel,
  inicial,
  empresaActiva,
  alOcupado,
  alCerrar,
  alRestaurarEmpresa,
  alRestaurarServidor,
}: {
  panel: Panel;
  inicial: Abierto;
  empresaActiva: string | null;
  alOcupado: (ocupado: boolean) => void;
  alCerrar: (resultado?: string) => void;
  alRestaurarEmpresa: (ruc: string) => void;
  alRestaurarServidor: (r: ResultadoRestauracion) => void;
}) {
  const valores = iniciales(panel, inicial, empresaActiva);
  const [modo, setModo] = useState<Modo>(inicial.modo);
  const [carpeta, setCarpeta] = useState(valores.carpeta);
  const [ruc, setRuc] = useState(valores.ruc);
  const [hora, setHora] = useState(valores.hora);
  const [conservar, setConservar] = useState(valores.conservar);
  const [porEmpresas, setPorEmpresas] = useState(valores.empresas.length > 0);
  const [elegidas, setElegidas] = useState<string[]>(valores.empresas);
  const [clave, setClave] = useState("");
  const [repetida, setRepetida] = useState("");
  const [password, setPassword] = useState("");
  const [confirmacion, setConfirmacion] = useState("");
  const [verificacion, setVerificacion] = useState<Verificacion | null>(null);
  const [destino, setDestino] = useState<"importar" | "recuperar">("importar");
  const { estado: trabajando, error, correr, setError } = useAccion();
  const [avance, setAvance] = useState<Avance | null>(null);
  // The form is held while the folder picker is open or a key recovery runs.
  const [retenido, setRetenido] = useState(false);
  const ruta = inicial.ruta ?? "";

  const { conClave, repite, conCarpeta, horario } = camposDe(modo);
  const enArchivo = verificacion?.resumen.empresas ?? [];
  const ausentes = rucsAusentes(elegidas, panel.empresas);
  const elegida = enArchivo.find(([r]) => r === ruc);
  const enServidor = panel.empresas.find((e) => e.ruc === ruc);
  const accion = accionEmpresa(Boolean(enServidor), destino);

  const trabajar = async (titulo: string, f: () => Promise<void>) => {
    alOcupado(true);
    let terminado = false;
    await correr(titulo, async () => {
      await f();
      terminado = true;
    });
    setAvance(null);
    // A restored server keeps the workspace busy: the session is over.
    if (!(terminado && modo === "restaurar")) alOcupado(false);
  };

  const enviar = (e: FormEvent) => {
    e.preventDefault();
    if (repite && clave !== repetida) return setError("Las contraseñas del respaldo no coinciden.");
    switch (modo) {
      case "manual":
      case "empresa":
        if (modo === "empresa" && !ruc) return setError("Selecciona una empresa.");
        return void trabajar("Preparando respaldo…", async () => {
          const creado = await apiRespaldos.crear(carpeta, clave, modo === "empresa" ? ruc : null);
          alCerrar(`Respaldo creado y verificado en ${creado}`);
        });
      case "programar":
      case "individual":
      case "desactivar": {
        const solicitud = solicitudProgramacion(panel, modo, inicial, { ruc, carpeta, hora, conservar, clave, porEmpresas, elegidas });
        return void trabajar("Configurando respaldos…", async () => {
          await apiRespaldos.programar(solicitud);
          alCerrar(modo === "desactivar" ? "Programación desactivada. Se conservaron los archivos existentes." : "Programación diaria guardada.");
        });
      }
      case "verificar":
        return void trabajar("Verificando el archivo…", async () => {
          const v = await apiRespaldos.verificar(ruta, clave);
          setVerificacion(v);
          if (v.resumen.empresas.length === 1) setRuc(v.resumen.empresas[0][0]);
        });
      case "selectiva":
        if (!verificacion || !elegida) return;
        // A failure keeps what was typed, the password too: the dialog keeps its state.
        return void trabajar(accion, async () => {
          const r = await apiRespaldos.restaurarEmpresa(
            {
              ruta,
              clave,
              huella: verificacion.huella,
              confirmacion,
              password,
              destino: enServidor ? { ruc, modo: "reemplazar", actual: enServidor.razon_social } : { ruc, modo: destino },
            },
            setAvance,
          );
          alRestaurarEmpresa(r.ruc);
          alCerrar(
            `Empresa restaurada · ${r.nombre} · RUC ${r.ruc} · ${r.periodos} períodos, ${r.comprobantes} comprobantes y ${r.documentos} documentos. ` +
              (r.anterior ? `Se guardó la copia previa en ${r.anterior}` : "Revisa los accesos de asistentes y configura SUNAT si corresponde."),
          );
        });
      case "restaurar":
        if (!verificacion) return;
        return void trabajar("Restaurando el servidor…", async () => {
          alRestaurarServidor(await apiRespaldos.restaurarServidor({ ruta, clave, huella: verificacion.huella, confirmacion, password }));
        });
    }
  };

  const elegirCarpeta = async () => {
    setRetenido(true);
    try {
      const c = await apiRespaldos.elegir(true);
      if (c) setCarpeta(c);
    } catch (fallo) {
      setError(textoDeFallo(fallo));
    } finally {
      setRetenido(false);
    }
  };
  const recuperando = (si: boolean) => {
    setRetenido(si);
    alOcupado(si);
  };

  if (trabajando) {
    return (
      <MarcoDialogo abierto alCerrar={() => {}} titulo={modo === "selectiva" ? accion : TITULOS[modo]} ocupado cerrar={null} ancho={Boolean(verificacion)}>
        <PanelAvance titulo={modo === "selectiva" ? "Procesando empresa…" : trabajando} detalle={modo === "selectiva" && elegida ? `${elegida[0]} · ${elegida[1]}` : undefined} avance={avance} />
      </MarcoDialogo>
    );
  }

  const { titulo, envio, habilitado } = envioDe({
    modo, verificado: Boolean(verificacion), accionEmpresa: accion, elegida: Boolean(elegida), ruc, confirmacion, password, porEmpresas, elegidas: elegidas.length, ausentes: ausentes.length,
  });

  return (
    <MarcoDialogo
      abierto
      alCerrar={() => alCerrar()}
      titulo={titulo}
      ancho={Boolean(verificacion)}
      acciones={
        envio && (
          <Boton type="submit" form="dialogo-respaldo" variante={(modo === "selectiva" && enServidor) || modo === "restaurar" ? "peligro" : "principal"} disabled={!habilitado || retenido}>
            {envio}
          </Boton>
        )
      }
    >
      <Formulario id="dialogo-respaldo" alEnviar={enviar} alFallar={setError}>
        <fieldset disabled={retenido} className="flex flex-col gap-4">
        {modo === "desactivar" && (
          <p className="text-sm">
            {`Se detendrán las copias ${inicial.ruc ? `del RUC ${inicial.ruc}` : "del horario compartido"} y se quitará su contraseña guardada. Las demás programaciones seguirán activas. Los archivos existentes se conservarán.`}
          </p>
        )}
        {modo === "manual" && <p className="text-sm text-muted-foreground">Se incluirán todas las empresas, los usuarios, los permisos y las claves SUNAT protegidas por Windows.</p>}
        {(modo === "empresa" || modo === "individual") && (
          <Campo etiqueta={modo === "empresa" ? "Empresa a respaldar" : "Empresa"}>
            <select className={CLASE_ENTRADA} value={ruc} required disabled={Boolean(inicial.ruc)} onChange={(e) => setRuc(e.target.value)}>
              <option value="">{modo === "empresa" ? "Selecciona una empresa" : "Elige una empresa"}</option>
              {panel.empresas
                .filter((e) => modo === "empresa" || e.ruc === inicial.ruc || !panel.individuales[e.ruc])
                .map((e) => (
                  <option key={e.ruc} value={e.ruc}>{`${e.ruc} · ${e.razon_social}`}</option>
                ))}
            </select>
          </Campo>
        )}
        {modo === "empresa" && (
          <p className="text-sm text-muted-foreground">
            Todos los ejercicios de este RUC. Se conserva la autoría de los registros. Se excluyen las cuentas de usuario, los permisos y las claves SUNAT.
          </p>
        )}
        {modo === "individual" && (
          <>
            <p className="text-sm text-muted-foreground">El horario, la carpeta, la conservación y la contraseña de esta copia solo se aplican al RUC elegido.</p>
            {!!ruc && !!panel.hora && !panel.individuales[ruc] && (panel.alcance === "servidor" || panel.alcance.empresas.includes(ruc)) && (
              <p className="text-sm text-muted-foreground">Al guardar, esta empresa saldrá del horario compartido. Se conservarán las copias anteriores.</p>
            )}
          </>
        )}
        {modo === "programar" && (
          <AlcanceProgramacion panel={panel} porEmpresas={porEmpresas} setPorEmpresas={setPorEmpresas} elegidas={elegidas} setElegidas={setElegidas} ausentes={ausentes} />
        )}
        {conCarpeta && (
          <Campo etiqueta="Carpeta de destino">
            <input className={CLASE_ENTRADA} value={carpeta} readOnly required />
            <div className="flex gap-2">
              <Boton type="button" variante="contorno" tamano="chico" onClick={() => void elegirCarpeta()}>
                Elegir carpeta
              </Boton>
              {carpeta !== panel.local && (
                <Boton type="button" variante="fantasma" tamano="chico" onClick={() => setCarpeta(panel.local)}>
                  Usar carpeta local
                </Boton>
              )}
            </div>
          </Campo>
        )}
        {horario && <HorarioProgramacion hora={hora} setHora={setHora} conservar={conservar} setConservar={setConservar} porEmpresa={modo === "programar" && porEmpresas} />}
        {modo === "verificar" && !verificacion && <p className="text-sm break-all text-muted-foreground">{ruta}</p>}
        {modo === "verificar" && !verificacion && esPrevioActualizacion(ruta) && (
          <CajaClave ruta={ruta} alRecuperar={setClave} alTrabajar={recuperando} alFallar={setError} />
        )}
        {conClave && !verificacion && (
          <Campo etiqueta="Contraseña del respaldo">
            <input type="password" className={CLASE_ENTRADA} value={clave} required minLength={12} maxLength={256} onChange={(e) => setClave(e.target.value)} />
          </Campo>
        )}
        {repite && (
          <Campo etiqueta="Repetir contraseña">
            <input type="password" className={CLASE_ENTRADA} value={repetida} required maxLength={256} onChange={(e) => setRepetida(e.target.value)} />
            <p className="text-xs font-normal text-muted-foreground">Usa al menos 12 caracteres. Sin esta contraseña no podrás recuperar la copia. Guárdala fuera de Zulk.</p>
          </Campo>
        )}
        {verificacion && <ResumenArchivo v={verificacion} completo={modo === "verificar"} />}
        {modo === "verificar" && verificacion && (
          <div className="flex flex-wrap gap-2">
            {verificacion.resumen.empresas.length > 0 && (
              <Boton type="button" variante="contorno" onClick={() => setModo("selectiva")}>
                Restaurar una empresa
              </Boton>
            )}
            {!verificacion.resumen.individual && (
              <Boton type="button" variante="contorno" onClick={() => setModo("restaurar")}>
                Restaurar todo el servidor
              </Boton>
            )}
          </div>
        )}
        {(modo === "selectiva" || modo === "restaurar") && (
          <CamposRestauracion
            modo={modo}
            verificacion={verificacion}
            ruc={ruc}
            elegida={elegida}
            enServidor={enServidor}
            destino={destino}
            password={password}
            confirmacion={confirmacion}
            alElegirRuc={(r) => {
              setRuc(r);
              setConfirmacion("");
              setPassword("");
              setError(null);
              setDestino("importar");
            }}
            alDestino={setDestino}
            alPassword={setPassword}
            alConfirmacion={setConfirmacion}
          />
        )}
        <Alerta texto={error} />
        </fieldset>
      </Formulario>
    </MarcoDialogo>
  );
}
