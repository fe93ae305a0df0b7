-- The SIRE month lock and its trail tables: public.periodos.cerrado_sire, public.rechazar_mes_sire,
-- public.sire_abierto, public.sire_proteger_mes with the bloquear_mes_sire triggers (and
-- olvidar_meses_sire on the periods, for the months the lock remembers), public.sire_soportes,
-- public.sire_historial and public.sire_anotados; the rows the stored proposals and registers
-- keep of their documents (public.sire_filas); the archive of definitive registers and
-- constancias (public.sire_archivar, public.sire_recuperar) and the monthly control with its
-- internal close (public.sire_valores, public.sire_cruce, public.sire_mes, public.sire_control,
-- public.sire_cerrar).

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
  -- Tables with the month in their own columns skip the row's copy as jsonb (a stored
  -- proposal may be tens of megabytes).
  IF TG_TABLE_NAME IN ('partidas', 'comprobantes', 'documentos_tributarios', 'sire_preliminares') THEN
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

-- Tables that do not exist yet get their trigger at the first start after they appear. A
-- company restore (the superuser's session with zulk.restaurando set) opens the company's
-- months before it rewrites their rows, and closes them again after: a lookup per row there
-- would find every month open, at most of the rewrite's cost.
DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['comprobantes', 'partidas', 'documentos_asientos', 'documentos_tributarios'] LOOP
    CONTINUE WHEN to_regclass('public.' || t) IS NULL;
    EXECUTE format('CREATE OR REPLACE TRIGGER bloquear_mes_sire BEFORE INSERT OR UPDATE OR DELETE ON public.%I '
                   'FOR EACH ROW WHEN (session_user <> ''postgres'' '
                   'OR coalesce(current_setting(''zulk.restaurando'', true), '''') = '''') '
                   'EXECUTE FUNCTION public.sire_proteger_mes()', t);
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

-- Identities are keyed bytewise: equal in the database's collation exactly when equal byte for
-- byte, and an archive writes tens of thousands of them at once.
CREATE TABLE IF NOT EXISTS public.sire_anotados (
  ruc text NOT NULL,
  ejercicio int NOT NULL,
  mes int NOT NULL,
  libro text NOT NULL,
  clave text[] COLLATE "C" NOT NULL,
  PRIMARY KEY (ruc, clave, ejercicio, mes),
  FOREIGN KEY (ruc, ejercicio, mes) REFERENCES public.periodos (ruc, ejercicio, mes) ON DELETE CASCADE
);
DO $$
BEGIN
  IF (SELECT a.attcollation FROM pg_attribute a
      WHERE a.attrelid = 'public.sire_anotados'::regclass AND a.attname = 'clave') <> '"C"'::regcollation THEN
    ALTER TABLE public.sire_anotados ALTER COLUMN clave TYPE text[] COLLATE "C";
  END IF;
END
$$;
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

-- What of a document its comparable values read, each member looked up once: the planner
-- copies an inlined function's argument into every use, and finding a member costs more than
-- the arithmetic on it. A JSON null is no value, as it is in the object the report shows.
DO $$
BEGIN
  IF to_regtype('public.sire_campos') IS NULL THEN
    CREATE TYPE public.sire_campos AS (documento boolean, base text, descuento_base text, igv text,
                                       descuento_igv text, total text, exonerado text, inafecto text, no_gravado text,
                                       exportacion text, tipo_cambio text, moneda jsonb, fecha jsonb, identidad text,
                                       ruc_tercero text, razon_social jsonb, car jsonb, pago_aduana jsonb,
                                       modifica jsonb);
  END IF;
  IF to_regtype('public.sire_valor') IS NULL THEN
    CREATE TYPE public.sire_valor AS (base text, igv text, total text, fecha jsonb, moneda jsonb, tercero text,
                                      nombre jsonb, car jsonb, "pagoAduana" jsonb, desglose numeric[], tc numeric,
                                      modifica jsonb);
  END IF;
END
$$;

-- One expression each and no fixed search_path: the planner inlines them into the comparison's
-- rows instead of calling them for each of them.
CREATE OR REPLACE FUNCTION public.sire_campos(d jsonb)
RETURNS public.sire_campos
LANGUAGE sql IMMUTABLE
AS $$
  SELECT CASE WHEN d IS NOT NULL THEN ROW(
    true, d ->> 'base', d ->> 'descuentoBase', d ->> 'igv', d ->> 'descuentoIgv', d ->> 'total', d ->> 'exonerado',
    d ->> 'inafecto', d ->> 'noGravado', d ->> 'exportacion', d ->> 'tipoCambio', nullif(d -> 'moneda', 'null'),
    nullif(d -> 'fechaDocumento', 'null'), d ->> 'identidad', d ->> 'rucTercero', nullif(d -> 'razonSocial', 'null'),
    nullif(d -> 'car', 'null'), CASE WHEN d ? 'anioDam' THEN nullif(d -> 'vencimiento', 'null') END,
    -- The modified document of a note.
    CASE WHEN lpad(btrim(coalesce(d ->> 'tipoDocumento', '')), 2, '0') IN ('07', '08', '87', '88') THEN
      CASE WHEN d ? 'camposRce' THEN jsonb_path_query_array(d -> 'camposRce', '$[27 to 31]')
           ELSE jsonb_path_query_array(d -> 'camposRvie', '$[28 to 31]') END END)::public.sire_campos END
$$;
REVOKE ALL ON FUNCTION public.sire_campos(jsonb) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_campos(jsonb) FROM zulk_operadores;

-- A document's identity in a register. A purchase without `libro` is keyed as it stands: the
-- copy that adding the member makes costs nearly half as much as the identity itself. No
-- fixed search_path and only immutable calls (jsonb_build_object is stable), so that the
-- planner inlines it into its callers' rows: called, it costs as much again as the identity.
CREATE OR REPLACE FUNCTION public.sire_clave(doc jsonb, registro text)
RETURNS text[]
LANGUAGE sql IMMUTABLE
AS $$
  SELECT public.clave_compra(CASE WHEN registro = 'RVIE' OR doc ? 'libro'
                                  THEN doc || jsonb_object(ARRAY['libro', registro]) ELSE doc END)
$$;
REVOKE ALL ON FUNCTION public.sire_clave(jsonb, text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_clave(jsonb, text) FROM zulk_operadores;

-- What the control reads of a stored register's documents, in its order: each one's identity
-- and compared members typed, null where an element is no document; null where the register
-- has no list. The year's control reads these rows instead of taking hundreds of thousands of
-- documents out of their JSON and computing their identities at each request.
DO $$
BEGIN
  IF to_regtype('public.sire_fila') IS NULL THEN
    CREATE TYPE public.sire_fila AS (clave text[], campos public.sire_campos);
  END IF;
END
$$;
CREATE OR REPLACE FUNCTION public.sire_filas(datos jsonb, registro text)
RETURNS public.sire_fila[]
LANGUAGE sql IMMUTABLE STRICT
AS $$
  SELECT CASE WHEN jsonb_typeof(datos -> 'documentos') = 'array' THEN (
    SELECT coalesce(array_agg(CASE WHEN jsonb_typeof(e.value) = 'object'
                                   THEN ROW(public.sire_clave(e.value, registro),
                                            public.sire_campos(e.value))::public.sire_fila END
                              ORDER BY e.ordinality), '{}')
    FROM jsonb_array_elements(datos -> 'documentos') WITH ORDINALITY e) END
$$;
REVOKE ALL ON FUNCTION public.sire_filas(jsonb, text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_filas(jsonb, text) FROM zulk_operadores;

-- The stored proposals and registers keep their rows. A column built on other rules than
-- today's (its comment holds the definitions it was computed with) is made again, every row
-- computed anew; so is the list of identities alone that came before it.
DO $bloque$
DECLARE
  v_huella text := md5(pg_get_functiondef('public.sire_filas(jsonb, text)'::regprocedure)
                       || pg_get_functiondef('public.sire_campos(jsonb)'::regprocedure)
                       || pg_get_functiondef('public.sire_clave(jsonb, text)'::regprocedure)
                       || pg_get_functiondef('public.clave_compra(jsonb)'::regprocedure));
  v_tabla text;
  v_fuente text;
BEGIN
  FOR v_tabla, v_fuente IN VALUES ('sire_preliminares', 'propuesta'), ('sire_soportes', 'contenido') LOOP
    IF col_description(format('public.%I', v_tabla)::regclass,
                       (SELECT a.attnum FROM pg_attribute a
                        WHERE a.attrelid = format('public.%I', v_tabla)::regclass AND a.attname = 'filas'
                          AND NOT a.attisdropped)) IS DISTINCT FROM v_huella THEN
      EXECUTE format('ALTER TABLE public.%I DROP COLUMN IF EXISTS claves, DROP COLUMN IF EXISTS filas, '
                     'ADD COLUMN filas public.sire_fila[] GENERATED ALWAYS AS (public.sire_filas(%I, libro)) STORED',
                     v_tabla, v_fuente);
      EXECUTE format('COMMENT ON COLUMN public.%I.filas IS %L', v_tabla, v_huella);
    END IF;
  END LOOP;
END
$bloque$;
DROP FUNCTION IF EXISTS public.sire_claves(jsonb, text);

-- A register's observations, which the year's summary counts without reading the register.
ALTER TABLE public.sire_soportes ADD COLUMN IF NOT EXISTS alertas integer GENERATED ALWAYS AS (
  CASE WHEN jsonb_typeof(contenido -> 'observaciones') = 'array' THEN jsonb_array_length(contenido -> 'observaciones')
       ELSE 0 END) STORED;

-- A new version of a month's definitive register or constancia. The files were read and named
-- by the program; what the database can check again it checks: the parts' names and sizes, and
-- for a register every document's identity, company, month and CAR. The source is what the
-- program says it read from (a download with credentials typed on a workstation never passes
-- through the server), so "SUNAT" records a provenance and proves none.
CREATE OR REPLACE FUNCTION public.sire_archivar(empresa text, anio integer, periodo integer, registro text, tipo text,
                                                fuente text, partes jsonb, datos jsonb, anterior bigint)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
-- The register's identities stay in memory instead of spilling to a temporary file.
SET work_mem = '64MB'
AS $$
DECLARE
  v_perfil record;
  v_ultimo bigint;
  v_id bigint;
  v_mes text := lpad(anio::text, 4, '0') || lpad(periodo::text, 2, '0');
  v_campos text := CASE WHEN registro = 'RVIE' THEN 'camposRvie' ELSE 'camposRce' END;
  v_documentos jsonb;
  v_filas public.sire_fila[];
  v_malo boolean;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  PERFORM public.sire_abierto(empresa, anio, periodo);
  -- Two versions of one register and class are never written at once; the stale check follows.
  PERFORM pg_advisory_xact_lock(hashtextextended(empresa || '/' || anio || '/' || periodo || '/' || registro || '/' || tipo, 0));
  SELECT * INTO STRICT v_perfil FROM public.perfil_actual();
  SELECT coalesce(max(s.id), 0) INTO v_ultimo FROM public.sire_soportes s
  WHERE s.ruc = empresa AND s.ejercicio = anio AND s.mes = periodo AND s.libro = registro AND s.clase = tipo;
  IF v_ultimo IS DISTINCT FROM anterior THEN
    RAISE EXCEPTION 'Otro puesto actualizó el archivo. Vuelve a revisar el mes';
  END IF;
  IF jsonb_typeof(partes) IS DISTINCT FROM 'array' OR jsonb_array_length(partes) NOT BETWEEN 1 AND 64
     OR octet_length(partes::text) > 34000000
     OR EXISTS (SELECT FROM jsonb_array_elements(partes) p
                WHERE jsonb_typeof(p.value) IS DISTINCT FROM 'object'
                   OR jsonb_typeof(p.value -> 'nombre') IS DISTINCT FROM 'string'
                   OR jsonb_typeof(p.value -> 'contenido') IS DISTINCT FROM 'string'
                   OR p.value ->> 'contenido' = ''
                   OR (p.value ->> 'nombre') !~ '^[A-Za-z0-9_. ()-]{1,180}$'
                   OR lower(p.value ->> 'nombre') !~ CASE WHEN tipo = 'constancia' THEN '\.pdf$' ELSE '\.(txt|zip)$' END) THEN
    RAISE EXCEPTION 'Archivo no válido para el registro';
  END IF;
  IF tipo = 'registro' THEN
    -- The list taken out once: each taking copies it whole.
    v_documentos := datos -> 'documentos';
    IF jsonb_typeof(v_documentos) IS DISTINCT FROM 'array'
       OR jsonb_typeof(datos -> 'observaciones') IS DISTINCT FROM 'array'
       OR jsonb_array_length(v_documentos) + jsonb_array_length(datos -> 'observaciones') > 50000 THEN
      RAISE EXCEPTION 'Revisa el registro definitivo, empresa y mes';
    END IF;
  ELSIF datos IS NOT NULL OR jsonb_array_length(partes) <> 1 THEN
    RAISE EXCEPTION 'Constancia no válida';
  END IF;
  -- The version is written before its documents are checked, so that each identity is computed
  -- once, by the stored column: a refusal below takes the version back.
  INSERT INTO public.sire_soportes (ruc, ejercicio, mes, libro, clase, origen, autor, archivos, contenido)
  VALUES (empresa, anio, periodo, registro, tipo, fuente, v_perfil.nombre_completo, partes, datos)
  RETURNING id, filas INTO v_id, v_filas;
  IF tipo = 'registro' THEN
    -- The month's annotations follow the current version of its register, and only what changed
    -- is written: a new version is mostly the last one again, and every row written costs its two
    -- indexes and its period check. A key the month already holds is not written again, so no row
    -- meets a conflict. A document that fails leaves none, and the refusal takes back the removal.
    WITH leidos AS MATERIALIZED (
      SELECT d.clave,
             jsonb_typeof(d.doc) IS DISTINCT FROM 'object' OR d.clave IS NULL
             OR (d.doc -> v_campos ->> 0) IS DISTINCT FROM empresa
             OR (d.doc -> v_campos ->> 2) IS DISTINCT FROM v_mes
             OR btrim(coalesce(d.doc ->> 'car', '')) = '' AS malo
      FROM ROWS FROM (jsonb_array_elements(v_documentos), unnest(v_filas)) d (doc, clave, campos)),
    quitados AS (
      DELETE FROM public.sire_anotados a
      WHERE a.ruc = empresa AND a.ejercicio = anio AND a.mes = periodo AND a.libro = registro
        AND NOT EXISTS (SELECT FROM leidos l WHERE l.clave = a.clave)),
    anotados AS (
      INSERT INTO public.sire_anotados (ruc, ejercicio, mes, libro, clave)
      SELECT DISTINCT empresa, anio, periodo, registro, l.clave FROM leidos l
      WHERE NOT EXISTS (SELECT FROM leidos m WHERE m.malo)
        AND NOT EXISTS (SELECT FROM public.sire_anotados a
                        WHERE a.ruc = empresa AND a.clave = l.clave AND a.ejercicio = anio AND a.mes = periodo))
    SELECT EXISTS (SELECT FROM leidos l WHERE l.malo) INTO v_malo;
    IF v_malo THEN
      RAISE EXCEPTION 'Revisa el registro definitivo, empresa y mes';
    END IF;
  END IF;
  INSERT INTO public.sire_historial (ruc, ejercicio, mes, autor, usuario, accion, motivo, detalle)
  VALUES (empresa, anio, periodo, v_perfil.nombre_completo, v_perfil.user_id::uuid, registro || ' · ' || tipo, fuente,
          jsonb_build_object('archivo', v_id::text, 'partes',
            (SELECT jsonb_agg(jsonb_build_object('nombre', p.value ->> 'nombre',
                                                 'sha256', encode(sha256(decode(p.value ->> 'contenido', 'base64')), 'hex'))
                              ORDER BY p.ordinality)
             FROM jsonb_array_elements(partes) WITH ORDINALITY p)));
END
$$;
REVOKE ALL ON FUNCTION public.sire_archivar(text, integer, integer, text, text, text, jsonb, jsonb, bigint) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_archivar(text, integer, integer, text, text, text, jsonb, jsonb, bigint) FROM zulk_operadores;
GRANT EXECUTE ON FUNCTION public.sire_archivar(text, integer, integer, text, text, text, jsonb, jsonb, bigint) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.sire_recuperar(empresa text, anio integer, periodo integer, archivo bigint)
RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.exigir_empresa(empresa);
  RETURN (SELECT s.archivos FROM public.sire_soportes s
          WHERE s.id = archivo AND s.ruc = empresa AND s.ejercicio = anio AND s.mes = periodo);
END
$$;
REVOKE ALL ON FUNCTION public.sire_recuperar(text, integer, integer, bigint) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_recuperar(text, integer, integer, bigint) FROM zulk_operadores;
GRANT EXECUTE ON FUNCTION public.sire_recuperar(text, integer, integer, bigint) TO zulk_operadores;

-- The values of a document that the control compares, amounts converted to `destino` with
-- `tasa` (multiplied into soles, divided into dollars) and written with two decimals. The
-- comparison reads them typed, which costs a tenth of building the object it shows.
CREATE OR REPLACE FUNCTION public.sire_valor(c public.sire_campos, tasa numeric, destino text)
RETURNS public.sire_valor
LANGUAGE sql IMMUTABLE
AS $$
  SELECT CASE WHEN (c).documento THEN ROW(
    round(CASE WHEN destino = 'PEN'
               THEN (coalesce(public.numero_o_nulo((c).base), 0) + coalesce(public.numero_o_nulo((c).descuento_base), 0)) * tasa
               ELSE (coalesce(public.numero_o_nulo((c).base), 0) + coalesce(public.numero_o_nulo((c).descuento_base), 0)) / tasa
          END, 2)::text,
    round(CASE WHEN destino = 'PEN'
               THEN (coalesce(public.numero_o_nulo((c).igv), 0) + coalesce(public.numero_o_nulo((c).descuento_igv), 0)) * tasa
               ELSE (coalesce(public.numero_o_nulo((c).igv), 0) + coalesce(public.numero_o_nulo((c).descuento_igv), 0)) / tasa
          END, 2)::text,
    round(CASE WHEN destino = 'PEN' THEN public.numero_o_nulo((c).total) * tasa
               ELSE public.numero_o_nulo((c).total) / tasa END, 2)::text,
    (c).fecha,
    (c).moneda,
    coalesce(nullif((c).identidad, ''), nullif((c).ruc_tercero, ''), ''),
    (c).razon_social,
    (c).car,
    (c).pago_aduana,
    ARRAY[coalesce(public.numero_o_nulo((c).exonerado), 0), coalesce(public.numero_o_nulo((c).inafecto), 0),
          coalesce(public.numero_o_nulo((c).no_gravado), 0), coalesce(public.numero_o_nulo((c).exportacion), 0),
          coalesce(public.numero_o_nulo((c).descuento_base), 0), coalesce(public.numero_o_nulo((c).descuento_igv), 0)],
    CASE WHEN (c).moneda #>> '{}' IS DISTINCT FROM destino AND (c).tipo_cambio ~ '^[0-9]+(\.[0-9]+)?$'
         THEN (c).tipo_cambio::numeric END,
    (c).modifica)::public.sire_valor END
$$;
REVOKE ALL ON FUNCTION public.sire_valor(public.sire_campos, numeric, text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_valor(public.sire_campos, numeric, text) FROM zulk_operadores;

-- The same values as the object the report shows.
CREATE OR REPLACE FUNCTION public.sire_valores(d jsonb, tasa numeric, destino text)
RETURNS jsonb
LANGUAGE sql IMMUTABLE
AS $$
  SELECT to_jsonb(public.sire_valor(public.sire_campos(d), tasa, destino))
$$;
REVOKE ALL ON FUNCTION public.sire_valores(jsonb, numeric, text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_valores(jsonb, numeric, text) FROM zulk_operadores;

-- The comparison of one register over some months of a year: for each month the stored
-- proposal, the definitive register given (the id of its version, or null) and the books, one
-- row per month and document identity with its values,
-- its voucher and its difference labels. Other months' declarations are read only from
-- public.sire_anotados. Each identity's values are computed once (the fenced step) and its rows
-- stream through, none kept but the sources and their groups. The company's documents and the
-- annotations are joined by hash, once for all the months: looked up one by one, each probe
-- compares identities in the database's collation. No fixed search_path and no settings, so
-- that the caller's query takes it in and computes only the columns it reads: the year's
-- summary counts labels without building rows.
DROP FUNCTION IF EXISTS public.sire_comparacion(text, integer, integer, text, text, jsonb, jsonb);
DROP FUNCTION IF EXISTS public.sire_comparacion(text, integer, text, text, integer[], jsonb[], jsonb[]);
DROP FUNCTION IF EXISTS public.sire_comparacion(text, integer, text, text, integer[], jsonb[], jsonb[], jsonb[], jsonb[]);
CREATE OR REPLACE FUNCTION public.sire_comparacion(empresa text, anio integer, registro text, divisa text,
                                                   meses integer[], definitivos bigint[])
RETURNS TABLE (mes integer, clave text[], v_propuesta jsonb, v_definitivo jsonb, v_zulk jsonb, cambio boolean,
               asiento jsonb, contabilizado boolean, errores text[])
LANGUAGE sql STABLE
AS $$
  WITH dados AS MATERIALIZED (
    SELECT r.mes, r.soporte, p.ruc IS NOT NULL AND r.soporte IS NOT NULL AS ambos, r.soporte IS NOT NULL AS definitivo
    FROM unnest(meses, definitivos) r (mes, soporte)
    LEFT JOIN public.sire_preliminares p
      ON p.ruc = empresa AND p.ejercicio = anio AND p.mes = r.mes AND p.libro = registro AND p.propuesta IS NOT NULL),
  -- Each source document numbered by its month, side and place, one key to find it again by,
  -- with the members its values read, as the registers' stored rows hold them.
  fuentes AS MATERIALIZED (
    SELECT r.mes, f.lado, ((r.mes::bigint * 2 + f.lado) << 32) + e.n AS n, e.campos, e.clave
    FROM dados r
    CROSS JOIN LATERAL (
      SELECT 0, p.filas FROM public.sire_preliminares p
      WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = r.mes AND p.libro = registro
      UNION ALL
      SELECT 1, s.filas FROM public.sire_soportes s WHERE s.id = r.soporte) f (lado, filas)
    CROSS JOIN LATERAL unnest(f.filas) WITH ORDINALITY e (clave, campos, n)
    WHERE (e.campos).documento),
  grupos AS MATERIALIZED (
    SELECT f.mes, f.clave, min(f.n) FILTER (WHERE f.lado = 0) AS o_prop, count(*) FILTER (WHERE f.lado = 0) AS n_prop,
           min(f.n) FILTER (WHERE f.lado = 1) AS o_def, count(*) FILTER (WHERE f.lado = 1) AS n_def
    FROM fuentes f WHERE f.clave IS NOT NULL GROUP BY f.mes, f.clave),
  libros AS (
    SELECT d.mes, d.clave FROM public.documentos_tributarios d
    WHERE d.ruc = empresa AND d.ejercicio = anio AND d.mes = ANY (meses) AND (d.clave[1] = 'RVIE') = (registro = 'RVIE')
    UNION
    SELECT c.mes, d.clave FROM public.comprobantes c
    JOIN public.documentos_asientos a ON a.comprobante = c.id
    JOIN public.documentos_tributarios d ON d.id = a.documento
    WHERE c.ruc = empresa AND c.ejercicio = anio AND c.mes = ANY (meses) AND (d.clave[1] = 'RVIE') = (registro = 'RVIE')),
  -- Every later step joins on one key of its own: with two, a plan may join on one and filter
  -- the other, row against row.
  claves AS MATERIALIZED (
    SELECT row_number() OVER () AS fila, coalesce(g.mes, b.mes) AS mes, coalesce(g.clave, b.clave) AS clave,
           g.o_prop, g.n_prop, g.o_def, g.n_def
    FROM grupos g FULL JOIN libros b ON b.mes = g.mes AND b.clave = g.clave),
  otros AS (
    SELECT k.fila, string_agg(lpad(n.mes::text, 2, '0') || '/' || lpad(n.ejercicio::text, 4, '0'), ', '
                              ORDER BY n.ejercicio, n.mes) AS otros
    FROM claves k JOIN public.sire_anotados n ON n.ruc = empresa AND n.clave = k.clave
    WHERE (n.ejercicio, n.mes) <> (anio, k.mes)
    GROUP BY k.fila),
  -- Identities compared bytewise, as the database's collation compares them for equality:
  -- the company's documents are hashed instead of probed in their index. Of a document, as of a
  -- voucher below, only what the rows read goes on.
  documentos AS MATERIALIZED (
    SELECT k.fila, k.mes, t.id, t.origen, public.sire_campos(t.datos) AS campos, t.datos ->> 'moneda' AS moneda,
           t.ejercicio, t.mes AS t_mes
    FROM claves k
    JOIN public.documentos_tributarios t ON t.ruc = empresa AND t.clave = k.clave COLLATE "C"),
  -- The voucher shown: one of this month first, then the smallest id. What the rows read of a
  -- voucher is taken before the choice (the fenced step): sorted with the links, every request
  -- would go through the sort, to a temporary file.
  enlaces AS MATERIALIZED (
    SELECT DISTINCT ON (v.fila) v.fila, v.id, count(*) OVER (PARTITION BY v.fila) AS n, v.numero, v.fecha, v.revision,
           v.moneda, v.ejercicio, v.mes, v.subdiario, v.redondeo, v.tipo_cambio, v.pedidas, v.amarradas
    FROM (SELECT x.fila, x.mes AS mes_fila, c.id, c.numero, c.fecha, c.revision, c.moneda, c.ejercicio, c.mes, c.subdiario,
                 c.solicitud ? 'redondeo' AS redondeo, c.solicitud ->> 'tipoCambio' AS tipo_cambio,
                 CASE WHEN jsonb_typeof(c.solicitud -> 'lineas') = 'array'
                      THEN jsonb_array_length(c.solicitud -> 'lineas') ELSE 0 END AS pedidas,
                 c.solicitud -> 'amarre' -> 'lineas' AS amarradas
          FROM documentos x
          JOIN public.documentos_asientos a ON a.documento = x.id
          JOIN public.comprobantes c ON c.id = a.comprobante
          OFFSET 0) v
    ORDER BY v.fila, (v.ejercicio = anio AND v.mes = v.mes_fila) DESC, v.id),
  -- Each voucher shown once, however many documents show it.
  asientos AS MATERIALIZED (
    SELECT DISTINCT ON (v.id) v.id, v.pedidas, v.amarradas FROM enlaces v),
  -- The lines the posting request listed, without the destination lines it tied.
  lineas AS (
    SELECT c.id, sum(p.debe) AS total_diario, sum(p.debe - p.haber) FILTER (WHERE p.cuenta LIKE '40111%') AS igv_diario
    FROM asientos c JOIN public.partidas p ON p.comprobante = c.id
    WHERE p.secuencia <= c.pedidas AND NOT coalesce(c.amarradas @> to_jsonb(p.secuencia), false)
    GROUP BY c.id),
  compartidos AS (
    SELECT a.comprobante AS id FROM public.documentos_asientos a
    WHERE a.comprobante IN (SELECT c.id FROM asientos c)
    GROUP BY a.comprobante HAVING count(*) > 1),
  datos AS (
    SELECT k.mes, k.clave, r.ambos AS dados, r.definitivo AS con_definitivo,
           p.campos AS prop, coalesce(k.n_prop, 0) AS n_prop, d.campos AS defi, coalesce(k.n_def, 0) AS n_def,
           t.id AS documento, t.origen, t.campos,
           t.id IS NOT NULL AND t.ejercicio = anio AND t.t_mes = k.mes AS presente,
           coalesce(e.n, 0) AS asientos, e.id AS comprobante, e.numero, e.fecha, e.revision, e.moneda, e.redondeo, s.codigo,
           e.id IS NOT NULL AND e.ejercicio = anio AND e.mes = k.mes AS en_mes,
           o.otros, h.id IS NOT NULL AS compartido,
           -- Only a request that records a rounding can have it recognised.
           CASE WHEN e.redondeo THEN (
             SELECT public.sire_ajuste_contable(tt, cc) FROM public.documentos_tributarios tt, public.comprobantes cc
             WHERE tt.id = t.id AND cc.id = e.id) END AS ajuste,
           coalesce(l.total_diario, 0) * CASE WHEN k.clave[2] IN ('07', '87') THEN -1 ELSE 1 END AS total_diario,
           coalesce(l.igv_diario, 0) * CASE WHEN registro = 'RVIE' THEN -1 ELSE 1 END AS igv_diario,
           CASE WHEN t.id IS NULL OR t.origen = 'SIRE' OR t.moneda IS NOT DISTINCT FROM divisa THEN 1
                WHEN e.tipo_cambio ~ '^[0-9]{1,4}([.][0-9]{1,6})?$' AND e.tipo_cambio::numeric <> 0
                THEN e.tipo_cambio::numeric
           END AS tasa
    FROM claves k
    JOIN dados r ON r.mes = k.mes
    LEFT JOIN fuentes p ON p.n = k.o_prop
    LEFT JOIN fuentes d ON d.n = k.o_def
    LEFT JOIN otros o ON o.fila = k.fila
    LEFT JOIN documentos t ON t.fila = k.fila
    LEFT JOIN enlaces e ON e.fila = k.fila
    LEFT JOIN public.subdiarios s ON s.ruc = empresa AND s.clave = e.subdiario
    LEFT JOIN lineas l ON l.id = e.id
    LEFT JOIN compartidos h ON h.id = e.id
    OFFSET 0),
  -- Equal fields make equal values: a side whose fields are byte for byte the definitive
  -- register's (the books' only at the rate 1) takes its values instead of computing them again.
  iguales AS (
    SELECT x.*, coalesce(x.prop *= x.defi, false) AS prop_igual,
           coalesce(x.tasa = 1 AND x.campos *= x.defi, false) AS zulk_igual
    FROM datos x
    OFFSET 0),
  calculados AS (
    SELECT x.*, public.sire_valor(x.defi, 1, divisa) AS v_def,
           public.sire_valor(CASE WHEN NOT x.prop_igual THEN x.prop END, 1, divisa) AS v_prop_propio,
           public.sire_valor(CASE WHEN NOT x.zulk_igual THEN x.campos END, x.tasa, divisa) AS v_zulk_propio
    FROM iguales x
    OFFSET 0),
  valores AS (
    SELECT x.*, CASE WHEN x.prop_igual THEN x.v_def ELSE x.v_prop_propio END AS v_prop,
           CASE WHEN x.zulk_igual THEN x.v_def ELSE x.v_zulk_propio END AS v_zulk, x.n_def > 0 AS def
    FROM calculados x
    OFFSET 0)
  SELECT y.mes, y.clave, to_jsonb(y.v_prop), to_jsonb(y.v_def), to_jsonb(y.v_zulk),
    y.dados
      AND (y.n_prop > 1
           OR ROW((y.v_prop).base, (y.v_prop).igv, (y.v_prop).total, (y.v_prop).fecha, (y.v_prop).moneda,
                  (y.v_prop).tercero, (y.v_prop)."pagoAduana", (y.v_prop).desglose, (y.v_prop).tc, (y.v_prop).modifica)
              IS DISTINCT FROM
              ROW((y.v_def).base, (y.v_def).igv, (y.v_def).total, (y.v_def).fecha, (y.v_def).moneda,
                  (y.v_def).tercero, (y.v_def)."pagoAduana", (y.v_def).desglose, (y.v_def).tc, (y.v_def).modifica)),
    CASE WHEN y.comprobante IS NOT NULL THEN jsonb_build_object(
      'id', y.comprobante, 'codigo', y.codigo, 'numero', y.numero, 'fecha', y.fecha, 'revision', y.revision,
      'total', y.total_diario::text, 'igv', y.igv_diario::text, 'ajuste', y.ajuste -> 'ajustada', 'redondeo', y.ajuste) END,
    y.en_mes,
    array_remove(ARRAY[
      CASE WHEN y.n_def > 1 THEN 'Duplicado en definitivo' END,
      CASE WHEN y.otros IS NOT NULL AND (y.en_mes OR y.def) THEN 'Anotado en ' || y.otros END,
      CASE WHEN y.asientos > 1 THEN 'Varios asientos' END,
      CASE WHEN y.def AND y.documento IS NULL THEN 'Falta en Zulk'
           WHEN (y.def OR y.presente) AND y.asientos = 0 THEN 'Sin contabilizar'
           WHEN (y.def OR y.presente) AND NOT y.en_mes THEN 'Otro período'
           WHEN NOT y.def AND y.en_mes AND y.con_definitivo THEN 'Falta en definitivo' END,
      CASE WHEN y.en_mes AND y.compartido THEN 'Asiento compartido' END,
      CASE WHEN y.en_mes AND y.ajuste IS NULL
                AND (y.redondeo
                     -- Only a total a cent away from base plus IGV can be a rounding case: the test
                     -- is cheap, the case's own reading of the document is not.
                     OR (y.origen = 'SIRE'
                         AND abs(public.numero_o_nulo((y.campos).total) - public.numero_o_nulo((y.campos).igv)
                                 - public.numero_o_nulo((y.campos).base)) = 0.01
                         AND public.redondeo_sire((SELECT t.datos FROM public.documentos_tributarios t
                                                   WHERE t.id = y.documento)) IS NOT NULL))
           THEN 'Redondeo contable sin verificar' END,
      CASE WHEN y.en_mes AND (y.origen = 'Asiento' OR (y.v_zulk).total IS NULL) THEN 'Sin desglose de base' END,
      CASE WHEN y.en_mes AND (y.moneda IS DISTINCT FROM divisa OR y.tasa IS NULL) THEN 'Moneda o tipo de cambio' END,
      CASE WHEN y.en_mes AND y.total_diario IS DISTINCT FROM (y.v_zulk).total::numeric THEN 'Total del asiento' END,
      CASE WHEN y.en_mes AND y.igv_diario IS DISTINCT FROM (y.v_zulk).igv::numeric THEN 'IGV del asiento' END,
      CASE WHEN y.en_mes AND y.def AND (y.v_zulk).base IS DISTINCT FROM (y.v_def).base THEN 'Base' END,
      CASE WHEN y.en_mes AND y.def AND (y.v_zulk).igv IS DISTINCT FROM (y.v_def).igv THEN 'IGV' END,
      CASE WHEN y.en_mes AND y.def AND (y.v_zulk).total IS DISTINCT FROM (y.v_def).total THEN 'Total' END,
      CASE WHEN y.en_mes AND y.def AND (y.v_zulk).fecha IS DISTINCT FROM (y.v_def).fecha THEN 'Fecha' END,
      CASE WHEN y.en_mes AND y.def AND (y.v_zulk).moneda IS DISTINCT FROM (y.v_def).moneda THEN 'Moneda' END,
      CASE WHEN y.en_mes AND y.def AND y.origen = 'SIRE' AND (y.v_zulk).tc IS DISTINCT FROM (y.v_def).tc
           THEN 'Tipo de cambio SIRE' END,
      CASE WHEN y.en_mes AND y.def AND (y.v_zulk).modifica IS DISTINCT FROM (y.v_def).modifica
           THEN 'Documento modificado' END,
      CASE WHEN y.en_mes AND y.def AND (y.v_zulk)."pagoAduana" IS DISTINCT FROM (y.v_def)."pagoAduana"
           THEN 'Fecha de pago de aduana' END,
      CASE WHEN y.en_mes AND y.def AND y.origen = 'SIRE' AND (y.v_zulk).desglose IS DISTINCT FROM (y.v_def).desglose
           THEN 'Desglose fiscal' END,
      CASE WHEN y.en_mes AND y.def AND btrim((y.v_zulk).tercero, '-') IS DISTINCT FROM btrim((y.v_def).tercero, '-')
           THEN 'Identificación' END], NULL)
  FROM valores y
$$;
REVOKE ALL ON FUNCTION public.sire_comparacion(text, integer, text, text, integer[], bigint[]) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_comparacion(text, integer, text, text, integer[], bigint[]) FROM zulk_operadores;

-- The comparison's rows as the detailed report shows them, and their counts for the summary.
-- The month's steps fit the working memory given, instead of going through temporary files.
-- One plan for every month of the session. `definitivo` is the id of the register's version.
DROP FUNCTION IF EXISTS public.sire_cruce(text, integer, integer, text, text, jsonb, jsonb);
CREATE OR REPLACE FUNCTION public.sire_cruce(empresa text, anio integer, periodo integer, registro text, divisa text,
                                             definitivo bigint)
RETURNS TABLE (fila jsonb)
LANGUAGE sql STABLE
SET search_path = pg_catalog
SET work_mem = '64MB'
SET plan_cache_mode = force_generic_plan
AS $$
  SELECT jsonb_build_object('clave', to_jsonb(c.clave), 'propuesta', c.v_propuesta, 'definitivo', c.v_definitivo,
                            'zulk', c.v_zulk, 'cambio', c.cambio, 'asiento', c.asiento, 'contabilizado', c.contabilizado,
                            'errores', to_jsonb(c.errores))
  FROM public.sire_comparacion(empresa, anio, registro, divisa, ARRAY[periodo], ARRAY[definitivo]) c
$$;
REVOKE ALL ON FUNCTION public.sire_cruce(text, integer, integer, text, text, bigint) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_cruce(text, integer, integer, text, text, bigint) FROM zulk_operadores;

-- The counts of a register's rows in each of the months given.
DROP FUNCTION IF EXISTS public.sire_cuentas(text, integer, integer, text, text, jsonb, jsonb);
DROP FUNCTION IF EXISTS public.sire_cuentas(text, integer, text, text, integer[], jsonb[], jsonb[]);
DROP FUNCTION IF EXISTS public.sire_cuentas(text, integer, text, text, integer[], jsonb[], jsonb[], jsonb[], jsonb[]);
CREATE OR REPLACE FUNCTION public.sire_cuentas(empresa text, anio integer, registro text, divisa text,
                                               meses integer[], definitivos bigint[])
RETURNS TABLE (mes integer, contables bigint, pendientes bigint, cambios bigint)
LANGUAGE sql STABLE
SET search_path = pg_catalog
SET work_mem = '64MB'
SET plan_cache_mode = force_generic_plan
AS $$
  SELECT c.mes, count(*) FILTER (WHERE c.contabilizado), count(*) FILTER (WHERE cardinality(c.errores) > 0),
         count(*) FILTER (WHERE c.cambio)
  FROM public.sire_comparacion(empresa, anio, registro, divisa, meses, definitivos) c
  GROUP BY c.mes
$$;
REVOKE ALL ON FUNCTION public.sire_cuentas(text, integer, text, text, integer[], bigint[]) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_cuentas(text, integer, text, text, integer[], bigint[]) FROM zulk_operadores;

-- The summary's counts of the months given, {"<mes>": {"RCE": {"contables", "pendientes",
-- "cambios"}, "RVIE": ...}}, for each register that has a proposal or a definitive register in
-- that month: one comparison per register for all those months.
CREATE OR REPLACE FUNCTION public.sire_cuentas_meses(empresa text, anio integer, meses integer[], divisa text)
RETURNS jsonb
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog
AS $$
DECLARE
  v_libro text;
  v_meses integer[];
  v_definitivos bigint[];
  v_cuentas jsonb := '{}';
  v record;
BEGIN
  FOREACH v_libro IN ARRAY ARRAY['RCE', 'RVIE'] LOOP
    SELECT array_agg(m.mes ORDER BY m.mes), array_agg(d.id ORDER BY m.mes)
    INTO v_meses, v_definitivos
    FROM unnest(meses) m (mes)
    LEFT JOIN public.sire_preliminares p
      ON p.ruc = empresa AND p.ejercicio = anio AND p.mes = m.mes AND p.libro = v_libro
    LEFT JOIN LATERAL (
      SELECT s.id FROM public.sire_soportes s
      WHERE s.ruc = empresa AND s.ejercicio = anio AND s.mes = m.mes AND s.libro = v_libro AND s.clase = 'registro'
      ORDER BY s.id DESC LIMIT 1) d ON true
    WHERE p.propuesta IS NOT NULL OR d.id IS NOT NULL;
    CONTINUE WHEN v_meses IS NULL;
    -- A month whose comparison has no rows counts none.
    FOR v IN SELECT m.mes, coalesce(c.contables, 0) AS contables, coalesce(c.pendientes, 0) AS pendientes,
                    coalesce(c.cambios, 0) AS cambios
             FROM unnest(v_meses) m (mes)
             LEFT JOIN public.sire_cuentas(empresa, anio, v_libro, divisa, v_meses, v_definitivos) c
               ON c.mes = m.mes LOOP
      v_cuentas := jsonb_set(v_cuentas, ARRAY[v.mes::text], coalesce(v_cuentas -> v.mes::text, '{}')
        || jsonb_build_object(v_libro, jsonb_build_object('contables', v.contables, 'pendientes', v.pendientes,
                                                          'cambios', v.cambios)));
    END LOOP;
  END LOOP;
  RETURN v_cuentas;
END
$$;
REVOKE ALL ON FUNCTION public.sire_cuentas_meses(text, integer, integer[], text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_cuentas_meses(text, integer, integer[], text) FROM zulk_operadores;

-- One month's SIRE report and state. The summary (`detalle` false) skips the comparison of a
-- register that has neither a proposal nor a definitive register and only counts its booked
-- documents, or takes the counts of public.sire_cuentas_meses given in `cuentas` (those of the
-- year come from one comparison); the detailed report adds the rows, the signature and the
-- history.
CREATE OR REPLACE FUNCTION public.sire_informe(empresa text, anio integer, periodo integer, detalle boolean,
                                               cuentas jsonb)
RETURNS jsonb
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog
AS $$
DECLARE
  v_periodo public.periodos;
  v_moneda text;
  v_informe jsonb;
  v_diferencias bigint := 0;
  v_definitivos integer := 0;
  v_actividad boolean := false;
  v_n bigint;
  v_libro text;
  v_con_propuesta boolean;
  v_propuestos integer;
  v_avisos jsonb;
  v_version uuid;
  v_soporte bigint;
  v_leidos integer;
  v_alertas integer;
  v_observaciones jsonb;
  v_registro jsonb;
  v_constancia jsonb;
  v_filas jsonb;
  v_reporte jsonb;
  v_contables bigint;
  v_pendientes bigint;
  v_cambios bigint;
  v_historia bigint;
BEGIN
  SELECT * INTO v_periodo FROM public.periodos p WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo;
  IF NOT FOUND THEN
    RETURN jsonb_build_object('mes', periodo, 'estado', 'Sin abrir');
  END IF;
  SELECT e.moneda INTO v_moneda FROM public.empresas e WHERE e.ruc = empresa;
  v_informe := jsonb_build_object('mes', periodo, 'cerrado', v_periodo.cerrado_sire, 'moneda', v_moneda);
  IF NOT detalle AND cuentas IS NULL THEN
    cuentas := public.sire_cuentas_meses(empresa, anio, ARRAY[periodo], v_moneda) -> periodo::text;
  END IF;

  IF v_periodo.migracion IS NOT NULL THEN
    v_n := public.pendientes_migracion(v_periodo.migracion);
    IF v_n > 0 THEN
      v_informe := v_informe || jsonb_build_object('migracionPendiente', v_n);
      v_diferencias := v_diferencias + v_n;
    END IF;
  END IF;
  IF v_periodo.auditoria_destinos IS NOT NULL THEN
    v_informe := v_informe || jsonb_build_object(
      'revisionesDestinos', CASE WHEN jsonb_typeof(v_periodo.auditoria_destinos) = 'array'
                                 THEN jsonb_array_length(v_periodo.auditoria_destinos) ELSE 0 END,
      'firmaDestinos', md5(v_periodo.auditoria_destinos::text));
  END IF;
  IF EXISTS (SELECT FROM public.comprobantes c WHERE c.ruc = empresa AND c.ejercicio = anio AND c.mes = periodo) THEN
    v_n := coalesce((public.panorama_destinos(empresa, anio, periodo) ->> 'pendientes')::bigint, 0);
    v_informe := v_informe || jsonb_build_object('destinosPendientes', v_n);
    v_diferencias := v_diferencias + v_n;
  END IF;

  FOREACH v_libro IN ARRAY ARRAY['RCE', 'RVIE'] LOOP
    -- The summary counts a register's documents in its stored rows, without reading the register.
    SELECT s.propuesta IS NOT NULL, cardinality(s.filas), CASE WHEN detalle THEN s.propuesta -> 'observaciones' END,
           s.version
    INTO v_con_propuesta, v_propuestos, v_avisos, v_version
    FROM public.sire_preliminares s
    WHERE s.ruc = empresa AND s.ejercicio = anio AND s.mes = periodo AND s.libro = v_libro;
    v_con_propuesta := coalesce(v_con_propuesta, false);
    SELECT jsonb_build_object('id', s.id::text, 'origen', s.origen, 'autor', s.autor, 'fecha', s.fecha), s.id,
           cardinality(s.filas), s.alertas, CASE WHEN detalle THEN s.contenido -> 'observaciones' END
    INTO v_registro, v_soporte, v_leidos, v_alertas, v_observaciones
    FROM public.sire_soportes s
    WHERE s.ruc = empresa AND s.ejercicio = anio AND s.mes = periodo AND s.libro = v_libro AND s.clase = 'registro'
    ORDER BY s.id DESC LIMIT 1;
    SELECT jsonb_build_object('id', s.id::text, 'origen', s.origen, 'autor', s.autor, 'fecha', s.fecha)
    INTO v_constancia
    FROM public.sire_soportes s
    WHERE s.ruc = empresa AND s.ejercicio = anio AND s.mes = periodo AND s.libro = v_libro AND s.clase = 'constancia'
    ORDER BY s.id DESC LIMIT 1;
    IF v_registro IS NOT NULL THEN
      v_definitivos := v_definitivos + 1;
    END IF;

    v_filas := NULL;
    IF detalle THEN
      SELECT coalesce(jsonb_agg(c.fila ORDER BY c.fila -> 'clave'), '[]'),
             count(*) FILTER (WHERE (c.fila ->> 'contabilizado')::boolean),
             count(*) FILTER (WHERE jsonb_array_length(c.fila -> 'errores') > 0),
             count(*) FILTER (WHERE (c.fila ->> 'cambio')::boolean)
      INTO v_filas, v_contables, v_pendientes, v_cambios
      FROM public.sire_cruce(empresa, anio, periodo, v_libro, v_moneda, v_soporte) c;
    ELSIF v_con_propuesta OR v_registro IS NOT NULL THEN
      -- The summary only counts: it builds, sorts and gathers no row.
      v_contables := (cuentas -> v_libro ->> 'contables')::bigint;
      v_pendientes := (cuentas -> v_libro ->> 'pendientes')::bigint;
      v_cambios := (cuentas -> v_libro ->> 'cambios')::bigint;
    ELSE
      SELECT count(DISTINCT d.id) INTO v_contables
      FROM public.comprobantes c
      JOIN public.documentos_asientos a ON a.comprobante = c.id
      JOIN public.documentos_tributarios d ON d.id = a.documento
      WHERE c.ruc = empresa AND c.ejercicio = anio AND c.mes = periodo AND (d.clave[1] = 'RVIE') = (v_libro = 'RVIE');
      v_pendientes := 0;
      v_cambios := 0;
    END IF;
    v_pendientes := v_pendientes + coalesce(v_alertas, 0);
    v_diferencias := v_diferencias + v_pendientes;
    v_actividad := v_actividad OR v_con_propuesta OR v_registro IS NOT NULL OR v_contables > 0;

    v_reporte := jsonb_build_object(
      'propuestos', v_propuestos, 'leidos', v_leidos,
      'contables', v_contables, 'pendientes', v_pendientes, 'cambios', v_cambios);
    IF v_registro IS NOT NULL THEN
      v_reporte := v_reporte || jsonb_build_object('registro', v_registro);
    END IF;
    IF v_constancia IS NOT NULL THEN
      v_reporte := v_reporte || jsonb_build_object('constancia', v_constancia);
    END IF;
    IF detalle THEN
      v_reporte := v_reporte || jsonb_build_object(
        'filas', v_filas,
        'alertas', coalesce(v_observaciones, '[]'),
        'version', v_version,
        'avisos', coalesce(v_avisos, '[]'));
    END IF;
    v_informe := v_informe || jsonb_build_object(v_libro, v_reporte);
  END LOOP;

  -- The signature covers the report and the latest history row, so that any SIRE write of the
  -- month between the screen and a close refuses the close.
  IF detalle THEN
    SELECT max(h.id) INTO v_historia FROM public.sire_historial h
    WHERE h.ruc = empresa AND h.ejercicio = anio AND h.mes = periodo;
    v_informe := v_informe || jsonb_build_object(
      'firma', encode(sha256(convert_to(v_informe::text || coalesce(v_historia, 0)::text, 'UTF8')), 'hex'));
    v_informe := v_informe || jsonb_build_object('historial', (
      SELECT coalesce(jsonb_agg(jsonb_build_object('fecha', h.fecha, 'autor', h.autor, 'accion', h.accion,
                                                   'motivo', h.motivo, 'detalle', h.detalle) ORDER BY h.id DESC), '[]')
      FROM public.sire_historial h WHERE h.ruc = empresa AND h.ejercicio = anio AND h.mes = periodo));
  END IF;

  RETURN v_informe || jsonb_build_object('estado',
    CASE WHEN v_periodo.cerrado_sire THEN 'Cerrado'
         WHEN v_diferencias > 0 THEN 'Diferencias'
         WHEN v_definitivos < 2 AND NOT v_actividad THEN 'Pendiente'
         WHEN v_definitivos < 2 THEN 'En proceso'
         ELSE 'Conciliado' END);
END
$$;
REVOKE ALL ON FUNCTION public.sire_informe(text, integer, integer, boolean, jsonb) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_informe(text, integer, integer, boolean, jsonb) FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.sire_mes(empresa text, anio integer, periodo integer, detalle boolean)
RETURNS jsonb
LANGUAGE sql STABLE
SET search_path = pg_catalog
AS $$
  SELECT public.sire_informe(empresa, anio, periodo, detalle, NULL)
$$;
REVOKE ALL ON FUNCTION public.sire_mes(text, integer, integer, boolean) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_mes(text, integer, integer, boolean) FROM zulk_operadores;

-- The company and month a control is asked for: 0 is the year.
CREATE OR REPLACE FUNCTION public.sire_exigir_mes(empresa text, periodo integer)
RETURNS void
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.exigir_empresa(empresa);
  IF periodo IS NULL OR periodo NOT BETWEEN 0 AND 12 THEN
    RAISE EXCEPTION 'Mes inválido';
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.sire_exigir_mes(text, integer) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_exigir_mes(text, integer) FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.sire_control(empresa text, anio integer, periodo integer)
RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_cuentas jsonb;
BEGIN
  PERFORM public.sire_exigir_mes(empresa, periodo);
  IF periodo = 0 THEN
    v_cuentas := public.sire_cuentas_meses(empresa, anio, ARRAY(SELECT generate_series(1, 12)),
                                     (SELECT e.moneda FROM public.empresas e WHERE e.ruc = empresa));
    RETURN (SELECT jsonb_agg(public.sire_informe(empresa, anio, m, false, coalesce(v_cuentas -> m::text, '{}')) ORDER BY m)
            FROM generate_series(1, 12) m);
  END IF;
  RETURN public.sire_mes(empresa, anio, periodo, true);
END
$$;
REVOKE ALL ON FUNCTION public.sire_control(text, integer, integer) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_control(text, integer, integer) FROM zulk_operadores;
GRANT EXECUTE ON FUNCTION public.sire_control(text, integer, integer) TO zulk_operadores;

-- What the archive reads of a month's control: whether it is closed and the accounting
-- currency, as the report states them; null for a month without a period.
CREATE OR REPLACE FUNCTION public.sire_cabecera(empresa text, anio integer, periodo integer)
RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.sire_exigir_mes(empresa, periodo);
  RETURN (SELECT jsonb_build_object('cerrado', p.cerrado_sire, 'moneda', e.moneda)
          FROM public.periodos p JOIN public.empresas e ON e.ruc = p.ruc
          WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo);
END
$$;
REVOKE ALL ON FUNCTION public.sire_cabecera(text, integer, integer) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_cabecera(text, integer, integer) FROM zulk_operadores;
GRANT EXECUTE ON FUNCTION public.sire_cabecera(text, integer, integer) TO zulk_operadores;

-- The internal close and reopening of a month, against the exact report the screen showed.
-- The period row is taken FOR UPDATE before the report is computed: writes of the month in
-- progress end first, and later ones wait and then find the month closed.
CREATE OR REPLACE FUNCTION public.sire_cerrar(empresa text, anio integer, periodo integer, cerrar boolean, firma text,
                                              motivo text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_perfil record;
  v_motivo text := btrim(coalesce(motivo, ''));
  v_periodo public.periodos;
  v_informe jsonb;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  SELECT * INTO STRICT v_perfil FROM public.perfil_actual();
  IF v_perfil.rol IS DISTINCT FROM 'administrador' AND v_perfil.rol IS DISTINCT FROM 'jefe' THEN
    RAISE EXCEPTION 'Solo un administrador o jefe puede cerrar o reabrir el mes';
  END IF;
  IF char_length(v_motivo) NOT BETWEEN 5 AND 500 THEN
    RAISE EXCEPTION 'Indica el motivo (5 a 500 caracteres)';
  END IF;
  SELECT * INTO STRICT v_periodo FROM public.periodos p
  WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo FOR UPDATE;
  IF cerrar AND v_periodo.migracion IS NOT NULL AND public.pendientes_migracion(v_periodo.migracion) > 0 THEN
    RAISE EXCEPTION 'Regulariza los pendientes de migración antes de cerrar el período';
  END IF;
  v_informe := public.sire_mes(empresa, anio, periodo, true);
  IF v_periodo.cerrado_sire IS NOT DISTINCT FROM cerrar OR v_informe ->> 'firma' IS DISTINCT FROM firma THEN
    RAISE EXCEPTION 'El período cambió. Actualiza y revisa de nuevo';
  END IF;
  IF cerrar AND coalesce((v_informe ->> 'destinosPendientes')::bigint, 0) > 0 THEN
    RAISE EXCEPTION 'Revisa la conciliación mensual de destinos antes de cerrar el mes';
  END IF;
  IF cerrar AND (v_informe ->> 'estado' IS DISTINCT FROM 'Conciliado' OR v_informe ->> 'moneda' IS NULL) THEN
    RAISE EXCEPTION 'Se necesitan los dos registros definitivos conciliados y moneda contable';
  END IF;
  UPDATE public.periodos p SET cerrado_sire = cerrar
  WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo;
  INSERT INTO public.sire_historial (ruc, ejercicio, mes, autor, usuario, accion, motivo, detalle)
  VALUES (empresa, anio, periodo, v_perfil.nombre_completo, v_perfil.user_id::uuid,
          CASE WHEN cerrar THEN 'Cierre interno' ELSE 'Reapertura' END, v_motivo,
          jsonb_build_object('firma', firma,
                             'RCE', v_informe -> 'RCE' -> 'registro' -> 'id',
                             'RVIE', v_informe -> 'RVIE' -> 'registro' -> 'id'));
END
$$;
REVOKE ALL ON FUNCTION public.sire_cerrar(text, integer, integer, boolean, text, text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_cerrar(text, integer, integer, boolean, text, text) FROM zulk_operadores;
GRANT EXECUTE ON FUNCTION public.sire_cerrar(text, integer, integer, boolean, text, text) TO zulk_operadores;
