-- Receivables and payables, read from the ledger: the data sheets public.cartera_fichas, the
-- applications public.cartera_aplicaciones, the views of items public.cartera_partidas and
-- public.cartera_lineas, the guard
-- proteger_cartera on journal lines, the helpers public.cartera_usado and
-- public.cartera_partida, the month cut public.cartera_corte and the operations
-- public.operar_cartera.

CREATE TABLE IF NOT EXISTS public.cartera_fichas (
  ruc text NOT NULL,
  asiento uuid NOT NULL,
  linea integer NOT NULL,
  revision integer NOT NULL,
  datos jsonb NOT NULL,
  autor jsonb NOT NULL,
  creado timestamptz NOT NULL DEFAULT clock_timestamp(),
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  FOREIGN KEY (asiento, ruc) REFERENCES public.comprobantes (id, ruc) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS cartera_ficha_partida ON public.cartera_fichas (ruc, asiento, linea, revision, creado DESC);

-- No key ties origen or pago to a voucher: an operation writes its applications before it
-- posts the voucher that pays.
CREATE TABLE IF NOT EXISTS public.cartera_aplicaciones (
  ruc text NOT NULL REFERENCES public.empresas (ruc),
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  lote uuid NOT NULL,
  fecha date NOT NULL,
  origen uuid NOT NULL,
  partida integer NOT NULL CHECK (partida > 0),
  pago uuid NOT NULL,
  contrapartida integer NOT NULL CHECK (contrapartida > 0),
  importe numeric(14, 2) NOT NULL CHECK (importe > 0),
  detalle jsonb NOT NULL,
  autor jsonb NOT NULL,
  creado timestamptz NOT NULL DEFAULT clock_timestamp(),
  anulada date CHECK (anulada >= fecha),
  motivo text,
  anulado_por jsonb,
  anulado_en timestamptz,
  UNIQUE (ruc, lote, origen, partida)
);
CREATE INDEX IF NOT EXISTS cartera_aplicada ON public.cartera_aplicaciones (ruc, origen, partida);
CREATE INDEX IF NOT EXISTS cartera_pago ON public.cartera_aplicaciones (ruc, pago, contrapartida);

-- What the live applications have used of each item, as item or as payment, and the latest day
-- one of its applications was made or reversed (never earlier than that day: a removed
-- application leaves it as it was). Up to that day the sum of the applications in force at a
-- month's end is the kept one, so the bell reads it instead of summing every application.
-- Statement triggers on the applications keep it, so that every writer keeps it right without
-- knowing it exists; a company restore (the superuser's session with zulk.restaurando set to
-- the company) leaves that company's rows to zulk_derivados.rehacer at its end.
CREATE TABLE IF NOT EXISTS zulk_derivados.cartera_aplicado (
  ruc text NOT NULL,
  asiento uuid NOT NULL,
  linea integer NOT NULL,
  importe numeric NOT NULL,
  hasta date NOT NULL,
  aplicaciones bigint NOT NULL,
  PRIMARY KEY (ruc, asiento, linea)
) WITH (fillfactor = 80);
REVOKE ALL ON TABLE zulk_derivados.cartera_aplicado FROM PUBLIC;

CREATE OR REPLACE FUNCTION zulk_derivados.rehacer_aplicado(empresa text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  DELETE FROM zulk_derivados.cartera_aplicado k WHERE empresa IS NULL OR k.ruc = empresa;
  INSERT INTO zulk_derivados.cartera_aplicado (ruc, asiento, linea, importe, hasta, aplicaciones)
  SELECT x.ruc, x.asiento, x.linea, sum(x.importe), max(x.hasta), count(*)
  FROM public.cartera_aplicaciones a
  CROSS JOIN LATERAL zulk_derivados.lados_aplicados(a, 1) x
  WHERE empresa IS NULL OR a.ruc = empresa
  GROUP BY x.ruc, x.asiento, x.linea;
END
$$;
REVOKE ALL ON FUNCTION zulk_derivados.rehacer_aplicado(text) FROM PUBLIC;

-- The two sides of an application, item and payment, as signed changes to their kept rows.
CREATE OR REPLACE FUNCTION zulk_derivados.lados_aplicados(a public.cartera_aplicaciones, signo integer)
RETURNS TABLE (ruc text, asiento uuid, linea integer, importe numeric, hasta date, aplicaciones bigint)
LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog
AS $$
  SELECT a.ruc, l.asiento, l.linea, CASE WHEN a.anulada IS NULL THEN signo * a.importe ELSE 0 END,
         greatest(a.fecha, a.anulada), signo::bigint
  FROM (VALUES (a.origen, a.partida), (a.pago, a.contrapartida)) l (asiento, linea)
$$;
REVOKE ALL ON FUNCTION zulk_derivados.lados_aplicados(public.cartera_aplicaciones, integer) FROM PUBLIC;

-- The applications a statement wrote (+1), removed (-1) or changed (both) added to their items'
-- rows; an item left without applications loses its row. The keys go in order, so that writers
-- at the same time lock the rows in the same order.
CREATE OR REPLACE FUNCTION zulk_derivados.llevar_aplicado()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_aparte text := CASE WHEN session_user = 'postgres' THEN current_setting('zulk.restaurando', true) END;
  v zulk_derivados.cartera_aplicado[];
BEGIN
  IF TG_OP = 'TRUNCATE' THEN
    TRUNCATE zulk_derivados.cartera_aplicado;
    RETURN NULL;
  ELSIF TG_OP = 'INSERT' THEN
    SELECT array_agg(ROW(x.*)::zulk_derivados.cartera_aplicado) INTO v
    FROM nuevas a CROSS JOIN LATERAL zulk_derivados.lados_aplicados(a, 1) x WHERE a.ruc IS DISTINCT FROM v_aparte;
  ELSIF TG_OP = 'DELETE' THEN
    SELECT array_agg(ROW(x.*)::zulk_derivados.cartera_aplicado) INTO v
    FROM viejas a CROSS JOIN LATERAL zulk_derivados.lados_aplicados(a, -1) x WHERE a.ruc IS DISTINCT FROM v_aparte;
  ELSE
    SELECT array_agg(ROW(x.*)::zulk_derivados.cartera_aplicado) INTO v
    FROM (SELECT x.* FROM nuevas a CROSS JOIN LATERAL zulk_derivados.lados_aplicados(a, 1) x
          WHERE a.ruc IS DISTINCT FROM v_aparte
          UNION ALL
          SELECT x.* FROM viejas a CROSS JOIN LATERAL zulk_derivados.lados_aplicados(a, -1) x
          WHERE a.ruc IS DISTINCT FROM v_aparte) x;
  END IF;
  IF v IS NULL THEN
    RETURN NULL;
  END IF;
  INSERT INTO zulk_derivados.cartera_aplicado AS k (ruc, asiento, linea, importe, hasta, aplicaciones)
  SELECT x.ruc, x.asiento, x.linea, sum(x.importe), max(x.hasta), sum(x.aplicaciones)
  FROM unnest(v) x
  GROUP BY x.ruc, x.asiento, x.linea
  ORDER BY x.ruc, x.asiento, x.linea
  ON CONFLICT (ruc, asiento, linea)
    DO UPDATE SET importe = k.importe + EXCLUDED.importe, hasta = greatest(k.hasta, EXCLUDED.hasta),
                  aplicaciones = k.aplicaciones + EXCLUDED.aplicaciones;
  IF TG_OP <> 'INSERT' THEN
    DELETE FROM zulk_derivados.cartera_aplicado k
    USING unnest(v) x
    WHERE k.aplicaciones = 0 AND k.ruc = x.ruc AND k.asiento = x.asiento AND k.linea = x.linea;
  END IF;
  RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION zulk_derivados.llevar_aplicado() FROM PUBLIC;

-- A database of an earlier version already has applications: their sums are made once.
DO $$
BEGIN
  IF NOT EXISTS (SELECT FROM zulk_derivados.cartera_aplicado) AND EXISTS (SELECT FROM public.cartera_aplicaciones) THEN
    PERFORM zulk_derivados.rehacer_aplicado(NULL);
  END IF;
END
$$;

CREATE OR REPLACE TRIGGER aplicado_al_insertar AFTER INSERT ON public.cartera_aplicaciones
  REFERENCING NEW TABLE AS nuevas FOR EACH STATEMENT EXECUTE FUNCTION zulk_derivados.llevar_aplicado();
CREATE OR REPLACE TRIGGER aplicado_al_borrar AFTER DELETE ON public.cartera_aplicaciones
  REFERENCING OLD TABLE AS viejas FOR EACH STATEMENT EXECUTE FUNCTION zulk_derivados.llevar_aplicado();
CREATE OR REPLACE TRIGGER aplicado_al_cambiar AFTER UPDATE ON public.cartera_aplicaciones
  REFERENCING OLD TABLE AS viejas NEW TABLE AS nuevas FOR EACH STATEMENT EXECUTE FUNCTION zulk_derivados.llevar_aplicado();
CREATE OR REPLACE TRIGGER aplicado_al_vaciar AFTER TRUNCATE ON public.cartera_aplicaciones
  FOR EACH STATEMENT EXECUTE FUNCTION zulk_derivados.llevar_aplicado();

REVOKE ALL ON TABLE public.cartera_fichas FROM PUBLIC;
REVOKE ALL ON TABLE public.cartera_fichas FROM zulk_operadores;
REVOKE ALL ON TABLE public.cartera_aplicaciones FROM PUBLIC;
REVOKE ALL ON TABLE public.cartera_aplicaciones FROM zulk_operadores;

-- The items' amounts alone: one row per journal line on a receivable, payable or provision
-- account, with its class and its amount, and no voucher. The account ranges go through the
-- "C"-collated partidas_por_prefijo.
CREATE OR REPLACE VIEW public.cartera_importes AS
SELECT p.ruc, p.comprobante AS asiento, p.secuencia AS linea, p.cuenta, p.anexo, k.clase,
       CASE WHEN k.clase = 'cobrar' THEN p.debe - p.haber ELSE p.haber - p.debe END AS importe
FROM public.partidas p
CROSS JOIN LATERAL (SELECT CASE WHEN left(p.cuenta, 2) = '19' THEN 'provision'
                                WHEN left(p.cuenta, 1) = '1' THEN 'cobrar' ELSE 'pagar' END AS clase) k
WHERE ((p.cuenta COLLATE "C") >= '12' AND (p.cuenta COLLATE "C") < '15'
       OR (p.cuenta COLLATE "C") >= '16' AND (p.cuenta COLLATE "C") < '18'
       OR (p.cuenta COLLATE "C") >= '19' AND (p.cuenta COLLATE "C") < '2'
       OR (p.cuenta COLLATE "C") >= '42' AND (p.cuenta COLLATE "C") < '48');
REVOKE ALL ON public.cartera_importes FROM PUBLIC;
REVOKE ALL ON public.cartera_importes FROM zulk_operadores;

-- The items before their identities and documents: the amounts with the voucher's columns the
-- items' data come from. Who reads only amounts reads no request, annex, document or sheet.
CREATE OR REPLACE VIEW public.cartera_partidas AS
SELECT b.ruc, b.asiento, b.linea, b.cuenta, b.anexo, b.clase, b.importe,
       c.fecha, c.revision, c.moneda, c.glosa, c.numero, c.subdiario, c.solicitud
FROM public.cartera_importes b
JOIN public.comprobantes c ON c.id = b.asiento AND c.ruc = b.ruc;
REVOKE ALL ON public.cartera_partidas FROM PUBLIC;
REVOKE ALL ON public.cartera_partidas FROM zulk_operadores;

-- One row per item with its data. Each value is the first present and non-blank one of its
-- sources: the line as requested, its annex, the voucher's one tax document, the line's latest
-- sheet for the current revision. The lookups are index probes for one item and hash joins
-- for a whole ledger.
CREATE OR REPLACE VIEW public.cartera_lineas AS
SELECT b.ruc, b.asiento, b.linea, b.revision, f.id AS version,
       b.fecha, b.moneda, l.divisa, b.glosa, b.cuenta, b.anexo,
       s.codigo || '-' || b.numero AS comprobante, b.clase, b.importe,
       i.tercero,
       coalesce(nullif(btrim(l.v ->> 'razonSocial'), ''), nullif(btrim(t.nombre), ''),
                nullif(btrim(d.datos ->> 'razonSocial'), ''), nullif(btrim(f.datos ->> 'nombre'), ''), '') AS nombre,
       coalesce(nullif(btrim(f.datos ->> 'tipoId'), ''), nullif(btrim(d.datos ->> 'tipoIdentidad'), ''),
                CASE WHEN i.tercero ~ '^[0-9]{11}$' THEN '6' WHEN i.tercero ~ '^[0-9]{8}$' THEN '1' ELSE '' END) AS tipo_id,
       coalesce(nullif(btrim(l.v ->> 'tipoDocumento'), ''), nullif(btrim(d.datos ->> 'tipoDocumento'), ''),
                nullif(btrim(f.datos ->> 'tipo'), ''), '') AS tipo,
       coalesce(nullif(btrim(l.v ->> 'serieDocumento'), ''), nullif(btrim(d.datos ->> 'serieDocumento'), ''),
                nullif(btrim(f.datos ->> 'serie'), ''), '') AS serie,
       coalesce(nullif(btrim(l.v ->> 'numeroDocumento'), ''), nullif(btrim(l.v ->> 'referencia'), ''),
                nullif(btrim(d.datos ->> 'referencia'), ''), nullif(btrim(f.datos ->> 'numero'), ''), '') AS numero,
       coalesce(nullif(btrim(l.v ->> 'fechaDocumento'), ''), nullif(btrim(d.datos ->> 'fechaDocumento'), ''),
                nullif(btrim(f.datos ->> 'emision'), ''), b.fecha::text) AS emision,
       coalesce(nullif(btrim(f.datos ->> 'vence'), ''), nullif(btrim(l.v ->> 'vencimiento'), ''),
                nullif(btrim(d.datos ->> 'vencimiento'), ''), '') AS vence,
       coalesce(l.v ->> 'centroCosto', '') AS centro, coalesce(l.v ->> 'area', '') AS area,
       d.id AS documento_id, CASE WHEN d.id IS NOT NULL THEN public.referencia_nota(d.datos, d.clave) END AS referencia_nota,
       coalesce(nullif(btrim(t.numero), '') <> i.tercero, false) AS conflicto,
       coalesce(btrim(l.v ->> 'fechaDocumento'), '') <> '' OR coalesce(btrim(d.datos ->> 'fechaDocumento'), '') <> ''
         AS emision_original
FROM public.cartera_partidas b
JOIN public.subdiarios s ON s.ruc = b.ruc AND s.clave = b.subdiario
-- A path, not -> 'lineas' -> i: that copies the whole array for every line. Automatic
-- destination lines lie past the request's lines and get an empty object. OFFSET 0 takes the
-- line and the currency out once: flattened, every use of v below unpacks the whole request
-- again, and a sort of the items above carries every whole request.
CROSS JOIN LATERAL (SELECT coalesce(b.solicitud #> ARRAY['lineas', (b.linea - 1)::text], '{}') AS v,
                           coalesce(b.solicitud ->> 'monedaOperacion', b.moneda) AS divisa OFFSET 0) l
-- OFFSET 0 keeps this probe per line: joined, a table never analysed gets a scan of every
-- third party for each line.
LEFT JOIN LATERAL (SELECT t.numero, t.nombre FROM public.terceros t WHERE t.ruc = b.ruc AND t.codigo = b.anexo OFFSET 0) t
  ON true
-- The voucher's one document, as a join: probed line by line, it cost two index look-ups a line
-- over the whole ledger. A voucher's links share its company, and a filter on the voucher
-- reaches the grouping, so one item is still read through the index.
LEFT JOIN (SELECT a.ruc, a.comprobante, (array_agg(a.documento))[1] AS documento FROM public.documentos_asientos a
           GROUP BY a.ruc, a.comprobante HAVING count(*) = 1) u ON u.ruc = b.ruc AND u.comprobante = b.asiento
LEFT JOIN public.documentos_tributarios d ON d.id = u.documento AND d.ruc = b.ruc
-- The line's latest sheet for the revision, as a join: probed line by line, it cost an index
-- look-up and a sort a line over the whole ledger. A filter on the line reaches the sheets'
-- keys, so one item still reads its own sheets through the index.
LEFT JOIN (SELECT DISTINCT ON (f.ruc, f.asiento, f.linea, f.revision) f.ruc, f.asiento, f.linea, f.revision, f.id, f.datos
           FROM public.cartera_fichas f ORDER BY f.ruc, f.asiento, f.linea, f.revision, f.creado DESC, f.id DESC) f
  ON f.ruc = b.ruc AND f.asiento = b.asiento AND f.linea = b.linea AND f.revision = b.revision
CROSS JOIN LATERAL (
  SELECT coalesce(nullif(btrim(l.v ->> 'rucTercero'), ''), nullif(btrim(t.numero), ''),
                  nullif(btrim(l.v ->> 'idCartera'), ''), nullif(btrim(d.datos ->> 'identidad'), ''),
                  nullif(btrim(d.datos ->> 'rucTercero'), ''), nullif(btrim(f.datos ->> 'tercero'), ''), '') AS tercero
  -- Once a line: flattened, each use of tercero above searches its sources again.
  OFFSET 0) i;
REVOKE ALL ON public.cartera_lineas FROM PUBLIC;
REVOKE ALL ON public.cartera_lineas FROM zulk_operadores;

-- What the company's live applications have used of a line, as item or as payment, counting
-- a reversal only from the day after `desde`.
CREATE OR REPLACE FUNCTION public.cartera_usado(empresa text, clave uuid, sec integer, desde date)
RETURNS numeric
LANGUAGE sql STABLE
SET search_path = pg_catalog
AS $$
  SELECT coalesce((SELECT sum(a.importe) FROM public.cartera_aplicaciones a
                   WHERE a.ruc = empresa AND a.origen = clave AND a.partida = sec
                     AND (a.anulada IS NULL OR a.anulada > desde)), 0)
       + coalesce((SELECT sum(a.importe) FROM public.cartera_aplicaciones a
                   WHERE a.ruc = empresa AND a.pago = clave AND a.contrapartida = sec
                     AND (a.anulada IS NULL OR a.anulada > desde)), 0)
$$;
REVOKE ALL ON FUNCTION public.cartera_usado(text, uuid, integer, date) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.cartera_usado(text, uuid, integer, date) FROM zulk_operadores;

-- The item the screen saw: its voucher and line, with the revision and sheet version it read.
CREATE OR REPLACE FUNCTION public.cartera_partida(empresa text, item jsonb, limite date)
RETURNS public.cartera_lineas
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog
AS $$
DECLARE
  v public.cartera_lineas;
BEGIN
  IF jsonb_typeof(item) = 'object' AND pg_input_is_valid(item ->> 'asiento', 'uuid')
     AND pg_input_is_valid(item ->> 'linea', 'integer') THEN
    SELECT * INTO v FROM public.cartera_lineas l
    WHERE l.ruc = empresa AND l.asiento = (item ->> 'asiento')::uuid AND l.linea = (item ->> 'linea')::integer
      AND l.fecha <= limite;
  END IF;
  IF v.asiento IS NULL OR v.revision::text IS DISTINCT FROM item ->> 'revision'
     OR v.version::text IS DISTINCT FROM nullif(item ->> 'version', '') THEN
    RAISE EXCEPTION 'La partida cambió, es posterior a la fecha o no pertenece a la empresa. Actualiza la cartera';
  END IF;
  RETURN v;
END
$$;
REVOKE ALL ON FUNCTION public.cartera_partida(text, jsonb, date) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.cartera_partida(text, jsonb, date) FROM zulk_operadores;

-- An edit replaces all of a voucher's lines: a live application would be left naming others.
CREATE OR REPLACE FUNCTION public.proteger_cartera()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  IF EXISTS (SELECT FROM public.cartera_aplicaciones a
             WHERE a.ruc = OLD.ruc AND a.origen = OLD.comprobante AND a.partida = OLD.secuencia AND a.anulada IS NULL)
     OR EXISTS (SELECT FROM public.cartera_aplicaciones a
                WHERE a.ruc = OLD.ruc AND a.pago = OLD.comprobante AND a.contrapartida = OLD.secuencia
                  AND a.anulada IS NULL) THEN
    RAISE EXCEPTION 'Hay cancelaciones vigentes. Revierte primero la aplicación en Cuentas por cobrar y pagar';
  END IF;
  RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
END
$$;
REVOKE ALL ON FUNCTION public.proteger_cartera() FROM PUBLIC;
REVOKE ALL ON FUNCTION public.proteger_cartera() FROM zulk_operadores;
-- A company restore (the superuser's session with zulk.restaurando set to the company)
-- deletes that company's applications before its lines: the guard has nothing to find there.
CREATE OR REPLACE TRIGGER proteger_cartera BEFORE DELETE OR UPDATE ON public.partidas
  FOR EACH ROW WHEN (session_user <> 'postgres' OR current_setting('zulk.restaurando', true) IS DISTINCT FROM OLD.ruc)
  EXECUTE FUNCTION public.proteger_cartera();

-- Journals that may post collections, payments, compensations and provisions.
CREATE OR REPLACE FUNCTION public.subdiario_de_cartera(s public.subdiarios)
RETURNS boolean
LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog
AS $$
  SELECT s.activo AND NOT public.diario_de_compras(s) AND NOT public.diario_de_ventas(s)
$$;
REVOKE ALL ON FUNCTION public.subdiario_de_cartera(public.subdiarios) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.subdiario_de_cartera(public.subdiarios) FROM zulk_operadores;

-- An earlier edition returned the cut as one jsonb value.
DO $$
BEGIN
  IF (SELECT f.prorettype FROM pg_catalog.pg_proc f
      WHERE f.oid = to_regprocedure('public.cartera_corte(text,integer,integer)')) = 'jsonb'::regtype THEN
    DROP FUNCTION public.cartera_corte(text, integer, integer);
  END IF;
END
$$;

-- The month cut: every item and application up to the month's last day, of every earlier
-- month too, so that the page can compute balances at any day. A ledger's cut runs to hundreds
-- of megabytes, so it is never held whole: the answer is JSON text as jsonb prints it, in
-- pieces the caller joins in their order, one per item and per application, each written as
-- text from its row.
CREATE OR REPLACE FUNCTION public.cartera_corte(empresa text, anio integer, periodo integer)
RETURNS SETOF text
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
-- The ledger's vouchers are hashed in memory.
SET work_mem = '64MB'
AS $$
DECLARE
  v_cerrado boolean;
  v_corte date;
  v_cuentas jsonb;
  v_marco text;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  SELECT p.cerrado_sire INTO v_cerrado FROM public.periodos p
  WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Abre el período contable antes de consultar la cartera';
  END IF;
  v_corte := (make_date(anio, periodo, 1) + interval '1 month' - interval '1 day')::date;
  EXECUTE format('SELECT coalesce(jsonb_agg(jsonb_build_object(''cuenta'', p.codigo, ''nombre'', p.descripcion) '
                 'ORDER BY p.codigo), ''[]'') FROM %I.plan_cuentas p '
                 'WHERE (left(p.codigo, 2) IN (''10'', ''19'') OR left(p.codigo, 4) = ''6871'') '
                 'AND coalesce(p.configuracion ->> ''clase'', '''') <> ''X'' '
                 'AND coalesce(p.configuracion ->> ''registro'', '''') <> ''A''', public.esquema_de(empresa))
    INTO v_cuentas;
  -- The answer but its two lists, whose keys are the longest and so come last: it is sent up to
  -- the first list's bracket.
  v_marco := jsonb_build_object(
    'moneda', (SELECT e.moneda FROM public.empresas e WHERE e.ruc = empresa),
    'cerrado', v_cerrado,
    'sinAsiento', (
      SELECT jsonb_build_object('cobrar', count(*) FILTER (WHERE d.clave[1] = 'RVIE'),
                                'pagar', count(*) FILTER (WHERE d.clave[1] IS DISTINCT FROM 'RVIE'))
      FROM public.documentos_tributarios d
      WHERE d.ruc = empresa AND d.ejercicio = anio AND d.mes = periodo
        AND NOT EXISTS (SELECT FROM public.documentos_asientos a WHERE a.documento = d.id)),
    'subdiarios', (
      SELECT coalesce(jsonb_agg(jsonb_build_object('clave', s.clave, 'nombre', s.codigo || ' · ' || s.nombre)
                                ORDER BY s.codigo), '[]')
      FROM public.subdiarios s WHERE s.ruc = empresa AND public.subdiario_de_cartera(s)),
    'cuentas', v_cuentas, 'movimientos', '[]'::jsonb, 'aplicaciones', '[]'::jsonb)::text;
  RETURN NEXT left(v_marco, -length('], "aplicaciones": []}'));
  -- Each item with its keys in jsonb's order (by length, then byte by byte). JSON_SCALAR quotes
  -- the texts that may need it, its type looked up once rather than on every call; dates go
  -- through it too, since their text would follow DateStyle. Journal codes, currencies, keys
  -- and numbers need no quoting, and only anexo, version, documento_id and referencia_nota
  -- are ever null.
  RETURN QUERY
  SELECT CASE WHEN row_number() OVER (ORDER BY l.fecha, l.asiento, l.linea) > 1 THEN ', ' ELSE '' END
         || '{"area": ' || JSON_SCALAR(l.area)::text
         || ', "tipo": ' || JSON_SCALAR(l.tipo)::text
         || ', "anexo": ' || coalesce(JSON_SCALAR(l.anexo)::text, 'null')
         || ', "clase": "' || l.clase
         || '", "fecha": ' || JSON_SCALAR(l.fecha)::text
         || ', "glosa": ' || JSON_SCALAR(l.glosa)::text
         || ', "linea": ' || l.linea::text
         || ', "serie": ' || JSON_SCALAR(l.serie)::text
         || ', "vence": ' || JSON_SCALAR(l.vence)::text
         || ', "centro": ' || JSON_SCALAR(l.centro)::text
         || ', "cuenta": ' || JSON_SCALAR(l.cuenta)::text
         || ', "divisa": ' || JSON_SCALAR(l.divisa)::text
         || ', "moneda": "' || l.moneda
         || '", "nombre": ' || JSON_SCALAR(l.nombre)::text
         || ', "numero": ' || JSON_SCALAR(l.numero)::text
         || ', "asiento": "' || l.asiento::text
         || '", "emision": ' || JSON_SCALAR(l.emision)::text
         || ', "importe": "' || l.importe::text
         || '", "tercero": ' || JSON_SCALAR(l.tercero)::text
         || ', "tipo_id": ' || JSON_SCALAR(l.tipo_id)::text
         || ', "version": ' || coalesce('"' || l.version::text || '"', 'null')
         || ', "revision": ' || l.revision::text
         || ', "conflicto": ' || l.conflicto::text
         || ', "comprobante": "' || l.comprobante
         || '", "documento_id": ' || coalesce('"' || l.documento_id::text || '"', 'null')
         || ', "referencia_nota": ' || coalesce(l.referencia_nota::text, 'null')
         || ', "emision_original": ' || l.emision_original::text || '}'
  FROM public.cartera_lineas l WHERE l.ruc = empresa AND l.fecha <= v_corte
  ORDER BY l.fecha, l.asiento, l.linea;
  RETURN NEXT '], "aplicaciones": [';
  -- Every column but ruc, reversed applications included; only motivo, anulada, anulado_en and
  -- anulado_por are ever null.
  RETURN QUERY
  SELECT CASE WHEN row_number() OVER (ORDER BY a.fecha, a.creado, a.id) > 1 THEN ', ' ELSE '' END
         || '{"id": "' || a.id::text
         || '", "lote": "' || a.lote::text
         || '", "pago": "' || a.pago::text
         || '", "autor": ' || a.autor::text
         || ', "fecha": ' || JSON_SCALAR(a.fecha)::text
         || ', "creado": ' || JSON_SCALAR(a.creado)::text
         || ', "motivo": ' || coalesce(JSON_SCALAR(a.motivo)::text, 'null')
         || ', "origen": "' || a.origen::text
         || '", "anulada": ' || coalesce(JSON_SCALAR(a.anulada)::text, 'null')
         || ', "detalle": ' || a.detalle::text
         || ', "importe": "' || a.importe::text
         || '", "partida": ' || a.partida::text
         || ', "anulado_en": ' || coalesce(JSON_SCALAR(a.anulado_en)::text, 'null')
         || ', "anulado_por": ' || coalesce(a.anulado_por::text, 'null')
         || ', "contrapartida": ' || a.contrapartida::text || '}'
  FROM public.cartera_aplicaciones a WHERE a.ruc = empresa AND a.fecha <= v_corte
  ORDER BY a.fecha, a.creado, a.id;
  RETURN NEXT ']}';
END
$$;
REVOKE ALL ON FUNCTION public.cartera_corte(text, integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.cartera_corte(text, integer, integer) TO zulk_operadores;

-- The voucher line of an item paid or offset by an operation: its document and identity as
-- the ledger gives them, the amount on the side that closes it.
CREATE OR REPLACE FUNCTION public.linea_de_cartera(p public.cartera_lineas, cuenta text, debe text, haber text,
                                                   referencia text, medio text)
RETURNS jsonb
LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog
AS $$
  SELECT jsonb_build_object(
    'cuenta', cuenta, 'anexo', coalesce(p.anexo, ''), 'modoDocumento', 'propio', 'debe', debe, 'haber', haber,
    'referencia', referencia, 'numeroDocumento', p.numero, 'serieDocumento', p.serie,
    'tipoDocumento', coalesce(nullif(p.tipo, ''), '00'), 'fechaDocumento', p.emision, 'vencimiento', p.vence,
    'medioPago', coalesce(medio, ''), 'centroCosto', p.centro, 'area', p.area, 'razonSocial', p.nombre,
    'idCartera', p.tercero, 'rucTercero', CASE WHEN p.tercero ~ '^[0-9]{11}$' THEN p.tercero ELSE '' END)
$$;
REVOKE ALL ON FUNCTION public.linea_de_cartera(public.cartera_lineas, text, text, text, text, text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.linea_de_cartera(public.cartera_lineas, text, text, text, text, text) FROM zulk_operadores;

-- Every change to receivables and payables: apply, register, compensate, provision, reverse
-- an application, write a data sheet. A refusal undoes the whole operation, the applications
-- written before its voucher included.
CREATE OR REPLACE FUNCTION public.operar_cartera(empresa text, anio integer, periodo integer, datos jsonb)
RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_patron constant text := '^[0-9]{1,12}([.][0-9]{1,2})?$';
  v_accion text := datos ->> 'accion';
  v_usuario text;
  v_autor jsonb;
  v_gestor boolean;
  v_fecha date;
  v_id uuid;
  v_apl public.cartera_aplicaciones;
  v_item public.cartera_lineas;
  v_credito public.cartera_lineas;
  v_ficha jsonb;
  v_diario public.subdiarios;
  v_tercero text;
  v_clase text;
  v_disponible numeric;
  v_total numeric := 0;
  v_monto numeric;
  v_texto text;
  v_previas numeric;
  v_referencia text := btrim(coalesce(datos ->> 'referencia', ''));
  v_medio text := coalesce(datos ->> 'medio', '');
  v_lineas jsonb := '[]';
  v_k integer := 0;
  v_glosa text;
  v_numero integer;
  v_documento text;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  SELECT p.user_id, jsonb_build_object('id', p.user_id, 'nombre', p.nombre_completo),
         coalesce(p.es_admin OR p.rol IN ('administrador', 'jefe'), false)
  INTO v_usuario, v_autor, v_gestor
  FROM public.perfil_actual() p;
  IF NOT coalesce(pg_input_is_valid(datos ->> 'fecha', 'date'), false)
     OR extract(year FROM (datos ->> 'fecha')::date) <> anio OR extract(month FROM (datos ->> 'fecha')::date) <> periodo THEN
    RAISE EXCEPTION 'La fecha debe pertenecer al período seleccionado';
  END IF;
  v_fecha := (datos ->> 'fecha')::date;
  -- Posting's order, so that operations serialise with every writer of the month.
  IF NOT public.bloquear_mes(empresa, anio, periodo) THEN
    RAISE EXCEPTION 'Abre primero el período contable';
  END IF;
  PERFORM public.sire_abierto(empresa, anio, periodo);

  IF v_accion = 'anular' THEN
    IF pg_input_is_valid(datos ->> 'id', 'uuid') THEN
      SELECT * INTO v_apl FROM public.cartera_aplicaciones a
      WHERE a.id = (datos ->> 'id')::uuid AND a.ruc = empresa FOR UPDATE;
    END IF;
    IF v_apl.id IS NULL OR v_apl.anulada IS NOT NULL OR v_apl.fecha > v_fecha THEN
      RAISE EXCEPTION 'Aplicación no disponible en esa fecha';
    END IF;
    IF NOT v_gestor AND (v_apl.autor ->> 'id') IS DISTINCT FROM v_usuario THEN
      RAISE EXCEPTION 'Solo el autor, un jefe o un administrador pueden revertir la aplicación';
    END IF;
    IF length(btrim(coalesce(datos ->> 'motivo', ''))) < 4 THEN
      RAISE EXCEPTION 'Indica el motivo de la reversión';
    END IF;
    UPDATE public.cartera_aplicaciones a
    SET anulada = v_fecha, motivo = btrim(datos ->> 'motivo'), anulado_por = v_autor, anulado_en = clock_timestamp()
    WHERE a.id = v_apl.id;
    RETURN jsonb_build_object('mensaje', 'Aplicación revertida. El asiento sigue registrado en el Diario.');
  END IF;

  IF v_accion = 'ficha' THEN
    v_item := public.cartera_partida(empresa, datos -> 'partida', v_fecha);
    v_ficha := (SELECT jsonb_object_agg(k, btrim(coalesce(datos -> 'ficha' ->> k, '')))
                FROM unnest(ARRAY['tercero', 'nombre', 'tipoId', 'tipo', 'serie', 'numero', 'emision', 'vence']) k);
    IF v_ficha ->> 'tercero' = '' OR v_ficha ->> 'nombre' = '' OR (v_item.tercero <> '' AND v_item.tercero <> v_ficha ->> 'tercero')
       OR v_item.conflicto THEN
      RAISE EXCEPTION 'Completa el tercero o corrige la identidad en el asiento original';
    END IF;
    IF (v_ficha ->> 'tipoId' = '6' AND v_ficha ->> 'tercero' !~ '^[0-9]{11}$')
       OR (v_ficha ->> 'tipoId' = '1' AND v_ficha ->> 'tercero' !~ '^[0-9]{8}$') THEN
      RAISE EXCEPTION 'Documento de identidad inválido';
    END IF;
    IF (v_ficha ->> 'emision' <> '' AND (public.fecha_documento(v_ficha ->> 'emision') IS NULL
                                         OR public.fecha_documento(v_ficha ->> 'emision') > v_fecha))
       OR (v_ficha ->> 'vence' <> '' AND (public.fecha_documento(v_ficha ->> 'vence') IS NULL
                                          OR public.fecha_documento(v_ficha ->> 'vence')
                                             < coalesce(public.fecha_documento(v_ficha ->> 'emision'), '-infinity'))) THEN
      RAISE EXCEPTION 'Revisa la fecha de origen y el vencimiento';
    END IF;
    INSERT INTO public.cartera_fichas (ruc, asiento, linea, revision, datos, autor)
    VALUES (empresa, v_item.asiento, v_item.linea, v_item.revision, v_ficha, v_autor);
    RETURN jsonb_build_object('mensaje', 'Datos auxiliares actualizados.');
  END IF;

  IF v_accion IS NULL OR v_accion NOT IN ('aplicar', 'registrar', 'compensar', 'provision')
     OR NOT coalesce(pg_input_is_valid(datos ->> 'id', 'uuid'), false) THEN
    RAISE EXCEPTION 'Operación de cartera inválida';
  END IF;
  v_id := (datos ->> 'id')::uuid;
  IF EXISTS (SELECT FROM public.cartera_aplicaciones a WHERE a.ruc = empresa AND a.lote = v_id)
     OR EXISTS (SELECT FROM public.comprobantes c WHERE c.id = v_id) THEN
    RAISE EXCEPTION 'Operación ya registrada. Actualiza la cartera';
  END IF;
  -- `revision` is the dialog's confirmation box: nothing is applied that the user did not confirm.
  IF v_accion <> 'provision' AND (datos -> 'revision') IS DISTINCT FROM 'true'::jsonb THEN
    RAISE EXCEPTION 'Confirma la aplicación y la distribución de importes antes de registrarla';
  END IF;

  IF v_accion IN ('aplicar', 'compensar') THEN
    v_credito := public.cartera_partida(empresa, datos -> 'pago', v_fecha);
    IF v_credito.importe >= 0 OR v_credito.conflicto THEN
      RAISE EXCEPTION 'Elige un abono, anticipo o nota de crédito identificados';
    END IF;
    v_tercero := v_credito.tercero;
    v_clase := v_credito.clase;
    v_disponible := -v_credito.importe - public.cartera_usado(empresa, v_credito.asiento, v_credito.linea, v_fecha);
  END IF;

  IF v_accion IN ('registrar', 'compensar', 'provision') THEN
    SELECT * INTO v_diario FROM public.subdiarios s
    WHERE s.ruc = empresa AND s.clave = datos ->> 'subdiario' AND public.subdiario_de_cartera(s);
    IF NOT FOUND THEN
      RAISE EXCEPTION 'Elige un subdiario activo distinto de compras o ventas';
    END IF;
  END IF;

  IF v_accion = 'provision' THEN
    v_item := public.cartera_partida(empresa, datos -> 'partida', v_fecha);
    v_texto := datos ->> 'importe';
    IF v_item.clase <> 'cobrar' OR v_item.tercero = '' OR v_item.conflicto OR v_item.tipo = '' OR v_item.serie = ''
       OR v_item.numero = '' OR coalesce(datos ->> 'cuenta', '') !~ '^19[0-9]+$'
       OR coalesce(datos ->> 'gasto', '') !~ '^6871[0-9]*$' OR coalesce(v_texto, '') !~ v_patron THEN
      RAISE EXCEPTION 'Revisa la identificación de la factura, las cuentas y el importe de la provisión';
    END IF;
    -- A later provision still counts; a use of one counts only up to the date.
    SELECT coalesce(sum(l.importe), 0) INTO v_previas FROM public.cartera_lineas l
    WHERE l.ruc = empresa AND (l.cuenta COLLATE "C") >= '19' AND (l.cuenta COLLATE "C") < '2'
      AND l.tercero = v_item.tercero AND l.tipo = v_item.tipo AND l.serie = v_item.serie AND l.numero = v_item.numero
      AND (l.fecha <= v_fecha OR l.importe > 0);
    v_monto := v_texto::numeric;
    IF v_monto = 0 OR v_monto + greatest(v_previas, 0)
                      > v_item.importe - public.cartera_usado(empresa, v_item.asiento, v_item.linea, v_fecha) THEN
      RAISE EXCEPTION 'Excede el saldo pendiente de provisionar. Revisa los cobros y las provisiones existentes';
    END IF;
    v_documento := v_item.serie || '-' || v_item.numero;
    v_numero := public.contabilizar(empresa, anio, periodo, jsonb_build_object(
      'id', v_id, 'fecha', v_fecha, 'subdiario', v_diario.clave,
      'glosa', 'Estimación de cobranza dudosa ' || v_documento,
      'lineas', jsonb_build_array(
        public.linea_de_cartera(v_item, datos ->> 'gasto', v_texto, '0', v_documento, NULL) - 'medioPago' || '{"anexo": ""}',
        public.linea_de_cartera(v_item, datos ->> 'cuenta', '0', v_texto, v_documento, NULL) - 'medioPago')));
    RETURN jsonb_build_object('mensaje', 'Provisión contabilizada en el asiento ' || v_numero || '. La deuda sigue abierta.');
  END IF;

  IF v_accion IN ('registrar', 'compensar') AND (v_referencia = '' OR length(v_referencia) > 60) THEN
    RAISE EXCEPTION 'Indica la referencia de la operación';
  END IF;
  IF v_accion = 'registrar' AND (coalesce(datos ->> 'cuenta', '') !~ '^10[0-9]+$' OR v_medio !~ '^[0-9]{3}$') THEN
    RAISE EXCEPTION 'Elige caja o banco e indica el código de medio de pago de tres dígitos';
  END IF;
  IF jsonb_typeof(datos -> 'items') IS DISTINCT FROM 'array' OR jsonb_array_length(datos -> 'items') NOT BETWEEN 1 AND 500 THEN
    RAISE EXCEPTION 'Selecciona las partidas a cancelar';
  END IF;

  FOR k IN 1 .. jsonb_array_length(datos -> 'items') LOOP
    v_item := public.cartera_partida(empresa, datos -> 'items' -> (k - 1), v_fecha);
    v_tercero := coalesce(v_tercero, v_item.tercero);
    v_clase := coalesce(v_clase, v_item.clase);
    IF v_item.importe <= 0 OR v_item.conflicto OR v_tercero = '' OR v_item.tercero <> v_tercero
       OR v_item.clase <> v_clase OR (v_item.clase = 'provision' AND v_accion <> 'aplicar') THEN
      RAISE EXCEPTION 'Revisa el tercero, el tipo de cartera y el sentido de las partidas';
    END IF;
    v_texto := datos -> 'items' -> (k - 1) ->> 'importe';
    IF coalesce(v_texto, '') !~ v_patron THEN
      RAISE EXCEPTION 'Importe inválido';
    END IF;
    v_monto := v_texto::numeric;
    IF v_monto = 0 OR v_monto > v_item.importe - public.cartera_usado(empresa, v_item.asiento, v_item.linea, v_fecha) THEN
      RAISE EXCEPTION 'El importe supera el saldo disponible o es cero. Revisa las aplicaciones posteriores';
    END IF;
    v_total := v_total + v_monto;
    IF v_accion = 'aplicar' THEN
      IF v_item.cuenta <> v_credito.cuenta THEN
        RAISE EXCEPTION 'Para cuentas distintas registra una compensación contable';
      END IF;
    ELSE
      IF v_accion = 'compensar' AND v_item.cuenta = v_credito.cuenta THEN
        RAISE EXCEPTION 'Usa la aplicación directa para la misma cuenta';
      END IF;
      v_k := k;
      v_lineas := v_lineas || public.linea_de_cartera(
        v_item, v_item.cuenta,
        CASE WHEN v_clase = 'pagar' THEN v_texto ELSE '0' END, CASE WHEN v_clase = 'pagar' THEN '0' ELSE v_texto END,
        coalesce(nullif(concat_ws('-', nullif(v_item.serie, ''), nullif(v_item.numero, '')), ''), v_referencia),
        v_medio);
    END IF;
    INSERT INTO public.cartera_aplicaciones (ruc, lote, fecha, origen, partida, pago, contrapartida, importe, detalle, autor)
    VALUES (empresa, v_id, v_fecha, v_item.asiento, v_item.linea,
            CASE WHEN v_accion = 'aplicar' THEN v_credito.asiento ELSE v_id END,
            CASE WHEN v_accion = 'aplicar' THEN v_credito.linea ELSE k END,
            v_monto,
            jsonb_build_object('accion', v_accion, 'tercero', v_item.tercero, 'nombre', v_item.nombre,
                               'cuenta', v_item.cuenta, 'clase', v_item.clase,
                               'documento', concat_ws('-', nullif(v_item.serie, ''), nullif(v_item.numero, '')),
                               'asiento', v_item.comprobante,
                               'referencia', CASE WHEN v_accion = 'aplicar' THEN v_credito.comprobante ELSE v_referencia END),
            v_autor);
  END LOOP;

  IF v_accion IN ('aplicar', 'compensar') AND v_total > v_disponible THEN
    RAISE EXCEPTION 'El abono no tiene saldo disponible suficiente';
  END IF;
  IF v_accion = 'aplicar' THEN
    RETURN jsonb_build_object('mensaje', 'Aplicación registrada.', 'lote', v_id);
  END IF;

  IF v_accion = 'compensar' THEN
    INSERT INTO public.cartera_aplicaciones (ruc, lote, fecha, origen, partida, pago, contrapartida, importe, detalle, autor)
    VALUES (empresa, v_id, v_fecha, v_id, v_k + 1, v_credito.asiento, v_credito.linea, v_total,
            jsonb_build_object('accion', 'anticipo', 'tercero', v_tercero, 'nombre', v_item.nombre,
                               'cuenta', v_credito.cuenta, 'clase', v_clase, 'documento', v_referencia,
                               'asiento', v_referencia, 'referencia', v_credito.comprobante),
            v_autor);
  END IF;
  v_lineas := v_lineas || jsonb_build_object(
    'cuenta', CASE WHEN v_accion = 'registrar' THEN datos ->> 'cuenta' ELSE v_credito.cuenta END,
    'modoDocumento', 'propio',
    'debe', CASE WHEN v_clase = 'cobrar' THEN v_total::text ELSE '0' END,
    'haber', CASE WHEN v_clase = 'cobrar' THEN '0' ELSE v_total::text END,
    'anexo', coalesce(v_credito.anexo, ''), 'referencia', v_referencia, 'tipoDocumento', '00',
    'fechaDocumento', v_fecha, 'vencimiento', v_fecha, 'medioPago', v_medio, 'idCartera', v_tercero,
    'razonSocial', v_item.nombre, 'rucTercero', CASE WHEN v_tercero ~ '^[0-9]{11}$' THEN v_tercero ELSE '' END);
  v_glosa := coalesce(nullif(btrim(coalesce(datos ->> 'glosa', '')), ''),
                      CASE WHEN v_accion = 'compensar' THEN 'Compensación ' WHEN v_clase = 'cobrar' THEN 'Cobro '
                           ELSE 'Pago ' END || v_referencia);
  v_numero := public.contabilizar(empresa, anio, periodo, jsonb_build_object(
    'id', v_id, 'fecha', v_fecha, 'subdiario', v_diario.clave, 'glosa', v_glosa, 'lineas', v_lineas));
  RETURN jsonb_build_object('mensaje', 'Asiento ' || v_numero || ' registrado y aplicado.', 'lote', v_id);
END
$$;
REVOKE ALL ON FUNCTION public.operar_cartera(text, integer, integer, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.operar_cartera(text, integer, integer, jsonb) TO zulk_operadores;
