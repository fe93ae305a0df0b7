// The company's third parties (anexos): search, list and the form of a new one.
import { useState, type FormEvent } from "react";
import { Formulario } from "../../lib/Formulario";
import { useAccion } from "../../lib/accion";
import { Alerta, Boton, CLASE_ENTRADA, Campo } from "../../lib/ui";
import { apiComprobantes, type NuevoTercero, type Tercero } from "./api";
import type { RegistrosPeriodo } from "./registros";

const TIPOS = ["Cliente", "Proveedor", "Otro", "Banco", "Trabajador", "Honorarios"];
const PERSONAS = ["Natural", "Jurídica", "No domiciliado"];
const DOCUMENTOS = ["RUC", "DNI", "Otro"];

const VACIO: NuevoTercero = { tipo: "Cliente", codigo: "", nombre: "", persona: "Jurídica", documento: "RUC", numero: "", direccion: "" };

export function filtrarTerceros(terceros: readonly Tercero[], busca: string): Tercero[] {
  const q = busca.toLocaleLowerCase("es-PE");
  return terceros.filter((t) => `${t.codigo} ${t.nombre} ${t.numero}`.toLocaleLowerCase("es-PE").includes(q));
}

export function PantallaTerceros({ registros }: { registros: RegistrosPeriodo }) {
  const [busca, setBusca] = useState("");
  const [form, setForm] = useState<NuevoTercero | null>(null);
  const { ocupado, error, ocupar, setError } = useAccion();
  const filas = filtrarTerceros(registros.diario.terceros, busca);

  const cambiar = (k: keyof NuevoTercero, v: string) => setForm((f) => (f ? { ...f, [k]: v } : f));
  const guardar = async (e: FormEvent) => {
    e.preventDefault();
    if (!form) return;
    await ocupar(async () => {
      await apiComprobantes.nuevoTercero(registros.periodo.ruc, form);
      setForm(null);
      registros.recargar();
    });
  };
  const digitos = form?.documento === "RUC" ? 11 : form?.documento === "DNI" ? 8 : null;
  const patron = digitos ? `[0-9]{${digitos}}` : undefined;

  return (
    <section className="flex flex-col gap-4">
      <div className="flex flex-wrap items-end gap-3">
        <label className="flex min-w-64 flex-1 flex-col gap-1.5 text-sm font-medium">
          Buscar tercero
          <input className={CLASE_ENTRADA} placeholder="Buscar por nombre, código o documento" value={busca} onChange={(e) => setBusca(e.target.value)} />
        </label>
        {!form && (
          <Boton escribe onClick={() => { setForm(VACIO); setError(null); }}>
            Nuevo tercero
          </Boton>
        )}
      </div>
      {form && (
        <Formulario alEnviar={guardar} alFallar={setError} className="grid gap-3 rounded-xl border bg-card p-4 sm:grid-cols-2">
          <Campo etiqueta="Tipo de anexo">
            <select className={CLASE_ENTRADA} value={form.tipo} onChange={(e) => cambiar("tipo", e.target.value)}>
              {TIPOS.map((t) => <option key={t}>{t}</option>)}
            </select>
          </Campo>
          <Campo etiqueta="Código de anexo">
            <input className={CLASE_ENTRADA} required maxLength={18} value={form.codigo} onChange={(e) => cambiar("codigo", e.target.value)} />
          </Campo>
          <Campo etiqueta="Nombre o razón social">
            <input className={CLASE_ENTRADA} required value={form.nombre} onChange={(e) => cambiar("nombre", e.target.value)} />
          </Campo>
          <Campo etiqueta="Tipo de persona">
            <select className={CLASE_ENTRADA} value={form.persona} onChange={(e) => cambiar("persona", e.target.value)}>
              {PERSONAS.map((t) => <option key={t}>{t}</option>)}
            </select>
          </Campo>
          <Campo etiqueta="Tipo de documento">
            <select className={CLASE_ENTRADA} value={form.documento} onChange={(e) => cambiar("documento", e.target.value)}>
              {DOCUMENTOS.map((t) => <option key={t}>{t}</option>)}
            </select>
          </Campo>
          <Campo etiqueta="Número de documento">
            <input className={CLASE_ENTRADA} required inputMode={patron ? "numeric" : undefined} pattern={patron} title={digitos ? `${digitos} dígitos` : undefined} value={form.numero} onChange={(e) => cambiar("numero", e.target.value.trim())} />
          </Campo>
          <Campo etiqueta="Dirección">
            <input className={CLASE_ENTRADA} value={form.direccion} onChange={(e) => cambiar("direccion", e.target.value)} />
          </Campo>
          <div className="flex items-end gap-2">
            <Boton type="submit" escribe disabled={ocupado}>
              Guardar tercero
            </Boton>
            <Boton variante="contorno" disabled={ocupado} onClick={() => setForm(null)}>
              Cancelar
            </Boton>
          </div>
          <div className="sm:col-span-2">
            <Alerta texto={error} />
          </div>
        </Formulario>
      )}
      <div className="overflow-x-auto rounded-xl border bg-card">
        <table className="w-full text-sm">
          <thead className="border-b text-left text-muted-foreground">
            <tr>
              <th className="px-3 py-2 font-medium">Código</th>
              <th className="px-3 py-2 font-medium">Nombre o razón social</th>
              <th className="px-3 py-2 font-medium">Anexo</th>
              <th className="px-3 py-2 font-medium">Documento</th>
              <th className="px-3 py-2 font-medium">Dirección</th>
            </tr>
          </thead>
          <tbody>
            {filas.length === 0 ? (
              <tr>
                <td colSpan={5} className="px-3 py-6 text-center text-muted-foreground">Sin terceros para mostrar.</td>
              </tr>
            ) : (
              filas.map((t) => (
                <tr key={t.codigo} className="border-b last:border-0">
                  <td className="px-3 py-2 font-mono">{t.codigo}</td>
                  <td className="px-3 py-2">{t.nombre}</td>
                  <td className="px-3 py-2">{t.tipo}</td>
                  <td className="px-3 py-2">{`${t.documento} ${t.numero}`}</td>
                  <td className="px-3 py-2">{t.direccion || "—"}</td>
                </tr>
              ))
            )}
          </tbody>
        </table>
      </div>
    </section>
  );
}
