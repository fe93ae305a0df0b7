-- The current profile and the users screen: public.perfil_actual, public.listar_usuarios
-- and public.guardar_usuario, which keeps each user's login role in step with its row.

CREATE OR REPLACE FUNCTION public.perfil_actual()
RETURNS TABLE (user_id text, nombre_completo text, es_admin boolean, rol text)
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
  SELECT u.id::text, u.nombre_completo, u.es_admin, u.rol
  FROM public.usuarios_sistema u
  WHERE u.activo AND public.zulk_role(u.username) = session_user
$$;
REVOKE ALL ON FUNCTION public.perfil_actual() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.perfil_actual() TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.listar_usuarios()
RETURNS TABLE (id uuid, usuario text, nombre text, rol text, activo boolean, empresas text[])
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_gestor text;
BEGIN
  SELECT p.rol INTO v_gestor FROM public.perfil_actual() p;
  IF v_gestor IS NULL OR v_gestor = 'asistente' THEN
    RAISE EXCEPTION 'Sin permiso para gestionar usuarios';
  END IF;
  RETURN QUERY
    SELECT u.id, u.username, u.nombre_completo, u.rol, u.activo,
           ARRAY(SELECT e.ruc::text
                 FROM public.usuario_empresa ue
                 JOIN public.empresas e ON e.esquema = ue.empresa_schema
                 WHERE ue.usuario_id = u.id
                 ORDER BY e.ruc)
    FROM public.usuarios_sistema u
    WHERE v_gestor = 'administrador' OR NOT u.es_admin
    ORDER BY u.nombre_completo, u.username;
END
$$;
REVOKE ALL ON FUNCTION public.listar_usuarios() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.listar_usuarios() TO zulk_operadores;

