// The voucher editor: writes a voucher of the active period (or edits a posted one), keeps it as
// a draft on this computer after every change and posts it with `contabilizar`.
import { X } from "lucide-react";
import { useEffect, useMemo, useRef, useState, type FormEvent } from "react";
import { Formulario } from "../../lib/Formulario";
import { useAccion } from "../../lib/accion";
import { textoDeFallo } from "../../lib/invocar";
import { type ComprobanteDiario, etiquetaComprobante } from "../../lib/modelo/comprobante";
import type { DocumentoTributario } from "../../lib/modelo/documento";
import { Alerta, Boton, useSoloLectura } from "../../lib/ui";
import { apiEmpresas } from "../empresas/api";
import { AccionesComprobante } from "./AccionesComprobante";
import { apiComprobantes } from "./api";
import { almacenLocal, eliminarBorrador, guardarBorrador, leerBorradores, misBorradores, prefijoEdicion, prefijoNuevos, type Borrador } from "./borradores";
import { CabeceraComprobante } from "./CabeceraComprobante";
import type { Consulta } from "./ControlesCambio";
import { LINEA_EN_CERO, buscarCotizacion, claveConsulta, convertirLineas, estadoCambio, lineaEnCero } from "./conversion";
import { calcularDestinos, mismosDestinos, planPorCodigo, totalDestinos } from "./destinos";
import { DestinosAsiento } from "./EditorDestinos";
import { borradorDeDocumento, buscarNombres, conNombres, construirSolicitud, desdeDocumento, desdePublicado, nombresConocidos, nuevoAsiento, publicacionBloqueada, registroDe, revisarAntesDePublicar, rucsSinNombre, siguienteNumero, tokenAmarre, totales, type Arrastre, type Registro } from "./editor";
import { MisBorradores } from "./MisBorradores";
import { PartidasAsiento, type EstadoPlantilla } from "./PartidasAsiento";
import { avisoPublicado, duplicadoDe, nombresDe, siguienteBorrador } from "./publicacion";
import type { RegistrosPeriodo } from "./registros";
import { TotalesAsiento } from "./TotalesAsiento";

