// The journal commands, registered with the voucher commands.
import { invocar } from "../../lib/invocar";
import type { DatosSubdiario, Subdiario } from "./subdiarios";

export const apiSubdiarios = {
  listar: (empresa: string) => invocar<Subdiario[]>("listar_subdiarios", { empresa }),
  guardar: (empresa: string, datos: DatosSubdiario) => invocar<null>("guardar_subdiario", { empresa, datos }),
  copiar: (empresa: string, origen: string) => invocar<number>("copiar_subdiarios", { empresa, origen }),
};
