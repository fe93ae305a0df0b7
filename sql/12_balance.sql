-- The trial balance up to a month: public.balance_comprobacion.

CREATE OR REPLACE FUNCTION public.balance_comprobacion(empresa text, anio integer, periodo integer)
RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_moneda text;
  v_resultado jsonb;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  IF periodo IS NULL OR anio IS NULL OR periodo NOT BETWEEN 1 AND 12 OR anio NOT BETWEEN 1 AND 9999 THEN
    RAISE EXCEPTION 'Período inválido';
  END IF;
  SELECT e.moneda INTO v_moneda FROM public.empresas e WHERE e.ruc = empresa;
  WITH sumas AS (
    SELECT p.cuenta, max(p.descripcion) AS descripcion,
           sum(p.debe - p.haber) FILTER (WHERE c.mes < periodo) AS inicial,
           sum(p.debe) FILTER (WHERE c.mes = periodo) AS debe,
           sum(p.haber) FILTER (WHERE c.mes = periodo) AS haber
    FROM public.partidas p JOIN public.comprobantes c ON c.id = p.comprobante AND c.ruc = p.ruc
    WHERE p.ruc = empresa AND c.ejercicio = anio AND c.mes <= periodo
    GROUP BY p.cuenta
  ), filas AS (
    SELECT coalesce(k.cuenta, s.cuenta) AS cuenta, coalesce(k.descripcion, s.descripcion) AS descripcion,
           coalesce(s.inicial, 0) AS inicial, coalesce(s.debe, 0) AS debe, coalesce(s.haber, 0) AS haber
    FROM public.catalogo_cuentas(empresa) k
    FULL JOIN sumas s ON s.cuenta = k.cuenta
  ), partes AS (
    SELECT f.cuenta, f.descripcion,
           greatest(f.inicial, 0) AS inicial_deudor, greatest(-f.inicial, 0) AS inicial_acreedor,
           f.debe, f.haber,
           greatest(f.inicial + f.debe - f.haber, 0) AS final_deudor,
           greatest(-(f.inicial + f.debe - f.haber), 0) AS final_acreedor
    FROM filas f
  )
  SELECT jsonb_build_object(
           'moneda', v_moneda,
           'cuentas', coalesce(jsonb_agg(jsonb_build_object(
                        'cuenta', x.cuenta, 'descripcion', x.descripcion,
                        'inicial_deudor', x.inicial_deudor::numeric(14, 2)::text,
                        'inicial_acreedor', x.inicial_acreedor::numeric(14, 2)::text,
                        'debe', x.debe::numeric(14, 2)::text, 'haber', x.haber::numeric(14, 2)::text,
                        'final_deudor', x.final_deudor::numeric(14, 2)::text,
                        'final_acreedor', x.final_acreedor::numeric(14, 2)::text)
                      ORDER BY x.cuenta COLLATE "C"), '[]'),
           'totales', jsonb_build_object(
                        'inicial_deudor', coalesce(sum(x.inicial_deudor), 0)::numeric(16, 2)::text,
                        'inicial_acreedor', coalesce(sum(x.inicial_acreedor), 0)::numeric(16, 2)::text,
                        'debe', coalesce(sum(x.debe), 0)::numeric(16, 2)::text,
                        'haber', coalesce(sum(x.haber), 0)::numeric(16, 2)::text,
                        'final_deudor', coalesce(sum(x.final_deudor), 0)::numeric(16, 2)::text,
                        'final_acreedor', coalesce(sum(x.final_acreedor), 0)::numeric(16, 2)::text))
  INTO v_resultado
  FROM partes x;
  RETURN v_resultado;
END
$$;
REVOKE ALL ON FUNCTION public.balance_comprobacion(text, integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.balance_comprobacion(text, integer, integer) TO zulk_operadores;