export function EditorComprobante({
  registros,
  edicion = null,
  documento = null,
  alTerminarEdicion,
  alAbrirCobertura,
}: {
  registros: RegistrosPeriodo;
  /** The posted voucher to edit. */
  edicion?: ComprobanteDiario | null;
  /** The tax document the voucher posts, handed over by the documents screen. */
  documento?: DocumentoTributario | null;
  /** An edit ends: the status text after a save, or null when cancelled. */
  alTerminarEdicion?: (mensaje: string | null) => void;
  alAbrirCobertura?: () => void;
}) {
  const { periodo, usuario, diario, cuentas, postables, moneda } = registros;
  const soloLectura = useSoloLectura();
  const subdiarios = useMemo(() => diario.subdiarios ?? [], [diario.subdiarios]);
  const terceros = diario.terceros;
  const plan = useMemo(() => planPorCodigo(cuentas), [cuentas]);
  const almacen = useMemo(() => almacenLocal(), []);
  const ambito = { usuario, ruc: periodo.ruc, year: periodo.year, month: periodo.month };
  const prefijo = edicion ? prefijoEdicion(ambito, edicion.id, edicion.revision ?? 0) : prefijoNuevos(ambito);

  const [inicio] = useState(() => {
    const leidos = leerBorradores(almacen, prefijo, terceros);
    if (edicion) {
      const pendiente = leidos.borradores.find((x) => x.id === edicion.id);
      return {
        borrador: pendiente ?? desdePublicado(edicion),
        borradores: [] as Borrador[],
        error: leidos.error,
        estado: leidos.borradores.length > 0 ? "Se recuperaron los cambios pendientes de este comprobante." : null,
      };
    }
    // A draft already begun for the document wins over a fresh voucher.
    const borrador = documento
      ? borradorDeDocumento(leidos.borradores, documento, () => desdeDocumento(documento, periodo, subdiarios, moneda, crypto.randomUUID()))
      : nuevoAsiento(periodo, subdiarios, crypto.randomUUID());
    return { borrador, borradores: leidos.borradores, error: leidos.error, estado: null };
  });
  const [b, setB] = useState<Borrador>(inicio.borrador);
  const [borradores, setBorradores] = useState<Borrador[]>(inicio.borradores);
  const [errorBorradores, setErrorBorradores] = useState(inicio.error);
  const [guardaBien, setGuardaBien] = useState(true);
  const [estado, setEstado] = useState<string | null>(inicio.estado);
  const { error, ocupado, ocupar, setError } = useAccion();
  const [aviso, setAviso] = useState<string | null>(null);
  const [confirmacion, setConfirmacion] = useState<string | null>(null);
  const [aceptarDestinos, setAceptarDestinos] = useState(false);
  const [duplicado, setDuplicado] = useState<"cobertura" | "independiente" | null>(null);
  const [motivo, setMotivo] = useState("");
  const [independiente, setIndependiente] = useState(false);
  const [refresco, setRefresco] = useState(0);
  const [actualizado, setActualizado] = useState(false);
  const [consulta, setConsulta] = useState<Consulta | null>(null);
  const [historial, setHistorial] = useState<{ ruc: string; nombre: string }[]>([]);
  const [errorHistorial, setErrorHistorial] = useState<string | null>(null);
  const [recientes, setRecientes] = useState<{ ruc: string; nombre: string }[]>([]);
  const [plantilla, setPlantilla] = useState<EstadoPlantilla>({ abierta: false, ofrecida: null });
  const formulario = useRef<HTMLFormElement>(null);
  const botonPublicar = useRef<HTMLButtonElement>(null);
  const botonBorrador = useRef<HTMLButtonElement>(null);
  const glosa = useRef<HTMLInputElement>(null);
  const cabecera = useRef<HTMLElement>(null);
  // The glosa takes the focus after a post, once the form is enabled again.
  const [enfocarGlosa, setEnfocarGlosa] = useState(false);
  // The common document the voucher posted before handed to this one.
  const [arrastre, setArrastre] = useState<Arrastre | null>(null);

  // The editor opens on its first field that can be typed in; Ctrl+Inicio comes back to it.
  const enfocarCabecera = () =>
    cabecera.current?.querySelector<HTMLElement>("input:enabled:not([readonly]):not([type=hidden]), select:enabled, textarea:enabled")?.focus();
  useEffect(() => {
    enfocarCabecera();
  }, []);
  useEffect(() => {
    if (!enfocarGlosa || ocupado) return;
    glosa.current?.focus();
    setEnfocarGlosa(false);
  }, [enfocarGlosa, ocupado]);

  useEffect(() => {
    let vigente = true;
    apiComprobantes.razones(periodo.ruc).then(
      (r) => vigente && setHistorial(r),
      () => vigente && setErrorHistorial("No se pudo cargar el historial de razones sociales. Puedes escribir el nombre."),
    );
    return () => {
      vigente = false;
    };
  }, [periodo.ruc]);

  const conocidos = useMemo(() => nombresConocidos(historial, recientes, terceros), [historial, recientes, terceros]);

  // ---- Exchange rate ----
  const publicado = edicion
    ? {
        fecha: edicion.fecha, monedaOperacion: edicion.monedaOperacion, moneda: edicion.moneda, modalidadCambio: edicion.modalidadCambio,
        tipoCambio: edicion.tipoCambio, fuenteCambio: edicion.fuenteCambio, fechaCambio: edicion.fechaCambio, cotizacionDia: edicion.cotizacionDia,
      }
    : null;
  const fechaTasa = b.fechaCambio || b.fecha;
  const clave = claveConsulta(periodo.ruc, b.id, fechaTasa, refresco);
  const vigente = consulta?.clave === clave ? consulta : null;
  const cambio = estadoCambio({ datos: b, contable: moneda, publicado, actualizado, consultada: vigente?.cotizacion ?? null, fallo: Boolean(vigente?.error) });

  useEffect(() => {
    if (!cambio.consultar || !fechaTasa) return;
    let sigue = true;
    setConsulta({ clave, cargando: true, cotizacion: null, error: null });
    buscarCotizacion(periodo.ruc, fechaTasa).then(
      (cotizacion) => sigue && setConsulta({ clave, cargando: false, cotizacion, error: null }),
      (fallo) => sigue && setConsulta({ clave, cargando: false, cotizacion: null, error: textoDeFallo(fallo) }),
    );
    return () => {
      sigue = false;
    };
  }, [cambio.consultar, clave, fechaTasa, periodo.ruc]);

  const convirtiendo = cambio.extranjera && cambio.usable && moneda !== null;
  const convertidos = useMemo(
    () => (convirtiendo && moneda ? convertirLineas(b.lineas, cambio.tasa, moneda) : null),
    [convirtiendo, b.lineas, cambio.tasa, moneda],
  );
  const enCero = convertidos ? lineaEnCero(b.lineas, convertidos) >= 0 : false;

  // ---- Destinations ----
  const calculo = useMemo(
    () => calcularDestinos({ lineas: b.lineas, plan, convertidos, reservas: diario.reservasDestino ?? [], fecha: b.fecha, hoy: diario.hoy }),
    [b.lineas, plan, convertidos, diario.reservasDestino, b.fecha],
  );
  const destinosPublicados = edicion?.destinos ?? [];
  const destinosCambiados = edicion !== null && !mismosDestinos(calculo.destinos, destinosPublicados);
  const token = calculo.amarre ? tokenAmarre(b.id, calculo.amarre, b.lineas) : null;
  const amarreConfirmado = token !== null && confirmacion === token;

  // ---- Register, totals, checks ----
  const subdiario = subdiarios.find((s) => s.clave === b.subdiario);
  const { registro, porSubdiario } = registroDe(subdiario, b);
  const registroDocumento: Registro | undefined = b.documentoId ? (b.venta ? "venta" : "compra") : undefined;
  const suma = totales(b.lineas);
  const porCodigo = useMemo(() => new Set(postables.map((c) => c.cuenta)), [postables]);
  const cuentaInvalida = b.lineas.some((l) => !porCodigo.has(l.cuenta));
  const bloqueada = publicacionBloqueada({ sinMoneda: moneda === null, cambio, lineaEnCero: enCero, cuentaInvalida, totales: suma });
  const operacion = cambio.operacion ?? moneda ?? "PEN";

  /** Every change of the voucher: clears the messages and ticks, and writes the draft at once. */
  const cambiar = (f: (x: Borrador) => Borrador) => {
    const nuevo = f(b);
    setB(nuevo);
    guardar(nuevo);
    setError(null);
    setEstado(null);
    setMotivo("");
    setIndependiente(false);
    setAceptarDestinos(false);
    setConfirmacion(null);
    setDuplicado(null);
  };
  function guardar(x: Borrador): boolean {
    const ok = guardarBorrador(almacen, prefijo, x);
    setGuardaBien(ok);
    if (ok && !edicion) setBorradores((lista) => [x, ...lista.filter((y) => y.id !== x.id)]);
    return ok;
  }
  // A name the lookup found goes into every document with that RUC and no name yet.
  const nombrarRuc = (ruc: string, nombre: string) => cambiar((x) => conNombres(x, new Map([[ruc, nombre]])));

  // ---- Keyboard: Ctrl+S, Ctrl+Enter and Ctrl+Inicio ----
  useEffect(() => {
    const tecla = (e: KeyboardEvent) => {
      if (!e.ctrlKey || e.altKey || e.shiftKey || e.metaKey || e.isComposing || e.defaultPrevented) return;
      const k = e.key.toLowerCase();
      if (k !== "s" && k !== "enter" && k !== "home") return;
      const foco = document.activeElement;
      if (foco && foco !== document.body && !formulario.current?.contains(foco)) return;
      e.preventDefault();
      if (k === "home") return enfocarCabecera();
      if (e.repeat) return;
      const boton = k === "s" ? botonBorrador.current : botonPublicar.current;
      if (boton && !boton.disabled) formulario.current?.requestSubmit(boton);
    };
    addEventListener("keydown", tecla);
    return () => removeEventListener("keydown", tecla);
  }, []);

  const guardarComoBorrador = () => {
    const x = cambio.cotizacion ? { ...b, cotizacionDia: cambio.cotizacion } : b;
    if (!guardar(x)) return;
    if (edicion) {
      setEstado("Cambios guardados como borrador de edición en este equipo.");
    } else {
      setB(nuevoAsiento(periodo, subdiarios, crypto.randomUUID()));
      setEstado("Borrador guardado. Puedes retomarlo en Mis borradores.");
    }
  };

  const publicar = async () => {
    const rechazo = revisarAntesDePublicar({
      cambioUsable: cambio.usable, lineaEnCero: enCero, errores: calculo.errores, amarre: calculo.amarre, amarreConfirmado,
      destinosCambiados, destinosAceptados: aceptarDestinos, registroDocumento, registro,
    });
    if (rechazo || !moneda) {
      setError(rechazo);
      return;
    }
    await ocupar(async () => {
      try {
        // The documents' RUCs still without a name are looked up once more, all at once.
        const nombres = await buscarNombres(rucsSinNombre(b), (ruc) => apiEmpresas.consultarRuc(ruc, periodo.ruc));
        const datos = construirSolicitud({
          borrador: b, contable: moneda, cambio, destinos: calculo.destinos, amarre: calculo.amarre, amarreConfirmado, registro,
          publicado: edicion
            ? { revision: edicion.revision ?? 0, versionDestinos: edicion.historialDestinos?.length ?? 0, destinos: destinosPublicados, documentoComun: edicion.documentoComun ?? null, fechaCambio: edicion.fechaCambio }
            : null,
          aceptarDestinos,
          motivoIndependiente: independiente ? motivo : null,
          nombres,
        });
        const numero = await apiComprobantes.contabilizar(periodo.ruc, Number(periodo.year), periodo.month, datos);
        eliminarBorrador(almacen, prefijo, b.id);
        setBorradores((lista) => lista.filter((y) => y.id !== b.id));
        setMotivo("");
        setIndependiente(false);
        setDuplicado(null);
        if (edicion) {
          alTerminarEdicion?.(`Cambios guardados en ${etiquetaComprobante({ ...edicion, numero })}`);
          return;
        }
        trasPublicar(numero, conNombres(b, nombres));
      } catch (fallo) {
        // A duplicate document asks how to go on; the hook shows the text.
        const caso = duplicadoDe(textoDeFallo(fallo));
        if (caso) setDuplicado(caso);
        throw fallo;
      }
    });
  };

  /** `hecho` is the voucher as posted, with the names the lookups found. */
  const trasPublicar = (numero: number, hecho: Borrador) => {
    // Every post changes the month: the list, the numbers and the destination reservations.
    registros.recargar();
    const nombres = nombresDe(hecho);
    if (nombres.length) setRecientes((r) => [...r, ...nombres]);
    const paso = siguienteNumero(hecho.documentoComun.referencia.trim(), hecho.numeracion);
    const siguiente = siguienteBorrador(hecho, nuevoAsiento(periodo, subdiarios, crypto.randomUUID()), paso.numero);
    setB(siguiente);
    setArrastre({ id: siguiente.id, registro, documento: siguiente.documentoComun });
    setEstado(paso.aviso ? "No se pudo calcular el siguiente número. Escríbelo manualmente." : null);
    setAviso(avisoPublicado(subdiario, hecho.subdiario, numero));
    if (hecho.codigoPlantilla) setPlantilla({ abierta: true, ofrecida: hecho.codigoPlantilla });
    else setEnfocarGlosa(true);
  };

  useEffect(() => {
    if (!aviso) return;
    const t = setTimeout(() => setAviso(null), 5000);
    return () => clearTimeout(t);
  }, [aviso]);

  const enviar = (e: FormEvent<HTMLFormElement>) => {
    e.preventDefault();
    // A dialog's own form (drawn in a portal) reaches here through the component tree.
    if (e.target !== e.currentTarget) return;
    const boton = (e.nativeEvent as SubmitEvent).submitter;
    if (boton === botonBorrador.current) guardarComoBorrador();
    else if (!bloqueada && !ocupado) void publicar();
  };

  const cancelarEdicion = () => {
    eliminarBorrador(almacen, prefijo, b.id);
    alTerminarEdicion?.(null);
  };

  const retomar = (x: Borrador) => {
    if (!guardaBien && !guardar(b)) return;
    setB(x);
    setError(null);
    setEstado(null);
  };

  const borrarBorrador = (id: string) => {
    if (!eliminarBorrador(almacen, prefijo, id)) {
      setErrorBorradores("No se pudo eliminar el borrador.");
      return false;
    }
    setBorradores((lista) => lista.filter((y) => y.id !== id));
    return true;
  };

  const publicados = useMemo(() => new Set(diario.comprobantes.map((c) => c.id)), [diario.comprobantes]);
  const lista = edicion ? [] : misBorradores(borradores, b.id, publicados);
  const comunRequerido = b.lineas.some((l) => l.modoDocumento === "comun" && plan.get(l.cuenta)?.configuracion?.documento === true);
  const destinosTotal = totalDestinos(calculo.destinos);

  return (
    <Formulario
      ref={formulario}
      alEnviar={enviar}
      alFallar={setError}
      // Enter in a field never submits: posting is the button's or Ctrl+Enter's.
      onKeyDown={(e) => {
        if (e.key === "Enter" && !e.ctrlKey && e.target instanceof HTMLInputElement && e.currentTarget.contains(e.target)) e.preventDefault();
      }}
      className="flex flex-col gap-5"
      aria-label="Editor de asientos"
    >
      {aviso && (
        <p role="status" className="fixed top-16 right-6 z-40 rounded-lg border bg-card px-4 py-2 text-sm shadow-lg">
          {aviso}
        </p>
      )}
      {edicion && (
        <div className="flex flex-wrap items-center justify-between gap-3 rounded-lg border border-primary/40 bg-accent px-4 py-2 text-sm text-accent-foreground">
          <span className="font-medium">{`Editar asiento · ${etiquetaComprobante(edicion)}`}</span>
          <Boton variante="contorno" tamano="chico" onClick={cancelarEdicion}>
            <X aria-hidden />
            Cancelar edición
          </Boton>
        </div>
      )}
      {cuentas.length === 0 && <p role="alert">Registra cuentas en el plan de esta empresa para contabilizar.</p>}
      {!moneda && <p role="alert">Un administrador debe definir la moneda de esta empresa en Plan de cuentas.</p>}
      <Alerta texto={errorHistorial} />
      <Alerta texto={errorBorradores} />
      {estado && <p role="status" className="text-sm text-muted-foreground">{estado}</p>}

      <fieldset disabled={ocupado} className="grid min-w-0 gap-5 lg:grid-cols-[minmax(18rem,24rem)_1fr]">
        <CabeceraComprobante
          cabecera={cabecera}
          glosa={glosa}
          b={b}
          periodo={periodo}
          subdiarios={subdiarios}
          editando={edicion !== null}
          arrastre={arrastre}
          registro={registro}
          porSubdiario={porSubdiario}
          moneda={moneda}
          cambio={cambio}
          consulta={vigente}
          alActualizarCambio={() => { setActualizado(true); setRefresco((n) => n + 1); }}
          comunRequerido={comunRequerido}
          conocidos={conocidos}
          cambiar={cambiar}
          nombrarRuc={nombrarRuc}
        />

        <section className="flex min-w-0 flex-col gap-4 rounded-xl border bg-card p-4">
          <PartidasAsiento
            b={b}
            ruc={periodo.ruc}
            operacion={operacion}
            plan={plan}
            postables={postables}
            subdiarios={subdiarios}
            terceros={terceros}
            convertidos={convertidos}
            moneda={moneda}
            conocidos={conocidos}
            editando={edicion !== null}
            arrastre={arrastre}
            plantilla={plantilla}
            setPlantilla={setPlantilla}
            cambiar={cambiar}
            nombrarRuc={nombrarRuc}
          />

          <DestinosAsiento
            calculo={calculo}
            plan={plan}
            moneda={moneda}
            destinosCambiados={destinosCambiados}
            destinosPublicados={destinosPublicados}
            aceptarDestinos={aceptarDestinos}
            alAceptar={setAceptarDestinos}
            amarreConfirmado={amarreConfirmado}
            alConfirmar={(si) => setConfirmacion(si ? token : null)}
          />

          <TotalesAsiento suma={suma} operacion={operacion} convertidos={convertidos} contable={moneda} destinos={calculo.destinos.length > 0 ? destinosTotal : null} />
          {enCero && <p role="alert">{LINEA_EN_CERO}</p>}
          <Alerta texto={error} />
          <AccionesComprobante
            duplicado={duplicado}
            motivo={motivo}
            setMotivo={setMotivo}
            independiente={independiente}
            setIndependiente={setIndependiente}
            alConservar={() => {
              guardar(b);
              alAbrirCobertura?.();
            }}
            botonBorrador={botonBorrador}
            botonPublicar={botonPublicar}
            bloqueada={bloqueada}
            soloLectura={soloLectura}
            editando={edicion !== null}
            guardaBien={guardaBien}
            automatico={almacen !== null}
          />
        </section>
      </fieldset>

      {!edicion && lista.length > 0 && <MisBorradores lista={lista} subdiarios={subdiarios} retomar={retomar} borrar={borrarBorrador} />}
    </Formulario>
  );
}
