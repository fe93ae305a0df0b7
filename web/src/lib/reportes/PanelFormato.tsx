// The report preferences panel: its controls are the stored record, each change stored at once.
import { Boton, CLASE_ENTRADA } from "../ui";
import { bandera, type Formato, type Orientacion, type Papel, type Tema } from "./formato";

type Bandera = "firmas" | "detallePDF" | "marca" | "compacto" | "autoAncho" | "alternar" | "mostrarFecha" | "mostrarUsuario";

const PAPELES: [Papel, string][] = [["A4", "A4"], ["A3", "A3"], ["LETTER", "Carta"]];
const ORIENTACIONES: [Orientacion, string][] = [["auto", "Automática"], ["portrait", "Vertical"], ["landscape", "Horizontal"]];
const TEMAS: [Tema, string][] = [["vino", "Vino"], ["azul", "Azul"], ["verde", "Verde"], ["gris", "Gris"]];

export function PanelFormato({ formato, alCambiar, conDetalle }: { formato: Formato; alCambiar: (f: Formato) => void; conDetalle: boolean }) {
  const casilla = (clave: Bandera, texto: string) => (
    <label className="flex items-center gap-2">
      <input type="checkbox" checked={bandera(formato, clave)} onChange={(e) => alCambiar({ ...formato, [clave]: e.target.checked })} />
      {texto}
    </label>
  );
  const lista = <T extends string>(etiqueta: string, valor: T, opciones: [T, string][], alElegir: (v: T) => void) => (
    <label className="flex flex-col gap-1 font-medium">
      {etiqueta}
      <select className={`${CLASE_ENTRADA} font-normal`} value={valor} onChange={(e) => alElegir(e.target.value as T)}>
        {opciones.map(([v, t]) => (
          <option key={v} value={v}>
            {t}
          </option>
        ))}
      </select>
    </label>
  );
  return (
    <div className="flex flex-col gap-3 text-sm">
      <div className="grid grid-cols-2 gap-3">
        {lista("Papel", formato.papel ?? "A4", PAPELES, (papel) => alCambiar({ ...formato, papel }))}
        {lista("Orientación", formato.orientacion ?? "auto", ORIENTACIONES, (orientacion) => alCambiar({ ...formato, orientacion }))}
      </div>
      {casilla("firmas", "Espacios para firmas")}
      {conDetalle && casilla("detallePDF", "Detalle por cuenta en PDF")}
      {casilla("marca", "Marca Zulk")}
      <details className="rounded-md border px-3 py-2">
        <summary className="cursor-pointer font-medium">Personalizar PDF y Excel</summary>
        <div className="mt-3 flex flex-col gap-2">
          {lista("Color", formato.tema ?? "vino", TEMAS, (tema) => alCambiar({ ...formato, tema }))}
          {casilla("compacto", "Filas compactas")}
          {casilla("autoAncho", "Ajustar ancho en Excel")}
          {casilla("alternar", "Alternar fondos")}
          {casilla("mostrarFecha", "Fecha y hora")}
          {casilla("mostrarUsuario", "Nombre del usuario")}
          <Boton variante="contorno" tamano="chico" className="self-start" onClick={() => alCambiar({})}>
            Restablecer
          </Boton>
        </div>
      </details>
      <p className="text-xs text-muted-foreground">Las preferencias se aplican también a las exportaciones directas y al paquete de reportes de este usuario.</p>
    </div>
  );
}
