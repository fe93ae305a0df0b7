// The export bar of a report screen: Excel and PDF of one report record, with the task's status line.
import { FileSpreadsheet, FileText, LoaderCircle } from "lucide-react";
import { useState } from "react";
import { Alerta, Boton } from "../ui";
import { useExportacion, type EstadoExportacion } from "./exportar";
import { leerFormato } from "./formato";
import type { Reporte } from "./registro";

export interface Usuario {
  id: string;
  nombre: string;
}

export function BarraExportacion({ reporte, usuario, deshabilitada = false }: { reporte: () => Reporte; usuario: Usuario; deshabilitada?: boolean }) {
  const { estado, exportar, ocupada } = useExportacion(() => ({ formato: leerFormato(usuario.id), usuario: usuario.nombre }));
  const [fallo, setFallo] = useState("");
  const inactiva = ocupada || deshabilitada;
  const iniciar = (tipo: "xlsx" | "pdf") => {
    setFallo("");
    void exportar({ builder: () => [reporte()], tipo });
  };
  return (
    <div className="flex flex-col gap-2">
      <div className="flex flex-wrap items-center gap-2">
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
      <LineaEstadoExportacion estado={estado} />
    </div>
  );
}

export function LineaEstadoExportacion({ estado }: { estado: EstadoExportacion }) {
  if (estado.avance) {
    return (
      <p role="status" className="flex items-center gap-2 text-sm text-muted-foreground">
        <LoaderCircle aria-hidden className="size-4 animate-spin" />
        {estado.avance}
        {estado.cancelar && (
          <Boton variante="contorno" tamano="chico" onClick={estado.cancelar}>
            Cancelar
          </Boton>
        )}
      </p>
    );
  }
  if (estado.error) return <Alerta texto={estado.error} />;
  return estado.mensaje ? <p className="text-sm text-muted-foreground">{estado.mensaje}</p> : null;
}

