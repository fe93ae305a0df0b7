// The tab "No domiciliados": the separate annex of non-domiciled operations, imported from a
// file or pasted, edited cell by cell, and saved as a template or a draft text.
import { useState } from "react";
import { ElegirArchivo } from "../../../lib/ElegirArchivo";
import { guardarArchivo } from "../../../lib/reportes/exportar";
import { Boton, CLASE_ENTRADA, MarcoDialogo } from "../../../lib/ui";
import { leerReporteCasillas, LIMITE_REPORTE } from "./casillas";
import type { FilaRevision } from "../../../lib/sire/expediente/datos";
import { COLUMNAS_EXTERIOR, leerExterior } from "./exterior";
import { pasoDeDialogo, type MarcoPestana } from "./marco";
import { TablaExpediente } from "./TablaExpediente";

/** An edited operation's cells read like an annex line; answers the rows with it in place. */
export function incluirOperacion(filas: readonly FilaRevision[], celdas: readonly string[], editada: string | null, aaaamm: string, moneda: string | null): FilaRevision[] {
  if (celdas.some((c) => /[|\t\r\n]/.test(c))) throw "Hay separadores dentro de un campo.";
  const [fila] = leerExterior(celdas.join("|"), aaaamm, moneda);
  if (filas.some((f) => f.id === fila.id && f.id !== editada)) throw "El documento ya se encuentra registrado.";
  const nueva = fila as unknown as FilaRevision;
  return editada !== null && filas.some((f) => f.id === editada) ? filas.map((f) => (f.id === editada ? nueva : f)) : [...filas, nueva];
}

/** Imported rows appended; none may already be there. */
export function agregarImportadas(filas: readonly FilaRevision[], texto: string, aaaamm: string, moneda: string | null): FilaRevision[] {
  const nuevas = leerExterior(texto, aaaamm, moneda);
  if (nuevas.some((n) => filas.some((f) => f.id === n.id))) throw "Hay comprobantes ya registrados. Retira la fila anterior antes de corregirla.";
  return [...filas, ...(nuevas as unknown as FilaRevision[])];
}

