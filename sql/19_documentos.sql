-- Tax documents of the purchase and sales registers and their links to vouchers:
-- public.documentos_tributarios, public.documentos_asientos, the identity public.clave_compra,
-- the intake public.recibir_documentos (and public.recibir_compras); the link of posted
-- vouchers public.vincular_compras with its trigger registrar_compras and its one-time
-- backfills; the tray public.listar_documentos, public.redondeo_sire and public.retirar_documento.

-- The identity is stored in every document and may be indexed over vouchers: when its rules
-- change, every stored identity and every index built on it is computed again in this run.
SELECT pg_catalog.set_config('zulk.clave_compra_anterior',
         coalesce((SELECT pg_catalog.md5(f.prosrc) FROM pg_catalog.pg_proc f
                   WHERE f.oid = pg_catalog.to_regprocedure('public.clave_compra(jsonb)')), ''), true);

-- Series and number compare without padding zeros and blanks; sales ignore the customer.
-- Which characters a field holds is told by trimming them off, not by regular expressions: an
-- archive computes tens of thousands of identities, and the expressions took a third of each.
CREATE OR REPLACE FUNCTION public.clave_compra(doc jsonb)
RETURNS text[]
LANGUAGE plpgsql IMMUTABLE STRICT
SET search_path = pg_catalog
AS $$
DECLARE
  v_cifras constant text := '0123456789';
  v_alfanumericos constant text := '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ';
  v_emisor text := btrim(coalesce(doc ->> 'rucTercero', ''));
  v_tipo text := upper(btrim(coalesce(doc ->> 'tipoDocumento', '')));
  v_serie text := upper(regexp_replace(coalesce(doc ->> 'serieDocumento', ''), '\s', '', 'g'));
  v_numero text := upper(regexp_replace(coalesce(doc ->> 'numeroDocumento', doc ->> 'referencia', ''), '\s', '', 'g'));
  v_ventas boolean := coalesce(doc ->> 'libro' = 'RVIE', false);
  v_aduana boolean := v_tipo IN ('50', '51', '52', '53', '54');
  v_codigo text;
BEGIN
  v_codigo := CASE v_tipo WHEN 'FACTURA' THEN '01' WHEN 'BOLETA DE VENTA' THEN '03'
                          WHEN 'RECIBO POR HONORARIOS' THEN '02' WHEN 'NOTA DE CRÉDITO' THEN '07'
                          WHEN 'NOTA DE DÉBITO' THEN '08'
                          ELSE CASE WHEN length(v_tipo) BETWEEN 1 AND 2 AND ltrim(v_tipo, v_cifras) = ''
                                    THEN lpad(v_tipo, 2, '0') END END;
  IF v_codigo IS NULL
     OR length(v_serie) NOT BETWEEN 1 AND 20 OR ltrim(v_serie, v_alfanumericos) <> ''
     OR length(v_numero) NOT BETWEEN 1 AND 20 OR ltrim(v_numero, v_alfanumericos) <> ''
     OR NOT (v_ventas OR (length(v_emisor) = 11 AND ltrim(v_emisor, v_cifras) = '')
             OR (v_aduana AND coalesce(doc ->> 'anioDam', '') ~ '^[0-9]{4}$')) THEN
    RETURN NULL;
  END IF;
  IF ltrim(v_serie, v_cifras) = '' THEN
    v_serie := coalesce(nullif(ltrim(v_serie, '0'), ''), '0');
  END IF;
  IF ltrim(v_numero, v_cifras) = '' THEN
    v_numero := coalesce(nullif(ltrim(v_numero, '0'), ''), '0');
  END IF;
  IF v_ventas THEN
    RETURN ARRAY['RVIE', v_codigo, v_serie, v_numero];
  ELSIF v_aduana AND doc ? 'anioDam' THEN
    RETURN ARRAY['ADUANA', v_codigo, v_serie, v_numero, doc ->> 'anioDam'];
  END IF;
  RETURN ARRAY[v_emisor, v_codigo, v_serie, v_numero];
END
$$;
REVOKE ALL ON FUNCTION public.clave_compra(jsonb) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.clave_compra(jsonb) FROM zulk_operadores;

