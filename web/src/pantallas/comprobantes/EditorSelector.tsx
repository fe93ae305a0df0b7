// The searchable picker of the voucher screens: a combobox over a long list (the whole chart),
// drawn in a window of rows so that thousands of items stay quick.
import { Check, ChevronsUpDown } from "lucide-react";
import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent, type Ref } from "react";
import { claseLugar, lugarLista, type LugarLista } from "../../lib/listaFlotante";
import { CLASE_ENTRADA } from "../../lib/ui";
import type { CuentaPlan, SubdiarioDiario } from "./api";
import { filtrarItems, normalizadosDe, type ItemSelector } from "./editorSelector";

const ALTO_FILA = 32;
const FILAS_VISIBLES = 8;

export type { ItemSelector };

export interface PropsSelector {
  etiqueta: string;
  items: readonly ItemSelector[];
  valor: string;
  alElegir: (valor: string) => void;
  /** Accessible name of the button that opens the list. */
  botonLista: string;
  vacio: string;
  requerido?: boolean;
  /** Shown under the field while the value is not among the items. */
  aviso?: string | null;
  deshabilitado?: boolean;
  /** A fixed value: a read-only field with this text. */
  fijo?: string | null;
  className?: string;
  /** The text field, for a screen that gives it the focus. */
  ref?: Ref<HTMLInputElement>;
  autoFocus?: boolean;
}

const LISTA_ENTERA = FILAS_VISIBLES * ALTO_FILA + 8;

