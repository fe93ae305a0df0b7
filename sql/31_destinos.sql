-- Destination rules and their calculation: public.regla_destino, public.ficha_exige_datos,
-- public.validar_reparto, public.cuentas_destino with public.es_destino, public.guardar_destinos,
-- public.lineas_destino (the calculation over origin lines), and, once the voucher tables
-- exist, public.calcular_destinos and public.insertar_destinos.

-- The rule of a sheet: its reparto, else the legacy pair at 100 %, else none.
CREATE OR REPLACE FUNCTION public.regla_destino(f jsonb)
RETURNS jsonb
LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog
AS $$
  SELECT CASE
           WHEN f ? 'reparto' THEN f -> 'reparto'
           WHEN jsonb_typeof(f -> 'cargo') = 'string' AND f ->> 'cargo' <> '' THEN
             jsonb_build_array(jsonb_build_object('cargo', f -> 'cargo', 'abono', f -> 'abono',
                                                  'puntos', 10000, 'centro', ''))
           ELSE '[]'::jsonb
         END
$$;
REVOKE ALL ON FUNCTION public.regla_destino(jsonb) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.regla_destino(jsonb) FROM zulk_operadores;

-- Whether an account sheet carries an annex type or requires one of the five extra data
-- (JSON true or the text "true"): such an account takes no line written by the server.
CREATE OR REPLACE FUNCTION public.ficha_exige_datos(conf jsonb)
RETURNS boolean
LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog
AS $$
  SELECT coalesce(conf ->> 'anexo', '') <> '' OR coalesce(conf ->> 'anexoRef', '') <> ''
         OR 'true' IN (coalesce(conf ->> 'documento', ''), coalesce(conf ->> 'vencimiento', ''), coalesce(conf ->> 'area', ''),
                       coalesce(conf ->> 'documento2', ''), coalesce(conf ->> 'medioPago', ''))
$$;
REVOKE ALL ON FUNCTION public.ficha_exige_datos(jsonb) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.ficha_exige_datos(jsonb) FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.validar_reparto(empresa text, origen text, regla jsonb)
RETURNS void
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog
AS $$
DECLARE
  v_esquema text := public.esquema_de(empresa);
  p jsonb;
  v_suma integer := 0;
  v_vistos text[] := '{}';
  v_clave text;
  v_lado text;
  v_destino text;
  v_conf jsonb;
  v_existe boolean;
BEGIN
  IF jsonb_typeof(regla) IS DISTINCT FROM 'array' OR jsonb_array_length(regla) > 50 THEN
    RAISE EXCEPTION 'Revisa el reparto de %. Máximo 50 destinos', origen;
  END IF;
  FOR p IN SELECT e.value FROM jsonb_array_elements(regla) WITH ORDINALITY e ORDER BY e.ordinality LOOP
    IF jsonb_typeof(p -> 'puntos') IS DISTINCT FROM 'number' OR (p -> 'puntos')::text !~ '^[1-9][0-9]{0,4}$'
       OR jsonb_typeof(p -> 'centro') IS DISTINCT FROM 'string' OR length(p ->> 'centro') > 80
       OR jsonb_typeof(p -> 'cargo') IS DISTINCT FROM 'string' OR jsonb_typeof(p -> 'abono') IS DISTINCT FROM 'string'
       OR p ->> 'cargo' = p ->> 'abono' THEN
      RAISE EXCEPTION 'Revisa cargo, abono, centro y porcentaje de %', origen;
    END IF;
    v_suma := v_suma + (p ->> 'puntos')::integer;
    v_clave := concat_ws('/', p ->> 'cargo', p ->> 'abono', btrim(p ->> 'centro'));
    IF v_clave = ANY (v_vistos) THEN
      RAISE EXCEPTION 'Reparto repetido en %', origen;
    END IF;
    v_vistos := v_vistos || v_clave;
    FOREACH v_lado IN ARRAY ARRAY['cargo', 'abono'] LOOP
      v_destino := p ->> v_lado;
      v_conf := NULL;
      v_existe := false;
      EXECUTE format('SELECT coalesce(c.configuracion, ''{}''::jsonb), true FROM %I.plan_cuentas c WHERE c.codigo = $1',
                     v_esquema)
        INTO v_conf, v_existe USING v_destino;
      IF v_destino = origen OR NOT coalesce(v_existe, false) OR v_conf ->> 'clase' = 'X'
         OR jsonb_array_length(public.regla_destino(v_conf)) > 0 THEN
        RAISE EXCEPTION 'Destino inválido o encadenado de % a %', origen, v_destino;
      END IF;
      IF public.ficha_exige_datos(v_conf) THEN
        RAISE EXCEPTION 'La cuenta % exige datos adicionales. Selecciona una cuenta de destino compatible', v_destino;
      END IF;
    END LOOP;
  END LOOP;
  IF jsonb_array_length(regla) > 0 AND v_suma <> 10000 THEN
    RAISE EXCEPTION 'La distribución de % debe sumar 100 %%', origen;
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.validar_reparto(text, text, jsonb) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.validar_reparto(text, text, jsonb) FROM zulk_operadores;

