// The company chooser of a daily schedule by companies: search, count, bulk marks and one box
// per company. Only companies without a schedule of their own are offered.
import { useState } from "react";
import { Boton, CLASE_ENTRADA } from "../../lib/ui";
import { filtrarEmpresas, marcar, type EmpresaElegible } from "./respaldos";

export function SelectorEmpresas({
  empresas,
  elegidas,
  alCambiar,
}: {
  empresas: EmpresaElegible[];
  elegidas: string[];
  alCambiar: (elegidas: string[]) => void;
}) {
  const [consulta, setConsulta] = useState("");
  const filtradas = filtrarEmpresas(empresas, consulta);
  const buscando = consulta.trim() !== "";
  const seleccionadas = elegidas.filter((r) => empresas.some((e) => e.ruc === r)).length;
  return (
    <div className="flex flex-col gap-2">
      <input
        type="search"
        className={CLASE_ENTRADA}
        placeholder="Buscar por RUC o razón social"
        aria-label="Buscar por RUC o razón social"
        value={consulta}
        onChange={(e) => setConsulta(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") e.preventDefault();
        }}
      />
      <div className="flex flex-wrap items-center gap-2">
        <span className="text-muted-foreground">{`${seleccionadas} de ${empresas.length} seleccionadas`}</span>
        <Boton type="button" variante="contorno" tamano="chico" disabled={filtradas.length === 0} onClick={() => alCambiar(marcar(elegidas, filtradas))}>
          {buscando ? "Marcar resultados" : "Marcar todas"}
        </Boton>
        <Boton type="button" variante="fantasma" tamano="chico" disabled={elegidas.length === 0} onClick={() => alCambiar([])}>
          Limpiar selección
        </Boton>
      </div>
      {filtradas.length === 0 ? (
        <p className="text-muted-foreground">{empresas.length === 0 ? "No hay empresas registradas." : "Sin coincidencias."}</p>
      ) : (
        <ul aria-label="Empresas a respaldar" className="flex max-h-48 flex-col gap-1 overflow-y-auto">
          {filtradas.map((e) => (
            <li key={e.ruc}>
              <label className="flex items-center gap-2">
                <input
                  type="checkbox"
                  checked={elegidas.includes(e.ruc)}
                  onChange={(ev) => alCambiar(ev.target.checked ? marcar(elegidas, [e]) : elegidas.filter((r) => r !== e.ruc))}
                />
                {`${e.ruc} · ${e.razon_social}`}
              </label>
            </li>
          ))}
        </ul>
      )}
      <p className="text-xs text-muted-foreground">
        Cada empresa tendrá un archivo cifrado con el RUC en el nombre. Se incluyen todos sus ejercicios. Las cuentas, los permisos y las claves SUNAT quedan fuera de estas copias.
      </p>
    </div>
  );
}
