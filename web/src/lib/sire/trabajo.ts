// The names the SIRE files are saved under.
import { nombreReemplazo } from "./filas";
import type { ContextoSire } from "./panel";

/** The comparison workbook, or the replacement TXT or the ZIP holding it. */
export type ClaseSire = "Excel" | "TXT" | "ZIP";

export const nombreComparativo = (ctx: ContextoSire) => `Comparativo_${ctx.libro}_${ctx.ruc}_${ctx.periodo}.xlsx`;

/** The replacement file's name: the TXT, or the ZIP holding it. */
export const nombreArchivoReemplazo = (ctx: ContextoSire, zip: boolean) => `${nombreReemplazo(ctx)}.${zip ? "ZIP" : "TXT"}`;

export const nombreSire = (clase: ClaseSire, ctx: ContextoSire) => (clase === "Excel" ? nombreComparativo(ctx) : nombreArchivoReemplazo(ctx, clase === "ZIP"));