-- Charts made before the rule index existed get it (new companies have it from the template).
DO $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT e.ruc FROM public.empresas e LOOP
    EXECUTE format('CREATE INDEX IF NOT EXISTS plan_cuentas_con_regla ON %I.plan_cuentas (codigo) '
                   'WHERE configuracion ?| ARRAY[''reparto'', ''cargo'']', public.esquema_de(r.ruc));
  END LOOP;
END
$$;

-- The query of the accounts the chart's destination rules charge or credit, over a company's
-- chart: one home for the readers that run it alone or inside a statement of their own.
CREATE OR REPLACE FUNCTION public.sql_cuentas_destino(esquema text)
RETURNS text
LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog
AS $$
  -- Only a sheet with one of these keys has a rule (public.regla_destino).
  SELECT format('SELECT coalesce(array_agg(DISTINCT x.cuenta), ''{}'') FROM %I.plan_cuentas c '
                'CROSS JOIN LATERAL jsonb_array_elements(public.regla_destino(c.configuracion)) r (par) '
                'CROSS JOIN LATERAL (VALUES (r.par ->> ''cargo''), (r.par ->> ''abono'')) x (cuenta) '
                'WHERE c.configuracion ?| ARRAY[''reparto'', ''cargo''] AND x.cuenta IS NOT NULL', esquema)