-- A calendar date written in the text, or nothing: documents carry dates as typed.
CREATE OR REPLACE FUNCTION public.fecha_documento(texto text)
RETURNS date
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog
AS $$
BEGIN
  IF texto ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}$' AND pg_input_is_valid(texto, 'date') THEN
    RETURN texto::date;
  END IF;
  RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION public.fecha_documento(text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.fecha_documento(text) FROM zulk_operadores;

-- A voucher as a message names it to a person: its journal's code, its number and its date day
-- first, "11 · 25 del 14/03/2024". The journal's key is an id nobody reads.
CREATE OR REPLACE FUNCTION public.nombre_comprobante(empresa text, subdiario text, numero integer, fecha date)
RETURNS text
LANGUAGE sql STABLE
SET search_path = pg_catalog
AS $$
  SELECT format('%s · %s del %s',
                coalesce((SELECT s.codigo FROM public.subdiarios s
                          WHERE s.ruc = nombre_comprobante.empresa AND s.clave = nombre_comprobante.subdiario),
                         nombre_comprobante.subdiario),
                nombre_comprobante.numero, to_char(nombre_comprobante.fecha, 'DD/MM/YYYY'))
$$;
REVOKE ALL ON FUNCTION public.nombre_comprobante(text, text, integer, date) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.nombre_comprobante(text, text, integer, date) FROM zulk_operadores;

CREATE TABLE IF NOT EXISTS public.documentos_tributarios (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  ruc text NOT NULL,
  ejercicio integer NOT NULL,
  mes integer NOT NULL,
  datos jsonb NOT NULL,
  clave text[] NOT NULL GENERATED ALWAYS AS (public.clave_compra(datos)) STORED,
  origen text NOT NULL CONSTRAINT documentos_tributarios_origen_check
    CHECK (origen IN ('Manual', 'SIRE', 'Asiento', 'Excel')),
  usuario uuid NOT NULL REFERENCES public.usuarios_sistema (id),
  creado_en timestamptz NOT NULL DEFAULT now(),
  autor_origen jsonb,
  UNIQUE (ruc, clave),
  UNIQUE (id, ruc),
  FOREIGN KEY (ruc, ejercicio, mes) REFERENCES public.periodos (ruc, ejercicio, mes) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS documentos_periodo ON public.documentos_tributarios (ruc, ejercicio, mes);
-- Databases of an older version know three origins.
DO $$
BEGIN
  IF EXISTS (SELECT FROM pg_catalog.pg_constraint k
             WHERE k.conname = 'documentos_tributarios_origen_check'
               AND k.conrelid = 'public.documentos_tributarios'::regclass
               AND pg_catalog.pg_get_constraintdef(k.oid) NOT LIKE '%Excel%') THEN
    ALTER TABLE public.documentos_tributarios
      DROP CONSTRAINT documentos_tributarios_origen_check,
      ADD CONSTRAINT documentos_tributarios_origen_check CHECK (origen IN ('Manual', 'SIRE', 'Asiento', 'Excel'));
  END IF;
END
$$;

CREATE TABLE IF NOT EXISTS public.documentos_asientos (
  ruc text NOT NULL,
  documento uuid NOT NULL,
  comprobante uuid NOT NULL,
  historico boolean NOT NULL DEFAULT false,
  PRIMARY KEY (documento, comprobante),
  FOREIGN KEY (documento, ruc) REFERENCES public.documentos_tributarios (id, ruc) ON DELETE CASCADE,
  FOREIGN KEY (comprobante, ruc) REFERENCES public.comprobantes (id, ruc) ON DELETE CASCADE
);
-- Backfilled links are exempt, so that duplicates booked before the control stay visible.
CREATE UNIQUE INDEX IF NOT EXISTS una_compra_por_documento ON public.documentos_asientos (documento) WHERE NOT historico;
CREATE INDEX IF NOT EXISTS documentos_por_asiento ON public.documentos_asientos (comprobante);

DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['documentos_tributarios', 'documentos_asientos'] LOOP
    EXECUTE format('REVOKE ALL ON TABLE public.%I FROM PUBLIC', t);
    EXECUTE format('REVOKE ALL ON TABLE public.%I FROM zulk_operadores', t);
  END LOOP;
END
$$;

DO $$
DECLARE
  r record;
BEGIN
  IF current_setting('zulk.clave_compra_anterior') IN (
       SELECT md5(f.prosrc) FROM pg_catalog.pg_proc f WHERE f.oid = 'public.clave_compra(jsonb)'::regprocedure) THEN
    RETURN;
  END IF;
  -- The month lock would refuse closed months; this only recomputes what the rows already say.
  ALTER TABLE public.documentos_tributarios DISABLE TRIGGER USER;
  UPDATE public.documentos_tributarios SET datos = datos;
  ALTER TABLE public.documentos_tributarios ENABLE TRIGGER USER;
  FOR r IN SELECT DISTINCT d.objid::regclass AS indice
           FROM pg_catalog.pg_depend d JOIN pg_catalog.pg_class i ON i.oid = d.objid AND i.relkind = 'i'
           WHERE d.classid = 'pg_catalog.pg_class'::regclass AND d.refclassid = 'pg_catalog.pg_proc'::regclass
             AND d.refobjid = 'public.clave_compra(jsonb)'::regprocedure LOOP
    EXECUTE format('REINDEX INDEX %s', r.indice);
  END LOOP;
END
$$;

-- Intake: one reason per document, computed from what the statement found when it began, so
-- that reasons and inserts agree; a store by another session that completes meanwhile is
-- skipped and reported as such.
CREATE OR REPLACE FUNCTION public.recibir_documentos(empresa text, anio integer, periodo integer, fuente text,
                                                     documentos jsonb, guardar boolean, libro text)
RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_importe constant text := '^-?[0-9]{1,15}([.][0-9]{1,2})?$';
  v_usuario uuid;
  v_libro text;
  v_siguiente date;
  v_guardar boolean := coalesce(guardar, false);
  v_falla text;
  v_razones jsonb;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  PERFORM FROM public.empresas e WHERE e.ruc = empresa AND coalesce(e.ejercicio_inicial, 1) <= anio FOR SHARE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'El período es anterior al ejercicio inicial';
  END IF;
  PERFORM FROM public.periodos p WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo FOR SHARE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Abre primero el período contable';
  END IF;
  SELECT p.user_id::uuid INTO v_usuario FROM public.zulk_profile() p;
  IF fuente IS NULL OR fuente NOT IN ('Manual', 'SIRE', 'Excel') OR jsonb_typeof(documentos) IS DISTINCT FROM 'array'
     OR libro IS NULL OR libro NOT IN ('080000', '140000') OR (libro = '140000' AND fuente = 'Manual')
     OR EXISTS (SELECT FROM jsonb_array_elements(documentos) e WHERE jsonb_typeof(e.value) <> 'object') THEN
    RAISE EXCEPTION 'Origen o lote de documentos inválido';
  END IF;
  v_libro := CASE libro WHEN '140000' THEN 'RVIE' ELSE 'RCE' END;
  v_siguiente := (make_date(anio, periodo, 1) + interval '1 month')::date;

  -- One statement and one pass: every document with its register and its key, computed once
  -- and read by the checks, the insert and the reasons. Nothing is stored or compared when a
  -- document fails; the first that fails, with its first failing check, is raised after it.
  WITH entrada AS (
    SELECT x.ordinality AS pos, x.value || jsonb_build_object('libro', v_libro) AS d
    FROM jsonb_array_elements(documentos) WITH ORDINALITY x),
  filas AS MATERIALIZED (SELECT e.pos, e.d, public.clave_compra(e.d) AS clave FROM entrada e),
  fallo AS MATERIALIZED (
    SELECT x.pos, x.falla
    FROM (SELECT f.pos,
                 CASE
                   WHEN f.d ->> 'tipoDocumento' IN ('50', '51', '52', '53', '54')
                        AND NOT (libro = '080000'
                                 AND CASE WHEN coalesce(f.d ->> 'anioDam', '') ~ '^[0-9]{4}$'
                                          THEN (f.d ->> 'anioDam')::integer BETWEEN 1982 AND anio ELSE false END
                                 AND coalesce(f.d ->> 'serieDocumento', '') ~ '^[0-9]{3}$'
                                 AND coalesce(f.d ->> 'numeroDocumento', f.d ->> 'referencia', '') ~ '^[0-9]+$'
                                 AND coalesce(f.d ->> 'numeroDocumento', f.d ->> 'referencia', '') !~ '^0+$') THEN 'aduana'
                   WHEN f.clave IS NULL
                        OR f.d ? 'numeroDocumento'
                        OR coalesce(f.d ->> 'tipoDocumento', '') !~ '^[0-9]{2}$'
                        OR coalesce(f.d ->> 'razonSocial', '') ~ '^\s*$'
                        OR NOT coalesce(public.fecha_documento(f.d ->> 'fechaDocumento') < v_siguiente, false)
                        OR coalesce(f.d ->> 'moneda', '') !~ '^[A-Z]{3}$' THEN 'identidad'
                   WHEN coalesce(f.d ->> 'base', '') !~ v_importe THEN 'base'
                   WHEN coalesce(f.d ->> 'igv', '') !~ v_importe THEN 'igv'
                   WHEN coalesce(f.d ->> 'total', '') !~ v_importe THEN 'total'
                 END AS falla
          FROM filas f) x
    WHERE x.falla IS NOT NULL
    ORDER BY x.pos
    LIMIT 1),
  -- The first position of each key, as a lookup object like the one below; only the key and
  -- the position are grouped, never the documents.
  primeras AS (
    SELECT coalesce(jsonb_object_agg(k.clave::text, k.pos), '{}') AS pos
    FROM (SELECT f.clave, min(f.pos) AS pos FROM filas f WHERE f.clave IS NOT NULL GROUP BY f.clave) k),
  nuevos AS (
    INSERT INTO public.documentos_tributarios AS t (ruc, ejercicio, mes, datos, origen, usuario)
    SELECT empresa, anio, periodo, f.d, fuente, v_usuario
    FROM filas f
    WHERE v_guardar AND NOT EXISTS (SELECT FROM fallo)
      AND (SELECT p.pos FROM primeras p) -> f.clave::text = to_jsonb(f.pos)
      AND NOT EXISTS (SELECT FROM public.documentos_tributarios x WHERE x.ruc = empresa AND x.clave = f.clave)
    ORDER BY f.clave
    ON CONFLICT (ruc, clave) DO NOTHING
    RETURNING t.clave),
  -- A lookup object read once, not a join: the planner cannot see how many rows the insert
  -- returns, and a column would carry the whole object into every row that is sorted.
  insertados AS (SELECT coalesce(jsonb_object_agg(n.clave::text, true), '{}') AS claves FROM nuevos n)
  SELECT (SELECT x.falla FROM fallo x),
         coalesce(jsonb_agg(CASE
           WHEN x.id IS NOT NULL THEN to_jsonb(format('Ya existe · %s · %s/%s%s', x.origen, x.mes, x.ejercicio,
             CASE WHEN (x.datos ->> 'fechaDocumento') IS DISTINCT FROM (f.d ->> 'fechaDocumento')
                       OR (x.datos ->> 'moneda') IS DISTINCT FROM (f.d ->> 'moneda')
                       OR (v_libro = 'RVIE' AND coalesce(x.datos ->> 'identidad', x.datos ->> 'rucTercero', '')
                                                <> coalesce(f.d ->> 'identidad', f.d ->> 'rucTercero', ''))
                       OR CASE WHEN x.datos ->> 'total' ~ v_importe
                               THEN (x.datos ->> 'total')::numeric <> (f.d ->> 'total')::numeric ELSE false END
                  THEN ' · Revisar diferencias' ELSE '' END))
           WHEN ((SELECT p.pos FROM primeras p) ->> f.clave::text)::bigint < f.pos
             THEN to_jsonb('Repetido en el lote'::text)
           WHEN v_guardar AND NOT (SELECT i.claves FROM insertados i) ? f.clave::text
             THEN to_jsonb('Registrado en otro puesto'::text)
         END ORDER BY f.pos), '[]'::jsonb)
  INTO v_falla, v_razones
  FROM filas f
  LEFT JOIN public.documentos_tributarios x ON x.ruc = empresa AND x.clave = f.clave
  WHERE NOT EXISTS (SELECT FROM fallo);
  IF v_falla = 'aduana' THEN
    RAISE EXCEPTION 'Verifica la aduana, el año y el número del documento de importación';
  ELSIF v_falla = 'identidad' THEN
    RAISE EXCEPTION 'Revisa la identificación, el tipo, la serie, el número, la moneda y la fecha de emisión del documento';
  ELSIF v_falla IS NOT NULL THEN
    RAISE EXCEPTION 'Importe inválido para %', v_falla;
  END IF;
  RETURN v_razones;
END
$$;
REVOKE ALL ON FUNCTION public.recibir_documentos(text, integer, integer, text, jsonb, boolean, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.recibir_documentos(text, integer, integer, text, jsonb, boolean, text) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.recibir_compras(empresa text, anio integer, periodo integer, fuente text,
                                                  documentos jsonb, guardar boolean)
RETURNS jsonb
LANGUAGE sql
SET search_path = pg_catalog
AS $$
  SELECT public.recibir_documentos(empresa, anio, periodo, fuente, documentos, guardar, '080000')
$$;
REVOKE ALL ON FUNCTION public.recibir_compras(text, integer, integer, text, jsonb, boolean) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.recibir_compras(text, integer, integer, text, jsonb, boolean) TO zulk_operadores;

-- Whether a journal books purchases or sales.
CREATE OR REPLACE FUNCTION public.diario_de_compras(s public.subdiarios)
RETURNS boolean
LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog
AS $$
  SELECT coalesce(s.clave = 'Compras' OR s.codigo IN ('10', '11', '12', '15'), false)
$$;
REVOKE ALL ON FUNCTION public.diario_de_compras(public.subdiarios) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.diario_de_compras(public.subdiarios) FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.diario_de_ventas(s public.subdiarios)
RETURNS boolean
LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog
AS $$
  SELECT coalesce(s.clave = 'Ventas' OR s.codigo IN ('05', '06'), false)
$$;
REVOKE ALL ON FUNCTION public.diario_de_ventas(public.subdiarios) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.diario_de_ventas(public.subdiarios) FROM zulk_operadores;

-- Ties a voucher to the documents its request names. `legado` is the silent mode of the
-- backfills: it links what it can and refuses nothing.
CREATE OR REPLACE FUNCTION public.vincular_compras(c public.comprobantes, legado boolean)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog
AS $$
DECLARE
  v_diario public.subdiarios%ROWTYPE;
  v_venta boolean;
  v_participa boolean;
  v_libro text;
  v_moneda text := coalesce(c.solicitud ->> 'monedaOperacion', c.moneda);
  v_vistos uuid[] := '{}';
  v_quitados uuid[];
  v_tipo text;
  v_doc public.documentos_tributarios%ROWTYPE;
  v_otro text;
  v_emision text;
  v_cambios jsonb;
  cand record;
BEGIN
  SELECT * INTO v_diario FROM public.subdiarios s WHERE s.ruc = c.ruc AND s.clave = c.subdiario;
  v_venta := public.diario_de_ventas(v_diario)
             OR (NOT public.diario_de_compras(v_diario) AND c.solicitud ->> 'venta' = 'true');
  v_participa := public.diario_de_compras(v_diario) OR public.diario_de_ventas(v_diario)
                 OR c.solicitud ->> 'compra' = 'true' OR c.solicitud ->> 'venta' = 'true';
  v_libro := CASE WHEN v_venta THEN 'RVIE' ELSE 'RCE' END;

  IF v_participa THEN
    FOR cand IN
      WITH todos AS (
        SELECT 1::bigint AS pos, c.solicitud -> 'documentoComun' AS d
        WHERE jsonb_typeof(c.solicitud -> 'documentoComun') = 'object'
        UNION ALL
        -- Lines in "comun" mode repeat the header's document.
        SELECT l.ordinality + 1, l.value
        FROM jsonb_array_elements(CASE WHEN jsonb_typeof(c.solicitud -> 'lineas') = 'array'
                                       THEN c.solicitud -> 'lineas' ELSE '[]' END) WITH ORDINALITY l
        WHERE jsonb_typeof(l.value) = 'object' AND (l.value ->> 'modoDocumento') IS DISTINCT FROM 'comun'),
      con_clave AS (
        SELECT t.pos, t.d || jsonb_build_object('libro', v_libro) AS d,
               public.clave_compra(t.d || jsonb_build_object('libro', v_libro)) AS clave
        FROM todos t
        WHERE btrim(coalesce(t.d ->> 'tipoDocumento', '')) <> '' OR btrim(coalesce(t.d ->> 'referencia', '')) <> '')
      SELECT k.pos, k.d, k.clave
      FROM (SELECT k.*, row_number() OVER (PARTITION BY k.clave ORDER BY k.pos) AS n FROM con_clave k) k
      WHERE k.clave IS NULL OR k.n = 1
      ORDER BY k.clave NULLS LAST, k.pos
    LOOP
      v_tipo := coalesce(cand.clave[2], upper(btrim(cand.d ->> 'tipoDocumento')));
      IF NOT legado AND v_tipo IN ('50', '51', '52', '53', '54')
         AND (v_venta OR NOT CASE WHEN coalesce(cand.d ->> 'anioDam', '') ~ '^[0-9]{4}$'
                                  THEN (cand.d ->> 'anioDam')::integer BETWEEN 1982 AND c.ejercicio ELSE false END) THEN
        RAISE EXCEPTION 'Importa la declaración en compras con su año de aduana';
      END IF;
      IF cand.clave IS NULL OR coalesce(cand.d ->> 'fechaDocumento', '') = '' THEN
        CONTINUE WHEN legado;
        IF v_venta THEN
          RAISE EXCEPTION 'Completa tipo, serie, número y fecha de emisión de la venta';
        END IF;
        RAISE EXCEPTION 'Para controlar compras duplicadas completa RUC del proveedor, tipo, serie, número y fecha de emisión';
      END IF;

      INSERT INTO public.documentos_tributarios (ruc, ejercicio, mes, datos, origen, usuario, creado_en)
      VALUES (c.ruc, c.ejercicio, c.mes,
              jsonb_build_object('libro', v_libro, 'rucTercero', cand.d -> 'rucTercero',
                                 'razonSocial', cand.d -> 'razonSocial', 'tipoDocumento', cand.clave[2],
                                 'serieDocumento', cand.d -> 'serieDocumento',
                                 'referencia', coalesce(cand.d ->> 'numeroDocumento', cand.d ->> 'referencia'),
                                 'fechaDocumento', cand.d -> 'fechaDocumento', 'moneda', v_moneda)
              || CASE WHEN cand.d ? 'anioDam' THEN jsonb_build_object('anioDam', cand.d -> 'anioDam') ELSE '{}' END,
              'Asiento', c.usuario, c.creado_en)
      ON CONFLICT (ruc, clave) DO NOTHING;
      SELECT * INTO v_doc FROM public.documentos_tributarios d WHERE d.ruc = c.ruc AND d.clave = cand.clave FOR UPDATE;

      IF NOT legado THEN
        SELECT public.nombre_comprobante(k.ruc, k.subdiario, k.numero, k.fecha) INTO v_otro
        FROM public.documentos_asientos a
        JOIN public.comprobantes k ON k.id = a.comprobante
        WHERE a.documento = v_doc.id AND a.comprobante <> c.id
        ORDER BY k.fecha, k.numero
        LIMIT 1;
        IF FOUND AND v_venta THEN
          RAISE EXCEPTION 'Venta duplicada. %-% ya figura en el asiento %', cand.d ->> 'serieDocumento', cand.clave[4], v_otro;
        ELSIF FOUND THEN
          RAISE EXCEPTION 'Compra duplicada. %-% del RUC % ya figura en el asiento %',
            cand.d ->> 'serieDocumento', cand.clave[4], cand.clave[1], v_otro;
        END IF;
        v_emision := coalesce(public.fecha_documento(cand.d ->> 'fechaDocumento')::text, cand.d ->> 'fechaDocumento');
        IF v_doc.origen <> 'Asiento'
           AND v_emision IS DISTINCT FROM coalesce(public.fecha_documento(v_doc.datos ->> 'fechaDocumento')::text,
                                                   v_doc.datos ->> 'fechaDocumento') THEN
          RAISE EXCEPTION 'El documento ya existe con fecha de emisión %',
            coalesce(to_char(public.fecha_documento(v_doc.datos ->> 'fechaDocumento'), 'DD/MM/YYYY'),
                     v_doc.datos ->> 'fechaDocumento');
        END IF;
        IF v_venta AND v_doc.origen IN ('SIRE', 'Excel')
           AND coalesce(cand.d ->> 'rucTercero', '') <> coalesce(v_doc.datos ->> 'rucTercero', '') THEN
          RAISE EXCEPTION 'El RUC del cliente no coincide con la venta importada';
        END IF;
        -- The latest voucher speaks for a document that only vouchers know.
        IF v_doc.origen = 'Asiento' THEN
          v_cambios := jsonb_build_object('razonSocial', cand.d -> 'razonSocial', 'rucTercero', cand.d -> 'rucTercero',
                                          'fechaDocumento', v_emision, 'moneda', v_moneda);
          IF v_doc.datos || v_cambios IS DISTINCT FROM v_doc.datos THEN
            UPDATE public.documentos_tributarios d SET datos = d.datos || v_cambios WHERE d.id = v_doc.id;
          END IF;
        END IF;
      END IF;

      INSERT INTO public.documentos_asientos (ruc, documento, comprobante, historico)
      VALUES (c.ruc, v_doc.id, c.id, legado)
      ON CONFLICT (documento, comprobante) DO NOTHING;
      v_vistos := v_vistos || v_doc.id;
    END LOOP;

    IF NOT legado AND cardinality(v_vistos) = 0 THEN
      RAISE EXCEPTION 'Indica el documento tributario';
    END IF;
    IF NOT legado AND NOT (lower(c.solicitud ->> 'documentoId') = ANY (v_vistos::text[])) THEN
      RAISE EXCEPTION 'El documento seleccionado cambió. Vuelve a abrir Documentos tributarios';
    END IF;
  ELSIF NOT legado AND c.solicitud ->> 'documentoId' IS NOT NULL THEN
    RAISE EXCEPTION 'Elige el subdiario del documento tributario';
  END IF;

  -- Documents this voucher no longer names are free again; those only vouchers knew go.
  WITH fuera AS (
    DELETE FROM public.documentos_asientos a
    WHERE a.comprobante = c.id AND NOT (a.documento = ANY (v_vistos))
    RETURNING a.documento)
  SELECT array_agg(f.documento) INTO v_quitados FROM fuera f;
  IF v_quitados IS NOT NULL THEN
    DELETE FROM public.documentos_tributarios d
    WHERE d.id = ANY (v_quitados) AND d.ruc = c.ruc AND d.origen = 'Asiento'
      AND NOT EXISTS (SELECT FROM public.documentos_asientos a WHERE a.documento = d.id);
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.vincular_compras(public.comprobantes, boolean) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.vincular_compras(public.comprobantes, boolean) FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.actualizar_compras()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_destino constant text[] := ARRAY['destinos', 'historialDestinos', 'amarre', 'confirmarAmarre', 'enlacesDestino',
                                     'historialMensual', 'independienteDestino'];
BEGIN
  -- A company restore brings its own documents and links. session_user, not current_user:
  -- inside this function current_user is its owner, and any operator may set the setting.
  IF session_user = 'postgres' AND current_setting('zulk.restaurando', true) = NEW.ruc THEN
    RETURN NULL;
  END IF;
  IF TG_OP = 'UPDATE' AND NEW.solicitud - v_destino = OLD.solicitud - v_destino THEN
    RETURN NULL;
  END IF;
  -- A batch being posted by this very transaction ties its vouchers itself, all in one statement.
  IF TG_OP = 'INSERT' AND NEW.solicitud ? 'lote'
     AND EXISTS (SELECT FROM public.lotes_en_curso l
                 WHERE l.lote::text = NEW.solicitud ->> 'lote' AND l.transaccion = pg_current_xact_id()) THEN
    RETURN NULL;
  END IF;
  PERFORM public.vincular_compras(NEW, false);
  RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION public.actualizar_compras() FROM PUBLIC;
REVOKE ALL ON FUNCTION public.actualizar_compras() FROM zulk_operadores;

-- Vouchers posted before the control existed are linked once, silently: one that cannot be
-- linked is left as it is rather than stopping the server's start.
CREATE OR REPLACE FUNCTION public.vincular_legado(c public.comprobantes)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.vincular_compras(c, true);
EXCEPTION WHEN OTHERS THEN
  NULL;
END
$$;
REVOKE ALL ON FUNCTION public.vincular_legado(public.comprobantes) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.vincular_legado(public.comprobantes) FROM zulk_operadores;

DO $$
DECLARE
  v public.comprobantes;
BEGIN
  IF NOT EXISTS (SELECT FROM pg_catalog.pg_trigger t
                 WHERE t.tgname = 'registrar_compras' AND t.tgrelid = 'public.comprobantes'::regclass) THEN
    CREATE TRIGGER registrar_compras AFTER INSERT OR UPDATE OF solicitud ON public.comprobantes
      FOR EACH ROW EXECUTE FUNCTION public.actualizar_compras();
    FOR v IN SELECT c.* FROM public.comprobantes c JOIN public.subdiarios s ON s.ruc = c.ruc AND s.clave = c.subdiario
             WHERE public.diario_de_compras(s) OR c.solicitud ->> 'compra' = 'true'
             ORDER BY c.creado_en, c.id LOOP
      PERFORM public.vincular_legado(v);
    END LOOP;
  END IF;
  IF to_regclass('public.documentos_rvie_periodo') IS NULL THEN
    CREATE INDEX documentos_rvie_periodo ON public.documentos_tributarios (ruc, ejercicio, mes) WHERE clave[1] = 'RVIE';
    FOR v IN SELECT c.* FROM public.comprobantes c JOIN public.subdiarios s ON s.ruc = c.ruc AND s.clave = c.subdiario
             WHERE public.diario_de_ventas(s)
             ORDER BY c.creado_en, c.id LOOP
      PERFORM public.vincular_legado(v);
    END LOOP;
  END IF;
END
$$;

-- A SIRE invoice or ticket whose base, IGV and total are one céntimo apart: the céntimo goes
-- into the base, never into the total, which may absorb nothing else.
CREATE OR REPLACE FUNCTION public.redondeo_sire(d jsonb)
RETURNS jsonb
LANGUAGE plpgsql IMMUTABLE STRICT
SET search_path = pg_catalog
AS $$
DECLARE
  v_importe constant text := '^[0-9]{1,12}[.][0-9]{2}$';
  v_clave text;
  v_b numeric;
  v_i numeric;
  v_t numeric;
BEGIN
  IF d ->> 'tipoDocumento' IS DISTINCT FROM '01' AND d ->> 'tipoDocumento' IS DISTINCT FROM '03'
     OR coalesce(d ->> 'libro', '') NOT IN ('RCE', 'RVIE') THEN
    RETURN NULL;
  END IF;
  FOREACH v_clave IN ARRAY ARRAY['noGravado', 'isc', 'icbper', 'otros', 'exportacion', 'descuentoBase', 'descuentoIgv',
                                 'exonerado', 'inafecto', 'baseIvap', 'ivap'] LOOP
    IF d ->> v_clave NOT IN ('0', '0.0', '0.00') THEN
      RETURN NULL;
    END IF;
  END LOOP;
  IF coalesce(d ->> 'base', '') !~ v_importe OR coalesce(d ->> 'igv', '') !~ v_importe
     OR coalesce(d ->> 'total', '') !~ v_importe THEN
    RETURN NULL;
  END IF;
  -- The purchase row's second and third taxed bases and their IGV.
  IF d ->> 'libro' = 'RCE' THEN
    IF d -> 'camposRce' -> 0 IS NULL THEN
      RETURN NULL;
    END IF;
    FOR k IN 16 .. 19 LOOP
      IF coalesce(d -> 'camposRce' ->> k, '') !~ '^(0+([.]0{1,2})?)?$' THEN
        RETURN NULL;
      END IF;
    END LOOP;
  END IF;
  v_b := (d ->> 'base')::numeric;
  v_i := (d ->> 'igv')::numeric;
  v_t := (d ->> 'total')::numeric;
  IF v_b > 0 AND v_i > 0 AND v_t > v_i AND abs(v_t - v_i - v_b) = 0.01 THEN
    RETURN jsonb_build_object('original', v_b::text, 'ajustada', (v_t - v_i)::text, 'diferencia', (v_t - v_i - v_b)::text,
                              'igv', v_i::text, 'total', v_t::text);
  END IF;
  RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION public.redondeo_sire(jsonb) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.redondeo_sire(jsonb) FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.listar_documentos(empresa text, anio integer, periodo integer, libro text)
RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.exigir_empresa(empresa);
  PERFORM FROM public.periodos p WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Abre primero el período contable';
  END IF;
  RETURN (
    SELECT coalesce(jsonb_agg((d.datos - 'camposRce' - 'camposRvie') || jsonb_build_object(
             'id', d.id, 'origen', d.origen,
             'redondeoPosible', CASE WHEN d.origen = 'SIRE' THEN public.redondeo_sire(d.datos) END,
             'asientos', coalesce((SELECT jsonb_agg(jsonb_build_object('id', k.id, 'subdiario', s.codigo,
                                                                       'numero', k.numero, 'fecha', k.fecha)
                                                    ORDER BY k.fecha, k.numero)
                                   FROM public.documentos_asientos a
                                   JOIN public.comprobantes k ON k.id = a.comprobante
                                   JOIN public.subdiarios s ON s.ruc = k.ruc AND s.clave = k.subdiario
                                   WHERE a.documento = d.id), '[]'))
           ORDER BY d.datos ->> 'fechaDocumento' DESC, d.clave), '[]')
    FROM public.documentos_tributarios d
    WHERE d.ruc = empresa AND d.ejercicio = anio AND d.mes = periodo
      AND (d.clave[1] = 'RVIE') = (libro IS NOT DISTINCT FROM '140000'));
END
$$;
REVOKE ALL ON FUNCTION public.listar_documentos(text, integer, integer, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.listar_documentos(text, integer, integer, text) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.listar_documentos(empresa text, anio integer, periodo integer)
RETURNS jsonb
LANGUAGE sql STABLE
SET search_path = pg_catalog
AS $$
  SELECT public.listar_documentos(empresa, anio, periodo, '080000')
$$;
REVOKE ALL ON FUNCTION public.listar_documentos(text, integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.listar_documentos(text, integer, integer) TO zulk_operadores;

-- Locks in the order every writer of a month takes them (company, period, then the
-- document), so that a withdrawal never deadlocks against a posting of the same document.
CREATE OR REPLACE FUNCTION public.retirar_documento(empresa text, identificador uuid)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_mes record;
  v_origen text;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  SELECT d.ejercicio, d.mes INTO v_mes FROM public.documentos_tributarios d WHERE d.id = identificador AND d.ruc = empresa;
  IF FOUND THEN
    PERFORM FROM public.empresas e WHERE e.ruc = empresa FOR SHARE;
    PERFORM public.sire_abierto(empresa, v_mes.ejercicio, v_mes.mes);
    SELECT d.origen INTO v_origen FROM public.documentos_tributarios d
    WHERE d.id = identificador AND d.ruc = empresa FOR UPDATE;
    IF EXISTS (SELECT FROM public.documentos_asientos a WHERE a.documento = identificador) THEN
      RAISE EXCEPTION 'El documento ya está contabilizado';
    END IF;
    DELETE FROM public.documentos_tributarios d WHERE d.id = identificador AND d.ruc = empresa AND d.origen = 'Manual';
  END IF;
  IF v_origen IS DISTINCT FROM 'Manual' THEN
    RAISE EXCEPTION 'La compra manual ya no está disponible';
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.retirar_documento(text, uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.retirar_documento(text, uuid) TO zulk_operadores;
