// The export bar of a report screen: preview, Excel and PDF of one report record, with the task's status line.
import { Eye, FileSpreadsheet, FileText } from "lucide-react";
import { useState } from "react";
import { textoDeFallo } from "../invocar";
import { Alerta, Boton } from "../ui";
import { useExportacion } from "./exportar";
import { formatoDeExportacion, leerFormato, type FormatoExportacion } from "./formato";
import { LineaEstadoExportacion } from "./LineaEstado";
import type { Reporte } from "./registro";
import { VistaPrevia, type Usuario } from "./VistaPrevia";

export type { Usuario };
export { LineaEstadoExportacion };

/**
 * `reporte` builds the record on demand; a promise when it is built off the page thread. With
 * `escribir`, the Excel and the PDF are written where the record lives, which reports their progress.
 */
export function BarraExportacion({ reporte, usuario, deshabilitada = false, escribir }: {
  reporte: () => Reporte | Promise<Reporte>;
  usuario: Usuario;
  deshabilitada?: boolean;
  escribir?: (tipo: "xlsx" | "pdf", formato: FormatoExportacion) => void;
}) {
  const exportacion = useExportacion(() => ({ formato: leerFormato(usuario.id), usuario: usuario.nombre }));
  const { estado, exportar, ocupada } = exportacion;
  const [fallo, setFallo] = useState("");
  const [previa, setPrevia] = useState<Reporte | null>(null);
  const inactiva = ocupada || deshabilitada;
  const iniciar = (tipo: "xlsx" | "pdf") => {
    setFallo("");
    if (escribir) escribir(tipo, formatoDeExportacion(leerFormato(usuario.id), usuario.nombre));
    else void exportar({ builder: async () => [await reporte()], tipo });
  };
  const abrirPrevia = async () => {
    setFallo("");
    try {
      setPrevia(await reporte());
    } catch (e) {
      setFallo(textoDeFallo(e));
    }
  };
  return (
    <div className="flex flex-col gap-2">
      <div className="flex flex-wrap items-center gap-2">
        <Boton variante="contorno" tamano="chico" disabled={inactiva} onClick={() => void abrirPrevia()}>
          <Eye aria-hidden className="size-4" />
          Vista previa
        </Boton>
        <Boton variante="contorno" tamano="chico" disabled={inactiva} onClick={() => iniciar("xlsx")}>
          <FileSpreadsheet aria-hidden className="size-4" />
          Excel
        </Boton>
        <Boton variante="contorno" tamano="chico" disabled={inactiva} onClick={() => iniciar("pdf")}>
          <FileText aria-hidden className="size-4" />
          PDF
        </Boton>
      </div>
      <Alerta texto={fallo} />
      {!previa && <LineaEstadoExportacion estado={estado} />}
      {previa && <VistaPrevia reporte={previa} usuario={usuario} exportacion={exportacion} alCerrar={() => setPrevia(null)} />}
    </div>
  );
}
