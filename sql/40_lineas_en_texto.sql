-- Each voucher's lines as the month's journal writes them, kept as text:
-- zulk_derivados.lineas_en_texto with its triggers, and zulk_derivados.rehacer, which makes
-- every derived table of a company again after a load that went around the triggers.

-- Writing the lines' JSON is most of the journal's work, and it depends on the voucher's
-- request and its lines alone (public.textos_de_lineas): statement triggers on both keep it,
-- so that every writer keeps it right without knowing it exists. A voucher without a row is
-- written from its lines at each read; so is a migrated voucher's first revision, whose text
-- also depends on the company's third parties and migration cases.

-- The texts of these vouchers written again from their requests and lines: a voucher gone,
-- or whose text no longer depends on itself alone, loses its row. The keys go in order, so
-- that writers at the same time lock the rows in the same order.
CREATE OR REPLACE FUNCTION zulk_derivados.escribir_lineas(ids uuid[])
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  -- PL/pgSQL keeps the statement's plan for the session: every posting calls it.
  WITH t AS MATERIALIZED (
    SELECT t.comprobante, t.ruc, t.texto FROM public.textos_de_lineas(ids) t WHERE t.fija),
  fuera AS (
    DELETE FROM zulk_derivados.lineas_en_texto k
    WHERE k.comprobante IN (SELECT unnest(ids)) AND NOT EXISTS (SELECT FROM t WHERE t.comprobante = k.comprobante))
  INSERT INTO zulk_derivados.lineas_en_texto AS k (comprobante, ruc, texto)
  SELECT t.comprobante, t.ruc, t.texto FROM t ORDER BY t.comprobante
  ON CONFLICT (comprobante) DO UPDATE SET ruc = EXCLUDED.ruc, texto = EXCLUDED.texto;
END
$$;
REVOKE ALL ON FUNCTION zulk_derivados.escribir_lineas(uuid[]) FROM PUBLIC;

