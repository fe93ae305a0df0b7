// What a verified backup file holds: its kind, date and version, and in full its counts, its
// companies, its administrators and its fingerprint.
import type { Verificacion } from "./api";
import { cantidad, fecha } from "./respaldos";

export function ResumenArchivo({ v, completo }: { v: Verificacion; completo: boolean }) {
  const r = v.resumen;
  const piezas: [string, number][] = [
    ["Empresas", r.empresas.length],
    ["Períodos", r.periodos],
    ...(r.individual ? [] : ([["Usuarios", r.usuarios]] as [string, number][])),
    ["Comprobantes", r.comprobantes],
    ["Documentos", r.documentos],
    ["Sustentos", r.sustentos],
  ];
  return (
    <div className="flex flex-col gap-3 text-sm">
      <p className="font-medium">{`${r.individual ? "Copia de empresa" : "Copia general"} · ${fecha(r.fecha)} · Zulk ${r.version}`}</p>
      {completo && (
        <>
          <dl className="grid grid-cols-3 gap-2">
            {piezas.map(([k, n]) => (
              <div key={k} className="rounded-md border p-2">
                <dt className="text-xs text-muted-foreground">{k}</dt>
                <dd className="font-semibold tabular-nums">{cantidad(n)}</dd>
              </div>
            ))}
          </dl>
          <ul aria-label="Empresas del respaldo">
            {r.empresas.map(([ruc, nombre]) => (
              <li key={ruc}>{`${ruc} · ${nombre}`}</li>
            ))}
          </ul>
          {!r.individual && <p className="text-muted-foreground">{`Administradores activos en la copia · ${r.administradores.join(", ")}`}</p>}
          <details>
            <summary className="cursor-pointer">Huella SHA-256</summary>
            <code className="break-all">{v.huella}</code>
          </details>
        </>
      )}
    </div>
  );
}
