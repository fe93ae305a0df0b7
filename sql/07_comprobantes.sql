-- Vouchers and their journal lines: public.terceros, public.subdiarios, public.comprobantes,
-- public.partidas, public.historial_comprobantes, public.comprobantes_eliminados; the helpers
-- public.definir_moneda, public.nuevo_tercero, public.procede_de_lote,
-- public.sustento_mastercont with its public.sustento_con_tercero, the view
-- public.detalle_comprobantes; posting (the core
-- public.contabilizar_lista with its run public.contabilizar_tramo and writer
-- public.escribir_comprobantes, and public.contabilizar, its list of one; the destination step
-- calls the functions of scripts 31 to 33) and the month's journal (public.consulta_diario,
-- public.asiento_origen).

CREATE TABLE IF NOT EXISTS public.terceros (
  ruc text NOT NULL REFERENCES public.empresas (ruc),
  codigo text NOT NULL CHECK (length(codigo) BETWEEN 1 AND 18),
  nombre text NOT NULL CHECK (btrim(nombre) <> ''),
  tipo text NOT NULL CONSTRAINT terceros_tipo_check
    CHECK (tipo IN ('Cliente', 'Proveedor', 'Otro', 'Banco', 'Trabajador', 'Honorarios')),
  persona text NOT NULL CHECK (persona IN ('Natural', 'Jurídica', 'No domiciliado')),
  documento text NOT NULL CHECK (documento IN ('RUC', 'DNI', 'Otro')),
  numero text NOT NULL CHECK (btrim(numero) <> ''
                              AND (documento <> 'RUC' OR numero ~ '^[0-9]{11}$')
                              AND (documento <> 'DNI' OR numero ~ '^[0-9]{8}$')),
  direccion text,
  PRIMARY KEY (ruc, codigo)
);
CREATE INDEX IF NOT EXISTS terceros_numero_ruc ON public.terceros (numero, ruc) WHERE documento = 'RUC';

-- Same shape as the journal script's stand-in, which then finds it in place.
CREATE TABLE IF NOT EXISTS public.subdiarios (
  ruc text NOT NULL REFERENCES public.empresas (ruc) ON DELETE CASCADE,
  clave text NOT NULL DEFAULT gen_random_uuid()::text,
  codigo text NOT NULL CHECK (codigo ~ '^[A-Z0-9]{2,4}$'),
  nombre text NOT NULL CHECK (length(btrim(nombre)) BETWEEN 1 AND 100),
  activo boolean NOT NULL DEFAULT true,
  version uuid NOT NULL DEFAULT gen_random_uuid(),
  PRIMARY KEY (ruc, clave),
  UNIQUE (ruc, codigo)
);
REVOKE ALL ON TABLE public.subdiarios FROM PUBLIC;
REVOKE ALL ON TABLE public.subdiarios FROM zulk_operadores;

CREATE TABLE IF NOT EXISTS public.comprobantes (
  id uuid PRIMARY KEY,
  ruc text NOT NULL,
  ejercicio integer NOT NULL,
  mes integer NOT NULL,
  fecha date NOT NULL,
  subdiario text NOT NULL,
  numero integer NOT NULL,
  glosa text NOT NULL CHECK (btrim(glosa) <> ''),
  moneda text NOT NULL CHECK (moneda IN ('PEN', 'USD')),
  usuario uuid NOT NULL REFERENCES public.usuarios_sistema (id),
  creado_en timestamptz NOT NULL DEFAULT now(),
  solicitud jsonb NOT NULL,
  revision integer NOT NULL DEFAULT 1,
  autor_origen jsonb,
  CONSTRAINT comprobantes_fecha_periodo
    CHECK (extract(year FROM fecha) = ejercicio AND extract(month FROM fecha) = mes),
  UNIQUE (ruc, ejercicio, mes, subdiario, numero),
  UNIQUE (id, ruc),
  FOREIGN KEY (ruc, ejercicio, mes) REFERENCES public.periodos (ruc, ejercicio, mes)
);
CREATE INDEX IF NOT EXISTS comprobantes_documentos_ruc ON public.comprobantes USING gin (solicitud jsonb_path_ops);
CREATE INDEX IF NOT EXISTS comprobantes_enlaces_empresa ON public.comprobantes (ruc, ejercicio, mes)
  WHERE solicitud ? 'enlacesDestino';

CREATE TABLE IF NOT EXISTS public.partidas (
  comprobante uuid NOT NULL,
  ruc text NOT NULL,
  secuencia integer NOT NULL,
  cuenta text NOT NULL,
  descripcion text NOT NULL,
  anexo text,
  referencia text,
  debe numeric(14, 2) NOT NULL,
  haber numeric(14, 2) NOT NULL,
  PRIMARY KEY (comprobante, secuencia),
  FOREIGN KEY (comprobante, ruc) REFERENCES public.comprobantes (id, ruc),
  FOREIGN KEY (ruc, anexo) REFERENCES public.terceros (ruc, codigo),
  CHECK ((debe > 0 AND haber = 0) OR (haber > 0 AND debe = 0))
);
CREATE INDEX IF NOT EXISTS partidas_por_cuenta ON public.partidas (ruc, cuenta, comprobante);
-- Prefixes of account codes (LIKE '12%' and the like): under the database's es-PE collation a
-- LIKE cannot use partidas_por_cuenta; against this index it becomes a range of codes.
CREATE INDEX IF NOT EXISTS partidas_por_prefijo ON public.partidas (ruc, (cuenta COLLATE "C"), comprobante);

CREATE TABLE IF NOT EXISTS public.historial_comprobantes (
  comprobante uuid NOT NULL REFERENCES public.comprobantes (id) ON DELETE CASCADE,
  revision integer NOT NULL,
  solicitud jsonb NOT NULL,
  modificado_por uuid NOT NULL REFERENCES public.usuarios_sistema (id),
  modificado_en timestamptz NOT NULL DEFAULT now(),
  autor_origen jsonb,
  PRIMARY KEY (comprobante, revision)
);

CREATE TABLE IF NOT EXISTS public.comprobantes_eliminados (
  id uuid PRIMARY KEY,
  ruc text NOT NULL,
  ejercicio integer NOT NULL,
  mes integer NOT NULL,
  subdiario text NOT NULL,
  numero integer NOT NULL,
  eliminado_por uuid NOT NULL REFERENCES public.usuarios_sistema (id),
  eliminado_en timestamptz NOT NULL DEFAULT now(),
  autor_origen jsonb,
  UNIQUE (ruc, ejercicio, mes, subdiario, numero),
  FOREIGN KEY (ruc, ejercicio, mes) REFERENCES public.periodos (ruc, ejercicio, mes) ON DELETE CASCADE
);

DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['terceros', 'subdiarios', 'comprobantes', 'partidas', 'historial_comprobantes',
                           'comprobantes_eliminados'] LOOP
    EXECUTE format('REVOKE ALL ON TABLE public.%I FROM PUBLIC', t);
    EXECUTE format('REVOKE ALL ON TABLE public.%I FROM zulk_operadores', t);
  END LOOP;
END
$$;

-- The highest number of a journal's month among live vouchers and tombstones: a deleted last
-- voucher is never reused. Posting and the destination transfers number from it, under the
-- company row's lock.
CREATE OR REPLACE FUNCTION public.ultimo_numero(empresa text, anio integer, periodo integer, subdiario text)
RETURNS integer
LANGUAGE sql STABLE
SET search_path = pg_catalog
AS $$
  SELECT greatest(coalesce((SELECT max(c.numero) FROM public.comprobantes c
                            WHERE c.ruc = empresa AND c.ejercicio = anio AND c.mes = periodo
                              AND c.subdiario = ultimo_numero.subdiario), 0),
                  coalesce((SELECT max(e.numero) FROM public.comprobantes_eliminados e
                            WHERE e.ruc = empresa AND e.ejercicio = anio AND e.mes = periodo
                              AND e.subdiario = ultimo_numero.subdiario), 0))
