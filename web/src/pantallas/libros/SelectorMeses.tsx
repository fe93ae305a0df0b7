// "Meses del ejercicio": twelve check boxes; the last checked month cannot be unchecked.
import { MESES } from "../../lib/dinero";

export function SelectorMeses({ meses, alCambiar, titulo = "Meses del ejercicio" }: { meses: number[]; alCambiar: (meses: number[]) => void; titulo?: string }) {
  const todos = meses.length === 12;
  const ultimo = meses[meses.length - 1] ?? 12;
  const cambiar = (mes: number, marcado: boolean) => {
    if (!marcado && meses.length === 1) return;
    alCambiar(marcado ? [...meses, mes].sort((a, b) => a - b) : meses.filter((m) => m !== mes));
  };
  return (
    <fieldset className="flex flex-wrap items-center gap-3 text-sm">
      <legend className="mb-1 font-medium">{titulo}</legend>
      {MESES.map((nombre, i) => (
        <label key={nombre} title={nombre} className="flex items-center gap-1">
          <input type="checkbox" aria-label={nombre} checked={meses.includes(i + 1)} onChange={(e) => cambiar(i + 1, e.target.checked)} />
          {nombre.slice(0, 3)}
        </label>
      ))}
      <button type="button" className="text-primary underline-offset-2 hover:underline" onClick={() => alCambiar(todos ? [ultimo] : Array.from({ length: 12 }, (_, i) => i + 1))}>
        {todos ? `Solo ${MESES[ultimo - 1].toLowerCase()}` : "Todos"}
      </button>
    </fieldset>
  );
}
