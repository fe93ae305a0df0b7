// The section "Cuentas por cobrar y pagar", its screen and computations loaded on first use and
// built anew for each company and month.
import { lazy, Suspense } from "react";
import type { Periodo } from "../../lib/dinero";
import type { Usuario } from "../../lib/reportes/BarraExportacion";
import { LineaCarga } from "../../lib/ui";

const CuentasPendientes = lazy(() => import("./CuentasPendientes"));

export function SeccionCartera({ periodo, usuario }: { periodo: Periodo; usuario: Usuario }) {
  return (
    <Suspense fallback={<LineaCarga texto="Consultando cartera…" />}>
      <CuentasPendientes key={`${periodo.ruc}-${periodo.year}-${periodo.month}`} periodo={periodo} usuario={usuario} />
    </Suspense>
  );
}