-- Creates (destino null) or changes a user. Saves run one at a time under the table lock,
-- so the name and last-administrator checks hold until the commit.
CREATE OR REPLACE FUNCTION public.guardar_usuario(destino uuid, login_name text, nombre text, perfil text,
                                                  habilitado boolean, rucs_asignados text[], app_hash text,
                                                  verifier text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_gestor text;
  v_anterior public.usuarios_sistema%ROWTYPE;
  v_rucs text[] := coalesce(rucs_asignados, '{}');
  v_nombre text := btrim(nombre);
  v_nuevo_login text;
  v_viejo_login text;
  v_clave text := verifier;
BEGIN
  LOCK TABLE public.usuarios_sistema IN EXCLUSIVE MODE;

  SELECT p.rol INTO v_gestor FROM public.perfil_actual() p;
  IF v_gestor IS NULL OR v_gestor = 'asistente' THEN
    RAISE EXCEPTION 'Sin permiso para gestionar usuarios';
  END IF;

  IF destino IS NOT NULL THEN
    SELECT * INTO STRICT v_anterior FROM public.usuarios_sistema u WHERE u.id = destino;
  END IF;

  IF v_gestor = 'jefe' AND (perfil = 'administrador' OR coalesce(v_anterior.es_admin, false)) THEN
    RAISE EXCEPTION 'Solo un administrador puede gestionar cuentas administradoras';
  END IF;

  login_name := btrim(login_name);
  IF login_name IS NULL OR login_name = '' OR v_nombre IS NULL OR v_nombre = '' OR habilitado IS NULL
     OR perfil IS NULL OR perfil NOT IN ('administrador', 'jefe', 'asistente') THEN
    RAISE EXCEPTION 'Completa los datos del usuario';
  END IF;

  IF (app_hash IS NULL) <> (verifier IS NULL) OR (destino IS NULL AND verifier IS NULL) THEN
    RAISE EXCEPTION 'Falta la contraseña';
  END IF;
  IF verifier IS NOT NULL THEN
    PERFORM public.zulk_exigir_verificador(verifier);
  END IF;

  IF EXISTS (SELECT FROM public.usuarios_sistema u
             WHERE u.username = login_name AND u.id IS DISTINCT FROM destino) THEN
    RAISE EXCEPTION 'Ese nombre de usuario ya está en uso';
  END IF;

  IF v_anterior.es_admin AND v_anterior.activo AND (perfil <> 'administrador' OR NOT habilitado)
     AND NOT EXISTS (SELECT FROM public.usuarios_sistema u
                     WHERE u.es_admin AND u.activo AND u.id <> destino) THEN
    RAISE EXCEPTION 'Debe quedar al menos un administrador activo';
  END IF;

  IF cardinality(v_rucs) > 0 THEN
    IF perfil <> 'asistente' OR EXISTS (SELECT FROM unnest(v_rucs) r(ruc)
                                        WHERE NOT EXISTS (SELECT FROM public.empresas e WHERE e.ruc = r.ruc)) THEN
      RAISE EXCEPTION 'Asignación de empresas inválida';
    END IF;
  END IF;

  v_nuevo_login := public.zulk_role(login_name);
  IF destino IS NOT NULL THEN
    v_viejo_login := public.zulk_role(v_anterior.username);
  END IF;

  IF v_viejo_login IS DISTINCT FROM v_nuevo_login THEN
    -- A freed name may keep a disabled role whose old sessions still run: never reuse it.
    IF EXISTS (SELECT FROM pg_roles r WHERE r.rolname = v_nuevo_login AND NOT r.rolcanlogin) THEN
      EXECUTE format('DROP ROLE %I', v_nuevo_login);
    END IF;
    IF v_viejo_login IS NOT NULL AND EXISTS (SELECT FROM pg_roles r WHERE r.rolname = v_viejo_login) THEN
      IF v_clave IS NULL THEN
        SELECT a.rolpassword INTO v_clave FROM pg_authid a WHERE a.rolname = v_viejo_login;
      END IF;
      PERFORM public.zulk_ejecutar_rol(format('ALTER ROLE %I NOLOGIN PASSWORD NULL', v_viejo_login));
      EXECUTE format('REVOKE zulk_operadores FROM %I', v_viejo_login);
    END IF;
    IF v_clave IS NOT NULL THEN
      PERFORM public.zulk_enable_login(login_name, v_clave);
    END IF;
  ELSIF verifier IS NOT NULL THEN
    IF EXISTS (SELECT FROM pg_roles r WHERE r.rolname = v_nuevo_login) THEN
      PERFORM public.zulk_ejecutar_rol(format('ALTER ROLE %I PASSWORD %L', v_nuevo_login, verifier));
    ELSE
      PERFORM public.zulk_enable_login(login_name, verifier);
    END IF;
  END IF;

  -- A disabled user keeps no role that can still open a connection.
  IF EXISTS (SELECT FROM pg_roles r WHERE r.rolname = v_nuevo_login) THEN
    EXECUTE format('ALTER ROLE %I %s', v_nuevo_login, CASE WHEN habilitado THEN 'LOGIN' ELSE 'NOLOGIN' END);
  END IF;

  IF destino IS NULL THEN
    INSERT INTO public.usuarios_sistema (username, nombre_completo, password_hash, es_admin, es_jefe, activo)
    VALUES (login_name, v_nombre, app_hash, perfil = 'administrador', perfil = 'jefe', habilitado)
    RETURNING id INTO destino;
  ELSE
    UPDATE public.usuarios_sistema u
    SET username = login_name,
        nombre_completo = v_nombre,
        password_hash = coalesce(app_hash, u.password_hash),
        es_admin = perfil = 'administrador',
        es_jefe = perfil = 'jefe',
        activo = habilitado
    WHERE u.id = destino;
  END IF;

  DELETE FROM public.usuario_empresa ue WHERE ue.usuario_id = destino;
  IF cardinality(v_rucs) > 0 THEN
    INSERT INTO public.usuario_empresa (usuario_id, empresa_schema)
    SELECT destino, e.esquema FROM public.empresas e WHERE e.ruc = ANY (v_rucs);
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.guardar_usuario(uuid, text, text, text, boolean, text[], text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.guardar_usuario(uuid, text, text, text, boolean, text[], text, text)
  TO zulk_operadores;
