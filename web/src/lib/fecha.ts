// Dates as every screen shows them: dd/mm/aaaa.

/** YYYY-MM-DD as DD/MM/YYYY; any other text stays as it is. */
export function mostrarFecha(texto: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(texto);
  return m ? `${m[3]}/${m[2]}/${m[1]}` : texto;
}

const LIMA = new Intl.DateTimeFormat("es-PE", {
  timeZone: "America/Lima", day: "2-digit", month: "2-digit", year: "numeric", hour: "2-digit", minute: "2-digit", hourCycle: "h23",
});

/** A moment (an ISO time from the database) as date and time in Lima; any other text stays. */
export function mostrarFechaHora(texto: string): string {
  const t = new Date(texto);
  return Number.isNaN(t.getTime()) ? texto : LIMA.format(t);
}