$$;
REVOKE ALL ON FUNCTION public.sql_cuentas_destino(text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sql_cuentas_destino(text) FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.cuentas_destino(empresa text)
RETURNS text[]
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog
AS $$
DECLARE
  v_cuentas text[];
BEGIN
  EXECUTE public.sql_cuentas_destino(public.esquema_de(empresa)) INTO v_cuentas;
  RETURN v_cuentas;
END
$$;
REVOKE ALL ON FUNCTION public.cuentas_destino(text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.cuentas_destino(text) FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.hay_reglas_destino(empresa text)
RETURNS boolean
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog
AS $$
DECLARE
  v_hay boolean;
BEGIN
  EXECUTE format('SELECT EXISTS (SELECT FROM %I.plan_cuentas c WHERE c.configuracion ?| ARRAY[''reparto'', ''cargo''] '
                 'AND jsonb_array_length(public.regla_destino(c.configuracion)) > 0)', public.esquema_de(empresa))
    INTO v_hay;
  RETURN v_hay;
END
$$;
REVOKE ALL ON FUNCTION public.hay_reglas_destino(text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.hay_reglas_destino(text) FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.es_destino(empresa text, codigo text)
RETURNS boolean
LANGUAGE sql STABLE
SET search_path = pg_catalog
AS $$
  SELECT codigo = ANY (public.cuentas_destino(empresa))
$$;
REVOKE ALL ON FUNCTION public.es_destino(text, text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.es_destino(text, text) FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.guardar_destinos(empresa text, origen text, anterior jsonb, regla jsonb)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_esquema text;
  v_ficha jsonb;
  v_modo text := 'asiento';
  v_modo_ant text := 'asiento';
  v_plazo jsonb := '{}';
  v_plazo_ant jsonb := '{}';
  v_filas jsonb;
  v_filas_ant jsonb;
BEGIN
  PERFORM public.exigir_admin();
  PERFORM public.exigir_empresa(empresa);
  PERFORM public.bloquear_empresa(empresa);
  v_esquema := public.esquema_de(empresa);
  EXECUTE format('SELECT coalesce(c.configuracion, ''{}''::jsonb) FROM %I.plan_cuentas c WHERE c.codigo = $1',
                 v_esquema)
    INTO v_ficha USING origen;

  IF jsonb_typeof(regla) = 'object' THEN
    v_modo := regla ->> 'modo';
    v_modo_ant := anterior ->> 'modo';
    v_plazo := coalesce(regla -> 'plazo', '{}');
    v_plazo_ant := coalesce(anterior -> 'plazo', '{}');
    IF jsonb_typeof(v_plazo) <> 'object'
       OR EXISTS (SELECT FROM jsonb_object_keys(v_plazo) k WHERE k NOT IN ('entrePeriodos', 'dias'))
       OR (v_plazo ? 'entrePeriodos' AND jsonb_typeof(v_plazo -> 'entrePeriodos') <> 'boolean')
       OR (v_plazo ? 'dias' AND (jsonb_typeof(v_plazo -> 'dias') <> 'number'
                                 OR (v_plazo -> 'dias')::text !~ '^[0-9]{1,3}$'
                                 OR (v_plazo ->> 'dias')::integer > 365)) THEN
      RAISE EXCEPTION 'Revisa el permiso entre períodos y la espera de 0 a 365 días';
    END IF;
    v_filas := regla -> 'filas';
    v_filas_ant := anterior -> 'filas';
  ELSE
    v_filas := regla;
    v_filas_ant := anterior;
  END IF;

  IF v_modo IS NULL OR v_modo NOT IN ('asiento', 'mensual', 'manual') THEN
    RAISE EXCEPTION 'Modalidad de destino inválida';
  END IF;
  -- What the screen read must still be what is stored.
  IF v_ficha IS NULL OR v_ficha ->> 'clase' = 'X'
     OR public.regla_destino(v_ficha) IS DISTINCT FROM v_filas_ant
     OR coalesce(v_ficha -> 'plazoDestino', '{}') IS DISTINCT FROM v_plazo_ant
     OR coalesce(v_ficha ->> 'modoDestino', 'asiento') IS DISTINCT FROM v_modo_ant THEN
    RAISE EXCEPTION 'La cuenta o su regla cambió. Actualiza antes de guardar';
  END IF;
  IF v_filas IS DISTINCT FROM '[]'::jsonb
     AND (v_ficha ->> 'registro' = 'A' OR public.es_destino(empresa, origen)) THEN
    RAISE EXCEPTION 'La cuenta de origen es automática o ya se usa como destino';
  END IF;
  PERFORM public.validar_reparto(empresa, origen, v_filas);

  v_ficha := v_ficha - 'cargo' - 'abono' - 'reparto' - 'modoDestino' - 'plazoDestino';
  IF v_filas <> '[]'::jsonb THEN
    IF v_plazo <> '{}'::jsonb THEN
      v_ficha := v_ficha || jsonb_build_object('plazoDestino', v_plazo);
    END IF;
    v_ficha := v_ficha || jsonb_build_object('reparto', v_filas, 'modoDestino', v_modo);
  END IF;
  EXECUTE format('UPDATE %I.plan_cuentas SET configuracion = $2 WHERE codigo = $1', v_esquema)
    USING origen, nullif(v_ficha, '{}'::jsonb);
END
$$;
REVOKE ALL ON FUNCTION public.guardar_destinos(text, text, jsonb, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.guardar_destinos(text, text, jsonb, jsonb) TO zulk_operadores;

-- The destination lines of a voucher's own lines, given as an array of
-- {secuencia, cuenta, debe, haber, centroCosto}. Amounts are split by cumulative rounding,
-- so the pairs of one line add up to it exactly.
CREATE OR REPLACE FUNCTION public.lineas_destino(empresa text, lineas jsonb)
RETURNS jsonb
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog
AS $$
DECLARE
  v_esquema text := public.esquema_de(empresa);
  l jsonb;
  p jsonb;
  v_conf jsonb;
  v_existe boolean;
  v_regla jsonb;
  v_debe numeric;
  v_total numeric;
  v_puntos integer;
  v_previo numeric;
  v_acumulado numeric;
  v_monto text;
  v_centro text;
  v_salida jsonb := '[]';
BEGIN
  FOR l IN SELECT e.value FROM jsonb_array_elements(lineas) e ORDER BY (e.value ->> 'secuencia')::integer LOOP
    v_existe := false;
    EXECUTE format('SELECT c.configuracion, true FROM %I.plan_cuentas c WHERE c.codigo = $1', v_esquema)
      INTO v_conf, v_existe USING l ->> 'cuenta';
    CONTINUE WHEN NOT coalesce(v_existe, false);
    v_regla := public.regla_destino(v_conf);
    CONTINUE WHEN jsonb_array_length(v_regla) = 0;
    PERFORM public.validar_reparto(empresa, l ->> 'cuenta', v_regla);
    v_debe := coalesce((l ->> 'debe')::numeric, 0);
    v_total := v_debe + coalesce((l ->> 'haber')::numeric, 0);
    v_puntos := 0;
    v_previo := 0;
    FOR p IN SELECT e.value FROM jsonb_array_elements(v_regla) WITH ORDINALITY e ORDER BY e.ordinality LOOP
      v_puntos := v_puntos + (p ->> 'puntos')::integer;
      v_acumulado := round(v_total * v_puntos / 10000, 2);
      v_monto := (v_acumulado - v_previo)::numeric(14, 2)::text;
      v_previo := v_acumulado;
      CONTINUE WHEN v_monto = '0.00';
      v_centro := coalesce(nullif(btrim(p ->> 'centro'), ''), nullif(btrim(l ->> 'centroCosto'), ''), '');
      v_salida := v_salida || jsonb_build_array(
        jsonb_build_object('origen', (l ->> 'secuencia')::integer, 'base', l ->> 'cuenta', 'cuenta', p ->> 'cargo',
                           'puntos', p -> 'puntos', 'centroCosto', v_centro,
                           'debe', CASE WHEN v_debe <> 0 THEN v_monto ELSE '0.00' END,
                           'haber', CASE WHEN v_debe <> 0 THEN '0.00' ELSE v_monto END),
        jsonb_build_object('origen', (l ->> 'secuencia')::integer, 'base', l ->> 'cuenta', 'cuenta', p ->> 'abono',
                           'puntos', p -> 'puntos', 'centroCosto', v_centro,
                           'debe', CASE WHEN v_debe <> 0 THEN '0.00' ELSE v_monto END,
                           'haber', CASE WHEN v_debe <> 0 THEN v_monto ELSE '0.00' END));
    END LOOP;
  END LOOP;
  RETURN v_salida;
END
$$;
REVOKE ALL ON FUNCTION public.lineas_destino(text, jsonb) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.lineas_destino(text, jsonb) FROM zulk_operadores;

-- The voucher-row forms need the voucher tables' row type; they are created as soon as
-- those tables are installed (the next server start after them).
DO $bloque$
BEGIN
  IF to_regclass('public.comprobantes') IS NULL OR to_regclass('public.partidas') IS NULL THEN
    RETURN;
  END IF;
  EXECUTE $def$
    CREATE OR REPLACE FUNCTION public.calcular_destinos(c public.comprobantes)
    RETURNS jsonb
    LANGUAGE plpgsql STABLE
    SET search_path = pg_catalog
    AS $cuerpo$
    DECLARE
      v_propias integer := coalesce(jsonb_array_length(c.solicitud -> 'lineas'), 0);
      v_lineas jsonb;
    BEGIN
      SELECT coalesce(jsonb_agg(jsonb_build_object(
               'secuencia', p.secuencia, 'cuenta', p.cuenta, 'debe', p.debe, 'haber', p.haber,
               'centroCosto', c.solicitud -> 'lineas' -> (p.secuencia - 1) ->> 'centroCosto')
             ORDER BY p.secuencia), '[]'::jsonb)
      INTO v_lineas
      FROM public.partidas p
      WHERE p.comprobante = c.id AND p.ruc = c.ruc AND p.secuencia <= v_propias;
      RETURN public.lineas_destino(c.ruc, v_lineas);
    END
    $cuerpo$
  $def$;
  EXECUTE $def$
    CREATE OR REPLACE FUNCTION public.insertar_destinos(c public.comprobantes, filas jsonb)
    RETURNS void
    LANGUAGE plpgsql
    SET search_path = pg_catalog
    AS $cuerpo$
    DECLARE
      v_base integer := coalesce(jsonb_array_length(c.solicitud -> 'lineas'), 0);
      v_filas integer;
    BEGIN
      IF jsonb_array_length(filas) = 0 THEN
        RETURN;
      END IF;
      EXECUTE format('INSERT INTO public.partidas (comprobante, ruc, secuencia, cuenta, descripcion, debe, haber) '
                     'SELECT $1, $2, $3 + f.n, f.v ->> ''cuenta'', p.descripcion, (f.v ->> ''debe'')::numeric, '
                     '(f.v ->> ''haber'')::numeric '
                     'FROM jsonb_array_elements($4) WITH ORDINALITY f(v, n) JOIN %I.plan_cuentas p ON p.codigo = f.v ->> ''cuenta'' '
                     'ORDER BY f.n', public.esquema_de(c.ruc))
        USING c.id, c.ruc, v_base, filas;
      GET DIAGNOSTICS v_filas = ROW_COUNT;
      -- Every destination account is in the chart; a missing one fails as a lookup would.
      IF v_filas <> jsonb_array_length(filas) THEN
        RAISE EXCEPTION USING ERRCODE = 'no_data_found', MESSAGE = 'query returned no rows';
      END IF;
    END
    $cuerpo$
  $def$;
  REVOKE ALL ON FUNCTION public.calcular_destinos(public.comprobantes) FROM PUBLIC;
  REVOKE ALL ON FUNCTION public.calcular_destinos(public.comprobantes) FROM zulk_operadores;
  REVOKE ALL ON FUNCTION public.insertar_destinos(public.comprobantes, jsonb) FROM PUBLIC;
  REVOKE ALL ON FUNCTION public.insertar_destinos(public.comprobantes, jsonb) FROM zulk_operadores;
END
$bloque$;
