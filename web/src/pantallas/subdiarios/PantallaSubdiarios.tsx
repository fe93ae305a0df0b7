// "Subdiarios": the company's journals, with creation, edit, deletion and copy from another company.
import { Copy, Pencil, Plus, RotateCw, Trash2 } from "lucide-react";
import { useCallback, useEffect, useState, type FormEvent } from "react";
import { Formulario } from "../../lib/Formulario";
import { textoDeFallo } from "../../lib/invocar";
import { Alerta, Boton, CLASE_ENTRADA, Campo, LineaCarga, MarcoDialogo } from "../../lib/ui";
import { Casilla } from "../empresas/Casilla";
import type { FilaEmpresa } from "../empresas/texto";
import { apiSubdiarios } from "./api";
import { avisoCopia, datosEliminar, datosGuardar, etiqueta, filtrarSubdiarios, motivoBloqueo, type Estado, type Subdiario } from "./subdiarios";
import { useAccion } from "../../lib/accion";

export interface PropsPantallaSubdiarios {
  empresa: FilaEmpresa;
  /** The companies the user sees, for "Copiar de otra empresa". */
  empresas: readonly FilaEmpresa[];
  esAdmin: boolean;
}

type Dialogo = { tipo: "editar"; subdiario: Subdiario | null } | { tipo: "eliminar"; subdiario: Subdiario } | { tipo: "copiar" } | null;