-- The vouchers whose lines a statement wrote, changed or removed, or whose request, revision
-- or company it changed; removed vouchers lose their texts. A company restore (the
-- superuser's session with zulk.restaurando set to the company) neither writes nor removes
-- any of that company's texts: it makes them all again at its end, in one pass
-- (zulk_derivados.rehacer).
CREATE OR REPLACE FUNCTION zulk_derivados.llevar_lineas()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v uuid[];
  v_aparte text := CASE WHEN session_user = 'postgres' THEN current_setting('zulk.restaurando', true) END;
BEGIN
  IF TG_OP = 'TRUNCATE' THEN
    TRUNCATE zulk_derivados.lineas_en_texto;
    RETURN NULL;
  ELSIF TG_TABLE_NAME = 'comprobantes' THEN
    IF TG_OP = 'DELETE' THEN
      DELETE FROM zulk_derivados.lineas_en_texto k
      WHERE k.comprobante IN (SELECT o.id FROM viejas o WHERE o.ruc IS DISTINCT FROM v_aparte);
      RETURN NULL;
    END IF;
    SELECT array_agg(n.id ORDER BY n.id) INTO v
    FROM nuevas n JOIN viejas o ON o.id = n.id
    WHERE (n.solicitud, n.revision, n.ruc) IS DISTINCT FROM (o.solicitud, o.revision, o.ruc)
      AND n.ruc IS DISTINCT FROM v_aparte;
  ELSIF TG_OP = 'INSERT' THEN
    SELECT array_agg(DISTINCT p.comprobante) INTO v FROM nuevas p WHERE p.ruc IS DISTINCT FROM v_aparte;
  ELSIF TG_OP = 'DELETE' THEN
    -- A voucher left without lines needs no text (its one null line is written at the read):
    -- deleting a company's or a voucher's lines writes nothing again.
    DELETE FROM zulk_derivados.lineas_en_texto k
    WHERE k.comprobante IN (SELECT p.comprobante FROM viejas p WHERE p.ruc IS DISTINCT FROM v_aparte);
    SELECT array_agg(x.comprobante) INTO v
    FROM (SELECT DISTINCT p.comprobante FROM viejas p WHERE p.ruc IS DISTINCT FROM v_aparte) x
    WHERE EXISTS (SELECT FROM public.partidas q WHERE q.comprobante = x.comprobante);
  ELSE
    SELECT array_agg(DISTINCT x.comprobante) INTO v
    FROM (SELECT p.comprobante FROM nuevas p WHERE p.ruc IS DISTINCT FROM v_aparte
          UNION ALL SELECT p.comprobante FROM viejas p WHERE p.ruc IS DISTINCT FROM v_aparte) x;
  END IF;
  IF v IS NOT NULL THEN
    PERFORM zulk_derivados.escribir_lineas(v);
  END IF;
  RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION zulk_derivados.llevar_lineas() FROM PUBLIC;

CREATE OR REPLACE TRIGGER lineas_al_insertar AFTER INSERT ON public.partidas
  REFERENCING NEW TABLE AS nuevas FOR EACH STATEMENT EXECUTE FUNCTION zulk_derivados.llevar_lineas();
CREATE OR REPLACE TRIGGER lineas_al_borrar AFTER DELETE ON public.partidas
  REFERENCING OLD TABLE AS viejas FOR EACH STATEMENT EXECUTE FUNCTION zulk_derivados.llevar_lineas();
CREATE OR REPLACE TRIGGER lineas_al_cambiar AFTER UPDATE ON public.partidas
  REFERENCING OLD TABLE AS viejas NEW TABLE AS nuevas FOR EACH STATEMENT EXECUTE FUNCTION zulk_derivados.llevar_lineas();
CREATE OR REPLACE TRIGGER lineas_al_vaciar AFTER TRUNCATE ON public.partidas
  FOR EACH STATEMENT EXECUTE FUNCTION zulk_derivados.llevar_lineas();
CREATE OR REPLACE TRIGGER lineas_al_cambiar_comprobantes AFTER UPDATE ON public.comprobantes
  REFERENCING OLD TABLE AS viejas NEW TABLE AS nuevas FOR EACH STATEMENT
  EXECUTE FUNCTION zulk_derivados.llevar_lineas();
CREATE OR REPLACE TRIGGER lineas_al_borrar_comprobantes AFTER DELETE ON public.comprobantes
  REFERENCING OLD TABLE AS viejas FOR EACH STATEMENT EXECUTE FUNCTION zulk_derivados.llevar_lineas();
CREATE OR REPLACE TRIGGER lineas_al_vaciar_comprobantes AFTER TRUNCATE ON public.comprobantes
  FOR EACH STATEMENT EXECUTE FUNCTION zulk_derivados.llevar_lineas();

-- One company's texts made again (every company's when null). A whole server's lines are
-- seconds of work for one process (about 11 µs a line), so they are written in one pass over
-- the vouchers and their lines, into a table of its own: only a statement that makes a table
-- may run its query on several workers, as many as the lines' table allows. Each worker puts
-- its own lines in order (the subquery's ORDER BY), so that the one process that joins them
-- into texts merges them instead of sorting a million lines. The vouchers whose texts are kept are those whose request
-- is their own, so the request stands for the effective one (public.textos_de_lineas).
CREATE OR REPLACE FUNCTION zulk_derivados.rehacer_lineas(empresa text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
SET max_parallel_workers_per_gather = 8
SET min_parallel_table_scan_size = '64kB'
SET work_mem = '256MB'
AS $$
BEGIN
  IF empresa IS NULL THEN
    TRUNCATE zulk_derivados.lineas_en_texto;
  ELSE
    DELETE FROM zulk_derivados.lineas_en_texto k WHERE k.ruc = empresa;
  END IF;
  CREATE TEMP TABLE lineas_rehechas ON COMMIT DROP AS
  SELECT y.comprobante, y.ruc, '[' || string_agg(y.texto, ', ' ORDER BY y.secuencia) || ']' AS texto
  FROM (SELECT c.id AS comprobante, c.ruc, p.secuencia,
               public.texto_linea(c.solicitud, c.solicitud,
                                  CASE WHEN jsonb_typeof(c.solicitud -> 'lineas') = 'array'
                                       THEN jsonb_array_length(c.solicitud -> 'lineas') ELSE 0 END,
                                  p.secuencia, p.cuenta, p.descripcion, p.debe, p.haber, p.anexo, p.referencia) AS texto
        FROM public.comprobantes c
        JOIN public.partidas p ON p.comprobante = c.id AND p.ruc = c.ruc
        WHERE (empresa IS NULL OR c.ruc = empresa) AND NOT public.sustento_de_cabecera(c)
        ORDER BY c.id, c.ruc, p.secuencia
        OFFSET 0) y
  GROUP BY y.comprobante, y.ruc;
  INSERT INTO zulk_derivados.lineas_en_texto (comprobante, ruc, texto)
  SELECT r.comprobante, r.ruc, r.texto FROM pg_temp.lineas_rehechas r;
  DROP TABLE pg_temp.lineas_rehechas;
END
$$;
REVOKE ALL ON FUNCTION zulk_derivados.rehacer_lineas(text) FROM PUBLIC;

-- Every derived table of one company made again (every company's when null): after a load
-- that went around the triggers.
CREATE OR REPLACE FUNCTION zulk_derivados.rehacer(empresa text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM zulk_derivados.rehacer_saldos(empresa);
  PERFORM zulk_derivados.rehacer_lineas(empresa);
  PERFORM zulk_derivados.rehacer_aplicado(empresa);
END
$$;
REVOKE ALL ON FUNCTION zulk_derivados.rehacer(text) FROM PUBLIC;

-- The table last, so that a database of an earlier version is filled by rehacer_lineas.
DO $$
DECLARE
  v_nueva boolean := to_regclass('zulk_derivados.lineas_en_texto') IS NULL;
BEGIN
  CREATE TABLE IF NOT EXISTS zulk_derivados.lineas_en_texto (
    comprobante uuid PRIMARY KEY,
    ruc text NOT NULL,
    texto text NOT NULL
  );
  CREATE INDEX IF NOT EXISTS lineas_en_texto_por_empresa ON zulk_derivados.lineas_en_texto (ruc);
  REVOKE ALL ON TABLE zulk_derivados.lineas_en_texto FROM PUBLIC;
  -- A database of an earlier version already has vouchers: their texts are made once.
  IF v_nueva THEN
    PERFORM zulk_derivados.rehacer_lineas(NULL);
  END IF;
END
$$;
