-- Companies and their periods: public.empresas, public.periodos, the company guards
-- (public.exigir_admin, public.empresas_visibles, public.exigir_empresa, public.esquema_de), the
-- locks public.bloquear_empresa, public.bloquear_periodos and public.bloquear_mes,
-- public.crear_empresa with the per-company template inside, public.operadores_empresa,
-- public.asignar_empresa and public.abrir_periodo.

CREATE TABLE IF NOT EXISTS public.empresas (
  ruc text PRIMARY KEY CHECK (ruc ~ '^[0-9]{11}$'),
  razon_social text NOT NULL CHECK (btrim(razon_social) <> ''),
  esquema text GENERATED ALWAYS AS ('empresa_' || ruc) STORED UNIQUE
);
ALTER TABLE public.empresas ADD COLUMN IF NOT EXISTS domicilio text;
ALTER TABLE public.empresas ADD COLUMN IF NOT EXISTS moneda text CHECK (moneda IN ('PEN', 'USD'));
ALTER TABLE public.empresas ADD COLUMN IF NOT EXISTS ejercicio_inicial integer
  CHECK (ejercicio_inicial BETWEEN 1 AND 9999);

CREATE TABLE IF NOT EXISTS public.periodos (
  ruc text NOT NULL REFERENCES public.empresas (ruc),
  ejercicio integer NOT NULL CHECK (ejercicio BETWEEN 1 AND 9999),
  mes integer NOT NULL CHECK (mes BETWEEN 1 AND 12),
  PRIMARY KEY (ruc, ejercicio, mes)
);
ALTER TABLE public.periodos ADD COLUMN IF NOT EXISTS migracion jsonb;

REVOKE ALL ON TABLE public.empresas FROM PUBLIC;
REVOKE ALL ON TABLE public.empresas FROM zulk_operadores;
REVOKE ALL ON TABLE public.periodos FROM PUBLIC;
REVOKE ALL ON TABLE public.periodos FROM zulk_operadores;

-- Assignments name the company by schema; older rows stay unvalidated.
DO $$
BEGIN
  IF NOT EXISTS (SELECT FROM pg_catalog.pg_constraint WHERE conname = 'usuario_empresa_esquema_fk'
                 AND conrelid = 'public.usuario_empresa'::regclass) THEN
    ALTER TABLE public.usuario_empresa ADD CONSTRAINT usuario_empresa_esquema_fk
      FOREIGN KEY (empresa_schema) REFERENCES public.empresas (esquema) ON DELETE CASCADE NOT VALID;
  END IF;
END
$$;

-- The one road from a RUC to a schema name for dynamic SQL: only 11 digits pass, so
-- nothing else can ever reach a format('%I') of a company schema.
CREATE OR REPLACE FUNCTION public.esquema_de(codigo text)
RETURNS text
LANGUAGE plpgsql IMMUTABLE
SET search_path = pg_catalog
AS $$
BEGIN
  IF codigo IS NULL OR codigo !~ '^[0-9]{11}$' THEN
    RAISE EXCEPTION 'RUC inválido';
  END IF;
  RETURN 'empresa_' || codigo;
END
$$;
REVOKE ALL ON FUNCTION public.esquema_de(text) FROM PUBLIC;

CREATE OR REPLACE FUNCTION public.exigir_admin()
RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  IF NOT coalesce((SELECT bool_or(p.es_admin) FROM public.zulk_profile() p), false) THEN
    RAISE EXCEPTION 'Se requiere una cuenta administradora';
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.exigir_admin() FROM PUBLIC;
REVOKE ALL ON FUNCTION public.exigir_admin() FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.empresas_visibles()
RETURNS TABLE (ruc text, razon_social text)
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
  SELECT e.ruc, e.razon_social
  FROM public.empresas e
  JOIN public.usuarios_sistema u ON u.activo AND public.zulk_role(u.username) = session_user
  WHERE u.rol IN ('administrador', 'jefe')
     OR EXISTS (SELECT FROM public.usuario_empresa ue WHERE ue.usuario_id = u.id AND ue.empresa_schema = e.esquema)
  ORDER BY e.razon_social, e.ruc
$$;
REVOKE ALL ON FUNCTION public.empresas_visibles() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.empresas_visibles() TO zulk_operadores;

