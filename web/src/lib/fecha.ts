// Dates as every screen shows them: dd/mm/aaaa.

/** YYYY-MM-DD as DD/MM/YYYY; any other text stays as it is. */
export function mostrarFecha(texto: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(texto);
  return m ? `${m[3]}/${m[2]}/${m[1]}` : texto;
}
