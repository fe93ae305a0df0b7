-- The data of the financial statements and the monthly distribution of deferred interest (373):
-- public.periodos.referencia_financiera with its one-a-year index, public.periodos.intereses_373,
-- public.estados_financieros and public.guardar_intereses_373.
-- Both functions stay PL/pgSQL: on a first installation public.panorama_destinos comes later.

ALTER TABLE public.periodos ADD COLUMN IF NOT EXISTS referencia_financiera jsonb;
ALTER TABLE public.periodos ADD COLUMN IF NOT EXISTS intereses_373 jsonb;
CREATE UNIQUE INDEX IF NOT EXISTS referencia_financiera_anual ON public.periodos (ruc, ejercicio)
  WHERE referencia_financiera IS NOT NULL;

-- Monthly sums of every account over the year up to the month and the whole previous year, the
-- account sheets, the stored distributions, the annual reference and each month's destination
-- summary: one statement, so both years come from one snapshot.
CREATE OR REPLACE FUNCTION public.estados_financieros(empresa text, anio integer, periodo integer)
RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_resultado jsonb;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  IF periodo IS NULL OR anio IS NULL OR periodo NOT BETWEEN 1 AND 12 OR anio NOT BETWEEN 1 AND 9999 THEN
    RAISE EXCEPTION 'Período inválido';
  END IF;
  -- The monthly sums of the derived balances: the same snapshot as the lines they follow.
  WITH sumas AS (
    SELECT s.ejercicio AS anio, s.mes, s.cuenta, s.debe, s.haber
    FROM zulk_derivados.saldos_mensuales s
    WHERE s.ruc = empresa AND (s.ejercicio = anio - 1 OR (s.ejercicio = anio AND s.mes <= periodo))
  ), por_cuenta AS (
    SELECT s.cuenta,
           jsonb_agg(jsonb_build_object('anio', s.anio, 'mes', s.mes, 'debe', round(s.debe, 2)::text,
                                        'haber', round(s.haber, 2)::text) ORDER BY s.anio, s.mes) AS meses
    FROM sumas s
    GROUP BY s.cuenta
  ), panoramas AS MATERIALIZED (
    -- Materialised: the overview is read twice below, and computed once per month.
    SELECT m.anio, m.mes, public.panorama_destinos(empresa, m.anio, m.mes) AS mapa
    FROM (SELECT DISTINCT s.anio, s.mes FROM sumas s) m
  )
  SELECT jsonb_build_object(
    'moneda', e.moneda,
    'inicial', e.ejercicio_inicial,
    'intereses373', (SELECT coalesce(jsonb_object_agg(pe.ejercicio || '-' || pe.mes, pe.intereses_373), '{}'::jsonb)
                     FROM public.periodos pe
                     WHERE pe.ruc = empresa AND pe.intereses_373 IS NOT NULL
                       AND (pe.ejercicio = anio - 1 OR (pe.ejercicio = anio AND pe.mes <= periodo))),
    'origenFinanciero', (SELECT pe.referencia_financiera FROM public.periodos pe
                         WHERE pe.ruc = empresa AND pe.ejercicio = anio AND pe.referencia_financiera IS NOT NULL),
    'conciliaciones', (SELECT coalesce(jsonb_agg(jsonb_build_object(
                         'anio', x.anio, 'mes', x.mes, 'pendientes', (x.mapa ->> 'pendientes')::integer,
                         'ultimoAmarre', (SELECT max(v.value ->> 'fecha') FROM jsonb_array_elements(x.mapa -> 'vinculos') v))
                         ORDER BY x.anio, x.mes),
                         '[]'::jsonb)
                       FROM panoramas x),
    'cuentas', (SELECT coalesce(jsonb_agg(jsonb_build_object(
                  'cuenta', c.cuenta,
                  -- Only an account gone from the chart reads its lines, for their description.
                  'descripcion', coalesce(k.descripcion,
                                          (SELECT max(p.descripcion) FROM public.partidas p
                                           JOIN public.comprobantes v ON v.id = p.comprobante
                                           WHERE p.ruc = empresa AND p.cuenta = c.cuenta
                                             AND (v.ejercicio = anio - 1 OR (v.ejercicio = anio AND v.mes <= periodo)))),
                  'configuracion', k.configuracion, 'ausente', k.cuenta IS NULL, 'meses', c.meses)
                  ORDER BY c.cuenta COLLATE "C"), '[]'::jsonb)
                FROM por_cuenta c LEFT JOIN public.catalogo_cuentas(empresa) k ON k.cuenta = c.cuenta))
  INTO v_resultado
  FROM public.empresas e
  WHERE e.ruc = empresa;
  RETURN v_resultado;
