-- The SIRE month lock and its trail tables: public.periodos.cerrado_sire, public.rechazar_mes_sire,
-- public.sire_abierto, public.sire_proteger_mes with the bloquear_mes_sire triggers (and
-- olvidar_meses_sire on the periods, for the months the lock remembers), public.sire_soportes,
-- public.sire_historial and public.sire_anotados.

ALTER TABLE public.periodos ADD COLUMN IF NOT EXISTS cerrado_sire boolean NOT NULL DEFAULT false;

-- The refusal of a month closed in SIRE; also for the previews that read the flag unlocked.
CREATE OR REPLACE FUNCTION public.rechazar_mes_sire(anio integer, periodo integer)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog
AS $$
BEGIN
  RAISE EXCEPTION 'El período %/% está cerrado en Control SIRE. Un administrador o jefe debe reabrirlo.', periodo, anio;
END
$$;
REVOKE ALL ON FUNCTION public.rechazar_mes_sire(integer, integer) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.rechazar_mes_sire(integer, integer) FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.sire_abierto(empresa text, anio integer, periodo integer)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog
AS $$
DECLARE
  v_cerrado boolean;
BEGIN
  -- FOR SHARE: a close (FOR UPDATE) waits for writes in progress, and writes for a close. The
  -- row is locked whatever its flag, so the flag is read after the lock.
  SELECT p.cerrado_sire INTO v_cerrado FROM public.periodos p
  WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo FOR SHARE;
  IF v_cerrado THEN
    PERFORM public.rechazar_mes_sire(anio, periodo);
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.sire_abierto(text, integer, integer) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_abierto(text, integer, integer) FROM zulk_operadores;

-- A month found open stays open for the rest of the transaction (sire_abierto holds its row
-- FOR SHARE, and a change of cerrado_sire forgets what was found): the lines of a voucher, and
-- the vouchers, documents and links of a month, are looked at once, not once per row.
CREATE OR REPLACE FUNCTION public.sire_proteger_mes()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_fila jsonb;
  v_mes record;
  v_clave text;
BEGIN
  IF TG_TABLE_NAME IN ('partidas', 'comprobantes', 'documentos_tributarios') THEN
    FOR i IN 1 .. 2 LOOP
      CONTINUE WHEN (i = 1 AND TG_OP = 'INSERT') OR (i = 2 AND TG_OP = 'DELETE');
      IF TG_TABLE_NAME = 'partidas' THEN
        v_clave := CASE WHEN i = 1 THEN OLD.comprobante ELSE NEW.comprobante END;
        CONTINUE WHEN v_clave = current_setting('zulk.sire_comprobante', true);
        FOR v_mes IN SELECT c.ruc, c.ejercicio, c.mes FROM public.comprobantes c WHERE c.id = v_clave::uuid LOOP
          PERFORM public.sire_mes_abierto(v_mes.ruc, v_mes.ejercicio, v_mes.mes);
        END LOOP;
        PERFORM set_config('zulk.sire_comprobante', v_clave, true);
      ELSIF i = 1 THEN
        PERFORM public.sire_mes_abierto(OLD.ruc, OLD.ejercicio, OLD.mes);
      ELSE
        PERFORM public.sire_mes_abierto(NEW.ruc, NEW.ejercicio, NEW.mes);
      END IF;
    END LOOP;
  ELSE
    FOREACH v_fila IN ARRAY ARRAY[CASE WHEN TG_OP IN ('UPDATE', 'DELETE') THEN to_jsonb(OLD) END,
                                  CASE WHEN TG_OP IN ('INSERT', 'UPDATE') THEN to_jsonb(NEW) END] LOOP
      CONTINUE WHEN v_fila IS NULL;
      IF TG_TABLE_NAME = 'documentos_asientos' THEN
        FOR v_mes IN SELECT c.ruc, c.ejercicio, c.mes FROM public.comprobantes c
                     WHERE c.id = (v_fila ->> 'comprobante')::uuid LOOP
          PERFORM public.sire_mes_abierto(v_mes.ruc, v_mes.ejercicio, v_mes.mes);
        END LOOP;
        FOR v_mes IN SELECT d.ruc, d.ejercicio, d.mes FROM public.documentos_tributarios d
                     WHERE d.id = (v_fila ->> 'documento')::uuid LOOP
          PERFORM public.sire_mes_abierto(v_mes.ruc, v_mes.ejercicio, v_mes.mes);
        END LOOP;
      ELSE
        PERFORM public.sire_abierto(v_fila ->> 'ruc', (v_fila ->> 'ejercicio')::integer, (v_fila ->> 'mes')::integer);
      END IF;
    END LOOP;
  END IF;
  IF TG_OP = 'DELETE' THEN
    RETURN OLD;
  END IF;
  RETURN NEW;
