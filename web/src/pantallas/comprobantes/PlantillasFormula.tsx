// The formula dialog of a template line: the expression with its test result, the other lines and
// the bases to insert, and the examples.
import { useMemo, useRef, useState } from "react";
import { Boton, CLASE_ENTRADA, MarcoDialogo } from "../../lib/ui";
import type { LineaPlantilla, PlantillaEditable } from "./apiLista";
import { ejemplosFormula, esValorBase, evaluarLineas, LARGO_FORMULA, redondearFormula } from "./formulas";
import { comoPunto, textoPrueba, valoresUsados } from "./plantillas";

export interface FormulaAplicada {
  formula: string;
  omitirCero: boolean;
  prueba: Record<string, string>;
}

export function DialogoFormula({
  n,
  plantilla,
  prueba: pruebaInicial,
  alCerrar,
  alAplicar,
}: {
  /** 1-based line number. */
  n: number;
  plantilla: Pick<PlantillaEditable, "lineas" | "bases" | "moneda">;
  prueba: Record<string, string>;
  alCerrar: () => void;
  alAplicar: (f: FormulaAplicada) => void;
}) {
  const guardada = plantilla.lineas[n - 1]?.formula ?? "";
  const [formula, setFormula] = useState(guardada);
  const [omitir, setOmitir] = useState(!!plantilla.lineas[n - 1]?.omitirCero);
  const [prueba, setPrueba] = useState<Record<string, string>>(() =>
    Object.fromEntries(plantilla.bases.map((b) => [b.codigo, pruebaInicial[b.codigo] ?? b.defecto])),
  );
  const area = useRef<HTMLTextAreaElement>(null);
  const moneda = plantilla.moneda ?? "";

  const lineas = useMemo(() => plantilla.lineas.map((l, i): LineaPlantilla => (i === n - 1 ? { ...l, formula, importe: "" } : l)), [plantilla.lineas, n, formula]);
  const valores = valoresUsados(plantilla.bases, prueba);
  const resultados = evaluarLineas(lineas, valores);
  const propio = resultados[n - 1];
  const pruebaMala = plantilla.bases.some((b) => (prueba[b.codigo] ?? "").trim() !== "" && !esValorBase(comoPunto(prueba[b.codigo])));
  const otras = plantilla.lineas.map((_, i) => i + 1).filter((k) => k !== n);
  const ejemplos = ejemplosFormula(plantilla.bases.map((b) => b.codigo), otras);
  const redondeada = redondearFormula(formula);

  const insertar = (texto: string) => {
    const a = area.current;
    const desde = a?.selectionStart ?? formula.length;
    const hasta = a?.selectionEnd ?? formula.length;
    const nueva = formula.slice(0, desde) + texto + formula.slice(hasta);
    if (nueva.length > LARGO_FORMULA) return;
    setFormula(nueva);
    requestAnimationFrame(() => {
      a?.focus();
      a?.setSelectionRange(desde + texto.length, desde + texto.length);
    });
  };

  const estadoLinea = (k: number) => {
    const r = resultados[k - 1];
    if (r.error) return "Revisar";
    if (r.falta) return `Falta ${r.falta}`;
    return r.importe || "Sin valor";
  };

  const grupos = [...new Set(ejemplos.map((e) => e.grupo))];

  return (
    <MarcoDialogo
      abierto
      alCerrar={alCerrar}
      titulo={`Fórmula de L${n}`}
      ancho
      cerrarEsquina="Cerrar editor de fórmula"
      acciones={
        <Boton disabled={formula.trim() === "" || !!propio.error || pruebaMala} onClick={() => alAplicar({ formula: formula.trim(), omitirCero: omitir, prueba })}>
          Aplicar fórmula
        </Boton>
      }
    >
      <div className="flex flex-col gap-4 text-sm">
        <p className="text-muted-foreground">Escribe una fórmula o elige un ejemplo. Puedes editarlo antes de aplicarlo.</p>
        <div className="flex flex-col gap-1">
          <textarea
            ref={area}
            aria-label="Expresión de la fórmula"
            className={`${CLASE_ENTRADA} h-20 py-2 font-mono`}
            maxLength={LARGO_FORMULA}
            placeholder={`REDONDEAR(${plantilla.bases[0]?.codigo ?? "100.45"};0)`}
            value={formula}
            onChange={(e) => setFormula(e.target.value)}
          />
          <div className="flex flex-wrap items-center gap-2">
            <span className="text-xs text-muted-foreground tabular-nums">{formula.length} / {LARGO_FORMULA}</span>
            <Boton
              variante="contorno"
              tamano="chico"
              disabled={redondeada === null}
              title="Redondea la fórmula actual. Cambia el último número para elegir los decimales."
              onClick={() => {
                if (redondeada === null) return;
                setFormula(redondeada);
                requestAnimationFrame(() => {
                  area.current?.focus();
                  area.current?.setSelectionRange(redondeada.length - 2, redondeada.length - 1);
                });
              }}
            >
              Redondear
            </Boton>
            <Boton variante="contorno" tamano="chico" disabled={formula === guardada} onClick={() => setFormula(guardada)}>Restablecer</Boton>
          </div>
        </div>
        <p>
          <span className="font-medium">Resultado de prueba</span> · <span role="status">{textoPrueba(propio, formula, moneda)}</span>
        </p>
        <label className="flex items-center gap-2">
          <input type="checkbox" checked={omitir} onChange={(e) => setOmitir(e.target.checked)} />
          Omitir esta línea si el importe es cero
        </label>

        {otras.length > 0 && (
          <section className="flex flex-col gap-1">
            <h3 className="font-medium">Importes de otras líneas</h3>
            <p className="text-xs text-muted-foreground">Pulsa una línea para insertar su importe redondeado a céntimos.</p>
            <div className="flex flex-wrap gap-2">
              {otras.map((k) => {
                const l = plantilla.lineas[k - 1];
                const detalle = [l.cuenta, l.concepto].filter(Boolean).join(" · ") || (l.lado === "debe" ? "Debe" : "Haber");
                return (
                  <Boton key={k} variante="contorno" tamano="chico" onClick={() => insertar(`L${k}`)}>
                    {`L${k} · ${detalle} · ${estadoLinea(k)}`}
                  </Boton>
                );
              })}
            </div>
          </section>
        )}

        <section className="flex flex-col gap-1">
          <h3 className="font-medium">Bases de cálculo</h3>
          <p className="text-xs text-muted-foreground">Pulsa una base para insertarla. Los valores de prueba no se guardan en la plantilla.</p>
          {plantilla.bases.map((b) => {
            const v = prueba[b.codigo] ?? "";
            const malo = v.trim() !== "" && !esValorBase(comoPunto(v));
            return (
              <div key={b.codigo} className="flex items-center gap-2">
                <Boton variante="contorno" tamano="chico" onClick={() => insertar(b.codigo)}>{[b.codigo, b.concepto].filter(Boolean).join(" · ")}</Boton>
                <input
                  aria-label={`Probar ${b.codigo}`}
                  aria-invalid={malo || undefined}
                  placeholder="Prueba"
                  inputMode="decimal"
                  className={`${CLASE_ENTRADA} h-8 w-32 ${malo ? "border-destructive" : ""}`}
                  value={v}
                  onChange={(e) => setPrueba((x) => ({ ...x, [b.codigo]: e.target.value }))}
                />
              </div>
            );
          })}
        </section>

        <div className="text-xs text-muted-foreground">
          <p>Separa los argumentos con punto y coma. En REDONDEAR, el último número indica los decimales. Usa 0 para enteros y −1 para decenas. Cada partida se guarda con dos decimales.</p>
          <p>Comparaciones en SI · = &lt;&gt; &gt; &lt; &gt;= &lt;=</p>
        </div>

        <section className="flex flex-col gap-2">
          <h3 className="font-medium">Ejemplos</h3>
          {grupos.map((g) => (
            <div key={g} className="flex flex-col gap-1">
              <p className="text-xs font-medium text-muted-foreground">{g}</p>
              <div className="flex flex-wrap gap-2">
                {ejemplos.filter((e) => e.grupo === g).map((e) => (
                  <Boton key={e.etiqueta} variante="fantasma" tamano="chico" title={e.formula} onClick={() => setFormula(e.formula)}>
                    {e.etiqueta}
                  </Boton>
                ))}
              </div>
            </div>
          ))}
        </section>

      </div>
    </MarcoDialogo>
  );
}
