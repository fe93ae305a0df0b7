-- The electronic books' reading of the earlier months: public.diario_compacto, each voucher of
-- the given months of a year with only what a trial balance needs. The full journal of a month
-- carries every line's texts and links; eleven of them cost the cut far more than its lines.

CREATE OR REPLACE FUNCTION public.diario_compacto(empresa text, anio integer, meses integer[])
RETURNS json
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.exigir_empresa(empresa);
  -- Ordered by month, date and id; a voucher without lines has null lines, as in the journal.
  -- The months' lines are grouped in one pass: a probe per voucher cost a fifth more.
  RETURN (
    SELECT coalesce(json_agg(json_build_object(
             'id', c.id, 'fecha', c.fecha, 'numero', c.numero, 'subdiario', c.subdiario,
             'etiquetaSubdiario', s.codigo || ' - ' || s.nombre, 'glosa', c.glosa, 'lineas', l.lineas)
           ORDER BY c.mes, c.fecha, c.id), '[]'::json)
    FROM public.comprobantes c
    JOIN public.subdiarios s ON s.ruc = empresa AND s.clave = c.subdiario
    LEFT JOIN (
      SELECT p.comprobante,
             json_agg(json_build_object('cuenta', p.cuenta, 'debe', p.debe::text, 'haber', p.haber::text)
                      ORDER BY p.secuencia) AS lineas
      FROM public.partidas p
      JOIN public.comprobantes k ON k.id = p.comprobante AND k.ruc = empresa
      WHERE p.ruc = empresa AND k.ejercicio = anio AND k.mes = ANY (meses)
      GROUP BY p.comprobante) l ON l.comprobante = c.id
    WHERE c.ruc = empresa AND c.ejercicio = anio AND c.mes = ANY (meses));
END
$$;
REVOKE ALL ON FUNCTION public.diario_compacto(text, integer, integer[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.diario_compacto(text, integer, integer[]) TO zulk_operadores;