END
$$;
REVOKE ALL ON FUNCTION public.estados_financieros(text, integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.estados_financieros(text, integer, integer) TO zulk_operadores;

-- Stores how the debit balance of the 373 accounts is presented against the debts that include
-- it. Presentation only: no line changes. Amounts are compared unconstrained, so any amount the
-- form admits reaches the check against the books.
CREATE OR REPLACE FUNCTION public.guardar_intereses_373(empresa text, anio integer, periodo integer,
                                                        anterior jsonb, distribucion jsonb)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  c_claves constant text[] := ARRAY['cuenta', 'deuda', 'importe', 'rubro', 'bruto', 'deudaLarga', 'interesLargo'];
  c_rubros constant text[] := ARRAY['P01', 'P02', 'P03', 'P04', 'P05', 'P06', 'P07', 'P08',
                                    'P20', 'P21', 'P22', 'P23', 'P24'];
  c_con_plazos constant text[] := ARRAY['P01', 'P20', 'P02', 'P21', 'P08', 'P22'];
  c_monto constant text := '^[0-9]{1,30}([.][0-9]{1,2})?$';
  v_guardada jsonb;
  v_fila jsonb;
  v_bien boolean;
  v_importe numeric;
  v_bruto numeric;
  v_larga numeric;
  v_interes numeric;
  v_descuadre boolean;
BEGIN
  PERFORM public.exigir_admin();
  PERFORM public.exigir_empresa(empresa);
  SELECT coalesce(p.intereses_373, '[]'::jsonb) INTO v_guardada
  FROM public.periodos p
  WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo
  FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Abre el período antes de clasificar los intereses';
  END IF;
  IF v_guardada IS DISTINCT FROM anterior THEN
    RAISE EXCEPTION 'Otra sesión modificó la distribución. Actualiza el estado financiero.';
  END IF;
  IF distribucion IS NULL OR jsonb_typeof(distribucion) <> 'array' THEN
    RAISE EXCEPTION 'Distribución inválida';
  END IF;

  -- Row by row; each test guards the casts of the next, since SQL does not promise to evaluate
  -- the operands of OR in order.
  FOR v_fila IN SELECT e.value FROM jsonb_array_elements(distribucion) WITH ORDINALITY e ORDER BY e.ordinality LOOP
    v_bien := jsonb_typeof(v_fila) = 'object';
    IF v_bien THEN
      v_bien := NOT EXISTS (SELECT FROM jsonb_object_keys(v_fila) k WHERE NOT (k = ANY (c_claves)))
                AND jsonb_typeof(v_fila -> 'cuenta') IS NOT DISTINCT FROM 'string'
                AND jsonb_typeof(v_fila -> 'deuda') IS NOT DISTINCT FROM 'string'
                AND jsonb_typeof(v_fila -> 'importe') IS NOT DISTINCT FROM 'string'
                AND jsonb_typeof(v_fila -> 'rubro') IS NOT DISTINCT FROM 'string';
    END IF;
    IF v_bien THEN
      v_bien := (v_fila ->> 'cuenta') ~ '^373[0-9]{0,9}$'
                AND (v_fila ->> 'deuda') ~ '^[0-9]{1,12}$' AND left(v_fila ->> 'deuda', 3) <> '373'
                AND (v_fila ->> 'rubro') = ANY (c_rubros)
                AND (v_fila ->> 'importe') ~ c_monto;
    END IF;
    IF v_bien THEN
      v_importe := (v_fila ->> 'importe')::numeric;
      v_bien := v_importe > 0;
    END IF;
    IF NOT v_bien THEN
      RAISE EXCEPTION 'Revisa las cuentas, rubros e importes de intereses diferidos';
    END IF;

    IF v_fila ?| ARRAY['bruto', 'deudaLarga', 'interesLargo'] THEN
      v_bien := (v_fila ->> 'rubro') = ANY (c_con_plazos)
                AND jsonb_typeof(v_fila -> 'bruto') IS NOT DISTINCT FROM 'string'
                AND jsonb_typeof(v_fila -> 'deudaLarga') IS NOT DISTINCT FROM 'string'
                AND jsonb_typeof(v_fila -> 'interesLargo') IS NOT DISTINCT FROM 'string';
      IF v_bien THEN
        v_bien := (v_fila ->> 'bruto') ~ c_monto AND (v_fila ->> 'deudaLarga') ~ c_monto
                  AND (v_fila ->> 'interesLargo') ~ c_monto;
      END IF;
      IF NOT v_bien THEN
        RAISE EXCEPTION 'Revisa los importes por vencimiento';
      END IF;
      v_bruto := (v_fila ->> 'bruto')::numeric;
      v_larga := (v_fila ->> 'deudaLarga')::numeric;
      v_interes := (v_fila ->> 'interesLargo')::numeric;
      IF v_interes > least(v_importe, v_larga) OR v_importe - v_interes > v_bruto - v_larga THEN
        RAISE EXCEPTION 'Los intereses superan la deuda de su tramo';
      END IF;
    END IF;
  END LOOP;

  -- Against the books: balances of the year up to the month, of the accounts the rows name.
  WITH filas AS (
    SELECT e.value ->> 'cuenta' AS cuenta, e.value ->> 'deuda' AS deuda, (e.value ->> 'importe')::numeric AS importe,
           e.value ? 'bruto' AS con_bruto, (e.value ->> 'bruto')::numeric AS bruto
    FROM jsonb_array_elements(distribucion) e
  ), saldos AS (
    SELECT s.cuenta, sum(s.debe - s.haber) AS neto
    FROM zulk_derivados.saldos_mensuales s
    WHERE s.ruc = empresa AND s.ejercicio = anio AND s.mes <= periodo
      AND s.cuenta IN (SELECT f.cuenta FROM filas f UNION SELECT f.deuda FROM filas f)
    GROUP BY s.cuenta
  ), acreedor AS (
    SELECT d.deuda, coalesce(-(SELECT s.neto FROM saldos s WHERE s.cuenta = d.deuda), 0) AS saldo
    FROM (SELECT DISTINCT f.deuda FROM filas f) d
  )
  SELECT EXISTS (SELECT FROM filas f GROUP BY f.cuenta
                 HAVING sum(f.importe) IS DISTINCT FROM (SELECT s.neto FROM saldos s WHERE s.cuenta = f.cuenta)
                     OR count(*) <> count(DISTINCT f.deuda))
      OR EXISTS (SELECT FROM filas f JOIN acreedor a ON a.deuda = f.deuda GROUP BY f.deuda, a.saldo
                 HAVING sum(f.importe) > a.saldo)
      OR EXISTS (SELECT FROM filas f JOIN acreedor a ON a.deuda = f.deuda
                 WHERE f.con_bruto
                   AND ((SELECT count(*) FROM filas g WHERE g.deuda = f.deuda) > 1 OR f.bruto <> a.saldo))
  INTO v_descuadre;
  IF v_descuadre THEN
    RAISE EXCEPTION 'La distribución no coincide con los saldos. Actualiza y revisa el corte.';
  END IF;

  UPDATE public.periodos p
  SET intereses_373 = CASE WHEN jsonb_array_length(distribucion) = 0 THEN NULL ELSE distribucion END
  WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo;
END
$$;
REVOKE ALL ON FUNCTION public.guardar_intereses_373(text, integer, integer, jsonb, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.guardar_intereses_373(text, integer, integer, jsonb, jsonb) TO zulk_operadores;
