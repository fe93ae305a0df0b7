-- The application users and the companies an assistant may see, with the pgcrypto
-- extension the schema relies on.

CREATE EXTENSION IF NOT EXISTS pgcrypto;

CREATE TABLE IF NOT EXISTS public.usuarios_sistema (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  username text NOT NULL UNIQUE,
  password_hash text NOT NULL,
  nombre_completo text NOT NULL,
  es_admin boolean NOT NULL DEFAULT false,
  activo boolean NOT NULL DEFAULT true,
  creado_en timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE IF NOT EXISTS public.usuario_empresa (
  usuario_id uuid NOT NULL REFERENCES public.usuarios_sistema (id),
  empresa_schema text NOT NULL,
  rol text NOT NULL DEFAULT 'operador',
  PRIMARY KEY (usuario_id, empresa_schema)
);

-- Password hashes are read only by the superuser and the functions that run as it.
REVOKE ALL ON TABLE public.usuarios_sistema FROM PUBLIC;
REVOKE ALL ON TABLE public.usuario_empresa FROM PUBLIC;
