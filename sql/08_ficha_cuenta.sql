-- The account sheet: public.catalogo_cuentas (the chart reader), public.guardar_ficha_cuenta
-- and public.eliminar_cuenta; adds configuracion to every company's plan_cuentas and widens
-- the third parties' type check to the six annex types.

DO $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT e.ruc FROM public.empresas e LOOP
    EXECUTE format('ALTER TABLE %I.plan_cuentas ADD COLUMN IF NOT EXISTS configuracion jsonb',
                   public.esquema_de(r.ruc));
  END LOOP;
  IF to_regclass('public.terceros') IS NOT NULL THEN
    ALTER TABLE public.terceros DROP CONSTRAINT IF EXISTS terceros_tipo_check;
    ALTER TABLE public.terceros ADD CONSTRAINT terceros_tipo_check
      CHECK (tipo IN ('Cliente', 'Proveedor', 'Otro', 'Banco', 'Trabajador', 'Honorarios'));
  END IF;
END
$$;

-- Parallel safe: it only reads, so a statement that joins it may still use workers.
CREATE OR REPLACE FUNCTION public.catalogo_cuentas(empresa text)
RETURNS TABLE (cuenta text, descripcion text, tipo text, configuracion jsonb)
LANGUAGE plpgsql STABLE PARALLEL SAFE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.exigir_empresa(empresa);
  RETURN QUERY EXECUTE format('SELECT p.codigo, p.descripcion, p.tipo, p.configuracion FROM %I.plan_cuentas p '
                              'ORDER BY p.codigo COLLATE "C"', public.esquema_de(empresa));