export function PestanaExterior(m: MarcoPestana) {
  const { periodo } = m;
  const aaaamm = `${periodo.ejercicio}${String(periodo.mes).padStart(2, "0")}`;
  const moneda = m.datos.mes.RCE.panel.moneda;
  const filas = m.filas;
  const [pegado, setPegado] = useState("");
  const [editor, setEditor] = useState<{ celdas: string[]; editada: string | null } | null>(null);
  const [errorEditor, setErrorEditor] = useState("");

  const plantilla = () =>
    m.operar("Guardando archivo…", () => guardarArchivo(new Blob([`\uFEFF${COLUMNAS_EXTERIOR.join("\t")}\r\n`]), `Modelo_exterior_${periodo.ruc}_${aaaamm}.tsv`, () => false));
  const borrador = () =>
    m.operar("Guardando archivo…", () =>
      guardarArchivo(new Blob([filas.map((f) => `${f.linea}|`).join("\r\n") + "\r\n"]), `Borrador_exterior_${periodo.ruc}_${aaaamm}.txt`, () => false));

  const importar = (archivo: File | undefined) =>
    archivo &&
    m.operar("Leyendo archivo…", async () => {
      if (archivo.size > LIMITE_REPORTE) throw "Archivo mayor a 4 MB.";
      const n = /^LE(\d{11})(\d{6})/.exec(archivo.name);
      if (n && (n[1] !== periodo.ruc || n[2] !== aaaamm)) throw "Archivo de otra empresa o período.";
      const texto = await leerReporteCasillas([new Uint8Array(await archivo.arrayBuffer())]);
      m.editar(agregarImportadas(filas, texto, aaaamm, moneda));
    });
  const incluirPegado = () =>
    m.operar("Validando…", async () => {
      m.editar(agregarImportadas(filas, pegado, aaaamm, moneda));
      setPegado("");
    });

  const abrir = (f: FilaRevision | null) => {
    setErrorEditor("");
    if (f) {
      setEditor({ celdas: f.linea.split("|"), editada: f.id });
      return;
    }
    const celdas = COLUMNAS_EXTERIOR.map(() => "");
    celdas[0] = aaaamm;
    celdas[3] = "91";
    celdas[14] = moneda || "PEN";
    setEditor({ celdas, editada: null });
  };
  const incluir = () =>
    editor &&
    pasoDeDialogo(m, "Verificando los campos…", setErrorEditor, () => {
      m.editar(incluirOperacion(filas, editor.celdas, editor.editada, aaaamm, moneda));
      setEditor(null);
    });

  return (
    <div className="flex flex-col gap-3 text-sm">
      <p className="text-muted-foreground">
        Registro separado del RCE ordinario. Importa las 35 columnas del anexo de no domiciliados en TXT o pégalas desde Excel. Verifica la empresa de origen, el país, la renta y el convenio. La fila de este anexo no incluye el RUC del contribuyente.
      </p>
      <div className="flex flex-wrap gap-2">
        {!m.cerrado && <Boton escribe variante="contorno" onClick={() => abrir(null)}>Nueva operación</Boton>}
        <Boton variante="contorno" disabled={m.ocupado} onClick={() => void plantilla()}>Plantilla para Excel</Boton>
        {filas.length > 0 && <Boton variante="contorno" disabled={m.ocupado} onClick={() => void borrador()}>Borrador TXT</Boton>}
      </div>
      {!m.cerrado && (
        <div className="flex flex-col gap-2 rounded-md border p-3">
          <ElegirArchivo nombre="Anexo de no domiciliados" texto="Importar anexo" acepta=".txt,.tsv,.zip" tamano="chico" desactivado={m.ocupado} alElegir={(a) => void importar(a[0])} />
          <textarea className={`${CLASE_ENTRADA} h-20 py-2 font-mono`} aria-label="Operaciones pegadas" placeholder="Pega columnas separadas por tabulador o |" value={pegado} onChange={(e) => setPegado(e.target.value)} />
          <Boton escribe variante="contorno" tamano="chico" className="self-start" disabled={m.ocupado || pegado.trim() === ""} onClick={() => void incluirPegado()}>Incluir en revisión</Boton>
        </div>
      )}
      <TablaExpediente
        filas={filas}
        columnas={["fecha", "documento", "pais", "proveedor", "moneda", "tc", "total"]}
        acciones={m.cerrado ? undefined : (f) => (
          <div className="flex gap-1">
            <Boton escribe variante="contorno" tamano="chico" onClick={() => abrir(f)}>Editar</Boton>
            <Boton escribe variante="contorno" tamano="chico" onClick={() => m.editar(filas.filter((x) => x.id !== f.id))}>Retirar</Boton>
          </div>
        )}
      />
      {editor && (
        <MarcoDialogo abierto ancho titulo="Operación no domiciliada" ocupado={m.ocupado} alCerrar={() => setEditor(null)} acciones={<Boton escribe disabled={m.ocupado} onClick={() => void incluir()}>Incluir en revisión</Boton>}>
          <p className="mb-2 text-sm text-muted-foreground">Completa los importes en moneda contable. Revisa los códigos de SUNAT. La fecha de emisión usa DD/MM/AAAA.</p>
          <div className="grid gap-2 md:grid-cols-3">
            {editor.celdas.map((c, i) => (
              <label key={i} className="flex flex-col gap-1 text-xs">
                {`${i + 1}. ${COLUMNAS_EXTERIOR[i] ?? "Campo libre"}`}
                <input
                  className={`${CLASE_ENTRADA} h-8`}
                  maxLength={200}
                  readOnly={i === 0}
                  placeholder={i === 2 ? "DD/MM/AAAA" : i === 15 ? "0.000" : undefined}
                  value={c}
                  onChange={(e) => setEditor({ ...editor, celdas: editor.celdas.map((x, j) => (j === i ? e.target.value : x)) })}
                />
              </label>
            ))}
          </div>
          {errorEditor && <p role="alert" className="mt-2 text-sm text-destructive">{errorEditor}</p>}
        </MarcoDialogo>
      )}
    </div>
  );
}
