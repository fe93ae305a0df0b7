// Controls the book tabs share: a failure with its retry, the "Actualizar" button, the heading of a
// several-months view with its export bar, and the months' cut-offs that view reads.
import { RefreshCw } from "lucide-react";
import { useEffect, useState } from "react";
import { textoDeFallo } from "../../lib/invocar";
import { BarraExportacion, type Usuario } from "../../lib/reportes/BarraExportacion";
import type { Reporte } from "../../lib/reportes/registro";
import { Alerta, Boton } from "../../lib/ui";
import { apiLibros, type CorteMes } from "./api";

export function Reintento({ texto, alReintentar }: { texto: string; alReintentar: () => void }) {
  return (
    <div className="flex flex-col items-start gap-2">
      <Alerta texto={texto} />
      <Boton variante="contorno" tamano="chico" onClick={alReintentar}>
        Reintentar
      </Boton>
    </div>
  );
}

export function BotonActualizar({ alActualizar }: { alActualizar: () => void }) {
  return (
    <Boton variante="contorno" tamano="chico" onClick={alActualizar}>
      <RefreshCw aria-hidden />
      Actualizar
    </Boton>
  );
}

export function CabeceraMeses({ titulo, reporte, usuario, alActualizar }: { titulo: string; reporte: Reporte; usuario: Usuario; alActualizar: () => void }) {
  return (
    <div className="flex flex-wrap items-start justify-between gap-2">
      <div className="flex flex-col gap-2">
        <h3 className="font-semibold">{titulo}</h3>
        <BarraExportacion reporte={() => reporte} usuario={usuario} />
      </div>
      <BotonActualizar alActualizar={alActualizar} />
    </div>
  );
}

/** The months' cut-offs of `libros_meses`, asked again on `actualizar` and when the months change. */
export function useCortes(ruc: string, ejercicio: number, meses: number[], cuenta: string | null) {
  const [cortes, setCortes] = useState<CorteMes[] | null>(null);
  const [error, setError] = useState("");
  const [recargas, setRecargas] = useState(0);
  useEffect(() => {
    let vigente = true;
    setCortes(null);
    setError("");
    // Waits for the user to stop ticking months before asking.
    const espera = setTimeout(() => {
      apiLibros.librosMeses(ruc, ejercicio, meses, cuenta).then((r) => vigente && setCortes(r), (e) => vigente && setError(textoDeFallo(e)));
    }, 200);
    return () => {
      vigente = false;
      clearTimeout(espera);
    };
  }, [ruc, ejercicio, meses, cuenta, recargas]);
  return { cortes, error, actualizar: () => setRecargas((n) => n + 1) };
}
