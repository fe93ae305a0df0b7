// The voucher's lines: the template picker, one block per line (account, amounts, anexo, its own
// document and the account's fields) and the button that adds one.
import { FileStack, Plus, Trash2 } from "lucide-react";
import { useState, type Dispatch, type SetStateAction } from "react";
import { CampoFecha } from "../../lib/CamposFecha";
import { comaComoPunto, leerImporteLibre, mostrarImporte } from "../../lib/dinero";
import { Boton, CLASE_ENTRADA } from "../../lib/ui";
import type { CuentaPlan, SubdiarioDiario } from "./api";
import { BloqueDocumento } from "./BloqueDocumento";
import type { Borrador, LineaBorrador } from "./borradores";
import { ANEXOS, CAMPOS_FICHA, alternarDocumento, aplicarPlantilla, cambiarAnexo, cambiarCuenta, cambiarSubdiario, nuevaLinea, tieneContenido, type Arrastre } from "./editor";
import { SelectorCuenta } from "./EditorSelector";
import { DialogoUsarPlantilla } from "./PlantillasUsar";
import type { RegistrosPeriodo } from "./registros";

/** The template dialog; after a post made with a template it opens again with that template. */
export interface EstadoPlantilla {
  abierta: boolean;
  ofrecida: string | null;
}

export function PartidasAsiento({
  b, ruc, operacion, plan, postables, subdiarios, terceros, convertidos, moneda, conocidos, editando, arrastre, plantilla, setPlantilla, cambiar, nombrarRuc,
}: {
  b: Borrador;
  /** The company's RUC. */
  ruc: string;
  operacion: "PEN" | "USD";
  plan: ReadonlyMap<string, CuentaPlan>;
  postables: CuentaPlan[];
  subdiarios: SubdiarioDiario[];
  terceros: RegistrosPeriodo["diario"]["terceros"];
  convertidos: readonly { debe: bigint; haber: bigint }[] | null;
  moneda: string | null;
  conocidos: readonly { ruc: string; nombre: string }[];
  /** A posted voucher is being edited. */
  editando: boolean;
  arrastre: Arrastre | null;
  plantilla: EstadoPlantilla;
  setPlantilla: Dispatch<SetStateAction<EstadoPlantilla>>;
  cambiar: (f: (x: Borrador) => Borrador) => void;
  nombrarRuc: (ruc: string, nombre: string) => void;
}) {
  // The line just added, whose account takes the focus.
  const [lineaNueva, setLineaNueva] = useState<number | null>(null);
  const cambiarLinea = (i: number, f: (l: LineaBorrador) => LineaBorrador) =>
    cambiar((x) => ({ ...x, lineas: x.lineas.map((l, k) => (k === i ? f(l) : l)) }));
  return (
    <>
      <div className="flex items-center justify-between gap-3">
        <h2 className="text-base font-semibold">
          Partidas del asiento <span className="text-sm font-normal text-muted-foreground">{operacion}</span>
        </h2>
        <Boton variante="contorno" tamano="chico" onClick={() => setPlantilla((p) => ({ ...p, abierta: true }))}>
          <FileStack aria-hidden />
          Usar plantilla
        </Boton>
      </div>
      <DialogoUsarPlantilla
        abierto={plantilla.abierta}
        alCerrar={() => setPlantilla((p) => ({ ...p, abierta: false }))}
        ruc={ruc}
        postables={postables}
        subdiarios={subdiarios}
        monedaOperacion={operacion}
        propuesta={b.codigoPlantilla ?? plantilla.ofrecida}
        tieneContenido={tieneContenido(b.lineas)}
        alAplicar={(r) => {
          setPlantilla({ abierta: false, ofrecida: r.codigo });
          cambiar((x) => {
            // A template's journal is a move of journal like any other.
            const y = aplicarPlantilla(x, r, editando);
            return cambiarSubdiario({ ...y, subdiario: x.subdiario }, y.subdiario, subdiarios, arrastre);
          });
        }}
      />
      <ol className="flex flex-col gap-3">
        {b.lineas.map((l, i) => (
          <Partida
            key={i}
            n={i + 1}
            linea={l}
            plan={plan}
            postables={postables}
            terceros={terceros}
            quitar={b.lineas.length > 2 ? () => cambiar((x) => ({ ...x, lineas: x.lineas.filter((_, k) => k !== i) })) : null}
            convertido={convertidos?.[i] ?? null}
            contable={moneda}
            conocidos={conocidos}
            empresa={ruc}
            alEncontrar={nombrarRuc}
            alCambiar={(f) => cambiarLinea(i, f)}
            alAlternar={() => cambiarLinea(i, (x) => alternarDocumento(x, b.fecha, terceros))}
            enfocar={i === lineaNueva}
          />
        ))}
      </ol>
      <Boton
        variante="contorno"
        className="w-fit"
        onClick={() => {
          setLineaNueva(b.lineas.length);
          cambiar((x) => ({ ...x, lineas: [...x.lineas, nuevaLinea()] }));
        }}
      >
        <Plus aria-hidden />
        Añadir partida
      </Boton>
    </>
  );
}

