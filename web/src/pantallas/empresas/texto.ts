// Search comparison shared by the company, chart and journal screens: lower case, accents removed.

export function normalizar(texto: string): string {
  return texto.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase();
}

export interface FilaEmpresa {
  ruc: string;
  razon_social: string;
}

/** Every word of the query must occur in "<name> <ruc>". */
export function filtrarEmpresas<T extends FilaEmpresa>(empresas: readonly T[], consulta: string): T[] {
  const palabras = normalizar(consulta.trim()).split(/\s+/).filter(Boolean);
  if (palabras.length === 0) return [...empresas];
  return empresas.filter((e) => {
    const texto = normalizar(`${e.razon_social} ${e.ruc}`);
    return palabras.every((p) => texto.includes(p));
  });
}