export function PantallaSubdiarios({ empresa, empresas, esAdmin }: PropsPantallaSubdiarios) {
  const [lista, setLista] = useState<Subdiario[]>([]);
  const [cargando, setCargando] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [aviso, setAviso] = useState<string | null>(null);
  const [busqueda, setBusqueda] = useState("");
  const [estado, setEstado] = useState<Estado>("todos");
  const [dialogo, setDialogo] = useState<Dialogo>(null);
  const [recargas, setRecargas] = useState(0);
  const otras = empresas.filter((e) => e.ruc !== empresa.ruc);

  useEffect(() => {
    let vigente = true;
    setCargando(true);
    apiSubdiarios
      .listar(empresa.ruc)
      .then((l) => {
        if (!vigente) return;
        setLista(l);
        setError(null);
      })
      .catch((fallo) => vigente && setError(textoDeFallo(fallo)))
      .finally(() => vigente && setCargando(false));
    return () => {
      vigente = false;
    };
  }, [empresa.ruc, recargas]);

  const trasExito = useCallback((texto: string) => {
    setDialogo(null);
    setAviso(texto);
    setBusqueda("");
    setEstado("todos");
    setRecargas((n) => n + 1);
  }, []);

  const abrir = (d: Dialogo) => {
    setAviso(null);
    setDialogo(d);
  };

  const visibles = filtrarSubdiarios(lista, busqueda, estado);

  return (
    <section className="flex flex-col gap-4 rounded-xl border bg-card p-5 shadow-sm">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h2 className="text-base font-semibold">{empresa.razon_social}</h2>
          <p className="text-sm text-muted-foreground">Cada subdiario tiene su propia numeración mensual.</p>
        </div>
        {esAdmin && (
          <div className="flex flex-wrap gap-2">
            {otras.length > 0 && (
              <Boton escribe variante="contorno" onClick={() => abrir({ tipo: "copiar" })}>
                <Copy aria-hidden />
                Copiar de otra empresa
              </Boton>
            )}
            <Boton escribe onClick={() => abrir({ tipo: "editar", subdiario: null })}>
              <Plus aria-hidden />
              Nuevo subdiario
            </Boton>
          </div>
        )}
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <input
          type="search"
          aria-label="Buscar subdiario"
          placeholder="Buscar por código o descripción"
          value={busqueda}
          onChange={(e) => setBusqueda(e.target.value)}
          className={`${CLASE_ENTRADA} max-w-sm`}
        />
        <select aria-label="Filtrar por estado" value={estado} onChange={(e) => setEstado(e.target.value as Estado)} className={`${CLASE_ENTRADA} w-40!`}>
          <option value="todos">Todos</option>
          <option value="activos">Activos</option>
          <option value="inactivos">Inactivos</option>
        </select>
        <Boton variante="contorno" disabled={cargando} onClick={() => setRecargas((n) => n + 1)}>
          <RotateCw aria-hidden />
          Actualizar
        </Boton>
      </div>
      {aviso && <p role="status" className="text-sm text-green-700 dark:text-green-300">{aviso}</p>}
      {!dialogo && <Alerta texto={error} />}
      {cargando && lista.length === 0 ? (
        <LineaCarga texto="Cargando subdiarios…" />
      ) : (
        <div className="overflow-x-auto rounded-lg border">
          <table className="w-full text-sm">
            <thead className="bg-muted text-left text-xs text-muted-foreground">
              <tr>
                <th className="px-3 py-2">Código</th>
                <th className="px-3 py-2">Descripción</th>
                <th className="px-3 py-2">Estado</th>
                <th className="px-3 py-2">Plantillas</th>
                {esAdmin && <th className="px-3 py-2"><span className="sr-only">Acciones</span></th>}
              </tr>
            </thead>
            <tbody>
              {visibles.length === 0 ? (
                <tr><td colSpan={5} className="px-3 py-3 text-muted-foreground">No hay subdiarios que coincidan con la búsqueda.</td></tr>
              ) : (
                visibles.map((s) => {
                  const bloqueo = motivoBloqueo(s);
                  return (
                    <tr key={s.clave} className="border-t">
                      <td className="px-3 py-1.5 font-mono">{s.codigo}</td>
                      <td className="px-3 py-1.5">{s.nombre}</td>
                      <td className="px-3 py-1.5">
                        <span className={`rounded-full px-2 py-0.5 text-xs font-medium ${s.activo ? "bg-green-600/15 text-green-700 dark:text-green-300" : "bg-muted text-muted-foreground"}`}>
                          {s.activo ? "Activo" : "Inactivo"}
                        </span>
                      </td>
                      <td className="px-3 py-1.5 tabular-nums">{s.plantillas}</td>
                      {esAdmin && (
                        <td className="px-3 py-1.5">
                          <div className="flex justify-end gap-1">
                            <Boton escribe tamano="chico" variante="fantasma" onClick={() => abrir({ tipo: "editar", subdiario: s })}>
                              <Pencil aria-hidden />
                              Editar
                            </Boton>
                            <Boton escribe tamano="icono" variante="fantasma" aria-label={`Eliminar ${s.nombre}`} title={bloqueo.pista} disabled={bloqueo.bloqueado} onClick={() => abrir({ tipo: "eliminar", subdiario: s })}>
                              <Trash2 aria-hidden />
                            </Boton>
                          </div>
                        </td>
                      )}
                    </tr>
                  );
                })
              )}
            </tbody>
          </table>
        </div>
      )}
      {dialogo && <DialogoSubdiario dialogo={dialogo} empresa={empresa} otras={otras} alCerrar={() => setDialogo(null)} alExito={trasExito} />}
    </section>
  );
}

const TITULOS = { editar: "Nuevo subdiario", eliminar: "Eliminar subdiario", copiar: "Copiar subdiarios" } as const;