function Partida({
  n, linea: l, plan, postables, terceros, quitar, convertido, contable, conocidos, empresa, alEncontrar, alCambiar, alAlternar, enfocar,
}: {
  n: number;
  linea: LineaBorrador;
  plan: ReadonlyMap<string, CuentaPlan>;
  postables: readonly CuentaPlan[];
  terceros: RegistrosPeriodo["diario"]["terceros"];
  quitar: (() => void) | null;
  convertido: { debe: bigint; haber: bigint } | null;
  contable: string | null;
  conocidos: readonly { ruc: string; nombre: string }[];
  empresa: string;
  alEncontrar: (ruc: string, nombre: string) => void;
  alCambiar: (f: (l: LineaBorrador) => LineaBorrador) => void;
  alAlternar: () => void;
  /** A line just added: its account takes the focus. */
  enfocar: boolean;
}) {
  const conf = plan.get(l.cuenta)?.configuracion ?? null;
  const importe = (lado: "debe" | "haber") => (
    <label className="flex flex-col gap-1.5 text-sm font-medium">
      {lado === "debe" ? "Debe" : "Haber"}
      <input
        className={`${CLASE_ENTRADA} text-right tabular-nums`}
        aria-label={`${lado === "debe" ? "Debe" : "Haber"} · línea ${n}`}
        inputMode="decimal"
        pattern="[0-9]{1,12}([.][0-9]{1,2})?"
        title="Usa un importe sin signo con hasta dos decimales, como 118.00"
        placeholder="0.00"
        value={l[lado]}
        onChange={(e) => {
          const v = comaComoPunto(e.target.value);
          alCambiar((x) => ({ ...x, [lado]: v }));
        }}
      />
      {convertido && contable && leerImporteLibre(l[lado]) > 0n && (
        <span className="text-right text-xs font-normal text-muted-foreground">{`${contable} ${mostrarImporte(convertido[lado])}`}</span>
      )}
    </label>
  );
  const anexo = (campo: "anexo" | "anexoRef", titulo: string) => {
    const tipo = ANEXOS[String(conf?.[campo] ?? "")];
    const opciones = tipo ? terceros.filter((t) => t.tipo === tipo) : terceros;
    return (
      <label className="flex flex-col gap-1.5 text-sm font-medium">
        {`${titulo}${tipo ? ` · ${tipo}` : ""}`}
        <select
          className={CLASE_ENTRADA}
          required={Boolean(tipo)}
          value={l[campo] ?? ""}
          onChange={(e) => {
            const v = e.target.value;
            alCambiar((x) => (campo === "anexo" ? cambiarAnexo(x, v, terceros) : { ...x, anexoRef: v }));
          }}
        >
          <option value="">{tipo ? "Seleccionar anexo" : "Sin anexo"}</option>
          {opciones.map((t) => (
            <option key={t.codigo} value={t.codigo}>{`${t.codigo} · ${t.nombre}`}</option>
          ))}
        </select>
      </label>
    );
  };
  return (
    <li className="flex flex-col gap-3 rounded-lg border p-3">
      <SelectorCuenta
        linea={n}
        cuentas={postables}
        valor={l.cuenta}
        alElegir={(v) => alCambiar((x) => cambiarCuenta(x, v, plan, terceros))}
        autoFocus={enfocar}
      />
      <div className="grid gap-3 sm:grid-cols-2 xl:grid-cols-4">
        {importe("debe")}
        {importe("haber")}
        {anexo("anexo", "Anexo")}
        {conf?.anexoRef ? anexo("anexoRef", "Anexo de referencia") : null}
      </div>
      {/* After the amounts and the anexo, so that Tab walks a line's usual fields first. */}
      <div className="flex flex-wrap items-center justify-end gap-2">
        <Boton variante="fantasma" tamano="chico" onClick={alAlternar}>
          {l.modoDocumento === "comun" ? "Vincular otro documento" : "Usar documento común"}
        </Boton>
        {quitar && (
          <Boton variante="fantasma" tamano="icono" aria-label={`Quitar partida ${n}`} title={`Quitar partida ${n}`} onClick={quitar}>
            <Trash2 aria-hidden />
          </Boton>
        )}
      </div>
      {l.modoDocumento === "propio" && (
        <BloqueDocumento
          titulo={`Documento de la partida ${n}`}
          datos={l}
          requerido={conf?.documento === true}
          conocidos={conocidos}
          empresa={empresa}
          alEncontrar={alEncontrar}
          alCambiar={(d) => alCambiar((x) => ({ ...x, ...d }) as LineaBorrador)}
        />
      )}
      {(l.concepto !== undefined || CAMPOS_FICHA.some(([k]) => conf?.[k] === true)) && (
        <div className="grid gap-3 sm:grid-cols-2">
          {l.concepto !== undefined && (
            <label className="flex flex-col gap-1.5 text-sm font-medium">
              Concepto
              <input className={CLASE_ENTRADA} value={l.concepto} onChange={(e) => alCambiar((x) => ({ ...x, concepto: e.target.value }))} />
            </label>
          )}
          {CAMPOS_FICHA.filter(([k]) => conf?.[k] === true).map(([k, titulo]) => (
            <label key={k} className="flex flex-col gap-1.5 text-sm font-medium">
              {titulo}
              {k === "vencimiento" ? (
                <CampoFecha required valor={l[k] ?? ""} alCambiar={(v) => alCambiar((x) => ({ ...x, [k]: v }))} />
              ) : (
                <input className={CLASE_ENTRADA} required value={l[k] ?? ""} onChange={(e) => alCambiar((x) => ({ ...x, [k]: e.target.value }))} />
              )}
            </label>
          ))}
        </div>
      )}
    </li>
  );
}