-- The access guard of the business functions; replaced by the voucher scripts' own copy
-- when they carry one (same signature, same message).
CREATE OR REPLACE FUNCTION public.exigir_empresa(empresa text)
RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  IF NOT EXISTS (SELECT FROM public.empresas_visibles() v WHERE v.ruc = empresa) THEN
    RAISE EXCEPTION 'Sin acceso a esta empresa';
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.exigir_empresa(text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.exigir_empresa(text) FROM zulk_operadores;

-- The company row, for a change to the company itself: it may have been deleted since the page
-- read it.
CREATE OR REPLACE FUNCTION public.bloquear_empresa(empresa text)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM FROM public.empresas e WHERE e.ruc = empresa FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'La empresa ya no existe';
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.bloquear_empresa(text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.bloquear_empresa(text) FROM zulk_operadores;

-- The company row, then all its periods in year-month order: writers that may touch any month
-- of the company take them so, in posting's order, and never wait on each other crosswise.
CREATE OR REPLACE FUNCTION public.bloquear_periodos(empresa text)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM FROM public.empresas e WHERE e.ruc = empresa FOR UPDATE;
  PERFORM FROM public.periodos p WHERE p.ruc = empresa ORDER BY p.ejercicio, p.mes FOR UPDATE;
END
$$;
REVOKE ALL ON FUNCTION public.bloquear_periodos(text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.bloquear_periodos(text) FROM zulk_operadores;

-- The company row, then the one month's row: the order every writer of a month takes them in.
-- Whether the month is open for the company, for the caller's own message.
CREATE OR REPLACE FUNCTION public.bloquear_mes(empresa text, anio integer, periodo integer)
RETURNS boolean
LANGUAGE plpgsql
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM FROM public.empresas e WHERE e.ruc = empresa FOR UPDATE;
  PERFORM FROM public.periodos p WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo FOR UPDATE;
  RETURN FOUND;
END
$$;
REVOKE ALL ON FUNCTION public.bloquear_mes(text, integer, integer) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.bloquear_mes(text, integer, integer) FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.crear_empresa(codigo text, nombre text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $fn$
DECLARE
  v_esquema text;
BEGIN
  PERFORM public.exigir_admin();
  IF codigo IS NULL OR codigo !~ '^[0-9]{11}$' OR nombre IS NULL OR btrim(nombre) = '' THEN
    RAISE EXCEPTION 'Ingresa un RUC de 11 dígitos y una razón social';
  END IF;
  BEGIN
    INSERT INTO public.empresas (ruc, razon_social) VALUES (codigo, btrim(nombre))
    RETURNING esquema INTO v_esquema;
    EXECUTE format('CREATE SCHEMA %I', public.esquema_de(codigo));
    PERFORM set_config('search_path', format('%I, pg_catalog', v_esquema), true);
    EXECUTE $plantilla$__EMPRESA_TEMPLATE__$plantilla$;
  EXCEPTION WHEN unique_violation THEN
    RAISE EXCEPTION 'Ya existe una empresa con ese RUC';
  END;
END
$fn$;
REVOKE ALL ON FUNCTION public.crear_empresa(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.crear_empresa(text, text) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.operadores_empresa(codigo text)
RETURNS TABLE (id uuid, nombre text, usuario text, asignado boolean)
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.exigir_admin();
  RETURN QUERY
    SELECT u.id, u.nombre_completo, u.username,
           EXISTS (SELECT FROM public.usuario_empresa ue WHERE ue.usuario_id = u.id AND ue.empresa_schema = e.esquema)
    FROM public.empresas e
    JOIN public.usuarios_sistema u ON u.activo AND u.rol = 'asistente'
    WHERE e.ruc = codigo
    ORDER BY u.nombre_completo, u.username;
END
$$;
REVOKE ALL ON FUNCTION public.operadores_empresa(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.operadores_empresa(text) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.asignar_empresa(codigo text, operador uuid, permitir boolean)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_esquema text;
BEGIN
  PERFORM public.exigir_admin();
  SELECT e.esquema INTO STRICT v_esquema FROM public.empresas e WHERE e.ruc = codigo;
  -- The user row stays locked so that a concurrent change of the user cannot slip between.
  PERFORM FROM public.usuarios_sistema u WHERE u.id = operador AND u.activo AND u.rol = 'asistente' FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Operador inválido';
  END IF;
  IF permitir THEN
    INSERT INTO public.usuario_empresa (usuario_id, empresa_schema) VALUES (operador, v_esquema)
    ON CONFLICT DO NOTHING;
  ELSE
    DELETE FROM public.usuario_empresa ue WHERE ue.usuario_id = operador AND ue.empresa_schema = v_esquema;
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.asignar_empresa(text, uuid, boolean) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.asignar_empresa(text, uuid, boolean) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.abrir_periodo(codigo text, anio integer, numero_mes integer)
RETURNS text
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_nombre text;
  v_inicial integer;
BEGIN
  SELECT e.razon_social, e.ejercicio_inicial INTO v_nombre, v_inicial
  FROM public.empresas e
  WHERE e.ruc = codigo AND EXISTS (SELECT FROM public.empresas_visibles() v WHERE v.ruc = e.ruc)
  FOR SHARE OF e;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Sin acceso a esta empresa';
  END IF;
  IF anio < v_inicial THEN
    RAISE EXCEPTION 'El período es anterior al ejercicio inicial';
  END IF;
  IF anio IS NULL OR numero_mes IS NULL OR anio NOT BETWEEN 1 AND 9999 OR numero_mes NOT BETWEEN 1 AND 12 THEN
    RAISE EXCEPTION 'Ejercicio o mes inválido';
  END IF;
  INSERT INTO public.periodos (ruc, ejercicio, mes) VALUES (codigo, anio, numero_mes) ON CONFLICT DO NOTHING;
  PERFORM public.recordar_trabajo(codigo, anio, numero_mes);
  RETURN v_nombre;
END
$$;
REVOKE ALL ON FUNCTION public.abrir_periodo(text, integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.abrir_periodo(text, integer, integer) TO zulk_operadores;
