-- SIRE credentials and the sealed request queue: public.sire_claves, public.sire_servidor,
-- public.sire_pedidos, public.sire_permiso, public.sire_publica, public.sire_solicitar,
-- public.sire_recoger and public.sire_configurada.

CREATE TABLE IF NOT EXISTS public.sire_claves (
  ruc text PRIMARY KEY REFERENCES public.empresas (ruc) ON DELETE CASCADE,
  protegido text NOT NULL,
  actualizado timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE IF NOT EXISTS public.sire_servidor (
  unico boolean PRIMARY KEY DEFAULT true CHECK (unico),
  publica bytea NOT NULL
);

-- Rows need not survive a crash: the server empties the queue at every start.
CREATE UNLOGGED TABLE IF NOT EXISTS public.sire_pedidos (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  usuario uuid NOT NULL REFERENCES public.usuarios_sistema (id) ON DELETE CASCADE,
  ruc text NOT NULL REFERENCES public.empresas (ruc) ON DELETE CASCADE,
  accion text NOT NULL,
  creado timestamptz NOT NULL DEFAULT clock_timestamp(),
  cliente bytea NOT NULL UNIQUE CHECK (length(cliente) = 32),
  solicitud bytea NOT NULL CHECK (length(solicitud) BETWEEN 40 AND 16384),
  iniciado boolean NOT NULL DEFAULT false,
  respuesta bytea
);

-- The kinds check under its own name; a table of an earlier schema had it under the
-- default name.
DO $$
BEGIN
  IF NOT EXISTS (SELECT FROM pg_catalog.pg_constraint
                 WHERE conrelid = 'public.sire_pedidos'::regclass AND conname = 'sire_pedidos_accion_sunat') THEN
    ALTER TABLE public.sire_pedidos DROP CONSTRAINT IF EXISTS sire_pedidos_accion_check;
    ALTER TABLE public.sire_pedidos ADD CONSTRAINT sire_pedidos_accion_sunat
      CHECK (accion IN ('ver', 'guardar', 'eliminar', 'descargar', 'cotizaciones'));
  END IF;
END
$$;

-- The worker's claim takes the oldest unclaimed row.
CREATE INDEX IF NOT EXISTS sire_pedidos_pendientes ON public.sire_pedidos (creado) WHERE NOT iniciado;

REVOKE ALL ON TABLE public.sire_claves FROM PUBLIC;
REVOKE ALL ON TABLE public.sire_claves FROM zulk_operadores;
REVOKE ALL ON TABLE public.sire_servidor FROM PUBLIC;
REVOKE ALL ON TABLE public.sire_servidor FROM zulk_operadores;
REVOKE ALL ON TABLE public.sire_pedidos FROM PUBLIC;
REVOKE ALL ON TABLE public.sire_pedidos FROM zulk_operadores;

-- The requesting user, when the company is visible and the kind is open to their role.
CREATE OR REPLACE FUNCTION public.sire_permiso(empresa text, operacion text)
RETURNS uuid
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_usuario text;
  v_rol text;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  SELECT p.user_id, p.rol INTO STRICT v_usuario, v_rol FROM public.perfil_actual() p;
  IF operacion IS DISTINCT FROM 'descargar' AND operacion IS DISTINCT FROM 'cotizaciones'
     AND v_rol IS DISTINCT FROM 'administrador' AND v_rol IS DISTINCT FROM 'jefe' THEN
    RAISE EXCEPTION 'Solo un administrador o jefe puede gestionar las credenciales de SUNAT';
  END IF;
  RETURN v_usuario::uuid;
END
$$;
REVOKE ALL ON FUNCTION public.sire_permiso(text, text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_permiso(text, text) FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.sire_publica(empresa text, operacion text)
RETURNS bytea
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.sire_permiso(empresa, operacion);
  RETURN (SELECT s.publica FROM public.sire_servidor s);
END
$$;
REVOKE ALL ON FUNCTION public.sire_publica(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.sire_publica(text, text) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.sire_solicitar(empresa text, operacion text, publica_cliente bytea, mensaje bytea)
RETURNS uuid
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_usuario uuid := public.sire_permiso(empresa, operacion);
  v_id uuid;
BEGIN
  -- Concurrent requests of one user count and insert one after the other.
  PERFORM pg_advisory_xact_lock(540020, hashtext(v_usuario::text));
  IF (SELECT count(*) FROM public.sire_pedidos p
      WHERE p.usuario = v_usuario AND p.respuesta IS NULL AND p.creado > now() - interval '3 minutes') >= 3 THEN
    RAISE EXCEPTION 'Espera a que termine la consulta de SUNAT en curso';
  END IF;
  INSERT INTO public.sire_pedidos (usuario, ruc, accion, cliente, solicitud)
  VALUES (v_usuario, empresa, operacion, publica_cliente, mensaje)
  RETURNING id INTO v_id;
  RETURN v_id;
END
$$;
REVOKE ALL ON FUNCTION public.sire_solicitar(text, text, bytea, bytea) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.sire_solicitar(text, text, bytea, bytea) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.sire_recoger(pedido uuid)
RETURNS bytea
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_fila record;
BEGIN
  SELECT p.ruc, p.accion, p.respuesta INTO v_fila
  FROM public.sire_pedidos p
  WHERE p.id = pedido AND p.usuario = (SELECT a.user_id::uuid FROM public.perfil_actual() a);
  IF NOT FOUND THEN
    RAISE EXCEPTION 'La solicitud SIRE caducó. Vuelve a intentarlo';
  END IF;
  PERFORM public.sire_permiso(v_fila.ruc, v_fila.accion);
  IF v_fila.respuesta IS NOT NULL THEN
    DELETE FROM public.sire_pedidos p WHERE p.id = pedido;
  END IF;
  RETURN v_fila.respuesta;
END
$$;
REVOKE ALL ON FUNCTION public.sire_recoger(uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.sire_recoger(uuid) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.sire_configurada(empresa text)
RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.exigir_empresa(empresa);
  RETURN EXISTS (SELECT FROM public.sire_claves c WHERE c.ruc = empresa);
END
$$;
REVOKE ALL ON FUNCTION public.sire_configurada(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.sire_configurada(text) TO zulk_operadores;