$$;
REVOKE ALL ON FUNCTION public.ultimo_numero(text, integer, integer, text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.ultimo_numero(text, integer, integer, text) FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.definir_moneda(empresa text, divisa text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.exigir_admin();
  IF divisa IS NULL OR divisa NOT IN ('PEN', 'USD') THEN
    RAISE EXCEPTION 'Moneda inválida';
  END IF;
  UPDATE public.empresas e SET moneda = divisa WHERE e.ruc = empresa AND e.moneda IS NULL;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'La empresa ya tiene moneda o no existe';
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.definir_moneda(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.definir_moneda(text, text) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.nuevo_tercero(empresa text, datos jsonb)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.exigir_empresa(empresa);
  INSERT INTO public.terceros (ruc, codigo, nombre, tipo, persona, documento, numero, direccion)
  VALUES (empresa, btrim(datos ->> 'codigo'), btrim(datos ->> 'nombre'), datos ->> 'tipo', datos ->> 'persona',
          datos ->> 'documento', btrim(datos ->> 'numero'), btrim(datos ->> 'direccion'));
EXCEPTION WHEN unique_violation THEN
  RAISE EXCEPTION 'El código de anexo ya existe en esta empresa';
END
$$;
REVOKE ALL ON FUNCTION public.nuevo_tercero(text, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.nuevo_tercero(text, jsonb) TO zulk_operadores;

-- Whether the first revision of an edited voucher, kept in its history, came from a batch.
CREATE OR REPLACE FUNCTION public.primera_revision_de_lote(clave uuid)
RETURNS boolean
LANGUAGE sql STABLE
SET search_path = pg_catalog
AS $$
  SELECT coalesce((SELECT h.solicitud ? 'lote' FROM public.historial_comprobantes h
                   WHERE h.comprobante = clave AND h.revision = 1), false)
$$;
REVOKE ALL ON FUNCTION public.primera_revision_de_lote(uuid) FROM PUBLIC;

-- Revision 1 decides: an edit never sends the batch metadata again. No search path of its
-- own and no subquery, so that the journal's thousands of vouchers inline it.
CREATE OR REPLACE FUNCTION public.procede_de_lote(c public.comprobantes)
RETURNS boolean
LANGUAGE sql STABLE PARALLEL SAFE
AS $$
  SELECT CASE WHEN c.revision = 1 THEN c.solicitud ? 'lote' ELSE public.primera_revision_de_lote(c.id) END
$$;
REVOKE ALL ON FUNCTION public.procede_de_lote(public.comprobantes) FROM PUBLIC;

-- MasterCont keeps the header's document apart; it becomes the common document without
-- splitting free-text references and without forcing it on every line. `origen` is the
-- header and nombre, documento and numero its third party's: the migration import joins its
-- third parties once per chunk instead of looking each one up.
CREATE OR REPLACE FUNCTION public.sustento_con_tercero(datos jsonb, o jsonb, nombre text, documento text, numero text)
RETURNS jsonb
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE
SET search_path = pg_catalog
AS $$
DECLARE
  v_emision text;
  v_comun jsonb;
  v_ref text;
  v_marca jsonb;
  v_comunes jsonb;
  v_todas jsonb;
  v_lineas jsonb[] := '{}';
  l jsonb;
BEGIN
  IF datos #>> '{migracion,sistema}' IS DISTINCT FROM 'mastercont' OR jsonb_typeof(datos -> 'documentoComun') = 'object'
     OR jsonb_typeof(o) IS DISTINCT FROM 'object' OR coalesce(o ->> 'fecha', '') !~ '^[0-9]{8}$' THEN
    RETURN datos;
  END IF;
  v_emision := substr(o ->> 'fecha', 1, 4) || '-' || substr(o ->> 'fecha', 5, 2) || '-' || substr(o ->> 'fecha', 7, 2);
  v_comun := jsonb_build_object('tipoDocumento', coalesce(o ->> 'tipo', ''), 'serieDocumento', coalesce(o ->> 'serie', ''),
                                'referencia', coalesce(o ->> 'numero', ''), 'fechaDocumento', v_emision,
                                'rucTercero', CASE WHEN documento = 'RUC' AND numero ~ '^[0-9]{11}$' THEN numero ELSE '' END,
                                'razonSocial', coalesce(nombre, ''));
  v_ref := CASE WHEN v_comun ->> 'serieDocumento' = '' THEN v_comun ->> 'referencia'
                ELSE (v_comun ->> 'serieDocumento') || '-' || (v_comun ->> 'referencia') END;
  v_marca := jsonb_build_object('modoDocumento', 'comun', 'numeroDocumento', v_comun ->> 'referencia', 'referencia', v_ref);
  -- For an object, (l || a) || b is l || (a || b).
  v_comunes := v_comun || v_marca;
  -- Every change of a jsonb value writes all of it again (a migration sends thousands of
  -- requests): each line is changed once, into an array of its own, and the request once.
  v_todas := CASE WHEN jsonb_typeof(datos -> 'lineas') = 'array' THEN datos -> 'lineas' ELSE '[]' END;
  FOR i IN 0 .. jsonb_array_length(v_todas) - 1 LOOP
    l := v_todas -> i;
    IF coalesce(l ->> 'referencia', '') = v_ref
       AND coalesce(l ->> 'tipoDocumento', v_comun ->> 'tipoDocumento') = v_comun ->> 'tipoDocumento'
       AND coalesce(l ->> 'fechaDocumento', v_emision) = v_emision THEN
      l := CASE WHEN jsonb_typeof(l) = 'object' THEN l || v_comunes ELSE l || v_comun || v_marca END;
    ELSE
      l := l || '{"modoDocumento": "propio"}';
    END IF;
    v_lineas := v_lineas || l;
  END LOOP;
  RETURN datos || jsonb_build_object('documentoComun', v_comun, 'lineas', to_jsonb(v_lineas));
END
$$;
REVOKE ALL ON FUNCTION public.sustento_con_tercero(jsonb, jsonb, text, text, text) FROM PUBLIC;

-- The same, the header taken from the request (or from the pending case it corrects) and its
-- third party from the company's.
CREATE OR REPLACE FUNCTION public.sustento_mastercont(empresa text, datos jsonb)
RETURNS jsonb
LANGUAGE plpgsql STABLE PARALLEL SAFE
SET search_path = pg_catalog
AS $$
DECLARE
  o jsonb := datos -> 'origen';
  t public.terceros;
BEGIN
  IF datos #>> '{migracion,sistema}' IS DISTINCT FROM 'mastercont' OR jsonb_typeof(datos -> 'documentoComun') = 'object' THEN
    RETURN datos;
  END IF;
  IF o IS NULL AND datos #> '{migracion,caso}' IS NOT NULL THEN
    SELECT c.value #> '{original,origen}' INTO o
    FROM public.periodos p, jsonb_array_elements(CASE WHEN jsonb_typeof(p.migracion -> 'casos') = 'array'
                                                      THEN p.migracion -> 'casos' ELSE '[]' END)
                              WITH ORDINALITY c
    WHERE p.ruc = empresa AND c.value -> 'id' = datos #> '{migracion,caso}'
    ORDER BY p.ejercicio, p.mes, c.ordinality
    LIMIT 1;
  END IF;
  IF jsonb_typeof(o) = 'object' THEN
    SELECT * INTO t FROM public.terceros x WHERE x.ruc = empresa AND x.codigo = o ->> 'tercero';
  END IF;
  RETURN public.sustento_con_tercero(datos, o, t.nombre, t.documento, t.numero);
END
$$;
REVOKE ALL ON FUNCTION public.sustento_mastercont(text, jsonb) FROM PUBLIC;

-- The pieces of a voucher's detail, one home each for the view below and the month's journal.
-- They have no search path of their own so that the planner inlines them where they are
-- used; only the schema's own functions call them, under search_path pg_catalog. They only
-- read, so they are marked parallel safe: statements that use them may still use workers.

-- A journal line as JSON text: the request's line (own lines) or its element of `destinos`
-- marked as automatic, with the stored values over it; 'null' when there is none. Every
-- argument is a column, so that the planner may inline it however often each is used.
CREATE OR REPLACE FUNCTION public.texto_linea(solicitud jsonb, efectiva jsonb, propias integer, secuencia integer,
                                             cuenta text, descripcion text, debe numeric, haber numeric, anexo text,
                                             referencia text)
RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE
AS $$
  -- A path, not -> 'lineas' -> i: that copies the whole array for every line.
  SELECT coalesce((CASE WHEN secuencia <= propias
                        THEN (efectiva #> ARRAY['lineas', (secuencia - 1)::text]) || jsonb_build_object(
                               'cuenta', cuenta, 'descripcion', descripcion,
                               'debeOriginal', efectiva #> ARRAY['lineas', (secuencia - 1)::text, 'debe'],
                               'haberOriginal', efectiva #> ARRAY['lineas', (secuencia - 1)::text, 'haber'],
                               'debe', debe::text, 'haber', haber::text, 'anexo', anexo, 'referencia', referencia)
                        ELSE (solicitud -> 'destinos' -> (secuencia - 1 - propias))
                             || jsonb_build_object('destinoAutomatico', true) || jsonb_build_object(
                               'cuenta', cuenta, 'descripcion', descripcion, 'debeOriginal', NULL, 'haberOriginal', NULL,
                               'debe', debe::text, 'haber', haber::text, 'anexo', anexo, 'referencia', referencia)
                   END)::text, 'null')
$$;
REVOKE ALL ON FUNCTION public.texto_linea(jsonb, jsonb, integer, integer, text, text, numeric, numeric, text, text) FROM PUBLIC;

-- The detail as JSON text with its keys in the order jsonb keeps them (by length, then byte
-- by byte), so that the journal can write thousands of them out without building each as
-- jsonb; `lineas` is the text of the lines' list. The journal adds `vinculoPosterior` and
-- `auditado` in their places.
CREATE OR REPLACE FUNCTION public.texto_detalle(c public.comprobantes, codigo text, nombre text, efectiva jsonb,
                                                lineas text, del_diario boolean, vinculo boolean, auditado boolean)
RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE
AS $$
  SELECT '{"id": ' || to_json(c.id)::text
    || ', "fecha": ' || to_json(c.fecha)::text
    || ', "glosa": ' || to_json(c.glosa)::text
    || ', "venta": ' || coalesce((c.solicitud -> 'venta')::text, 'null')
    || ', "amarre": ' || coalesce((c.solicitud -> 'amarre')::text, 'null')
    || ', "compra": ' || coalesce((c.solicitud -> 'compra')::text, 'null')
    || ', "deLote": ' || coalesce(public.procede_de_lote(c)::text, 'null')
    || ', "lineas": ' || coalesce(lineas, 'null')
    || ', "moneda": ' || to_json(c.moneda)::text
    || ', "numero": ' || c.numero::text
    || CASE WHEN del_diario THEN ', "auditado": ' || coalesce(auditado::text, 'null') ELSE '' END
    || ', "destinos": ' || coalesce(c.solicitud -> 'destinos', '[]')::text
    || ', "revision": ' || c.revision::text
    || ', "subdiario": ' || to_json(c.subdiario)::text
    || ', "cambioSire": ' || coalesce((c.solicitud -> 'cambioSire')::text, 'null')
    || ', "tipoCambio": ' || coalesce(to_json(c.solicitud ->> 'tipoCambio')::text, 'null')
    || ', "fechaCambio": ' || coalesce(to_json(c.solicitud ->> 'fechaCambio')::text, 'null')
    || ', "fuenteCambio": ' || coalesce(to_json(c.solicitud ->> 'fuenteCambio')::text, 'null')
    || ', "cotizacionDia": ' || coalesce((c.solicitud -> 'cotizacionDia')::text, 'null')
    || ', "documentoComun": ' || coalesce((efectiva -> 'documentoComun')::text, 'null')
    || ', "enlacesDestino": ' || coalesce((c.solicitud -> 'enlacesDestino')::text, 'null')
    || ', "ajusteHistorico": ' || coalesce((c.solicitud -> 'ajusteHistorico')::text, 'null')
    || ', "codigoSubdiario": ' || to_json(codigo)::text
    || ', "modalidadCambio": ' || coalesce(to_json(c.solicitud ->> 'modalidadCambio')::text, 'null')
    || ', "monedaOperacion": ' || coalesce(c.solicitud -> 'monedaOperacion', to_jsonb(c.moneda))::text
    || ', "codigoMasterCont": ' ||
      coalesce((CASE WHEN c.solicitud #>> '{migracion,sistema}' = 'mastercont'
                     THEN c.solicitud #> '{origen,codigo}' END)::text, 'null')
    || ', "historialMensual": ' || coalesce((c.solicitud -> 'historialMensual')::text, 'null')
    || CASE WHEN del_diario THEN ', "vinculoPosterior": ' || coalesce(vinculo::text, 'null') ELSE '' END
    || ', "etiquetaSubdiario": ' || to_json(codigo || ' - ' || nombre)::text
    || ', "historialDestinos": ' || coalesce(c.solicitud -> 'historialDestinos', '[]')::text
    || ', "consolidadoDestino": ' || coalesce((c.solicitud -> 'consolidadoDestino')::text, 'null')
    || ', "referenciaMigracion": ' || coalesce((c.solicitud -> 'referenciaMigracion')::text, 'null')
    || ', "independienteDestino": ' || coalesce((c.solicitud -> 'independienteDestino')::text, 'null')
    || '}'
$$;
REVOKE ALL ON FUNCTION public.texto_detalle(public.comprobantes, text, text, jsonb, text, boolean, boolean, boolean) FROM PUBLIC;

-- Whether a voucher is a migrated one's first revision, whose common document comes from the
-- MasterCont header: its request then depends on the company's third parties and migration
-- cases too, not on the voucher alone.
CREATE OR REPLACE FUNCTION public.sustento_de_cabecera(c public.comprobantes)
RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $$
  SELECT c.revision = 1 AND c.solicitud ? 'migracion' AND NOT c.solicitud ? 'documentoComun'
$$;
REVOKE ALL ON FUNCTION public.sustento_de_cabecera(public.comprobantes) FROM PUBLIC;

-- The request used for documents and lines.
CREATE OR REPLACE FUNCTION public.solicitud_efectiva(c public.comprobantes)
RETURNS jsonb
LANGUAGE sql STABLE PARALLEL SAFE
AS $$
  SELECT CASE WHEN public.sustento_de_cabecera(c) THEN public.sustento_mastercont(c.ruc, c.solicitud) ELSE c.solicitud END
$$;
REVOKE ALL ON FUNCTION public.solicitud_efectiva(public.comprobantes) FROM PUBLIC;

-- Each voucher's list of lines as JSON text, in one pass over their lines, with its effective
-- common document. `fija` when the text depends on the voucher and its lines alone, so that it
-- may be kept (zulk_derivados.lineas_en_texto). A voucher without lines shows one null line.
-- The vouchers and their lines are reached by key (LATERAL ... OFFSET 0), so that tables
-- never analysed get no plan that rescans one side for every row of the other.
CREATE OR REPLACE FUNCTION public.textos_de_lineas(ids uuid[])
RETURNS TABLE (comprobante uuid, ruc text, documento jsonb, texto text, fija boolean)
LANGUAGE sql STABLE PARALLEL SAFE
AS $$
  SELECT y.comprobante, y.ruc, y.documento, '[' || string_agg(y.texto, ', ' ORDER BY y.secuencia) || ']', y.fija
  -- OFFSET 0: each voucher's effective request made once, each line's text once.
  FROM (SELECT v.id AS comprobante, v.ruc, p.secuencia, v.efectiva -> 'documentoComun' AS documento, v.fija,
               public.texto_linea(v.solicitud, v.efectiva, v.n, p.secuencia, p.cuenta, p.descripcion, p.debe,
                                  p.haber, p.anexo, p.referencia) AS texto
        FROM (SELECT c.id, c.ruc, c.solicitud, public.solicitud_efectiva(c) AS efectiva,
                     NOT public.sustento_de_cabecera(c) AS fija,
                     CASE WHEN jsonb_typeof(c.solicitud -> 'lineas') = 'array'
                          THEN jsonb_array_length(c.solicitud -> 'lineas') ELSE 0 END AS n
              FROM public.comprobantes c
              WHERE c.id IN (SELECT unnest(ids))
              OFFSET 0) v
        LEFT JOIN LATERAL (SELECT p.secuencia, p.cuenta, p.descripcion, p.debe, p.haber, p.anexo, p.referencia
                           FROM public.partidas p WHERE p.comprobante = v.id AND p.ruc = v.ruc
                           ORDER BY p.secuencia OFFSET 0) p ON true
        OFFSET 0) y
  GROUP BY y.comprobante, y.ruc, y.documento, y.fija
$$;
REVOKE ALL ON FUNCTION public.textos_de_lineas(uuid[]) FROM PUBLIC;

CREATE OR REPLACE VIEW public.detalle_comprobantes AS
SELECT c.ruc, c.ejercicio, c.mes, c.id, c.fecha, c.subdiario, c.numero,
       public.texto_detalle(c, s.codigo, s.nombre, ef.solicitud, (
         SELECT '[' || string_agg(public.texto_linea(c.solicitud, ef.solicitud, ef.n, p.secuencia, p.cuenta, p.descripcion,
                                                     p.debe, p.haber, p.anexo, p.referencia),
                                  ', ' ORDER BY p.secuencia) || ']'
         FROM public.partidas p
         WHERE p.comprobante = c.id AND p.ruc = c.ruc), false, NULL, NULL)::jsonb AS detalle
FROM public.comprobantes c
JOIN public.subdiarios s ON s.ruc = c.ruc AND s.clave = c.subdiario
-- OFFSET 0 keeps this a row of its own: pulled up, the migrated request would be rebuilt at
-- every use, once per line.
CROSS JOIN LATERAL (
  SELECT public.solicitud_efectiva(c) AS solicitud,
         CASE WHEN jsonb_typeof(c.solicitud -> 'lineas') = 'array'
              THEN jsonb_array_length(c.solicitud -> 'lineas') ELSE 0 END AS n
  OFFSET 0) ef;
REVOKE ALL ON public.detalle_comprobantes FROM PUBLIC;
REVOKE ALL ON public.detalle_comprobantes FROM zulk_operadores;
-- Earlier editions built each line from two helpers.
DROP FUNCTION IF EXISTS public.linea_de_detalle(jsonb, boolean, text, text, numeric, numeric, text, text);
DROP FUNCTION IF EXISTS public.base_de_linea(integer, jsonb, jsonb, integer);


CREATE OR REPLACE FUNCTION public.mensaje_de_lectura(valor text, tipo text)
RETURNS text[]
LANGUAGE sql STABLE
SET search_path = pg_catalog
AS $$
  SELECT ARRAY[e.sql_error_code, e.message] FROM pg_input_error_info(valor, tipo) e
$$;
REVOKE ALL ON FUNCTION public.mensaje_de_lectura(text, text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.mensaje_de_lectura(text, text) FROM zulk_operadores;

-- The first error of a text read as a value of a type, as {code, message}; null when it
-- reads. No search path of its own, so that it is inlined into the checks of many requests.
CREATE OR REPLACE FUNCTION public.error_de_lectura(valor text, tipo text)
RETURNS text[]
LANGUAGE sql STABLE
AS $$
  SELECT CASE WHEN valor IS NOT NULL AND NOT pg_input_is_valid(valor, tipo) THEN public.mensaje_de_lectura(valor, tipo) END
$$;
REVOKE ALL ON FUNCTION public.error_de_lectura(text, text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.error_de_lectura(text, text) FROM zulk_operadores;

-- Keys the server keeps in stored requests; no request may bring them.
CREATE OR REPLACE FUNCTION public.metadatos_reservados(datos jsonb)
RETURNS boolean
LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog
AS $$
  SELECT datos ?| ARRAY['historialDestinos', 'enlacesDestino', 'consolidadoDestino', 'historialMensual',
                        'independienteDestino', 'ajusteHistorico']
         OR EXISTS (SELECT FROM jsonb_array_elements(CASE WHEN jsonb_typeof(datos -> 'lineas') = 'array'
                                                          THEN datos -> 'lineas' ELSE '[]' END) e
                    WHERE e.value ? 'destinoAutomatico')
$$;
REVOKE ALL ON FUNCTION public.metadatos_reservados(jsonb) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.metadatos_reservados(jsonb) FROM zulk_operadores;

-- The third-party type an annex type of an account sheet asks for.
CREATE OR REPLACE FUNCTION public.tipo_de_anexo(anexo text)
RETURNS text
LANGUAGE sql IMMUTABLE
AS $$
  SELECT CASE anexo WHEN '0' THEN 'Banco' WHEN 'C' THEN 'Cliente' WHEN 'T' THEN 'Trabajador'
                    WHEN 'H' THEN 'Honorarios' WHEN 'P' THEN 'Proveedor' WHEN 'V' THEN 'Otro' END
$$;
REVOKE ALL ON FUNCTION public.tipo_de_anexo(text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.tipo_de_anexo(text) FROM zulk_operadores;

-- What the posting core writes of each request it checked: its header and its lines.
DO $$
BEGIN
  IF to_regtype('public.cabecera_por_escribir') IS NULL THEN
    CREATE TYPE public.cabecera_por_escribir AS (k integer, clave uuid, existe boolean, numero integer, datos jsonb,
                                                 previos jsonb, relevante boolean, documento boolean);
  END IF;
  IF to_regtype('public.linea_por_escribir') IS NULL THEN
    CREATE TYPE public.linea_por_escribir AS (k integer, clave uuid, secuencia integer, cuenta text, descripcion text,
                                              anexo text, referencia text, debe numeric, haber numeric);
  END IF;
END
$$;
-- An earlier edition passed them as JSON.
DROP FUNCTION IF EXISTS public.escribir_comprobantes(text, integer, integer, text, uuid, jsonb, jsonb, integer[], boolean);
DROP FUNCTION IF EXISTS public.cerrar_comprobante(jsonb, integer);

-- Writes the requests at `posiciones`: their history rows, edits and new rows, and their lines
-- when `con_lineas`, one statement per kind of row, in list order.
CREATE OR REPLACE FUNCTION public.escribir_comprobantes(empresa text, anio integer, periodo integer, moneda text,
                                                        usuario uuid, cabeceras public.cabecera_por_escribir[],
                                                        lineas public.linea_por_escribir[], posiciones integer[],
                                                        con_lineas boolean)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog
SET plan_cache_mode = force_generic_plan
AS $$
BEGIN
  IF EXISTS (SELECT FROM unnest(cabeceras) c WHERE c.k = ANY (posiciones) AND c.existe) THEN
    INSERT INTO public.historial_comprobantes (comprobante, revision, solicitud, modificado_por, autor_origen)
    SELECT a.id, a.revision, a.solicitud, escribir_comprobantes.usuario, a.autor_origen
    FROM unnest(cabeceras) c JOIN public.comprobantes a ON a.id = c.clave
    WHERE c.k = ANY (posiciones) AND c.existe
    ORDER BY c.k;
    UPDATE public.comprobantes a
    SET fecha = (c.datos ->> 'fecha')::date, glosa = btrim(c.datos ->> 'glosa'), solicitud = c.datos,
        revision = a.revision + 1
    FROM unnest(cabeceras) c
    WHERE a.id = c.clave AND c.k = ANY (posiciones) AND c.existe;
    DELETE FROM public.partidas p
    USING unnest(cabeceras) c
    WHERE p.comprobante = c.clave AND c.k = ANY (posiciones) AND c.existe;
  END IF;
  INSERT INTO public.comprobantes (id, ruc, ejercicio, mes, fecha, subdiario, numero, glosa, moneda, usuario, solicitud)
  SELECT c.clave, empresa, anio, periodo, (c.datos ->> 'fecha')::date, c.datos ->> 'subdiario', c.numero,
         btrim(c.datos ->> 'glosa'), escribir_comprobantes.moneda, escribir_comprobantes.usuario, c.datos
  FROM unnest(cabeceras) c
  WHERE c.k = ANY (posiciones) AND NOT c.existe
  ORDER BY c.k;
  IF con_lineas THEN
    INSERT INTO public.partidas (comprobante, ruc, secuencia, cuenta, descripcion, anexo, referencia, debe, haber)
    SELECT l.clave, empresa, l.secuencia, l.cuenta, l.descripcion, l.anexo, l.referencia, l.debe, l.haber
    FROM unnest(lineas) l
    WHERE l.k = ANY (posiciones)
    ORDER BY l.k, l.secuencia;
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.escribir_comprobantes(text, integer, integer, text, uuid, public.cabecera_por_escribir[],
                                                    public.linea_por_escribir[], integer[], boolean) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.escribir_comprobantes(text, integer, integer, text, uuid, public.cabecera_por_escribir[],
                                                    public.linea_por_escribir[], integer[], boolean) FROM zulk_operadores;

-- The destination step of one written voucher whose lines touch the chart's destination
-- rules or transfer accounts: the automatic lines the rules give, checked against what the
-- request previewed, then the checks of the same document and of hand-posted transfers.
CREATE OR REPLACE FUNCTION public.destinos_al_contabilizar(clave uuid, datos jsonb, existe boolean, previos jsonb)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog
AS $$
DECLARE
  v_fila public.comprobantes%ROWTYPE;
  v_resuelto jsonb;
  v_destinos jsonb;
BEGIN
  SELECT * INTO v_fila FROM public.comprobantes c WHERE c.id = clave;
  v_resuelto := public.destinos_inmediatos(v_fila);
  PERFORM public.validar_amarre(v_resuelto, datos);
  v_destinos := coalesce(v_resuelto -> 'destinos', '[]');
  IF v_destinos <> coalesce(datos -> 'destinos', '[]') THEN
    RAISE EXCEPTION 'Los destinos no coinciden con el plan. Actualiza la vista previa';
  END IF;
  IF existe AND v_destinos <> coalesce(previos, '[]') AND (datos -> 'aceptarDestinos') IS DISTINCT FROM 'true' THEN
    RAISE EXCEPTION 'Confirma la modificación de los destinos';
  END IF;
  PERFORM public.insertar_destinos(v_fila, v_destinos);
  PERFORM public.verificar_amarre_externo(v_fila);
  SELECT * INTO v_fila FROM public.comprobantes c WHERE c.id = clave;
  PERFORM public.control_traslados(v_fila);
END
$$;
REVOKE ALL ON FUNCTION public.destinos_al_contabilizar(uuid, jsonb, boolean, jsonb) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.destinos_al_contabilizar(uuid, jsonb, boolean, jsonb) FROM zulk_operadores;

-- The step after writing of one voucher: the destination step when its lines touch
-- destination rules, else only the check of its document's other vouchers.
CREATE OR REPLACE FUNCTION public.cerrar_comprobante(c public.cabecera_por_escribir)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog
AS $$
DECLARE
  v_fila public.comprobantes%ROWTYPE;
BEGIN
  IF c.relevante THEN
    PERFORM public.destinos_al_contabilizar(c.clave, c.datos, c.existe, c.previos);
  ELSIF c.documento THEN
    SELECT * INTO v_fila FROM public.comprobantes x WHERE x.id = c.clave;
    PERFORM public.verificar_amarre_externo(v_fila);
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.cerrar_comprobante(public.cabecera_por_escribir) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.cerrar_comprobante(public.cabecera_por_escribir) FROM zulk_operadores;

-- One run of posting requests without repeated ids (public.contabilizar_lista cuts the list
-- into such runs). What the requests name is read once: their vouchers, journals, accounts,
-- third parties, rates and the last numbers of their journals. Then each request is checked in
-- list order with the checks and messages of one posting, until the first refusal. The
-- requests before it are written, headers, lines and history one statement each, and those
-- whose lines touch destination rules or transfer accounts take their destination step one by
-- one in list order, as each of those checks reads the vouchers posted before. A failure while
-- writing is found again by writing the same requests one at a time, so its message is the one
-- posting them one by one would give. `desplazamiento` is the run's place in the whole list.
CREATE OR REPLACE FUNCTION public.contabilizar_tramo(empresa text, anio integer, periodo integer, solicitudes jsonb,
                                                     desplazamiento integer)
RETURNS integer[]
LANGUAGE plpgsql
SET search_path = pg_catalog
-- Its statements read lists whatever their length: one plan each serves every call.
SET plan_cache_mode = force_generic_plan
AS $$
DECLARE
  v_patron_tasa constant text := '^[0-9]{1,4}([.][0-9]{1,6})?$';
  v_patron_importe constant text := '^[0-9]{1,12}([.][0-9]{1,2})?$';
  v_primera jsonb := solicitudes -> 0;
  v_error text[];
  v_moneda text;
  v_abierto boolean;
  v_usuario uuid;
  v_ids uuid[];
  v_diarios text[];
  v_activos text[];
  v_cuentas text[];
  v_anexos text[];
  v_fechas date[];
  v_preparada text := 'zulk_plan_' || empresa;
  v_plan jsonb;
  v_destino text[];
  v_terceros jsonb;
  v_cambios jsonb := '{}';
  v_actuales jsonb;
  v_lapidas uuid[];
  v_ultimos jsonb;
  v_cabeceras public.cabecera_por_escribir[] := '{}';
  v_escribir public.linea_por_escribir[] := '{}';
  v_propias public.linea_por_escribir[];
  v_numeros integer[] := '{}';
  -- One request.
  datos jsonb;
  v_k integer;
  v_clave uuid;
  v_editar boolean;
  v_fecha_cambio date;
  v_actual public.comprobantes;
  v_existe boolean;
  v_mantener boolean;
  v_historia jsonb;
  v_cotizacion jsonb;
  v_tc jsonb;
  v_tasa numeric;
  v_diaria numeric;
  v_convertir boolean;
  v_operacion text;
  v_numero integer;
  v_comun jsonb;
  v_lineas jsonb;
  v_cabecera public.cabecera_por_escribir;
  l jsonb;
  k integer;
  v_ficha jsonb;
  v_conf jsonb;
  v_clave_anexo text;
  v_tipo text;
  v_campo text;
  v_debe numeric;
  v_haber numeric;
  v_diferencia numeric;
  v_total_debe numeric;
  v_total_haber numeric;
  v_conv_debe numeric;
  v_conv_haber numeric;
  v_linea_debe numeric;
  v_linea_haber numeric;
  v_relevante boolean;
  -- The first refusal.
  v_falla integer;
  v_falla_estado text;
  v_falla_mensaje text;
  v_falla_cabecera boolean := false;
  v_en_lineas boolean;
  v_antes integer[];
  v_grupo integer[];
  v_p integer;
  v_estado text;
  v_mensaje text;
  v_en integer;
BEGIN
  -- The first request's own form is checked before any lock, as alone.
  v_error := coalesce(public.error_de_lectura(v_primera ->> 'id', 'uuid'),
                      public.error_de_lectura(coalesce(v_primera ->> 'fechaCambio', v_primera ->> 'fecha'), 'date'),
                      CASE WHEN public.metadatos_reservados(v_primera)
                           THEN ARRAY['P0001', 'Metadatos de destino reservados'] END);
  IF v_error IS NOT NULL THEN
    RAISE EXCEPTION USING ERRCODE = v_error[1], MESSAGE = v_error[2], DETAIL = format('solicitud %s', desplazamiento + 1);
  END IF;

  -- Company, then period: every writer of a month takes them in this order.
  v_abierto := public.bloquear_mes(empresa, anio, periodo);
  SELECT e.moneda INTO v_moneda FROM public.empresas e
  WHERE e.ruc = empresa AND coalesce(e.ejercicio_inicial, 1) <= anio;
  IF NOT FOUND THEN
    RAISE EXCEPTION USING MESSAGE = 'El período es anterior al ejercicio inicial',
                          DETAIL = format('solicitud %s', desplazamiento + 1);
  END IF;
  IF NOT v_abierto THEN
    RAISE EXCEPTION USING MESSAGE = 'Abre primero el período contable', DETAIL = format('solicitud %s', desplazamiento + 1);
  END IF;

  -- What the requests name.
  SELECT array_agg(DISTINCT CASE WHEN public.error_de_lectura(e.value ->> 'id', 'uuid') IS NULL
                                 THEN (e.value ->> 'id')::uuid END),
         array_agg(DISTINCT e.value ->> 'subdiario'),
         array_agg(DISTINCT CASE WHEN public.error_de_lectura(coalesce(e.value ->> 'fechaCambio', e.value ->> 'fecha'),
                                                              'date') IS NULL
                                 THEN coalesce(e.value ->> 'fechaCambio', e.value ->> 'fecha')::date END)
           FILTER (WHERE e.value ?| ARRAY['cotizacionDia', 'tipoCambio', 'modalidadCambio', 'fuenteCambio',
                                          'monedaOperacion'])
  INTO v_ids, v_diarios, v_fechas
  FROM jsonb_array_elements(solicitudes) e;
  SELECT array_agg(DISTINCT l.value ->> 'cuenta') FILTER (WHERE l.value ->> 'cuenta' IS NOT NULL),
         array_agg(DISTINCT btrim(coalesce(l.value ->> x.clave, '')))
  INTO v_cuentas, v_anexos
  FROM jsonb_array_elements(solicitudes) e
  CROSS JOIN LATERAL jsonb_array_elements(CASE WHEN jsonb_typeof(e.value -> 'lineas') = 'array'
                                               THEN e.value -> 'lineas' ELSE '[]' END) l
  CROSS JOIN (VALUES ('anexo'), ('anexoRef')) x (clave);

  SELECT coalesce(jsonb_object_agg(c.id::text, to_jsonb(c)), '{}') INTO v_actuales
  FROM (SELECT c.* FROM public.comprobantes c
        WHERE c.id = ANY (v_ids) AND c.ruc = empresa AND c.ejercicio = anio AND c.mes = periodo
        ORDER BY c.id FOR UPDATE) c;
  SELECT array_agg(x.id) INTO v_lapidas FROM public.comprobantes_eliminados x WHERE x.id = ANY (v_ids);
  SELECT array_agg(s.clave) INTO v_activos
  FROM (SELECT s.clave FROM public.subdiarios s WHERE s.ruc = empresa AND s.clave = ANY (v_diarios) AND s.activo
        ORDER BY s.clave FOR SHARE) s;
  SELECT coalesce(jsonb_object_agg(d.subdiario, public.ultimo_numero(empresa, anio, periodo, d.subdiario)), '{}')
  INTO v_ultimos
  FROM unnest(v_activos) d (subdiario);
  -- The chart's rows the lines name, locked, and the accounts its rules charge or credit, by a
  -- statement the session prepares once per company: planned once, not at every posting.
  IF NOT EXISTS (SELECT FROM pg_prepared_statements s WHERE s.name = v_preparada) THEN
    EXECUTE format('PREPARE %I(text[]) AS SELECT (SELECT coalesce(jsonb_object_agg(p.codigo, jsonb_build_object('
                   '''d'', p.descripcion, ''c'', coalesce(p.configuracion, ''{}''))), ''{}'') '
                   'FROM (SELECT p.codigo, p.descripcion, p.configuracion FROM %I.plan_cuentas p '
                   'WHERE p.codigo = ANY ($1) ORDER BY p.codigo FOR SHARE) p), (%s)',
                   v_preparada, public.esquema_de(empresa), public.sql_cuentas_destino(public.esquema_de(empresa)));
  END IF;
  EXECUTE format('EXECUTE %I(%L)', v_preparada, v_cuentas) INTO v_plan, v_destino;
  SELECT coalesce(jsonb_object_agg(t.codigo, t.tipo), '{}') INTO v_terceros
  FROM public.terceros t WHERE t.ruc = empresa AND t.codigo = ANY (v_anexos);
  IF v_fechas IS NOT NULL THEN
    SELECT coalesce(jsonb_object_agg(t.fecha::text, jsonb_build_object('compra', t.compra, 'venta', t.venta,
                                                                        'fuente', t.fuente, 'publicado', t.publicado)), '{}')
    INTO v_cambios
    FROM (SELECT t.fecha, t.compra, t.venta, t.fuente, t.publicado FROM public.tipos_cambio t
          WHERE t.ruc = empresa AND t.fecha = ANY (v_fechas) ORDER BY t.fecha FOR SHARE) t;
  END IF;
  SELECT p.user_id::uuid INTO v_usuario FROM public.perfil_actual() p;

  <<solicitud>>
  FOR v_k IN 1 .. jsonb_array_length(solicitudes) LOOP
    datos := solicitudes -> (v_k - 1);
    v_en_lineas := false;
    BEGIN
      -- Casts after the access check: a stranger learns nothing from a malformed request.
      v_clave := (datos ->> 'id')::uuid;
      v_fecha_cambio := coalesce(datos ->> 'fechaCambio', datos ->> 'fecha')::date;
      v_editar := datos ? 'revisionAnterior';
      v_cotizacion := datos -> 'cotizacionDia';
      v_comun := datos -> 'documentoComun';
      v_lineas := CASE WHEN jsonb_typeof(datos -> 'lineas') = 'array' THEN datos -> 'lineas' ELSE '[]' END;
      IF public.metadatos_reservados(datos) THEN
        RAISE EXCEPTION 'Metadatos de destino reservados';
      END IF;

      v_actual := jsonb_populate_record(NULL::public.comprobantes, v_actuales -> v_clave::text);
      v_existe := v_actual.id IS NOT NULL;
      v_mantener := false;
      IF v_existe THEN
        IF v_actual.solicitud - 'historialDestinos' - 'historialMensual' - 'independienteDestino' = datos THEN
          v_numeros := v_numeros || v_actual.numero;
          CONTINUE solicitud;
        END IF;
        PERFORM public.exigir_sin_enlaces(v_actual);
        IF v_actual.solicitud ? 'historialMensual' THEN
          datos := datos || jsonb_build_object('historialMensual', v_actual.solicitud -> 'historialMensual');
        END IF;
        v_historia := coalesce(v_actual.solicitud -> 'historialDestinos', '[]');
        IF jsonb_array_length(v_historia) <> coalesce((datos ->> 'versionDestinos')::integer, 0) THEN
          RAISE EXCEPTION 'Los destinos cambiaron. Vuelve a abrir el asiento';
        END IF;
        IF jsonb_array_length(v_historia) > 0 THEN
          datos := datos || jsonb_build_object('historialDestinos', v_historia);
        END IF;
        IF NOT v_editar THEN
          RAISE EXCEPTION 'Identificador de comprobante en uso';
        END IF;
        IF v_actual.revision IS DISTINCT FROM (datos ->> 'revisionAnterior')::integer THEN
          RAISE EXCEPTION 'El comprobante cambió en otro puesto. Cancela la edición y vuelve a abrirlo para revisar la última versión.';
        END IF;
        IF v_actual.subdiario IS DISTINCT FROM datos ->> 'subdiario' THEN
          RAISE EXCEPTION 'El comprobante debe conservar su subdiario';
        END IF;
        IF v_actual.solicitud ? 'migracion' THEN
          datos := datos || jsonb_strip_nulls(jsonb_build_object(
                     'migracion', v_actual.solicitud -> 'migracion',
                     'referenciaMigracion', v_actual.solicitud -> 'referenciaMigracion',
                     'origen', v_actual.solicitud -> 'origen'));
        END IF;
        v_mantener := v_fecha_cambio IS NOT DISTINCT FROM
                        coalesce(v_actual.solicitud ->> 'fechaCambio', v_actual.solicitud ->> 'fecha')::date
                      AND (datos -> 'cotizacionDia') IS NOT DISTINCT FROM (v_actual.solicitud -> 'cotizacionDia')
                      AND (datos -> 'modalidadCambio') IS NOT DISTINCT FROM (v_actual.solicitud -> 'modalidadCambio')
                      AND (datos -> 'tipoCambio') IS NOT DISTINCT FROM (v_actual.solicitud -> 'tipoCambio')
                      AND (datos -> 'fuenteCambio') IS NOT DISTINCT FROM (v_actual.solicitud -> 'fuenteCambio');
      ELSIF v_editar THEN
        RAISE EXCEPTION 'El comprobante ya no está disponible en este período';
      END IF;

      IF v_moneda IS NULL THEN
        RAISE EXCEPTION 'La empresa debe tener una moneda contable configurada';
      END IF;
      v_operacion := coalesce(datos ->> 'monedaOperacion', v_moneda);
      IF v_operacion NOT IN ('PEN', 'USD') THEN
        RAISE EXCEPTION 'Moneda de operación inválida';
      END IF;

      IF v_cotizacion IS NOT NULL AND NOT v_mantener THEN
        IF (v_cotizacion ->> 'fecha') IS DISTINCT FROM v_fecha_cambio::text
           OR coalesce(v_cotizacion ->> 'fuente', '') NOT IN ('SUNAT', 'Manual', 'PDF')
           OR coalesce(v_cotizacion ->> 'compra', '') !~ v_patron_tasa
           OR coalesce(v_cotizacion ->> 'venta', '') !~ v_patron_tasa THEN
          RAISE EXCEPTION 'Revisa la fecha y las tasas de la cotización';
        END IF;
        IF v_cotizacion ->> 'fuente' = 'SUNAT' THEN
          IF public.guardar_cambio(empresa, v_fecha_cambio, v_cotizacion ->> 'compra', v_cotizacion ->> 'venta',
                                   'SUNAT', NULL) THEN
            -- Stored now: the requests from here on see the day's new row.
            SELECT v_cambios || jsonb_build_object(t.fecha::text, jsonb_build_object(
                                  'compra', t.compra, 'venta', t.venta, 'fuente', t.fuente, 'publicado', t.publicado))
            INTO v_cambios
            FROM public.tipos_cambio t WHERE t.ruc = empresa AND t.fecha = v_fecha_cambio FOR SHARE;
          END IF;
        END IF;
        v_tc := v_cambios -> v_fecha_cambio::text;
        IF v_tc IS NULL OR (v_tc ->> 'compra')::numeric <> (v_cotizacion ->> 'compra')::numeric
           OR (v_tc ->> 'venta')::numeric <> (v_cotizacion ->> 'venta')::numeric
           OR v_tc ->> 'fuente' <> v_cotizacion ->> 'fuente'
           -- A quote that names its publication names the company's.
           OR v_cotizacion ? 'publicado' AND v_cotizacion ->> 'publicado' IS DISTINCT FROM v_tc ->> 'publicado' THEN
          RAISE EXCEPTION 'La cotización del día cambió. Actualízala antes de contabilizar';
        END IF;
      END IF;

      v_convertir := v_operacion <> v_moneda;
      v_tasa := NULL;
      IF v_convertir OR datos ?| ARRAY['tipoCambio', 'modalidadCambio', 'fuenteCambio'] THEN
        IF coalesce(datos ->> 'tipoCambio', '') !~ v_patron_tasa
           OR coalesce(datos ->> 'modalidadCambio', '') NOT IN ('compra', 'venta', 'pactado') THEN
          RAISE EXCEPTION 'Selecciona el tipo de cambio y una tasa válida';
        END IF;
        v_tasa := (datos ->> 'tipoCambio')::numeric;
        IF v_tasa = 0 THEN
          RAISE EXCEPTION 'El tipo de cambio debe ser positivo';
        END IF;
        IF datos ->> 'modalidadCambio' IN ('compra', 'venta') AND NOT v_mantener THEN
          v_tc := v_cambios -> v_fecha_cambio::text;
          IF coalesce(v_tc ->> 'fuente', '') NOT IN ('SUNAT', 'Manual', 'PDF') THEN
            v_tc := NULL;
          END IF;
          v_diaria := (v_tc ->> (datos ->> 'modalidadCambio'))::numeric;
          IF v_tc IS NULL OR v_diaria <> v_tasa OR v_tc ->> 'fuente' IS DISTINCT FROM datos ->> 'fuenteCambio' THEN
            RAISE EXCEPTION 'La cotización del día cambió o falta. Actualiza el tipo de cambio';
          END IF;
        ELSIF datos ->> 'modalidadCambio' = 'pactado' AND (datos ->> 'fuenteCambio') IS DISTINCT FROM 'Manual' THEN
          RAISE EXCEPTION 'La tasa pactada es manual';
        END IF;
      END IF;

      IF v_existe THEN
        v_numero := v_actual.numero;
      ELSE
        IF NOT coalesce(datos ->> 'subdiario' = ANY (v_activos), false) THEN
          RAISE EXCEPTION 'Elige un subdiario activo de la empresa';
        END IF;
        IF v_clave = ANY (v_lapidas) THEN
          RAISE EXCEPTION 'Este comprobante fue eliminado. Crea un nuevo asiento';
        END IF;
        v_numero := (v_ultimos ->> (datos ->> 'subdiario'))::integer + 1;
        v_ultimos := v_ultimos || jsonb_build_object(datos ->> 'subdiario', v_numero);
      END IF;
      -- One by one, the header is written here: its refusals come before any line's.
      v_cabecera := ROW(v_k, v_clave, v_existe, v_numero, datos, v_actual.solicitud -> 'destinos', false,
                        public.clave_compra(v_comun) IS NOT NULL);
      v_en_lineas := true;

      -- Checking only: the stored request keeps the common document as sent.
      IF jsonb_typeof(v_comun) = 'object' AND btrim(coalesce(v_comun ->> 'serieDocumento', '')) <> '' THEN
        v_comun := v_comun || jsonb_build_object(
                     'numeroDocumento', btrim(coalesce(v_comun ->> 'referencia', '')),
                     'referencia', btrim(v_comun ->> 'serieDocumento') || '-' || btrim(coalesce(v_comun ->> 'referencia', '')));
      END IF;

      v_propias := '{}';
      v_diferencia := 0;
      v_total_debe := 0;
      v_total_haber := 0;
      v_conv_debe := 0;
      v_conv_haber := 0;
      v_relevante := datos ? 'amarre' OR coalesce(datos -> 'destinos', '[]') <> '[]'
                     OR (v_existe AND coalesce(v_actual.solicitud -> 'destinos', '[]') <> '[]');
      FOR k IN 1 .. jsonb_array_length(v_lineas) LOOP
        l := v_lineas -> (k - 1);
        IF l ->> 'modoDocumento' = 'comun' AND (jsonb_typeof(v_comun) IS DISTINCT FROM 'object' OR NOT l @> v_comun) THEN
          RAISE EXCEPTION 'El documento de la línea % no coincide con el de la cabecera', k;
        END IF;
        v_ficha := v_plan -> (l ->> 'cuenta');
        IF v_ficha IS NULL THEN
          RAISE EXCEPTION 'Cuenta inexistente en la línea %', k;
        END IF;
        v_conf := v_ficha -> 'c';
        IF v_conf ->> 'clase' = 'X' OR v_conf ->> 'registro' = 'A' THEN
          RAISE EXCEPTION 'La cuenta % no admite comprobantes manuales', l ->> 'cuenta';
        END IF;
        FOREACH v_clave_anexo IN ARRAY ARRAY['anexo', 'anexoRef'] LOOP
          v_tipo := public.tipo_de_anexo(v_conf ->> v_clave_anexo);
          CONTINUE WHEN v_tipo IS NULL;
          IF (v_terceros -> btrim(coalesce(l ->> v_clave_anexo, ''))) IS DISTINCT FROM to_jsonb(v_tipo) THEN
            RAISE EXCEPTION 'Selecciona un anexo de tipo % en la línea %', v_tipo, k;
          END IF;
        END LOOP;
        IF coalesce(l ->> 'rucTercero', '') <> '' AND l ->> 'rucTercero' !~ '^[0-9]{11}$' THEN
          RAISE EXCEPTION 'El RUC del tercero debe tener 11 dígitos en la línea %', k;
        END IF;
        IF btrim(coalesce(l ->> 'serieDocumento', '')) <> '' AND btrim(coalesce(l ->> 'numeroDocumento', '')) = '' THEN
          RAISE EXCEPTION 'Ingresa el número del documento en la línea %', k;
        END IF;
        IF (v_conf -> 'documento') = 'true' AND (btrim(coalesce(l ->> 'referencia', '')) = ''
            OR btrim(coalesce(l ->> 'tipoDocumento', '')) = '' OR coalesce(l ->> 'fechaDocumento', '') = '') THEN
          RAISE EXCEPTION 'Ingresa tipo, número y fecha del documento en la línea %', k;
        END IF;
        IF (v_conf -> 'vencimiento') = 'true' AND coalesce(l ->> 'vencimiento', '') = '' THEN
          RAISE EXCEPTION 'Indica la fecha de vencimiento en la línea %', k;
        END IF;
        FOREACH v_campo IN ARRAY ARRAY['centroCosto', 'area', 'documento2', 'medioPago'] LOOP
          IF (v_conf -> v_campo) = 'true' AND btrim(coalesce(l ->> v_campo, '')) = '' THEN
            RAISE EXCEPTION 'Completa % en la línea %', v_campo, k;
          END IF;
        END LOOP;
        -- Amounts are decimal texts: a JSON number would reach us through a float somewhere.
        IF jsonb_typeof(l -> 'debe') IS DISTINCT FROM 'string' OR jsonb_typeof(l -> 'haber') IS DISTINCT FROM 'string'
           OR l ->> 'debe' !~ v_patron_importe OR l ->> 'haber' !~ v_patron_importe THEN
          RAISE EXCEPTION 'Importe inválido en la línea %', k;
        END IF;
        v_debe := (l ->> 'debe')::numeric;
        v_haber := (l ->> 'haber')::numeric;
        IF (v_debe > 0) = (v_haber > 0) THEN
          RAISE EXCEPTION 'Indica debe o haber en la línea %', k;
        END IF;
        v_diferencia := v_diferencia + v_debe - v_haber;
        IF v_convertir THEN
          -- Running totals per side: the converted lines add up to the converted side total.
          v_total_debe := v_total_debe + v_debe;
          v_total_haber := v_total_haber + v_haber;
          v_linea_debe := public.importe_convertido(v_total_debe, v_tasa, v_moneda) - v_conv_debe;
          v_linea_haber := public.importe_convertido(v_total_haber, v_tasa, v_moneda) - v_conv_haber;
          v_conv_debe := v_conv_debe + v_linea_debe;
          v_conv_haber := v_conv_haber + v_linea_haber;
          IF v_linea_debe = 0 AND v_linea_haber = 0 THEN
            RAISE EXCEPTION 'La partida % equivale a cero en moneda contable', k;
          END IF;
          v_debe := v_linea_debe;
          v_haber := v_linea_haber;
        END IF;
        -- Wider than the rules themselves: a wrong guess only takes the longer road.
        v_relevante := v_relevante OR v_conf ?| ARRAY['reparto', 'cargo'] OR l ->> 'cuenta' = ANY (v_destino)
                       OR l ->> 'cuenta' ~ '^(9|20|24|25|26|28|32|33|34|35|61|72|78|79)';
        v_propias := v_propias || ROW(v_k, v_clave, k, l ->> 'cuenta', v_ficha ->> 'd',
                                      nullif(btrim(coalesce(l ->> 'anexo', '')), ''), l ->> 'referencia',
                                      v_debe, v_haber)::public.linea_por_escribir;
      END LOOP;
      IF cardinality(v_propias) < 2 OR v_diferencia <> 0 THEN
        RAISE EXCEPTION 'Se requieren al menos dos líneas y totales iguales';
      END IF;
    EXCEPTION WHEN OTHERS THEN
      GET STACKED DIAGNOSTICS v_falla_estado = RETURNED_SQLSTATE, v_falla_mensaje = MESSAGE_TEXT;
      v_falla := v_k;
      v_falla_cabecera := v_en_lineas;
      EXIT solicitud;
    END;
    v_cabecera.relevante := v_relevante;
    v_cabeceras := v_cabeceras || v_cabecera;
    v_escribir := v_escribir || v_propias;
    v_numeros := v_numeros || v_numero;
  END LOOP;

  SELECT array_agg(c.k ORDER BY c.k), array_agg(c.k ORDER BY c.k) FILTER (WHERE NOT c.relevante)
  INTO v_antes, v_grupo
  FROM unnest(v_cabeceras) c;
  IF v_falla_cabecera THEN
    v_cabeceras := v_cabeceras || v_cabecera;
  END IF;
  BEGIN
    IF v_grupo IS NOT NULL THEN
      PERFORM public.escribir_comprobantes(empresa, anio, periodo, v_moneda, v_usuario, v_cabeceras, v_escribir,
                                           v_grupo, true);
    END IF;
    FOR v_p IN SELECT c.k FROM unnest(v_cabeceras) c
               WHERE c.k = ANY (v_antes) AND (c.relevante OR c.documento) ORDER BY c.k LOOP
      IF NOT v_p = ANY (coalesce(v_grupo, '{}')) THEN
        PERFORM public.escribir_comprobantes(empresa, anio, periodo, v_moneda, v_usuario, v_cabeceras, v_escribir,
                                             ARRAY[v_p], true);
      END IF;
      PERFORM public.cerrar_comprobante(c) FROM unnest(v_cabeceras) c WHERE c.k = v_p;
    END LOOP;
    IF v_falla_cabecera THEN
      PERFORM public.escribir_comprobantes(empresa, anio, periodo, v_moneda, v_usuario, v_cabeceras, v_escribir,
                                           ARRAY[v_falla], false);
    END IF;
  EXCEPTION WHEN OTHERS THEN
    GET STACKED DIAGNOSTICS v_estado = RETURNED_SQLSTATE, v_mensaje = MESSAGE_TEXT;
    v_antes := coalesce(v_antes, '{}') || CASE WHEN v_falla_cabecera THEN ARRAY[v_falla] ELSE '{}' END;
    v_en := CASE WHEN cardinality(v_antes) = 1 THEN v_antes[1] END;
    IF v_en IS NULL THEN
      -- The same writes one request at a time, in list order, find the one that fails.
      FOREACH v_p IN ARRAY v_antes LOOP
        BEGIN
          PERFORM public.escribir_comprobantes(empresa, anio, periodo, v_moneda, v_usuario, v_cabeceras, v_escribir,
                                               ARRAY[v_p], v_p IS DISTINCT FROM v_falla);
          IF v_p IS DISTINCT FROM v_falla THEN
            PERFORM public.cerrar_comprobante(c) FROM unnest(v_cabeceras) c WHERE c.k = v_p;
          END IF;
        EXCEPTION WHEN OTHERS THEN
          GET STACKED DIAGNOSTICS v_estado = RETURNED_SQLSTATE, v_mensaje = MESSAGE_TEXT;
          v_en := v_p;
          EXIT;
        END;
      END LOOP;
    END IF;
    IF v_en IS NOT NULL THEN
      RAISE EXCEPTION USING ERRCODE = v_estado, MESSAGE = v_mensaje, DETAIL = format('solicitud %s', desplazamiento + v_en);
    END IF;
  END;
  IF v_falla IS NOT NULL THEN
    RAISE EXCEPTION USING ERRCODE = v_falla_estado, MESSAGE = v_falla_mensaje,
                          DETAIL = format('solicitud %s', desplazamiento + v_falla);
  END IF;
  RETURN v_numeros;
END
$$;
REVOKE ALL ON FUNCTION public.contabilizar_tramo(text, integer, integer, jsonb, integer) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.contabilizar_tramo(text, integer, integer, jsonb, integer) FROM zulk_operadores;

-- The posting core: posts a list of requests of one company and month as posting them one by
-- one in list order would, and returns their numbers in that order. Batch posting hands it up
-- to 1,000 requests; a refusal carries the failing request's position (from 1) in its detail,
-- as "solicitud N", and undoes the whole call.
CREATE OR REPLACE FUNCTION public.contabilizar_lista(empresa text, anio integer, periodo integer, solicitudes jsonb)
RETURNS integer[]
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_total integer;
  v_desde integer := 1;
  v_hasta integer;
  v_numeros integer[] := '{}';
BEGIN
  PERFORM public.exigir_empresa(empresa);
  IF jsonb_typeof(solicitudes) IS DISTINCT FROM 'array' OR jsonb_array_length(solicitudes) = 0 THEN
    RAISE EXCEPTION 'Indica al menos un comprobante';
  END IF;
  v_total := jsonb_array_length(solicitudes);
  IF v_total = 1 THEN
    RETURN public.contabilizar_tramo(empresa, anio, periodo, solicitudes, 0);
  END IF;
  WHILE v_desde <= v_total LOOP
    -- A request naming an earlier request's id finds that voucher already posted, as one by
    -- one: the list goes in runs without repeated ids.
    SELECT coalesce(min(x.k) - 1, v_total) INTO v_hasta
    FROM (SELECT e.k, row_number() OVER (PARTITION BY CASE WHEN public.error_de_lectura(e.value ->> 'id', 'uuid') IS NULL
                                                           THEN (e.value ->> 'id')::uuid::text ELSE e.value ->> 'id' END
                                         ORDER BY e.k) AS vez
          FROM jsonb_array_elements(solicitudes) WITH ORDINALITY e (value, k)
          WHERE e.k >= v_desde AND e.value ->> 'id' IS NOT NULL) x
    WHERE x.vez > 1;
    v_numeros := v_numeros || public.contabilizar_tramo(
      empresa, anio, periodo,
      (SELECT jsonb_agg(e.value ORDER BY e.k) FROM jsonb_array_elements(solicitudes) WITH ORDINALITY e (value, k)
       WHERE e.k BETWEEN v_desde AND v_hasta),
      v_desde - 1);
    v_desde := v_hasta + 1;
  END LOOP;
  RETURN v_numeros;
END
$$;
REVOKE ALL ON FUNCTION public.contabilizar_lista(text, integer, integer, jsonb) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.contabilizar_lista(text, integer, integer, jsonb) FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.contabilizar(empresa text, anio integer, periodo integer, datos jsonb)
RETURNS integer
LANGUAGE sql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
  SELECT (public.contabilizar_lista(empresa, anio, periodo, jsonb_build_array(datos)))[1]
$$;
REVOKE ALL ON FUNCTION public.contabilizar(text, integer, integer, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.contabilizar(text, integer, integer, jsonb) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.consulta_diario(empresa text, anio integer, periodo integer)
RETURNS text
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
-- The month's vouchers are sorted in memory.
SET work_mem = '64MB'
AS $$
DECLARE
  v_cerrado boolean;
  v_reservas jsonb := '[]';
  v_marco text;
  v_corte integer;
  v_respuesta text;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  SELECT p.cerrado_sire INTO v_cerrado FROM public.periodos p
  WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo;
  IF to_regprocedure('public.reservas_destino(text,integer,integer)') IS NOT NULL THEN
    EXECUTE 'SELECT to_jsonb(public.reservas_destino($1,$2,$3))' INTO v_reservas USING empresa, anio, periodo;
  END IF;
  -- The answer but its vouchers, as jsonb prints it; the list goes where its placeholder
  -- stands. The key can only appear there, since every quote inside a string value is escaped.
  v_marco := jsonb_build_object(
    'conciliacionHistorica', true, 'entrePeriodos', true, 'conciliacionMensual', true, 'amarresManuales', true,
    'reservasDestino', coalesce(v_reservas, '[]'),
    'cerradoSire', coalesce(v_cerrado, false),
    -- The server's date, so that the page's waiting periods end when posting's do.
    'hoy', to_char(public.hoy_lima(), 'YYYY-MM-DD'),
    'terceros', (SELECT coalesce(jsonb_agg(to_jsonb(t) - 'ruc' ORDER BY t.nombre, t.codigo), '[]')
                 FROM public.terceros t WHERE t.ruc = empresa),
    'subdiarios', (SELECT coalesce(jsonb_agg(jsonb_build_object('clave', s.clave, 'codigo', s.codigo, 'nombre', s.nombre,
                                                                'activo', s.activo, 'version', s.version)
                                             ORDER BY s.codigo), '[]')
                   FROM public.subdiarios s WHERE s.ruc = empresa),
    'comprobantes', '[]'::jsonb)::text;
  v_corte := strpos(v_marco, '"comprobantes": []') + length('"comprobantes": [');
  -- Later links and audited vouchers are gathered once, not looked up per voucher. The
  -- month's vouchers are put in order by their keys alone; then each one's detail is written
  -- as text (building thousands of them as jsonb costs more than the query) from its row and
  -- its lines' kept text (zulk_derivados.lineas_en_texto), or its lines when it has none, all
  -- reached by key (OFFSET 0): the month's tens of megabytes are never sorted, and tables
  -- never analysed get no plan that rescans one side for every row of the other. The first
  -- and last vouchers carry the rest of the answer, so that it is not copied again.
  WITH posteriores AS (
    SELECT DISTINCT e.value ->> 'origen' AS origen
    FROM public.comprobantes c,
         jsonb_array_elements(CASE WHEN jsonb_typeof(c.solicitud -> 'enlacesDestino') = 'array'
                                   THEN c.solicitud -> 'enlacesDestino' ELSE '[]' END) e
    WHERE c.ruc = empresa AND c.solicitud ? 'enlacesDestino' AND (c.ejercicio, c.mes) > (anio, periodo)
      -- A link without an origin names no voucher: it must not make every flag unknown.
      AND e.value ->> 'origen' IS NOT NULL),
  auditados AS (
    SELECT a.clave FROM public.destinos_auditados(empresa) a (clave) WHERE NOT coalesce(v_cerrado, false)),
  ordenados AS (
    SELECT c.id, s.codigo, s.nombre, row_number() OVER (ORDER BY c.fecha, s.codigo || ' - ' || s.nombre, c.numero) AS n
    FROM public.comprobantes c
    JOIN public.subdiarios s ON s.ruc = empresa AND s.clave = c.subdiario
    WHERE c.ruc = empresa AND c.ejercicio = anio AND c.mes = periodo
    ORDER BY n
    OFFSET 0),
  total AS (SELECT count(*) AS n FROM ordenados)
  SELECT string_agg(CASE WHEN o.n = 1 THEN left(v_marco, v_corte - 1) ELSE '' END
                    || public.texto_detalle(h.c, o.codigo, o.nombre,
                                            jsonb_build_object('documentoComun', coalesce(l.documento,
                                                                                          (h.c).solicitud -> 'documentoComun')),
                                            coalesce(k.texto, l.texto), true,
                                            EXISTS (SELECT FROM posteriores x WHERE x.origen = o.id::text),
                                            EXISTS (SELECT FROM auditados a WHERE a.clave = o.id::text))
                    || CASE WHEN o.n = (SELECT t.n FROM total t) THEN substr(v_marco, v_corte) ELSE '' END,
                    ', ' ORDER BY o.n)
  INTO v_respuesta
  FROM ordenados o
  CROSS JOIN LATERAL (SELECT c FROM public.comprobantes c WHERE c.id = o.id OFFSET 0) h
  LEFT JOIN LATERAL (SELECT k.texto FROM zulk_derivados.lineas_en_texto k WHERE k.comprobante = o.id OFFSET 0) k
    ON true
  LEFT JOIN LATERAL (SELECT l.documento, l.texto FROM public.textos_de_lineas(ARRAY[o.id]) l WHERE k.texto IS NULL
                     OFFSET 0) l ON true;
  RETURN coalesce(v_respuesta, v_marco);
END
$$;
REVOKE ALL ON FUNCTION public.consulta_diario(text, integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.consulta_diario(text, integer, integer) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.asiento_origen(empresa text, clave uuid)
RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v jsonb;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  SELECT d.detalle INTO v FROM public.detalle_comprobantes d WHERE d.ruc = empresa AND d.id = clave;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'No se encontró el asiento en esta empresa';
  END IF;
  RETURN v;
END
$$;
REVOKE ALL ON FUNCTION public.asiento_origen(text, uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.asiento_origen(text, uuid) TO zulk_operadores;
