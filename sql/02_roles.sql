-- Office roles of the users, the operators' group role and the login-role functions:
-- public.zulk_role, public.zulk_profile, public.zulk_enable_login, public.zulk_create_user.

ALTER TABLE public.usuarios_sistema ADD COLUMN IF NOT EXISTS es_jefe boolean NOT NULL DEFAULT false;
ALTER TABLE public.usuarios_sistema ADD COLUMN IF NOT EXISTS rol text
  GENERATED ALWAYS AS (CASE WHEN es_admin THEN 'administrador' WHEN es_jefe THEN 'jefe' ELSE 'asistente' END) STORED;

DO $$
BEGIN
  IF NOT EXISTS (SELECT FROM pg_catalog.pg_constraint
                 WHERE conrelid = 'public.usuarios_sistema'::regclass AND conname = 'usuarios_sistema_jefe_o_admin') THEN
    ALTER TABLE public.usuarios_sistema
      ADD CONSTRAINT usuarios_sistema_jefe_o_admin CHECK (NOT (es_jefe AND es_admin));
  END IF;
  IF NOT EXISTS (SELECT FROM pg_catalog.pg_roles WHERE rolname = 'zulk_operadores') THEN
    CREATE ROLE zulk_operadores NOLOGIN;
  END IF;
END
$$;

REVOKE CREATE ON SCHEMA public FROM PUBLIC;
REVOKE ALL ON TABLE public.usuarios_sistema FROM zulk_operadores;
REVOKE ALL ON TABLE public.usuario_empresa FROM zulk_operadores;

-- The same rule as the program's rol_de_usuario: both must give the same name.
CREATE OR REPLACE FUNCTION public.zulk_role(username text)
RETURNS text
LANGUAGE sql IMMUTABLE STRICT
SET search_path = pg_catalog
AS $$
  SELECT 'zk_' || left(encode(sha256(convert_to(username, 'UTF8')), 'hex'), 60)
$$;

CREATE OR REPLACE FUNCTION public.zulk_profile()
RETURNS TABLE (user_id text, nombre_completo text, es_admin boolean)
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
  SELECT u.id::text, u.nombre_completo, u.es_admin
  FROM public.usuarios_sistema u
  WHERE u.activo AND public.zulk_role(u.username) = session_user
$$;
REVOKE ALL ON FUNCTION public.zulk_profile() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zulk_profile() TO zulk_operadores;

-- Runs a role statement that carries a verifier. A failure is raised again from here, so
-- that the statement's text (and the verifier in it) stays out of the error's context and
-- the server log; the message and code are PostgreSQL's own.
CREATE OR REPLACE FUNCTION public.zulk_ejecutar_rol(sentencia text)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog
AS $$
DECLARE
  v_estado text;
  v_mensaje text;
BEGIN
  EXECUTE sentencia;
EXCEPTION WHEN OTHERS THEN
  GET STACKED DIAGNOSTICS v_estado = RETURNED_SQLSTATE, v_mensaje = MESSAGE_TEXT;
  RAISE EXCEPTION USING ERRCODE = v_estado, MESSAGE = v_mensaje;
END
$$;
REVOKE ALL ON FUNCTION public.zulk_ejecutar_rol(text) FROM PUBLIC;

-- Only a stored verifier is accepted (an old role may carry an md5 one): a password in
-- clear would be hashed by the server, but it would have travelled and could reach a log.
CREATE OR REPLACE FUNCTION public.zulk_exigir_verificador(verifier text)
RETURNS void
LANGUAGE plpgsql IMMUTABLE
SET search_path = pg_catalog
AS $$
BEGIN
  IF verifier IS NULL
     OR (verifier !~ '^SCRAM-SHA-256\$[0-9]+:[A-Za-z0-9+/=]+\$[A-Za-z0-9+/=]+:[A-Za-z0-9+/=]+$'
         AND verifier !~ '^md5[0-9a-f]{32}$') THEN
    RAISE EXCEPTION 'Verificador de contraseña inválido';
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.zulk_exigir_verificador(text) FROM PUBLIC;

CREATE OR REPLACE FUNCTION public.zulk_enable_login(login_name text, verifier text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.zulk_exigir_verificador(verifier);
  PERFORM public.zulk_ejecutar_rol(format('CREATE ROLE %I LOGIN PASSWORD %L IN ROLE zulk_operadores',
                                          public.zulk_role(login_name), verifier));
END
$$;
REVOKE ALL ON FUNCTION public.zulk_enable_login(text, text) FROM PUBLIC;

CREATE OR REPLACE FUNCTION public.zulk_create_user(login_name text, full_name text, app_hash text, verifier text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  IF session_user <> 'postgres' AND NOT coalesce((SELECT p.es_admin FROM public.zulk_profile() p), false) THEN
    RAISE EXCEPTION 'Solo un administrador puede crear usuarios';
  END IF;
  INSERT INTO public.usuarios_sistema (username, nombre_completo, password_hash)
  VALUES (login_name, full_name, app_hash);
  PERFORM public.zulk_enable_login(login_name, verifier);
END
$$;
REVOKE ALL ON FUNCTION public.zulk_create_user(text, text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zulk_create_user(text, text, text, text) TO zulk_operadores;