export function Selector({ etiqueta, items, valor, alElegir, botonLista, vacio, requerido, aviso, deshabilitado, fijo, className = "", ref, autoFocus }: PropsSelector) {
  const id = useId();
  const [consulta, setConsulta] = useState<string | null>(null);
  const [abierta, setAbierta] = useState(false);
  const [resaltado, setResaltado] = useState(0);
  const [desde, setDesde] = useState(0);
  const [lugar, setLugar] = useState<LugarLista>({ arriba: false, alto: LISTA_ENTERA });
  // A typed text that matches nothing stays in the field, marked, until it is corrected; the value
  // is emptied meanwhile, so that nothing goes on with the account chosen before.
  const [pendiente, setPendiente] = useState<string | null>(null);
  const [valorVisto, setValorVisto] = useState(valor);
  if (valorVisto !== valor) {
    setValorVisto(valor);
    if (valor !== "") setPendiente(null);
  }
  const fila = useRef<HTMLDivElement>(null);
  const lista = useRef<HTMLDivElement>(null);
  // Leaving the field waits a moment for a click on the list; coming back cancels it.
  const salida = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const normalizados = normalizadosDe(items);
  const elegido = items.find((i) => i.valor === valor);
  const visibles = useMemo(() => filtrarItems(items, normalizados, consulta ?? ""), [items, normalizados, consulta]);
  // The list exists only once open: bring the highlighted row into view then.
  useEffect(() => {
    if (abierta) mostrarFila(resaltado);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [abierta]);

  if (fijo !== undefined && fijo !== null) {
    return (
      <label className={`flex flex-col gap-1.5 text-sm font-medium ${className}`}>
        {etiqueta}
        <input ref={ref} autoFocus={autoFocus} className={CLASE_ENTRADA} value={fijo} readOnly />
      </label>
    );
  }

  const abrir = (q: string | null) => {
    if (!abierta) {
      const caja = fila.current?.getBoundingClientRect();
      if (caja) setLugar(lugarLista(caja, LISTA_ENTERA, innerHeight, ALTO_FILA + 8));
    }
    setConsulta(q);
    setAbierta(true);
    const i = q === null ? Math.max(0, items.findIndex((x) => x.valor === valor)) : 0;
    setResaltado(i);
    mostrarFila(i);
  };
  const cerrar = () => {
    setAbierta(false);
    setConsulta(null);
  };
  const elegir = (item: ItemSelector) => {
    setPendiente(null);
    alElegir(item.valor);
    cerrar();
  };
  /** Leaving the field with a typed text: the highlighted item when asked, a text that matches nothing stays. */
  const salir = (aceptar: boolean) => {
    const item = aceptar ? visibles[resaltado] : undefined;
    if (item) return elegir(item);
    if (consulta !== null && consulta.trim() !== "" && visibles.length === 0) {
      setPendiente(consulta);
      if (valor !== "") alElegir("");
    }
    cerrar();
  };
  function mostrarFila(i: number) {
    const caja = lista.current;
    if (!caja) return;
    const filas = Math.max(1, Math.floor((caja.clientHeight - 8) / ALTO_FILA));
    const arriba = i * ALTO_FILA;
    if (arriba < caja.scrollTop) caja.scrollTop = arriba;
    else if (arriba + ALTO_FILA > caja.scrollTop + filas * ALTO_FILA) caja.scrollTop = arriba - (filas - 1) * ALTO_FILA;
    setDesde(Math.floor(caja.scrollTop / ALTO_FILA));
  }
  const mover = (paso: number) => {
    if (!abierta) return abrir(consulta);
    const i = Math.min(Math.max(resaltado + paso, 0), Math.max(visibles.length - 1, 0));
    setResaltado(i);
    mostrarFila(i);
  };
  const tecla = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.nativeEvent.isComposing) return;
    if (e.key === "ArrowDown") {
      e.preventDefault();
      mover(1);
    } else if (e.key === "ArrowUp") {
      e.preventDefault();
      mover(-1);
    } else if (e.key === "Enter" && abierta) {
      e.preventDefault();
      salir(true);
    } else if (e.key === "Tab" && abierta) {
      // Tab accepts the highlighted item and lets the focus move on.
      salir(true);
    } else if (e.key === "Escape" && abierta) {
      e.preventDefault();
      e.stopPropagation();
      cerrar();
    }
  };

  const hasta = Math.min(visibles.length, desde + FILAS_VISIBLES + 4);
  const idLista = `${id}-lista`;
  const textoCampo = consulta ?? pendiente ?? elegido?.etiqueta ?? valor;
  const nota = pendiente !== null && consulta === null ? vacio : aviso;
  return (
    <div className={`flex flex-col gap-1.5 text-sm ${className}`}>
      <label htmlFor={`${id}-campo`} className="font-medium">
        {etiqueta}
      </label>
      <div ref={fila} className="relative flex">
        <input
          ref={ref}
          autoFocus={autoFocus}
          id={`${id}-campo`}
          role="combobox"
          aria-expanded={abierta}
          aria-controls={idLista}
          aria-autocomplete="list"
          aria-activedescendant={abierta && visibles[resaltado] ? `${id}-o${resaltado}` : undefined}
          aria-invalid={Boolean(nota) || undefined}
          autoComplete="off"
          placeholder="Código o descripción"
          required={requerido}
          disabled={deshabilitado}
          className={`${CLASE_ENTRADA} rounded-r-none aria-invalid:border-destructive`}
          value={textoCampo}
          onFocus={(e) => {
            clearTimeout(salida.current);
            e.currentTarget.select();
          }}
          onChange={(e) => abrir(e.target.value)}
          onKeyDown={tecla}
          onBlur={() => {
            salida.current = setTimeout(() => salir(false), 120);
          }}
        />
        <button
          type="button"
          tabIndex={-1}
          aria-label={botonLista}
          disabled={deshabilitado}
          onMouseDown={(e) => e.preventDefault()}
          onClick={() => (abierta ? cerrar() : abrir(null))}
          className="flex h-9 w-9 shrink-0 items-center justify-center rounded-r-md border border-l-0 border-input bg-card hover:bg-accent disabled:opacity-50"
        >
          <ChevronsUpDown aria-hidden className="size-4" />
        </button>
        {abierta && (
          <div
            ref={lista}
            id={idLista}
            role="listbox"
            aria-label={etiqueta}
            onScroll={(e) => setDesde(Math.floor(e.currentTarget.scrollTop / ALTO_FILA))}
            onMouseDown={(e) => e.preventDefault()}
            className={`absolute right-0 left-0 z-30 overflow-y-auto rounded-md border bg-popover p-1 text-popover-foreground shadow-lg ${claseLugar(lugar)}`}
            style={{ maxHeight: lugar.alto }}
          >
            {visibles.length === 0 ? (
              <p className="px-2 py-1.5 text-muted-foreground">{vacio}</p>
            ) : (
              <div className="relative" style={{ height: visibles.length * ALTO_FILA }}>
                {visibles.slice(desde, hasta).map((item, k) => {
                  const i = desde + k;
                  return (
                    <div
                      key={item.valor}
                      id={`${id}-o${i}`}
                      role="option"
                      aria-selected={i === resaltado}
                      onMouseEnter={() => setResaltado(i)}
                      onClick={() => elegir(item)}
                      className={`absolute right-0 left-0 flex cursor-default items-center gap-2 truncate rounded px-2 ${
                        i === resaltado ? "bg-accent text-accent-foreground" : ""
                      }`}
                      style={{ top: i * ALTO_FILA, height: ALTO_FILA }}
                    >
                      <Check aria-hidden className={`size-3.5 shrink-0 ${item.valor === valor ? "" : "invisible"}`} />
                      <span className="truncate">{item.etiqueta}</span>
                    </div>
                  );
                })}
              </div>
            )}
          </div>
        )}
      </div>
      {nota && <p className="text-xs text-destructive">{nota}</p>}
    </div>
  );
}

