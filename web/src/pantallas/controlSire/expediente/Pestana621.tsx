// The tab "Formulario 621": the estimate of the IGV boxes beside SUNAT's report and the
// declared figures, which the user loads from SUNAT, a file or pasted columns, or types.
import { useMemo, useState } from "react";
import { deBase64 } from "../../../lib/bytes";
import { comaComoPunto } from "../../../lib/dinero";
import { ElegirArchivo } from "../../../lib/ElegirArchivo";
import { guardarArchivo } from "../../../lib/reportes/exportar";
import { Boton, CLASE_ENTRADA } from "../../../lib/ui";
import { textoImporte } from "../Insignia";
import { leerCasillas, leerReporteCasillas, LIMITE_REPORTE, type FilaCasilla } from "./casillas";
import { apiExpediente } from "./datos";
import { ponerFila, type FilaRevision } from "../../../lib/sire/expediente/datos";
import { filas621 } from "../../../lib/sire/expediente/entradas621";
import { conDiferencias } from "../../../lib/sire/expediente/formulario621";
import type { MarcoPestana } from "./marco";

/** Each box's row replaced in the edits, blank cells included. */
export function aplicarCasillas(actuales: readonly FilaRevision[], nuevas: readonly FilaCasilla[]): FilaRevision[] {
  return nuevas.reduce((filas, n) => ponerFila(filas, { id: n.id, sunat: n.sunat, declarado: n.declarado }), [...actuales]);
}