function DialogoSubdiario({ dialogo, empresa, otras, alCerrar, alExito }: {
  dialogo: NonNullable<Dialogo>;
  empresa: FilaEmpresa;
  otras: readonly FilaEmpresa[];
  alCerrar: () => void;
  alExito: (aviso: string) => void;
}) {
  const editado = dialogo.tipo === "editar" ? dialogo.subdiario : null;
  const [codigo, setCodigo] = useState(editado?.codigo ?? "");
  const [nombre, setNombre] = useState(editado?.nombre ?? "");
  const [activo, setActivo] = useState(editado?.activo ?? true);
  const [origen, setOrigen] = useState("");
  const { ocupado, error, ocupar, setError } = useAccion();

  const ejecutar = (f: () => Promise<string>) => ocupar(async () => alExito(await f()));

  const enviar = (e: FormEvent) => {
    e.preventDefault();
    if (dialogo.tipo === "editar") {
      const datos = datosGuardar({ codigo, nombre, activo }, editado);
      void ejecutar(async () => {
        await apiSubdiarios.guardar(empresa.ruc, datos);
        return `Subdiario ${datos.codigo} guardado.`;
      });
    } else if (dialogo.tipo === "eliminar") {
      const s = dialogo.subdiario;
      void ejecutar(async () => {
        await apiSubdiarios.guardar(empresa.ruc, datosEliminar(s));
        return "Subdiario eliminado.";
      });
    } else {
      void ejecutar(async () => avisoCopia(await apiSubdiarios.copiar(empresa.ruc, origen)));
    }
  };

  const titulo = dialogo.tipo === "editar" && editado ? "Editar subdiario" : TITULOS[dialogo.tipo];

  return (
    <MarcoDialogo abierto alCerrar={alCerrar} ocupado={ocupado} titulo={titulo}>
      <Formulario alEnviar={enviar} alFallar={setError} className="flex flex-col gap-4 text-sm">
        {dialogo.tipo === "editar" && (
          <>
            <Campo etiqueta="Código">
              <input
                required
                pattern="[A-Za-z0-9]{2,4}"
                maxLength={4}
                title="De 2 a 4 letras o números"
                placeholder="Ej. 25"
                readOnly={editado?.movimientos === true}
                value={codigo}
                onChange={(e) => setCodigo(e.target.value.toUpperCase())}
                className={`${CLASE_ENTRADA} uppercase`}
              />
            </Campo>
            <Campo etiqueta="Descripción">
              <input required maxLength={100} value={nombre} onChange={(e) => setNombre(e.target.value)} className={CLASE_ENTRADA} />
            </Campo>
            <Casilla etiqueta="Activo" marcada={activo} alCambiar={setActivo} />
            {editado?.movimientos && <p className="text-xs text-muted-foreground">El código se conserva porque ya tiene movimientos.</p>}
            {editado && editado.plantillas > 0 && <p className="text-xs text-muted-foreground">Para desactivarlo, cambia primero el subdiario de sus plantillas.</p>}
            <Alerta texto={error} />
            <Boton type="submit" escribe disabled={ocupado}>Guardar subdiario</Boton>
          </>
        )}
        {dialogo.tipo === "eliminar" && (
          <>
            <p>{`¿Eliminar ${etiqueta(dialogo.subdiario)} de ${empresa.razon_social}?`}</p>
            <Alerta texto={error} />
            <Boton type="submit" escribe variante="peligro" disabled={ocupado}>Confirmar eliminación</Boton>
          </>
        )}
        {dialogo.tipo === "copiar" && (
          <>
            <Campo etiqueta="Empresa de origen">
              <select required value={origen} onChange={(e) => setOrigen(e.target.value)} className={CLASE_ENTRADA}>
                <option value="">Seleccionar empresa</option>
                {otras.map((e) => (
                  <option key={e.ruc} value={e.ruc}>{`${e.razon_social} · ${e.ruc}`}</option>
                ))}
              </select>
            </Campo>
            <p className="text-xs text-muted-foreground">
              {`Solo se copiarán los códigos que falten en ${empresa.razon_social}, con su descripción y estado. Los comprobantes, correlativos y plantillas se mantienen en su empresa.`}
            </p>
            <Alerta texto={error} />
            <Boton type="submit" escribe disabled={ocupado}>Copiar subdiarios</Boton>
          </>
        )}
      </Formulario>
    </MarcoDialogo>
  );
}
