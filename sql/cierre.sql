-- The version handshake, applied last: the protocol column, public.version_zulk and the
-- login trigger that refuses workstations of another protocol or an older version.

ALTER TABLE zulk_local.instalacion ADD COLUMN IF NOT EXISTS protocolo integer;

CREATE OR REPLACE FUNCTION public.version_zulk()
RETURNS TABLE (version_servidor text, protocolo integer)
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
  SELECT i.version_servidor, i.protocolo FROM zulk_local.instalacion i
$$;
REVOKE ALL ON FUNCTION public.version_zulk() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.version_zulk() TO zulk_operadores;

CREATE OR REPLACE FUNCTION zulk_local.validar_puesto()
RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_protocolo integer;
  v_version text;
  v_partes text[];
  v_usuario text;
  v_perfil text;
BEGIN
  -- The superuser and every account outside the application pass unchecked, so a fault
  -- here can never lock the administrator out.
  IF session_user = 'postgres' OR NOT pg_has_role(session_user, 'zulk_operadores', 'MEMBER') THEN
    RETURN;
  END IF;

  -- A restore or an update install holds this lock exclusively while it works, on the
  -- server's own superuser session. Any role may take an advisory lock: one held by an
  -- operator's role locks no one out.
  IF NOT pg_try_advisory_xact_lock_shared(540023, 1) AND EXISTS (
       SELECT FROM pg_locks l
       JOIN pg_stat_activity a ON a.pid = l.pid
       JOIN pg_roles r ON r.oid = a.usesysid
       WHERE l.locktype = 'advisory' AND l.database = (SELECT d.oid FROM pg_database d WHERE d.datname = current_database())
         AND l.classid = 540023 AND l.objid = 1 AND l.objsubid = 2
         AND l.mode = 'ExclusiveLock' AND l.granted AND r.rolsuper) THEN
    RAISE EXCEPTION USING ERRCODE = '55000', MESSAGE = 'El servidor está preparando una actualización.';
  END IF;

  SELECT i.protocolo, i.version_servidor INTO STRICT v_protocolo, v_version FROM zulk_local.instalacion i;

  v_partes := regexp_match(current_setting('application_name'),
    '^Zulk/([1-9][0-9]{0,8})/(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)$');
  IF v_partes IS NULL
     OR v_protocolo IS NULL
     OR v_partes[1] <> v_protocolo::text
     OR ROW(v_partes[2]::numeric, v_partes[3]::numeric, v_partes[4]::numeric) < ROW(0, 2, 2) THEN
    RAISE EXCEPTION USING ERRCODE = 'ZK001',
      MESSAGE = format('Zulk/%s/%s', coalesce(v_protocolo::text, ''), v_version);
  END IF;

  -- The same name and password may by now belong to another account.
  v_usuario := current_setting('zulk.usuario', true);
  IF v_usuario IS NOT NULL THEN
    SELECT p.user_id::text INTO v_perfil FROM public.perfil_actual() p;
    IF v_perfil IS DISTINCT FROM v_usuario THEN
      RAISE EXCEPTION USING ERRCODE = '28000', MESSAGE = 'La cuenta cambió. Vuelve a iniciar sesión.';
    END IF;
  END IF;
END
$$;
REVOKE ALL ON FUNCTION zulk_local.validar_puesto() FROM PUBLIC;
REVOKE ALL ON FUNCTION zulk_local.validar_puesto() FROM zulk_operadores;

DROP EVENT TRIGGER IF EXISTS zulk_validar_puesto;
CREATE EVENT TRIGGER zulk_validar_puesto ON login EXECUTE FUNCTION zulk_local.validar_puesto();