export function Pestana621(m: MarcoPestana) {
  const { datos, periodo, cerrado } = m;
  const [soloDiferencias, setSoloDiferencias] = useState(false);
  const [pegado, setPegado] = useState("");
  const { filas, alertas } = useMemo(() => filas621({ datos, edicion: m.filas }), [datos, m.filas]);
  const conDif = filas.filter(conDiferencias);
  const visibles = soloDiferencias ? conDif : filas;
  const declarados = filas.filter((f) => f.declarado !== "").length;
  const aaaamm = `${periodo.ejercicio}${String(periodo.mes).padStart(2, "0")}`;
  const aplicar = (nuevas: FilaCasilla[]) => m.editar(aplicarCasillas(m.filas, nuevas));

  const cambiar = (id: string, campo: "sunat" | "declarado", valor: string) => {
    const actual = filas.find((f) => f.id === id);
    const fila = { id, sunat: actual?.sunat ?? "", declarado: actual?.declarado ?? "", [campo]: comaComoPunto(valor) };
    m.editar(aplicarCasillas(m.filas, [fila]));
  };

  const consultarSunat = () =>
    m.operar("Consultando vista comparada…", async () => {
      const partes = await apiExpediente.casillas(periodo);
      const bytes = partes.map((p) => deBase64(p.contenido));
      try {
        aplicar(leerCasillas(await leerReporteCasillas(bytes), periodo.ruc, aaaamm));
      } catch (e) {
        if (bytes.length === 1) {
          const zip = bytes[0][0] === 0x50 && bytes[0][1] === 0x4b;
          await guardarArchivo(new Blob([bytes[0] as Uint8Array<ArrayBuffer>]), `Casillas_${periodo.ruc}_${aaaamm}${zip ? ".zip" : ".txt"}`, () => false);
        }
        throw e;
      }
    });

  const leerElegido = (archivo: File | undefined) =>
    archivo &&
    m.operar("Leyendo reporte…", async () => {
      if (archivo.size > LIMITE_REPORTE) throw "Archivo mayor a 4 MB.";
      aplicar(leerCasillas(await leerReporteCasillas([new Uint8Array(await archivo.arrayBuffer())]), periodo.ruc, aaaamm));
    });

  const leerPegado = () =>
    m.operar("Leyendo…", async () => {
      aplicar(leerCasillas(pegado, periodo.ruc, aaaamm));
      setPegado("");
    });

  return (
    <div className="flex flex-col gap-3 text-sm">
      <p className="text-muted-foreground">
        Compara el desglose fiscal de los comprobantes con asiento, la propuesta, el definitivo y las cifras del 621. La diferencia usa el declarado menos Zulk redondeado a soles enteros por casilla. Una celda vacía indica que falta la cifra.
      </p>
      <div className="flex flex-wrap items-center gap-2">
        <Boton variante="contorno" tamano="chico" aria-pressed={soloDiferencias} onClick={() => setSoloDiferencias((s) => !s)}>
          {soloDiferencias ? "Ver todas" : `Con diferencias (${conDif.length})`}
        </Boton>
        <span className="text-muted-foreground">{`${declarados} de ${filas.length} casillas con importe declarado`}</span>
      </div>
      {!cerrado && (
        <div className="flex flex-col gap-2">
          <Boton variante="contorno" className="self-start" disabled={m.ocupado} onClick={() => void consultarSunat()}>Consultar casillas en SUNAT</Boton>
          <details className="rounded-md border p-3">
            <summary className="cursor-pointer">Importar TXT, CSV o ZIP o pegar columnas de Excel</summary>
            <div className="mt-2 flex flex-col gap-2">
              <p className="text-muted-foreground">
                Usa cabeceras Casilla | SUNAT | Declarado y opcionalmente RUC y Período. La carga reemplaza las filas coincidentes, incluso sus celdas en blanco. Confirma la empresa y el período antes de guardar.
              </p>
              <ElegirArchivo nombre="Reporte de casillas" acepta=".csv,.txt,.zip" tamano="chico" desactivado={m.ocupado} alElegir={(a) => void leerElegido(a[0])} />
              <textarea className={`${CLASE_ENTRADA} h-24 py-2 font-mono`} aria-label="Columnas pegadas" placeholder="Casilla | SUNAT | Declarado" value={pegado} onChange={(e) => setPegado(e.target.value)} />
              <Boton variante="contorno" tamano="chico" className="self-start" disabled={m.ocupado || pegado.trim() === ""} onClick={() => void leerPegado()}>Revisar columnas</Boton>
            </div>
          </details>
        </div>
      )}
      <div className="rounded-md border border-amber-500/40 bg-amber-500/10 px-3 py-2">
        <p>Estimación de control de IGV. Verifica tasas especiales, ajustes y clasificación tributaria antes de declarar. No calcula el impuesto por pagar.</p>
        {alertas.length > 0 && <ul className="mt-1 list-disc pl-5 text-xs">{alertas.map((a) => <li key={a}>{a}</li>)}</ul>}
      </div>
      <div className="overflow-x-auto">
        <table className="w-full text-sm">
          <thead className="text-left text-xs text-muted-foreground">
            <tr>
              {["Casilla", "Concepto", "Zulk fiscal", "Propuesta", "Definitivo", "Reporte SUNAT", "FV 621", "Δ Zulk", "Δ SUNAT"].map((t) => <th key={t} className="py-1 pr-2">{t}</th>)}
            </tr>
          </thead>
          <tbody>
            {visibles.map((f) => (
              <tr key={f.id} className={`border-t ${conDiferencias(f) ? "bg-amber-500/10" : ""}`}>
                <td className="py-1 pr-2 font-mono">{f.id}</td>
                <td className="py-1 pr-2">{f.nombre}</td>
                {[f.zulk, f.propuesta, f.definitivo].map((v, i) => <td key={i} className="py-1 pr-2 text-right tabular-nums">{textoImporte(v)}</td>)}
                {(["sunat", "declarado"] as const).map((campo) => (
                  <td key={campo} className="py-1 pr-2">
                    <input
                      className={`${CLASE_ENTRADA.replace("w-full", "")} h-8 w-28 text-right`}
                      inputMode="decimal"
                      aria-label={`${campo === "sunat" ? "Reporte SUNAT" : "FV 621"} ${f.id}`}
                      disabled={cerrado}
                      value={f[campo]}
                      onChange={(e) => cambiar(f.id, campo, e.target.value)}
                    />
                  </td>
                ))}
                <td className="py-1 pr-2 text-right tabular-nums">{textoImporte(f.diferencia)}</td>
                <td className="py-1 text-right tabular-nums">{textoImporte(f.deltaSunat)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </div>
  );
}
