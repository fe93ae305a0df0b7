// The preliminary register's row dialog: include a document with the values chosen field by
// field, omit it with a motive, keep SIRE's fiscal base over a one-cent rounding, or withdraw.
import { useMemo, useRef, useState } from "react";
import { CampoFecha } from "../../lib/CamposFecha";
import { comaComoPunto } from "../../lib/dinero";
import { useAccion } from "../../lib/accion";
import { textoDeFallo } from "../../lib/invocar";
import { DUPLICADO, firmaFila, firmaNueva, type FilaComparada } from "../../lib/sire/comparar";
import {
  ADUANEROS, ETIQUETAS, IMPORTES, NOTAS, TIPOS_ADMITIDOS, camposDiseno, etiquetaDocumento, filaVacia, mismoValor, revisarFila,
  type Campo, type FilaSire,
} from "../../lib/sire/filas";
import type { CambioSire } from "../../lib/sire/panel";
import type { ResumenSire } from "./vista";
import { Alerta, Boton, CLASE_ENTRADA, MarcoDialogo } from "../../lib/ui";
import { TIPOS_DOCUMENTO } from "../../lib/tiposDocumento";
import { decisionBaseFiscal } from "./tabla";

const OPCIONALES: readonly Campo[] = ["proyecto", "clasificacion", "participacion", "beneficio", "aduanaRef", "fechaRef", "serieRef", "tipoRef", "numeroRef"];
const MAYUSCULAS: ReadonlySet<Campo> = new Set(["serie", "numero", "moneda", "serieRef", "numeroRef"]);
const FECHAS: ReadonlySet<Campo> = new Set(["emision", "vence", "fechaRef"]);
const TIPOS_ID: readonly [string, string][] = [
  ["", "Sin identificación"], ["0", "0 - Documento extranjero (aduana)"], ["6", "6 - RUC"], ["1", "1 - DNI"], ["4", "4 - Carné de extranjería"], ["7", "7 - Pasaporte"],
];
const MONEDAS: readonly [string, string][] = [["PEN", "PEN - Soles"], ["USD", "USD - Dólares"]];
const TIPOS: readonly [string, string][] = TIPOS_DOCUMENTO.filter((t) => TIPOS_ADMITIDOS.has(t.codigo)).map((t) => [t.codigo, `${t.codigo} - ${t.descripcion}`]);

export const SIN_MOTIVO_OMITIR = "Indica por qué se omite este comprobante.";
export const SIN_MOTIVO_BASE = "Documenta la revisión de la base fiscal.";

function mostrar(v: string | undefined): string {
  return v ? v : "—";
}

