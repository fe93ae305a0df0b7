-- A company's books set up at creation and its chart's first readers:
-- public.tipo_cuenta, public.alta_contable, public.guardar_cuenta, public.cuentas_empresa
-- and public.ficha_contable.

-- The account type follows from the code length.
CREATE OR REPLACE FUNCTION public.tipo_cuenta(codigo text)
RETURNS text
LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog
AS $$
  SELECT CASE length(codigo) WHEN 1 THEN 'Elemento' WHEN 2 THEN 'Cuenta' WHEN 3 THEN 'Subcuenta'
                             WHEN 4 THEN 'Divisionaria' ELSE 'Detalle' END
$$;
REVOKE ALL ON FUNCTION public.tipo_cuenta(text) FROM PUBLIC;

CREATE OR REPLACE FUNCTION public.alta_contable(codigo text, nombre text, direccion text, divisa text, anio integer,
                                                origen text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_esquema text;
  v_fuente text;
BEGIN
  PERFORM public.exigir_admin();
  IF divisa IS NULL OR divisa NOT IN ('PEN', 'USD') OR anio IS NULL OR anio NOT BETWEEN 1 AND 9999 THEN
    RAISE EXCEPTION 'Revisa la moneda y el ejercicio inicial';
  END IF;
  PERFORM public.crear_empresa(codigo, nombre);
  UPDATE public.empresas e
  SET domicilio = nullif(btrim(direccion), ''), moneda = divisa, ejercicio_inicial = anio
  WHERE e.ruc = codigo;
  INSERT INTO public.periodos (ruc, ejercicio, mes) SELECT codigo, anio, m FROM generate_series(1, 12) m;
  v_esquema := public.esquema_de(codigo);
  IF origen = 'base' THEN
    EXECUTE format('INSERT INTO %I.plan_cuentas (codigo, descripcion, tipo) '
                   'SELECT p.codigo, p.descripcion, p.tipo FROM public.pcge_2020 p', v_esquema);
  ELSIF origen = 'vacio' THEN
    NULL;
  ELSE
    IF origen IS NULL OR origen = codigo OR NOT EXISTS (SELECT FROM public.empresas e WHERE e.ruc = origen) THEN
      RAISE EXCEPTION 'Empresa de origen inválida';
    END IF;
    v_fuente := public.esquema_de(origen);
    EXECUTE format('INSERT INTO %I.plan_cuentas (codigo, descripcion, tipo, configuracion) '
                   'SELECT o.codigo, o.descripcion, o.tipo, o.configuracion FROM %I.plan_cuentas o',
                   v_esquema, v_fuente);
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.alta_contable(text, text, text, text, integer, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.alta_contable(text, text, text, text, integer, text) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.guardar_cuenta(empresa text, cuenta text, nombre text, editar boolean)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_esquema text;
  v_existe boolean;
  v_filas integer;
BEGIN
  PERFORM public.exigir_admin();
  SELECT e.esquema INTO STRICT v_esquema FROM public.empresas e WHERE e.ruc = empresa;
  v_esquema := public.esquema_de(empresa);
  IF cuenta IS NULL OR cuenta !~ '^[0-9]{2,12}$' OR nombre IS NULL OR btrim(nombre) = '' THEN
    RAISE EXCEPTION 'Ingresa un código de 2 a 12 dígitos y una descripción';
  END IF;
  IF editar THEN
    EXECUTE format('UPDATE %I.plan_cuentas SET descripcion = $2 WHERE codigo = $1', v_esquema)
      USING cuenta, btrim(nombre);
    GET DIAGNOSTICS v_filas = ROW_COUNT;
    IF v_filas = 0 THEN
      RAISE EXCEPTION 'La cuenta no existe';
    END IF;
    RETURN;
  END IF;
  IF length(cuenta) > 2 THEN
    EXECUTE format('SELECT EXISTS (SELECT FROM %I.plan_cuentas WHERE codigo = $1)', v_esquema)
      INTO v_existe USING left(cuenta, -1);
    IF NOT v_existe THEN
      RAISE EXCEPTION 'Registra primero la cuenta superior %', left(cuenta, -1);
    END IF;
  END IF;
  BEGIN
    EXECUTE format('INSERT INTO %I.plan_cuentas (codigo, descripcion, tipo) VALUES ($1, $2, $3)', v_esquema)
      USING cuenta, btrim(nombre), public.tipo_cuenta(cuenta);
  EXCEPTION WHEN unique_violation THEN
    RAISE EXCEPTION 'El código de cuenta ya existe';
  END;
END
$$;
REVOKE ALL ON FUNCTION public.guardar_cuenta(text, text, text, boolean) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.guardar_cuenta(text, text, text, boolean) TO zulk_operadores;

-- The earlier reader without sheets; kept for workstations of earlier versions.
CREATE OR REPLACE FUNCTION public.cuentas_empresa(codigo text)
RETURNS TABLE (cuenta text, descripcion text, tipo text)
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  -- public.catalogo_cuentas checks the access and reads the chart.
  RETURN QUERY SELECT c.cuenta, c.descripcion, c.tipo FROM public.catalogo_cuentas(codigo) c
               ORDER BY c.cuenta COLLATE "C";
END
$$;
REVOKE ALL ON FUNCTION public.cuentas_empresa(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.cuentas_empresa(text) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.ficha_contable(codigo text)
RETURNS TABLE (domicilio text, moneda text, ejercicio_inicial integer)
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
  SELECT e.domicilio, e.moneda, e.ejercicio_inicial
  FROM public.empresas e
  WHERE e.ruc = codigo AND EXISTS (SELECT FROM public.empresas_visibles() v WHERE v.ruc = e.ruc)
$$;
REVOKE ALL ON FUNCTION public.ficha_contable(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.ficha_contable(text) TO zulk_operadores;
