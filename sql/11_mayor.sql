-- The ledger of one account for a month: public.consulta_mayor.

-- The answer is JSON text, written as jsonb would print it (keys by length, then byte by
-- byte): building thousands of movements as jsonb cost as much as finding them, and reading
-- the text back as json costs as much as writing it.
DROP FUNCTION IF EXISTS public.consulta_mayor(text, integer, integer, text);
CREATE FUNCTION public.consulta_mayor(empresa text, anio integer, periodo integer, codigo text)
RETURNS text
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
-- The month's texts are sorted in memory.
SET work_mem = '64MB'
AS $$
DECLARE
  v_moneda text;
  v_inicial numeric(14, 2);
  v_pocas boolean;
  v_resultado text;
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
    SELECT m.id, m.secuencia, m.fecha, s.etiqueta, s.texto AS cola, m.numero, m.glosa, m.debe, m.haber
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
    -- Each journal's texts made once, not once per line.
    JOIN (SELECT s.clave, s.codigo || ' - ' || s.nombre AS etiqueta,
                 ', "subdiario": ' || to_json(s.clave)::text || ', "etiquetaSubdiario": '
                   || to_json(s.codigo || ' - ' || s.nombre)::text || '}' AS texto
          FROM public.subdiarios s WHERE s.ruc = empresa OFFSET 0) s ON s.clave = m.subdiario
  ), corridas AS (
    SELECT l.*, v_inicial + sum(l.debe - l.haber) OVER (ORDER BY l.fecha, l.etiqueta, l.numero, l.secuencia
                                                         ROWS UNBOUNDED PRECEDING) AS saldo
    FROM lineas l
  )
  SELECT ('{"debe": ' || to_json(coalesce(sum(r.debe), 0)::numeric(14, 2)::text)::text
          || ', "final": ' || to_json((v_inicial + coalesce(sum(r.debe - r.haber), 0))::numeric(14, 2)::text)::text
          || ', "haber": ' || to_json(coalesce(sum(r.haber), 0)::numeric(14, 2)::text)::text
          || ', "moneda": ' || coalesce(to_json(v_moneda)::text, 'null')
          || ', "inicial": ' || coalesce(to_json(v_inicial::text)::text, 'null')
          || ', "movimientos": ['
          -- Keys, amounts and numbers need no escaping: only the gloss goes through to_json.
          || coalesce(string_agg('{"id": "' || r.id::text
                                 || '", "debe": "' || r.debe::text
                                 || '", "fecha": ' || to_json(r.fecha)::text
                                 || ', "glosa": ' || coalesce(to_json(r.glosa)::text, 'null')
                                 || ', "haber": "' || r.haber::text
                                 || '", "saldo": ' || coalesce('"' || r.saldo::numeric(14, 2)::text || '"', 'null')
                                 || ', "numero": ' || r.numero::text
                                 || ', "secuencia": ' || r.secuencia::text
                                 || r.cola,
                                 ', ' ORDER BY r.fecha, r.etiqueta, r.numero, r.secuencia)
                        FILTER (WHERE r.id IS NOT NULL), '')
          || ']}')
  INTO v_resultado
  FROM corridas r;
  RETURN v_resultado;
END
$$;
REVOKE ALL ON FUNCTION public.consulta_mayor(text, integer, integer, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.consulta_mayor(text, integer, integer, text) TO zulk_operadores;