export function DialogoFila({
  panel, fila, alCerrar, alGuardar,
}: {
  panel: ResumenSire;
  fila: FilaComparada | null;
  alCerrar: () => void;
  /** Stores the decision (null removes it); a rejection stays in the dialog. */
  alGuardar: (llave: string, cambio: CambioSire | null) => Promise<void>;
}) {
  const [trabajo, setTrabajo] = useState<FilaSire>(() => ({ ...(fila?.borrador ?? filaVacia(panel)) }));
  const [motivo, setMotivo] = useState(fila?.cambio?.motivo ?? "");
  const [baseFiscal, setBaseFiscal] = useState(fila?.estado === "Redondeo revisado");
  const llave = useRef(fila?.llave ?? `nuevo-${crypto.randomUUID()}`).current;
  const [todos, setTodos] = useState(false);
  const { ocupado, error, ocupar, setError } = useAccion();
  const libro = panel.libro;
  const cerrado = panel.cerrado;
  const redondeo = fila?.redondeo ?? null;
  const registro = fila?.asientos.length === 1 ? (fila.asientos[0].redondeo ?? null) : null;
  const problemas = useMemo(() => revisarFila(panel, trabajo, baseFiscal ? redondeo : null), [panel, trabajo, baseFiscal, redondeo]);
  const aduanero = ADUANEROS.has(trabajo.tipo);
  const importes = new Set<Campo>(IMPORTES[libro]);
  const decimales = new Set<Campo>([...importes, "tc", "participacion", "beneficio"]);
  const moneda = panel.moneda || "moneda contable";

  const visibles = camposDiseno(libro).filter((c) => {
    const opcional = OPCIONALES.includes(c) || (c === "anioDam" && !aduanero);
    if (!opcional || todos || NOTAS.has(trabajo.tipo)) return true;
    return [trabajo, fila?.sunat, fila?.zulk].some((r) => r && r[c] !== "");
  });

  const editar = (c: Campo, valor: string) => {
    let v = MAYUSCULAS.has(c) ? valor.toUpperCase() : valor;
    if (decimales.has(c)) v = comaComoPunto(v);
    setTrabajo((t) => ({ ...t, [c]: v }));
    setBaseFiscal(false);
  };

  const puedeConservar = !!redondeo && (!fila?.cambio || fila.desactualizada) && !fila?.pendientes.includes(DUPLICADO);

  const guardar = async (tipo: "incluir" | "omitir" | "retirar") => {
    let cambio: CambioSire | null = null;
    if (tipo === "omitir" && motivo.trim() === "") return setError(SIN_MOTIVO_OMITIR);
    if (tipo === "incluir") {
      if (problemas.length) return setError(problemas.join(" · "));
      if (registro && motivo.trim() === "") return setError(SIN_MOTIVO_BASE);
    }
    if (tipo !== "retirar") {
      cambio = {
        accion: tipo,
        motivo: motivo.trim(),
        firma: fila ? firmaFila(fila) : firmaNueva(panel),
        datos: tipo === "incluir" ? trabajo : (fila?.borrador ?? null),
        conservarBaseFiscal: tipo === "incluir" && baseFiscal,
      };
    }
    await ocupar(async () => {
      await alGuardar(llave, cambio);
    });
  };

  const inactivo = ocupado || cerrado;
  const titulo = fila ? `Revisar · ${etiquetaDocumento(fila.sunat ?? fila.zulk ?? trabajo)}` : "Añadir al preliminar";
  const propuestas = fila ? (fila.repetidas.length ? fila.repetidas : fila.sunat ? [fila.sunat] : []) : [];

  const editor = (c: Campo) => {
    const comun = { "aria-label": ETIQUETAS[c], disabled: inactivo, className: `${CLASE_ENTRADA} h-8` };
    const lista = c === "tipo" ? TIPOS : c === "tipoId" ? TIPOS_ID : c === "moneda" ? MONEDAS : null;
    if (lista) {
      const conocida = lista.some(([v]) => v === trabajo[c]);
      const apagada = (v: string) =>
        c === "tipo" ? libro === "RVIE" && ADUANEROS.has(v)
          : c === "tipoId" ? (v === "0" ? !(libro === "RCE" && aduanero) : libro === "RCE" && v !== "6")
            : false;
      return (
        <select {...comun} value={trabajo[c]} onChange={(e) => editar(c, e.target.value)}>
          {!conocida && <option value={trabajo[c]}>{trabajo[c] || "Seleccionar"}</option>}
          {lista.map(([v, t]) => <option key={v} value={v} disabled={apagada(v)}>{t}</option>)}
        </select>
      );
    }
    if (FECHAS.has(c)) return <CampoFecha {...comun} valor={trabajo[c]} alCambiar={(v) => editar(c, v)} />;
    return (
      <input
        {...comun}
        inputMode={decimales.has(c) ? "decimal" : undefined}
        maxLength={c === "nombre" ? 1500 : 60}
        value={trabajo[c]}
        onChange={(e) => editar(c, e.target.value)}
      />
    );
  };

  return (
    <MarcoDialogo
      abierto
      ancho
      alCerrar={alCerrar}
      titulo={titulo}
      ocupado={ocupado}
      acciones={
        <>
          {fila?.cambio && (
            <Boton variante="contorno" escribe disabled={inactivo} onClick={() => void guardar("retirar")}>
              {fila.llave.startsWith("nuevo-") ? "Retirar fila" : "Restablecer decisión"}
            </Boton>
          )}
          {fila && !fila.llave.startsWith("nuevo-") && (
            <Boton variante="contorno" escribe disabled={inactivo} onClick={() => void guardar("omitir")}>Omitir del preliminar</Boton>
          )}
          <Boton escribe disabled={inactivo || problemas.length > 0} onClick={() => void guardar("incluir")}>Guardar e incluir</Boton>
        </>
      }
    >
      <div className="flex flex-col gap-3 text-sm">
        {cerrado && <p role="status" className="font-medium">Período cerrado · Solo lectura</p>}
        <div className="rounded-md border bg-muted/30 p-3">
          <p>{`${libro} · ${panel.periodo} · ${panel.empresa} · ${panel.moneda ?? ""}`}</p>
          <p>{`${fila?.estado ?? "Nueva fila"}${fila?.origen ? ` · ${fila.origen}` : ""}${fila?.car ? ` · CAR ${fila.car}` : ""}`}</p>
          {fila && fila.diferencias.length > 0 && <p className="text-muted-foreground">{fila.diferencias.join(" · ")}</p>}
          {fila?.desactualizada && <p className="font-medium">El origen cambió desde la última revisión.</p>}
        </div>
        {fila?.asientos.map((a) => (
          <details key={a.id} className="rounded-md border p-2">
            <summary className="cursor-pointer">{`Asiento ${a.subdiario ?? ""} · ${a.numero ?? ""} · ${a.fecha} · ${a.moneda ?? ""}`}</summary>
            <p className="text-muted-foreground">{a.glosa}</p>
            <table className="mt-1 w-full tabular-nums">
              <thead className="text-xs text-muted-foreground"><tr><th className="text-left">Cuenta</th><th className="text-right">Debe</th><th className="text-right">Haber</th></tr></thead>
              <tbody>{(a.partidas ?? []).map(([cuenta, debe, haber], i) => <tr key={i}><td>{cuenta}</td><td className="text-right">{debe}</td><td className="text-right">{haber}</td></tr>)}</tbody>
            </table>
          </details>
        ))}
        <p>{`Edita solo el preliminar. Usa importes en ${moneda} y conserva la moneda de emisión. Los cambios no modifican asientos ni se envían a SUNAT.`}</p>
        <div className="flex flex-wrap gap-2">
          {fila && puedeConservar && redondeo && (
            <Boton tamano="chico" variante="contorno" disabled={inactivo} onClick={() => {
              try {
                const d = decisionBaseFiscal(fila);
                setTrabajo({ ...d.datos! });
                setMotivo(d.motivo);
                setBaseFiscal(true);
              } catch (e) {
                setError(textoDeFallo(e));
              }
            }}>
              {`Conservar base fiscal (${redondeo.original})`}
            </Boton>
          )}
          {fila?.zulk && <Boton tamano="chico" variante="contorno" disabled={inactivo} onClick={() => { setTrabajo({ ...fila.zulk! }); setBaseFiscal(false); }}>Usar Zulk</Boton>}
          {propuestas.map((s, i) => (
            <Boton key={i} tamano="chico" variante="contorno" disabled={inactivo} onClick={() => { setTrabajo({ ...s }); setBaseFiscal(false); }}>
              {propuestas.length > 1 ? `Usar propuesta ${i + 1}` : "Usar propuesta"}
            </Boton>
          ))}
          <Boton tamano="chico" variante="fantasma" onClick={() => setTodos((v) => !v)}>{todos ? "Ocultar campos opcionales" : "Todos los campos"}</Boton>
        </div>
        {registro && (
          <p>
            {`Base fiscal ${registro.original} · Partida contable ${registro.ajustada} · Ajuste ${registro.diferencia} · Cuenta ${registro.cuenta ?? ""}. `}
            {baseFiscal ? "El preliminar conservará la base fiscal." : "Comprueba el sustento antes de incluirlo."}
          </p>
        )}
        <div className="max-h-[45vh] overflow-auto rounded-md border">
          <table className="w-full">
            <thead className="sticky top-0 bg-muted text-left text-xs text-muted-foreground">
              <tr><th className="px-2 py-1">Campo</th><th className="px-2 py-1">Propuesta</th><th className="px-2 py-1">Zulk</th><th className="px-2 py-1">Preliminar</th></tr>
            </thead>
            <tbody>
              {visibles.map((c) => {
                const distinto = !!fila?.sunat && !!fila.zulk && !mismoValor(c, fila.sunat[c], fila.zulk[c]);
                return (
                  <tr key={c} className={`border-t ${distinto ? "bg-amber-50 dark:bg-amber-950" : ""}`}>
                    <th scope="row" className="px-2 py-1 text-left font-normal">{ETIQUETAS[c]}</th>
                    <td className="px-2 py-1">{mostrar(fila?.sunat?.[c])}</td>
                    <td className="px-2 py-1">{mostrar(fila?.zulk?.[c])}</td>
                    <td className="px-2 py-1">{editor(c)}</td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
        {problemas.length > 0 && <p className="text-amber-800 dark:text-amber-300">{problemas.join(" · ")}</p>}
        {fila?.cambio?.autor && (
          <p className="text-muted-foreground">{`Última decisión · ${fila.cambio.autor} · ${fila.cambio.fecha ? new Date(fila.cambio.fecha).toLocaleString("es-PE") : ""}`}</p>
        )}
        <label className="flex flex-col gap-1">
          <span className="font-medium">Comentario de revisión</span>
          <textarea maxLength={350} placeholder="Obligatorio para omitir" value={motivo} disabled={inactivo} onChange={(e) => setMotivo(e.target.value)} className={`${CLASE_ENTRADA} h-16 py-2`} />
        </label>
        <Alerta texto={error} />
      </div>
    </MarcoDialogo>
  );
}
