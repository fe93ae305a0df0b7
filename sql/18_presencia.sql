-- Who is working right now: public.presencia, one row per login session, refreshed by
-- public.actualizar_presencia and removed by public.desconectar.

CREATE TABLE IF NOT EXISTS public.presencia (
  sesion uuid PRIMARY KEY,
  usuario_id uuid NOT NULL REFERENCES public.usuarios_sistema (id) ON DELETE CASCADE,
  empresa text,
  ultima_conexion timestamptz NOT NULL
);

-- The company's key is added as soon as the companies table is there.
DO $$
BEGIN
  IF to_regclass('public.empresas') IS NOT NULL
     AND NOT EXISTS (SELECT FROM pg_catalog.pg_constraint
                     WHERE conrelid = 'public.presencia'::regclass AND conname = 'presencia_empresa_fkey') THEN
    ALTER TABLE public.presencia ADD CONSTRAINT presencia_empresa_fkey
      FOREIGN KEY (empresa) REFERENCES public.empresas (ruc) ON DELETE SET NULL;
  END IF;
END
$$;

REVOKE ALL ON TABLE public.presencia FROM PUBLIC;
REVOKE ALL ON TABLE public.presencia FROM zulk_operadores;

-- A session is present while its row is at most 75 seconds old.
CREATE OR REPLACE FUNCTION public.actualizar_presencia(p_sesion uuid, codigo text)
RETURNS TABLE (activos bigint, en_empresa bigint)
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_usuario uuid;
  v_limite timestamptz := statement_timestamp() - interval '75 seconds';
BEGIN
  SELECT p.user_id::uuid INTO v_usuario FROM public.perfil_actual() p;
  IF v_usuario IS NULL THEN
    RAISE EXCEPTION 'Sesión inactiva';
  END IF;
  IF codigo IS NOT NULL THEN
    PERFORM public.exigir_empresa(codigo);
  END IF;

  DELETE FROM public.presencia p WHERE p.ultima_conexion < v_limite;
  -- Another user's row under the same identifier is left as it is.
  INSERT INTO public.presencia AS p (sesion, usuario_id, empresa, ultima_conexion)
  VALUES (p_sesion, v_usuario, codigo, statement_timestamp())
  ON CONFLICT (sesion) DO UPDATE
    SET empresa = EXCLUDED.empresa, ultima_conexion = EXCLUDED.ultima_conexion
    WHERE p.usuario_id = EXCLUDED.usuario_id;

  SELECT count(DISTINCT p.usuario_id) INTO activos
  FROM public.presencia p
  JOIN public.usuarios_sistema u ON u.id = p.usuario_id
  WHERE u.activo AND p.ultima_conexion >= v_limite;

  IF codigo IS NULL THEN
    en_empresa := 0;
  ELSE
    SELECT count(DISTINCT p.usuario_id) INTO en_empresa
    FROM public.presencia p
    JOIN public.usuarios_sistema u ON u.id = p.usuario_id
    WHERE u.activo AND p.ultima_conexion >= v_limite AND p.empresa = codigo
      AND (u.rol IN ('administrador', 'jefe')
           OR EXISTS (SELECT FROM public.usuario_empresa ue
                      JOIN public.empresas e ON e.esquema = ue.empresa_schema
                      WHERE ue.usuario_id = u.id AND e.ruc = codigo));
  END IF;
  RETURN NEXT;
END
$$;
REVOKE ALL ON FUNCTION public.actualizar_presencia(uuid, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.actualizar_presencia(uuid, text) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.desconectar(p_sesion uuid)
RETURNS void
LANGUAGE sql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
  DELETE FROM public.presencia p
  WHERE p.sesion = p_sesion AND p.usuario_id = (SELECT pa.user_id::uuid FROM public.perfil_actual() pa)
$$;
REVOKE ALL ON FUNCTION public.desconectar(uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.desconectar(uuid) TO zulk_operadores;
