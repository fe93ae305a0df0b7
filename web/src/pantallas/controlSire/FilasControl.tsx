// The month's control rows of one register: filters, search, pages of 40 and the row's detail.
import { useEffect, useMemo, useState } from "react";
import { mostrarFecha, mostrarFechaHora } from "../../lib/fecha";
import { aLaDerecha, Boton, CLASE_ENTRADA, EncabezadoTabla, MarcoDialogo } from "../../lib/ui";
import {
  FILTROS, NOMBRE_FUENTE, conDefinitivo, cuentaFiltro, cumpleBusqueda, cumpleFiltro, diferenciaFila, etiquetaClave, representativo, resultadoControl,
  type FiltroFilas, type FilaControl, type RegistroControl, type ValoresFuente,
} from "../../lib/sire/control";
import { textoImporte, textoMonto } from "./Insignia";
import { paginar } from "../../lib/paginas";

const POR_PAGINA = 40;

function Totales({ v }: { v: ValoresFuente | null | undefined }) {
  return <span className="tabular-nums">{v ? textoImporte(v.total) : "—"}</span>;
}

export function FilasControl({ registro, firma }: { registro: RegistroControl; firma: string }) {
  const filas = useMemo(() => registro.filas ?? [], [registro]);
  const conDef = conDefinitivo(registro);
  const inicial: FiltroFilas = cuentaFiltro(registro, "Pendientes") > 0 ? "Pendientes" : "Todos";
  const [filtro, setFiltro] = useState<FiltroFilas>(inicial);
  const [busqueda, setBusqueda] = useState("");
  const [pagina, setPagina] = useState(1);
  const [detalle, setDetalle] = useState<FilaControl | null>(null);

  // A new register or a changed month starts the list again.
  useEffect(() => {
    setFiltro(inicial);
    setBusqueda("");
    setPagina(1);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [registro.version, firma]);

  const vistas = useMemo(() => filas.filter((f) => cumpleFiltro(f, filtro) && cumpleBusqueda(f, busqueda)), [filas, filtro, busqueda]);
  const { pagina: actual, paginas, filas: visibles } = paginar(vistas, pagina, POR_PAGINA);

  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap items-center gap-2">
        {FILTROS.map((f) => (
          <Boton key={f} tamano="chico" variante={f === filtro ? "principal" : "contorno"} aria-pressed={f === filtro} onClick={() => { setFiltro(f); setPagina(1); }}>
            {`${f} · ${cuentaFiltro(registro, f)}`}
          </Boton>
        ))}
        <input
          className={`${CLASE_ENTRADA} w-64`}
          aria-label="Documento, nombre, RUC o CAR"
          placeholder="Documento, nombre, RUC o CAR"
          value={busqueda}
          onChange={(e) => { setBusqueda(e.target.value); setPagina(1); }}
        />
      </div>
      {visibles.length === 0 ? (
        <p className="text-sm text-muted-foreground">No hay comprobantes para este filtro.</p>
      ) : (
        <div className="overflow-x-auto">
          <table className="w-full text-sm">
            <EncabezadoTabla
              columnas={["Comprobante y tercero", aLaDerecha("Propuesta"), aLaDerecha("Zulk"), aLaDerecha("Definitivo"), "Resultado", "Ver"]}
              celda="py-1 pr-3"
              className="text-left text-xs text-muted-foreground"
            />
            <tbody>
              {visibles.map((f) => {
                const etiqueta = etiquetaClave(f.clave);
                const conErrores = (f.errores?.length ?? 0) > 0;
                return (
                  <tr key={f.clave.join(":")} className="border-t align-top">
                    <td className="py-1.5 pr-3">
                      <button type="button" className="font-medium text-primary underline-offset-2 hover:underline" onClick={() => setDetalle(f)}>
                        {etiqueta}
                      </button>
                      <span className="block text-xs text-muted-foreground">{representativo(f)?.nombre ?? ""}</span>
                    </td>
                    <td className="py-1.5 pr-3 text-right"><Totales v={f.propuesta} /></td>
                    <td className="py-1.5 pr-3 text-right"><Totales v={f.contabilizado ? f.zulk : null} /></td>
                    <td className="py-1.5 pr-3 text-right"><Totales v={f.definitivo} /></td>
                    <td className={`py-1.5 pr-3 ${conErrores ? "font-medium text-amber-700 dark:text-amber-300" : ""}`}>{resultadoControl(f, conDef)}</td>
                    <td className="py-1.5">
                      <Boton variante="fantasma" tamano="chico" aria-label={`Ver ${etiqueta}`} onClick={() => setDetalle(f)}>Ver</Boton>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      )}
      <div className="flex items-center gap-2 text-sm">
        <span>{`${vistas.length} comprobantes · Página ${actual} de ${paginas}`}</span>
        <Boton variante="contorno" tamano="chico" disabled={actual <= 1} onClick={() => setPagina(actual - 1)}>Anterior</Boton>
        <Boton variante="contorno" tamano="chico" disabled={actual >= paginas} onClick={() => setPagina(actual + 1)}>Siguiente</Boton>
      </div>
      {detalle && <DetalleFila fila={detalle} conDefinitivo={conDef} alCerrar={() => setDetalle(null)} />}
    </div>
  );
}

const LINEAS: [string, (v: ValoresFuente) => string, "base" | "igv" | "total" | null][] = [
  ["Emisión", (v) => (v.fecha ? mostrarFecha(v.fecha) : "—"), null],
  ["Identificación", (v) => v.tercero || "—", null],
  ["Moneda del CP", (v) => v.moneda || "—", null],
  ["Base", (v) => textoImporte(v.base), "base"],
  ["IGV", (v) => textoImporte(v.igv), "igv"],
  ["Total", (v) => textoImporte(v.total), "total"],
];

function DetalleFila({ fila, conDefinitivo, alCerrar }: { fila: FilaControl; conDefinitivo: boolean; alCerrar: () => void }) {
  const a = fila.asiento;
  const r = a?.redondeo;
  const fuentes = [fila.propuesta, fila.zulk, fila.definitivo];
  return (
    <MarcoDialogo abierto alCerrar={alCerrar} titulo={etiquetaClave(fila.clave)} ancho cerrar="Cerrar">
      <div className="flex flex-col gap-3 text-sm">
        <p className="font-medium">{representativo(fila)?.nombre ?? ""}</p>
        <p>{resultadoControl(fila, conDefinitivo) + (fila.cambio ? " · La propuesta difiere del definitivo." : "")}</p>
        <table className="w-full text-sm">
          <thead className="text-left text-xs text-muted-foreground">
            <tr>
              <th className="py-1 pr-2">Campo</th>
              <th className="py-1 pr-2">{NOMBRE_FUENTE.propuesta}</th>
              <th className="py-1 pr-2">Sustento Zulk</th>
              <th className="py-1 pr-2">{NOMBRE_FUENTE.definitivo}</th>
              <th className="py-1">Δ final − Zulk</th>
            </tr>
          </thead>
          <tbody>
            {LINEAS.map(([nombre, valor, campo]) => (
              <tr key={nombre} className="border-t">
                <td className="py-1 pr-2">{nombre}</td>
                {fuentes.map((v, i) => <td key={i} className="py-1 pr-2 tabular-nums">{v ? valor(v) : "—"}</td>)}
                <td className="py-1 tabular-nums">{campo ? textoMonto(diferenciaFila(fila, campo)) : "—"}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <p>{`CAR · ${fila.definitivo?.car || "—"}`}</p>
        {a ? (
          <div className="flex flex-col gap-1">
            <p>{`Asiento ${a.codigo ?? ""} · ${a.numero ?? ""} · ${a.fecha ? mostrarFecha(a.fecha) : "—"} · Revisión ${a.revision ?? ""}`}</p>
            <p>{`IGV en 40111 y subcuentas ${textoImporte(a.igv)} · Total del asiento ${textoImporte(a.total)}`}</p>
            {r && (
              <>
                <p>{`Base fiscal ${textoImporte(r.original)} · Ajuste ${textoImporte(r.diferencia)} · Partida contable ${textoImporte(r.ajustada)}`}</p>
                <p>{`Cuenta ${r.cuenta ?? ""} · Aprobado por ${r.autor ?? ""} · ${r.fecha ? mostrarFechaHora(r.fecha) : "—"}`}</p>
              </>
            )}
          </div>
        ) : (
          <p>Sin asiento vinculado.</p>
        )}
      </div>
    </MarcoDialogo>
  );
}