const ITEMS_CUENTAS = new WeakMap<readonly CuentaPlan[], ItemSelector[]>();

function itemsDeCuentas(cuentas: readonly CuentaPlan[]): ItemSelector[] {
  let items = ITEMS_CUENTAS.get(cuentas);
  if (!items) {
    items = cuentas.map((c) => ({ valor: c.cuenta, etiqueta: `${c.cuenta} · ${c.descripcion}` }));
    ITEMS_CUENTAS.set(cuentas, items);
  }
  return items;
}

/** The account picker of a line (or without a line number), over the postable accounts given. */
export function SelectorCuenta({
  linea, cuentas, valor, alElegir, className, autoFocus,
}: {
  linea?: number;
  cuentas: readonly CuentaPlan[];
  valor: string;
  alElegir: (cuenta: string) => void;
  className?: string;
  autoFocus?: boolean;
}) {
  const items = itemsDeCuentas(cuentas);
  const disponible = valor === "" || items.some((i) => i.valor === valor);
  return (
    <Selector
      className={className}
      etiqueta={linea ? `Cuenta · línea ${linea}` : "Cuenta"}
      items={items}
      valor={valor}
      alElegir={alElegir}
      botonLista={linea ? `Mostrar cuentas de la línea ${linea}` : "Mostrar cuentas"}
      vacio="Sin cuentas coincidentes."
      requerido
      autoFocus={autoFocus}
      aviso={disponible ? null : `La cuenta ${valor} ya no está disponible. Elige otra cuenta.`}
    />
  );
}

export function textoSubdiarioAusente(clave: string, subdiarios: readonly SubdiarioDiario[]): string {
  const nombre = subdiarios.find((s) => s.clave === clave)?.nombre ?? (clave === "Caja y bancos" ? "Caja y bancos" : "El subdiario");
  return `${nombre} ya no está disponible. Elige otro.`;
}

/** The journal picker over the active journals; `fijo` shows the journal read-only (an edit). */
export function SelectorSubdiario({
  subdiarios, valor, alElegir, opcional = false, fijo = false, className,
}: {
  subdiarios: readonly SubdiarioDiario[];
  valor: string;
  alElegir: (clave: string) => void;
  opcional?: boolean;
  fijo?: boolean;
  className?: string;
}) {
  const items = useMemo(() => subdiarios.filter((s) => s.activo).map((s) => ({ valor: s.clave, etiqueta: `${s.codigo} - ${s.nombre}` })), [subdiarios]);
  const actual = subdiarios.find((s) => s.clave === valor);
  return (
    <Selector
      className={className}
      etiqueta={opcional ? "Subdiario predeterminado (opcional)" : "Subdiario"}
      items={items}
      valor={valor}
      alElegir={alElegir}
      botonLista="Mostrar subdiarios"
      vacio="Sin subdiarios coincidentes."
      requerido={!opcional}
      aviso={valor && !items.some((i) => i.valor === valor) ? textoSubdiarioAusente(valor, subdiarios) : null}
      fijo={fijo ? (actual ? `${actual.codigo} - ${actual.nombre}` : valor) : null}
    />
  );
}
