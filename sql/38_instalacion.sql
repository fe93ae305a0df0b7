-- The record of this server installation: schema zulk_local and its single-row table.
-- Backups carry business data and never this record.

-- The operators' group role belongs to the users script; created here too when missing,
-- so that this script's revocations stand on their own.
DO $$
BEGIN
  IF NOT EXISTS (SELECT FROM pg_catalog.pg_roles WHERE rolname = 'zulk_operadores') THEN
    CREATE ROLE zulk_operadores NOLOGIN;
  END IF;
END
$$;

CREATE SCHEMA IF NOT EXISTS zulk_local;
REVOKE ALL ON SCHEMA zulk_local FROM PUBLIC;
REVOKE ALL ON SCHEMA zulk_local FROM zulk_operadores;

CREATE TABLE IF NOT EXISTS zulk_local.instalacion (
  unica boolean PRIMARY KEY DEFAULT true CHECK (unica),
  id uuid NOT NULL DEFAULT gen_random_uuid(),
  creada_en timestamptz NOT NULL DEFAULT now(),
  version_servidor text NOT NULL CHECK (btrim(version_servidor) <> '')
);
REVOKE ALL ON TABLE zulk_local.instalacion FROM PUBLIC;
REVOKE ALL ON TABLE zulk_local.instalacion FROM zulk_operadores;
