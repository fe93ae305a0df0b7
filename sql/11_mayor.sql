-- The ledger of one account for a month: public.consulta_mayor.

CREATE OR REPLACE FUNCTION public.consulta_mayor(empresa text, anio integer, periodo integer, codigo text)
RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_moneda text;
  v_inicial numeric(14, 2);
  v_pocas boolean;
  v_resultado jsonb;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  IF periodo IS NULL OR anio IS NULL OR periodo NOT BETWEEN 1 AND 12 OR anio NOT BETWEEN 1 AND 9999 THEN
    RAISE EXCEPTION 'Período inválido';
  END IF;
  SELECT e.moneda INTO v_moneda FROM public.empresas e WHERE e.ruc = empresa;
  -- Balances never carry over from earlier years: the opening enters through the year's vouchers.
  SELECT coalesce(sum(s.debe - s.haber), 0) INTO v_inicial
  FROM zulk_derivados.saldos_mensuales s
  WHERE s.ruc = empresa AND s.ejercicio = anio AND s.cuenta = consulta_mayor.codigo AND s.mes < periodo;
  -- The month's lines of the account come from the account's lines when it has fewer lines in
  -- all than the month has, else from the month's vouchers. Both ways are written out as index
  -- lookups, so that a company whose tables were never analysed gets no plan that rescans
  -- one side for every row of the other.
  v_pocas := (SELECT coalesce(sum(s.lineas), 0) FROM zulk_derivados.saldos_mensuales s
              WHERE s.ruc = empresa AND s.cuenta = consulta_mayor.codigo)
             <= (SELECT coalesce(sum(s.lineas), 0) FROM zulk_derivados.saldos_mensuales s
                 WHERE s.ruc = empresa AND s.ejercicio = anio AND s.mes = periodo);
  WITH lineas AS (
    SELECT m.id, m.secuencia, m.fecha, m.subdiario, s.codigo || ' - ' || s.nombre AS etiqueta, m.numero, m.glosa,
           m.debe, m.haber
    FROM (SELECT c.id, c.ruc, c.fecha, c.subdiario, c.numero, c.glosa, p.secuencia, p.debe, p.haber
          FROM (SELECT p.comprobante, p.secuencia, p.debe, p.haber FROM public.partidas p
                WHERE v_pocas AND p.ruc = empresa AND p.cuenta = consulta_mayor.codigo OFFSET 0) p
          CROSS JOIN LATERAL (SELECT c.id, c.ruc, c.fecha, c.subdiario, c.numero, c.glosa FROM public.comprobantes c
                              WHERE c.id = p.comprobante AND c.ruc = empresa AND c.ejercicio = anio AND c.mes = periodo
                              OFFSET 0) c
          UNION ALL
          SELECT c.id, c.ruc, c.fecha, c.subdiario, c.numero, c.glosa, p.secuencia, p.debe, p.haber
          FROM public.comprobantes c
          CROSS JOIN LATERAL (SELECT p.secuencia, p.debe, p.haber FROM public.partidas p
                              WHERE p.ruc = c.ruc AND p.cuenta = consulta_mayor.codigo AND p.comprobante = c.id
                              OFFSET 0) p
          WHERE NOT v_pocas AND c.ruc = empresa AND c.ejercicio = anio AND c.mes = periodo) m
    JOIN public.subdiarios s ON s.ruc = m.ruc AND s.clave = m.subdiario
  ), corridas AS (
    SELECT l.*, v_inicial + sum(l.debe - l.haber) OVER (ORDER BY l.fecha, l.etiqueta, l.numero, l.secuencia
                                                         ROWS UNBOUNDED PRECEDING) AS saldo
    FROM lineas l
  )
  SELECT jsonb_build_object(
           'moneda', v_moneda,
           'inicial', v_inicial::text,
           'debe', coalesce(sum(r.debe), 0)::numeric(14, 2)::text,
           'haber', coalesce(sum(r.haber), 0)::numeric(14, 2)::text,
           'final', (v_inicial + coalesce(sum(r.debe - r.haber), 0))::numeric(14, 2)::text,
           'movimientos', coalesce(jsonb_agg(jsonb_build_object(
                            'id', r.id, 'secuencia', r.secuencia, 'fecha', r.fecha, 'subdiario', r.subdiario,
                            'etiquetaSubdiario', r.etiqueta, 'numero', r.numero, 'glosa', r.glosa,
                            'debe', r.debe::text, 'haber', r.haber::text, 'saldo', r.saldo::numeric(14, 2)::text)
                          ORDER BY r.fecha, r.etiqueta, r.numero, r.secuencia) FILTER (WHERE r.id IS NOT NULL), '[]'))
  INTO v_resultado
  FROM corridas r;
  RETURN v_resultado;
END
$$;
REVOKE ALL ON FUNCTION public.consulta_mayor(text, integer, integer, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.consulta_mayor(text, integer, integer, text) TO zulk_operadores;