END
$$;
REVOKE ALL ON FUNCTION public.sire_proteger_mes() FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_proteger_mes() FROM zulk_operadores;

-- public.sire_abierto, remembered for the transaction as the last month found open.
CREATE OR REPLACE FUNCTION public.sire_mes_abierto(empresa text, anio integer, periodo integer)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog
AS $$
DECLARE
  v_mes text := empresa || '/' || anio || '/' || periodo;
BEGIN
  IF v_mes IS DISTINCT FROM current_setting('zulk.sire_mes', true) THEN
    PERFORM public.sire_abierto(empresa, anio, periodo);
    PERFORM set_config('zulk.sire_mes', v_mes, true);
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.sire_mes_abierto(text, integer, integer) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_mes_abierto(text, integer, integer) FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.sire_olvidar_meses()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM set_config('zulk.sire_mes', '', true);
  PERFORM set_config('zulk.sire_comprobante', '', true);
  RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION public.sire_olvidar_meses() FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_olvidar_meses() FROM zulk_operadores;
CREATE OR REPLACE TRIGGER olvidar_meses_sire AFTER INSERT OR UPDATE OF cerrado_sire ON public.periodos
  FOR EACH STATEMENT EXECUTE FUNCTION public.sire_olvidar_meses();

-- Tables that do not exist yet get their trigger at the first start after they appear.
DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['comprobantes', 'partidas', 'documentos_asientos', 'documentos_tributarios'] LOOP
    CONTINUE WHEN to_regclass('public.' || t) IS NULL;
    EXECUTE format('CREATE OR REPLACE TRIGGER bloquear_mes_sire BEFORE INSERT OR UPDATE OR DELETE ON public.%I '
                   'FOR EACH ROW EXECUTE FUNCTION public.sire_proteger_mes()', t);
  END LOOP;
  IF to_regclass('public.sire_preliminares') IS NOT NULL THEN
    CREATE OR REPLACE TRIGGER bloquear_mes_sire BEFORE UPDATE OR DELETE ON public.sire_preliminares
      FOR EACH ROW EXECUTE FUNCTION public.sire_proteger_mes();
  END IF;
END
$$;

CREATE TABLE IF NOT EXISTS public.sire_soportes (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  ruc text NOT NULL,
  ejercicio int NOT NULL,
  mes int NOT NULL,
  libro text NOT NULL CHECK (libro IN ('RCE', 'RVIE')),
  clase text NOT NULL CHECK (clase IN ('registro', 'constancia')),
  origen text NOT NULL CHECK (origen IN ('SUNAT', 'Archivo')),
  fecha timestamptz NOT NULL DEFAULT statement_timestamp(),
  autor text NOT NULL,
  archivos jsonb NOT NULL,
  contenido jsonb,
  FOREIGN KEY (ruc, ejercicio, mes) REFERENCES public.periodos (ruc, ejercicio, mes) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS sire_ultimo_soporte ON public.sire_soportes (ruc, ejercicio, mes, libro, clase, id DESC);

CREATE TABLE IF NOT EXISTS public.sire_historial (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  ruc text NOT NULL,
  ejercicio int NOT NULL,
  mes int NOT NULL,
  fecha timestamptz NOT NULL DEFAULT statement_timestamp(),
  autor text NOT NULL,
  usuario uuid NOT NULL,
  accion text NOT NULL,
  motivo text NOT NULL,
  detalle jsonb NOT NULL,
  FOREIGN KEY (ruc, ejercicio, mes) REFERENCES public.periodos (ruc, ejercicio, mes) ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS public.sire_anotados (
  ruc text NOT NULL,
  ejercicio int NOT NULL,
  mes int NOT NULL,
  libro text NOT NULL,
  clave text[] NOT NULL,
  PRIMARY KEY (ruc, clave, ejercicio, mes),
  FOREIGN KEY (ruc, ejercicio, mes) REFERENCES public.periodos (ruc, ejercicio, mes) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS sire_anotados_periodo ON public.sire_anotados (ruc, ejercicio, mes, libro);

DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['sire_soportes', 'sire_historial', 'sire_anotados'] LOOP
    EXECUTE format('REVOKE ALL ON TABLE public.%I FROM PUBLIC', t);
    EXECUTE format('REVOKE ALL ON TABLE public.%I FROM zulk_operadores', t);
  END LOOP;
END
$$;