END
$$;
REVOKE ALL ON FUNCTION public.catalogo_cuentas(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.catalogo_cuentas(text) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.guardar_ficha_cuenta(empresa text, cuenta text, nombre text, editar boolean,
                                                       ficha jsonb)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  -- Read before anything else: a text that is not a boolean word fails here.
  v_cc boolean := coalesce((ficha ->> 'centroCosto')::boolean, false);
  v_f jsonb := coalesce(ficha, '{}'::jsonb);
  v_esquema text;
  v_clase text := v_f ->> 'clase';
  v_titulo boolean;
  v_nivel text := v_f ->> 'nivel';
  v_clave text;
  v_destino text;
  v_guardada jsonb;
  v_hay boolean;
  v_filas integer;
BEGIN
  PERFORM public.exigir_admin();
  PERFORM public.bloquear_empresa(empresa);
  v_esquema := public.esquema_de(empresa);
  v_titulo := v_clase = 'X';

  IF cuenta IS NULL OR cuenta !~ '^[0-9]{1,12}$' OR (NOT editar AND length(cuenta) > 8)
     OR nombre IS NULL OR btrim(nombre) = '' THEN
    RAISE EXCEPTION 'Ingresa un código de hasta ocho dígitos y una descripción';
  END IF;
  IF v_clase IS NULL OR v_clase NOT IN ('A', 'P', 'G', 'X', 'V', 'O') THEN
    RAISE EXCEPTION 'Selecciona un tipo de cuenta';
  END IF;
  IF NOT v_titulo AND (v_nivel IS NULL OR v_nivel NOT IN ('1', '2', '3')
                       OR (v_f ->> 'registro') IS NULL OR (v_f ->> 'registro') NOT IN ('M', 'A')) THEN
    RAISE EXCEPTION 'Selecciona el nivel de saldo y el registro de la cuenta';
  END IF;
  IF coalesce(v_f ->> 'anexo', '') NOT IN ('', '0', 'C', 'T', 'H', 'P', 'V')
     OR coalesce(v_f ->> 'anexoRef', '') NOT IN ('', '0', 'C', 'T', 'H', 'P', 'V') THEN
    RAISE EXCEPTION 'Tipo de anexo inválido';
  END IF;
  IF v_nivel IN ('2', '3') AND coalesce(v_f ->> 'anexo', '') = '' THEN
    RAISE EXCEPTION 'El nivel de saldo requiere un tipo de anexo';
  END IF;
  IF v_nivel = '3' AND (v_f -> 'documento') IS DISTINCT FROM 'true'::jsonb THEN
    RAISE EXCEPTION 'El nivel 3 requiere documento de referencia';
  END IF;
  FOREACH v_clave IN ARRAY ARRAY['centroCosto', 'documento', 'vencimiento', 'area', 'ajuste', 'conciliacion',
                                 'documento2', 'medioPago'] LOOP
    IF v_f ? v_clave AND jsonb_typeof(v_f -> v_clave) <> 'boolean' THEN
      RAISE EXCEPTION 'Indicador inválido: %', v_clave;
    END IF;
  END LOOP;
  IF coalesce(v_f ->> 'moneda', '') NOT IN ('', 'PEN', 'USD')
     OR (coalesce(v_f ->> 'moneda', '') <> '' AND v_clase NOT IN ('A', 'P')) THEN
    RAISE EXCEPTION 'La moneda de referencia corresponde a cuentas de balance';
  END IF;
  IF (v_f -> 'area') = 'true'::jsonb AND cuenta NOT LIKE '10%' THEN
    RAISE EXCEPTION 'Área solo se aplica al grupo 10';
  END IF;
  IF coalesce(v_f ->> 'tasa', '') NOT IN ('', '1', '2')
     OR (v_f ->> 'tasa' = '1' AND cuenta NOT LIKE '422%')
     OR (v_f ->> 'tasa' = '2' AND cuenta NOT LIKE '401%') THEN
    RAISE EXCEPTION 'Revisa la tasa y el código de cuenta';
  END IF;
  IF (coalesce(v_f ->> 'cargo', '') = '') <> (coalesce(v_f ->> 'abono', '') = '') THEN
    RAISE EXCEPTION 'Indica ambas cuentas de destino';
  END IF;
  FOREACH v_clave IN ARRAY ARRAY['cargo', 'abono'] LOOP
    v_destino := coalesce(v_f ->> v_clave, '');
    CONTINUE WHEN v_destino = '';
    IF v_cc THEN
      RAISE EXCEPTION 'El centro de costo excluye el cargo y abono automáticos';
    END IF;
    EXECUTE format('SELECT EXISTS (SELECT FROM %I.plan_cuentas p WHERE p.codigo = $1 '
                   'AND coalesce(p.configuracion ->> ''clase'', '''') <> ''X'')', v_esquema)
      INTO v_hay USING v_destino;
    IF NOT v_hay OR v_destino = cuenta THEN
      RAISE EXCEPTION 'Cuenta de destino inválida: %', v_destino;
    END IF;
  END LOOP;

  -- The rule itself changes only through guardar_destinos: a sheet read before someone
  -- else changed it is refused here.
  IF editar THEN
    EXECUTE format('SELECT p.configuracion FROM %I.plan_cuentas p WHERE p.codigo = $1', v_esquema)
      INTO v_guardada USING cuenta;
  END IF;
  IF (v_f -> 'plazoDestino') IS DISTINCT FROM (v_guardada -> 'plazoDestino')
     OR (v_f ->> 'modoDestino') IS DISTINCT FROM (v_guardada ->> 'modoDestino')
     OR (v_f -> 'reparto') IS DISTINCT FROM (v_guardada -> 'reparto')
     OR ((v_guardada ? 'reparto') AND (v_titulo OR v_f ->> 'registro' = 'A' OR coalesce(v_f ->> 'cargo', '') <> ''))
  THEN
    RAISE EXCEPTION 'Revisa la distribución en Asientos de destino antes de modificar la cuenta';
  END IF;
  IF public.es_destino(empresa, cuenta)
     AND (v_titulo OR jsonb_array_length(public.regla_destino(v_f)) > 0) THEN
    RAISE EXCEPTION 'La cuenta ya se usa como destino';
  END IF;
  PERFORM public.validar_reparto(empresa, cuenta, public.regla_destino(v_f));

  IF v_titulo THEN
    EXECUTE format('SELECT EXISTS (SELECT FROM %I.plan_cuentas p WHERE p.configuracion ->> ''cargo'' = $1 '
                   'OR p.configuracion ->> ''abono'' = $1)', v_esquema)
      INTO v_hay USING cuenta;
    IF v_hay THEN
      RAISE EXCEPTION 'La cuenta es destino de un cargo o abono';
    END IF;
    v_f := jsonb_build_object('clase', 'X')
           || CASE WHEN v_f ? 'mastercont' THEN jsonb_build_object('mastercont', v_f -> 'mastercont')
                   ELSE '{}'::jsonb END;
  ELSIF (v_clase IN ('A', 'P') AND btrim(coalesce(v_f ->> 'balance', '')) = '')
     OR (v_clase = 'G' AND btrim(coalesce(v_f ->> 'funcion', '')) = '')
     OR (left(cuenta, 1) IN ('6', '7', '8', '9') AND btrim(coalesce(v_f ->> 'naturaleza', '')) = '')
     OR (v_cc AND btrim(coalesce(v_f ->> 'costos', '')) = '') THEN
    RAISE EXCEPTION 'Completa los rubros aplicables en la pestaña Formatos';
  END IF;

  IF editar THEN
    EXECUTE format('UPDATE %I.plan_cuentas SET descripcion = $2, configuracion = $3 WHERE codigo = $1', v_esquema)
      USING cuenta, btrim(nombre), v_f;
    GET DIAGNOSTICS v_filas = ROW_COUNT;
    IF v_filas = 0 THEN
      RAISE EXCEPTION 'La cuenta ya no existe';
    END IF;
  ELSE
    BEGIN
      EXECUTE format('INSERT INTO %I.plan_cuentas (codigo, descripcion, tipo, configuracion) '
                     'VALUES ($1, $2, $3, $4)', v_esquema)
        USING cuenta, btrim(nombre), public.tipo_cuenta(cuenta), v_f;
    EXCEPTION WHEN unique_violation THEN
      RAISE EXCEPTION 'El código de cuenta ya existe';
    END;
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.guardar_ficha_cuenta(text, text, text, boolean, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.guardar_ficha_cuenta(text, text, text, boolean, jsonb) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.eliminar_cuenta(empresa text, cuenta text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_esquema text;
  v_hay boolean;
  v_filas integer;
BEGIN
  PERFORM public.exigir_admin();
  PERFORM public.bloquear_empresa(empresa);
  v_esquema := public.esquema_de(empresa);
  EXECUTE format('SELECT EXISTS (SELECT FROM %I.plan_cuentas p WHERE p.codigo <> $1 AND '
                 '(starts_with(p.codigo, $1) OR p.configuracion ->> ''cargo'' = $1 '
                 'OR p.configuracion ->> ''abono'' = $1))', v_esquema)
    INTO v_hay USING cuenta;
  IF v_hay OR public.es_destino(empresa, cuenta) THEN
    RAISE EXCEPTION 'La cuenta tiene subcuentas o destinos vinculados';
  END IF;
  EXECUTE format('DELETE FROM %I.plan_cuentas WHERE codigo = $1', v_esquema) USING cuenta;
  GET DIAGNOSTICS v_filas = ROW_COUNT;
  IF v_filas = 0 THEN
    RAISE EXCEPTION 'La cuenta ya no existe';
  END IF;
  -- The voucher lines live in the voucher tables; without them there are no movements.
  IF to_regclass('public.partidas') IS NOT NULL THEN
    EXECUTE 'SELECT EXISTS (SELECT FROM public.partidas p WHERE p.ruc = $1 AND p.cuenta = $2)'
      INTO v_hay USING empresa, cuenta;
    IF v_hay THEN
      RAISE EXCEPTION 'La cuenta tiene movimientos registrados';
    END IF;
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.eliminar_cuenta(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.eliminar_cuenta(text, text) TO zulk_operadores;
