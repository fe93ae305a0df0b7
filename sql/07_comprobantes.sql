-- Vouchers and their journal lines: public.terceros, public.subdiarios, public.comprobantes,
-- public.partidas, public.historial_comprobantes, public.comprobantes_eliminados; the helpers
-- public.definir_moneda, public.nuevo_tercero, public.procede_de_lote,
-- public.sustento_mastercont, the view public.detalle_comprobantes; posting (the core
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
LANGUAGE sql STABLE
AS $$
  SELECT CASE WHEN c.revision = 1 THEN c.solicitud ? 'lote' ELSE public.primera_revision_de_lote(c.id) END
$$;
REVOKE ALL ON FUNCTION public.procede_de_lote(public.comprobantes) FROM PUBLIC;

-- MasterCont keeps the header's document apart; it becomes the common document without
-- splitting free-text references and without forcing it on every line.
CREATE OR REPLACE FUNCTION public.sustento_mastercont(empresa text, datos jsonb)
RETURNS jsonb
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog
AS $$
DECLARE
  o jsonb := datos -> 'origen';
  v_emision text;
  v_nombre text;
  v_ruc text;
  v_comun jsonb;
  v_ref text;
  v_lineas jsonb := '[]';
  l jsonb;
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
  IF jsonb_typeof(o) IS DISTINCT FROM 'object' OR coalesce(o ->> 'fecha', '') !~ '^[0-9]{8}$' THEN
    RETURN datos;
  END IF;
  v_emision := substr(o ->> 'fecha', 1, 4) || '-' || substr(o ->> 'fecha', 5, 2) || '-' || substr(o ->> 'fecha', 7, 2);
  SELECT t.nombre, CASE WHEN t.documento = 'RUC' AND t.numero ~ '^[0-9]{11}$' THEN t.numero END
  INTO v_nombre, v_ruc
  FROM public.terceros t WHERE t.ruc = empresa AND t.codigo = o ->> 'tercero';
  v_comun := jsonb_build_object('tipoDocumento', coalesce(o ->> 'tipo', ''), 'serieDocumento', coalesce(o ->> 'serie', ''),
                                'referencia', coalesce(o ->> 'numero', ''), 'fechaDocumento', v_emision,
                                'rucTercero', coalesce(v_ruc, ''), 'razonSocial', coalesce(v_nombre, ''));
  v_ref := CASE WHEN v_comun ->> 'serieDocumento' = '' THEN v_comun ->> 'referencia'
                ELSE (v_comun ->> 'serieDocumento') || '-' || (v_comun ->> 'referencia') END;
  FOR l IN SELECT e.value FROM jsonb_array_elements(CASE WHEN jsonb_typeof(datos -> 'lineas') = 'array'
                                                         THEN datos -> 'lineas' ELSE '[]' END)
                    WITH ORDINALITY e ORDER BY e.ordinality LOOP
    IF coalesce(l ->> 'referencia', '') = v_ref
       AND coalesce(l ->> 'tipoDocumento', v_comun ->> 'tipoDocumento') = v_comun ->> 'tipoDocumento'
       AND coalesce(l ->> 'fechaDocumento', v_emision) = v_emision THEN
      l := l || v_comun || jsonb_build_object('modoDocumento', 'comun', 'numeroDocumento', v_comun ->> 'referencia',
                                              'referencia', v_ref);
    ELSE
      l := l || jsonb_build_object('modoDocumento', 'propio');
    END IF;
    v_lineas := v_lineas || jsonb_build_array(l);
  END LOOP;
  RETURN jsonb_set(datos || jsonb_build_object('documentoComun', v_comun), '{lineas}', v_lineas);
END
$$;
REVOKE ALL ON FUNCTION public.sustento_mastercont(text, jsonb) FROM PUBLIC;

-- The pieces of a voucher's detail, one home each for the view below and the month's journal.
-- They have no search path of their own so that the planner inlines them where they are
-- used; only the schema's own functions call them, under search_path pg_catalog.

-- The object a journal line starts from: the effective request's line, or for an automatic
-- destination line its element of `destinos`, marked.
CREATE OR REPLACE FUNCTION public.base_de_linea(secuencia integer, solicitud jsonb, efectiva jsonb, propias integer)
RETURNS jsonb
LANGUAGE sql STABLE
AS $$
  -- A path, not -> 'lineas' -> i: that copies the whole array for every line.
  SELECT CASE WHEN secuencia <= propias THEN efectiva #> ARRAY['lineas', (secuencia - 1)::text]
              ELSE (solicitud -> 'destinos' -> (secuencia - 1 - propias))
                   || jsonb_build_object('destinoAutomatico', true) END
$$;
REVOKE ALL ON FUNCTION public.base_de_linea(integer, jsonb, jsonb, integer) FROM PUBLIC;

CREATE OR REPLACE FUNCTION public.linea_de_detalle(base jsonb, propia boolean, cuenta text, descripcion text,
                                                   debe numeric, haber numeric, anexo text, referencia text)
RETURNS jsonb
LANGUAGE sql STABLE
AS $$
  SELECT CASE WHEN base IS NULL THEN NULL ELSE base || jsonb_build_object(
           'cuenta', cuenta, 'descripcion', descripcion,
           'debeOriginal', CASE WHEN propia THEN base -> 'debe' END,
           'haberOriginal', CASE WHEN propia THEN base -> 'haber' END,
           'debe', debe::text, 'haber', haber::text, 'anexo', anexo, 'referencia', referencia) END
$$;
REVOKE ALL ON FUNCTION public.linea_de_detalle(jsonb, boolean, text, text, numeric, numeric, text, text) FROM PUBLIC;

-- The detail as JSON text with its keys in the order jsonb keeps them (by length, then byte
-- by byte), so that the journal can write thousands of them out without building each as
-- jsonb; `lineas` is the text of the lines' list. The journal adds `vinculoPosterior` and
-- `auditado` in their places.
CREATE OR REPLACE FUNCTION public.texto_detalle(c public.comprobantes, codigo text, nombre text, efectiva jsonb,
                                                lineas text, del_diario boolean, vinculo boolean, auditado boolean)
RETURNS text
LANGUAGE sql STABLE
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

-- The request used for documents and lines: a migrated voucher's first revision gets its
-- common document from the MasterCont header.
CREATE OR REPLACE FUNCTION public.solicitud_efectiva(c public.comprobantes)
RETURNS jsonb
LANGUAGE sql STABLE
AS $$
  SELECT CASE WHEN c.revision = 1 AND c.solicitud ? 'migracion'
                   AND NOT c.solicitud ? 'documentoComun'
              THEN public.sustento_mastercont(c.ruc, c.solicitud) ELSE c.solicitud END
$$;
REVOKE ALL ON FUNCTION public.solicitud_efectiva(public.comprobantes) FROM PUBLIC;

CREATE OR REPLACE VIEW public.detalle_comprobantes AS
SELECT c.ruc, c.ejercicio, c.mes, c.id, c.fecha, c.subdiario, c.numero,
       public.texto_detalle(c, s.codigo, s.nombre, ef.solicitud, (
         SELECT '[' || string_agg(coalesce(public.linea_de_detalle(b.base, p.secuencia <= ef.n, p.cuenta, p.descripcion,
                                                                    p.debe, p.haber, p.anexo, p.referencia)::text, 'null'),
                                  ', ' ORDER BY p.secuencia) || ']'
         FROM public.partidas p
         CROSS JOIN LATERAL (SELECT public.base_de_linea(p.secuencia, c.solicitud, ef.solicitud, ef.n) AS base OFFSET 0) b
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


-- The first error of a text read as a value of a type, as {code, message}; null when it reads.
CREATE OR REPLACE FUNCTION public.error_de_lectura(valor text, tipo text)
RETURNS text[]
LANGUAGE sql STABLE
SET search_path = pg_catalog
AS $$
  SELECT CASE WHEN valor IS NOT NULL AND NOT pg_input_is_valid(valor, tipo)
              THEN (SELECT ARRAY[e.sql_error_code, e.message] FROM pg_input_error_info(valor, tipo) e) END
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
SET search_path = pg_catalog
AS $$
  SELECT CASE anexo WHEN '0' THEN 'Banco' WHEN 'C' THEN 'Cliente' WHEN 'T' THEN 'Trabajador'
                    WHEN 'H' THEN 'Honorarios' WHEN 'P' THEN 'Proveedor' WHEN 'V' THEN 'Otro' END
$$;
REVOKE ALL ON FUNCTION public.tipo_de_anexo(text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.tipo_de_anexo(text) FROM zulk_operadores;

-- Writes the headers (history, edit or new row) of the requests at `posiciones` of a run
-- checked by public.contabilizar_tramo, and their lines when `con_lineas`. One statement per
-- kind of row; the rows go in list order.
CREATE OR REPLACE FUNCTION public.escribir_comprobantes(empresa text, anio integer, periodo integer, moneda text,
                                                        usuario uuid, cabeceras jsonb, lineas jsonb,
                                                        posiciones integer[], con_lineas boolean)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog
AS $$
DECLARE
  v_ediciones boolean;
BEGIN
  SELECT bool_or(c.existe) INTO v_ediciones
  FROM jsonb_to_recordset(cabeceras) AS c(k integer, existe boolean, repetido boolean)
  WHERE c.k = ANY (posiciones) AND NOT c.repetido;
  IF v_ediciones THEN
    INSERT INTO public.historial_comprobantes (comprobante, revision, solicitud, modificado_por, autor_origen)
    SELECT a.id, a.revision, a.solicitud, escribir_comprobantes.usuario, a.autor_origen
    FROM jsonb_to_recordset(cabeceras) AS c(k integer, clave uuid, existe boolean, repetido boolean)
    JOIN public.comprobantes a ON a.id = c.clave
    WHERE c.k = ANY (posiciones) AND c.existe AND NOT c.repetido
    ORDER BY c.k;
    UPDATE public.comprobantes a
    SET fecha = (c.datos ->> 'fecha')::date, glosa = btrim(c.datos ->> 'glosa'), solicitud = c.datos,
        revision = a.revision + 1
    FROM jsonb_to_recordset(cabeceras) AS c(k integer, clave uuid, existe boolean, repetido boolean, datos jsonb)
    WHERE a.id = c.clave AND c.k = ANY (posiciones) AND c.existe AND NOT c.repetido;
    DELETE FROM public.partidas p
    USING jsonb_to_recordset(cabeceras) AS c(k integer, clave uuid, existe boolean, repetido boolean)
    WHERE p.comprobante = c.clave AND c.k = ANY (posiciones) AND c.existe AND NOT c.repetido;
  END IF;
  INSERT INTO public.comprobantes (id, ruc, ejercicio, mes, fecha, subdiario, numero, glosa, moneda, usuario, solicitud)
  SELECT c.clave, empresa, anio, periodo, (c.datos ->> 'fecha')::date, c.datos ->> 'subdiario', c.numero,
         btrim(c.datos ->> 'glosa'), escribir_comprobantes.moneda, escribir_comprobantes.usuario, c.datos
  FROM jsonb_to_recordset(cabeceras) AS c(k integer, clave uuid, existe boolean, repetido boolean, numero integer,
                                          datos jsonb)
  WHERE c.k = ANY (posiciones) AND NOT c.existe AND NOT c.repetido
  ORDER BY c.k;
  IF con_lineas THEN
    INSERT INTO public.partidas (comprobante, ruc, secuencia, cuenta, descripcion, anexo, referencia, debe, haber)
    SELECT l.clave, empresa, l.i, l.cuenta, l.descripcion, l.anexo, l.referencia, l.debe, l.haber
    FROM jsonb_to_recordset(lineas) AS l(k integer, i integer, clave uuid, cuenta text, descripcion text, anexo text,
                                         referencia text, debe numeric, haber numeric)
    WHERE l.k = ANY (posiciones)
    ORDER BY l.k, l.i;
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.escribir_comprobantes(text, integer, integer, text, uuid, jsonb, jsonb, integer[], boolean)
  FROM PUBLIC;
REVOKE ALL ON FUNCTION public.escribir_comprobantes(text, integer, integer, text, uuid, jsonb, jsonb, integer[], boolean)
  FROM zulk_operadores;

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

-- The step after writing of one voucher at position k of a run: the destination step when its
-- lines touch destination rules, else only the check of its document's other vouchers.
CREATE OR REPLACE FUNCTION public.cerrar_comprobante(cabeceras jsonb, k integer)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog
AS $$
DECLARE
  c record;
  v_fila public.comprobantes%ROWTYPE;
BEGIN
  -- The headers go in list order: the k-th is read alone, not by expanding them all (a batch
  -- closes each of its vouchers).
  SELECT x.* INTO c
  FROM jsonb_to_record(cabeceras -> (cerrar_comprobante.k - 1))
         AS x(k integer, clave uuid, existe boolean, repetido boolean, datos jsonb, previos jsonb, relevante boolean,
              documento boolean)
  WHERE x.k = cerrar_comprobante.k;
  IF NOT FOUND THEN
    SELECT x.* INTO c
    FROM jsonb_to_recordset(cabeceras) AS x(k integer, clave uuid, existe boolean, repetido boolean, datos jsonb,
                                            previos jsonb, relevante boolean, documento boolean)
    WHERE x.k = cerrar_comprobante.k;
  END IF;
  IF c.repetido THEN
    RETURN;
  ELSIF c.relevante THEN
    PERFORM public.destinos_al_contabilizar(c.clave, c.datos, c.existe, c.previos);
  ELSIF c.documento THEN
    SELECT * INTO v_fila FROM public.comprobantes x WHERE x.id = c.clave;
    PERFORM public.verificar_amarre_externo(v_fila);
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.cerrar_comprobante(jsonb, integer) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.cerrar_comprobante(jsonb, integer) FROM zulk_operadores;

-- One run of posting requests without repeated ids (public.contabilizar_lista cuts the list
-- into such runs). Everything that can be decided before writing is decided for all the
-- requests at once, in the order of the checks of one request; the first refused request is
-- the first in the list with a refusal. Then the requests before it are written, their
-- headers, lines and history one statement each, and those whose lines touch destination
-- rules or transfer accounts take their destination step one by one in list order, as each
-- of those checks reads the vouchers posted before. A failure while writing is found again by
-- writing the same requests one at a time, so its message is the one posting them one by one
-- would give. `desplazamiento` is the run's place in the whole list.
CREATE OR REPLACE FUNCTION public.contabilizar_tramo(empresa text, anio integer, periodo integer, solicitudes jsonb,
                                                     desplazamiento integer)
RETURNS integer[]
LANGUAGE plpgsql
SET search_path = pg_catalog
AS $$
DECLARE
  v_patron_tasa constant text := '^[0-9]{1,4}([.][0-9]{1,6})?$';
  v_patron_importe constant text := '^[0-9]{1,12}([.][0-9]{1,2})?$';
  v_primera jsonb := solicitudes -> 0;
  v_error text[];
  v_moneda text;
  v_usuario uuid;
  v_ids uuid[];
  v_diarios text[];
  v_cuentas text[];
  v_anexos text[];
  v_fechas date[];
  v_plan jsonb;
  v_destino text[];
  v_terceros jsonb;
  v_veredictos jsonb;
  v_cambios jsonb;
  v_cab jsonb;
  v_lin jsonb;
  v_falla integer;
  v_falla_error text[];
  v_falla_cabecera boolean;
  v_antes integer[];
  v_grupo integer[];
  v_numeros integer[];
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
  SELECT e.moneda INTO v_moneda FROM public.empresas e
  WHERE e.ruc = empresa AND coalesce(e.ejercicio_inicial, 1) <= anio FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION USING MESSAGE = 'El período es anterior al ejercicio inicial',
                          DETAIL = format('solicitud %s', desplazamiento + 1);
  END IF;
  PERFORM FROM public.periodos p WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION USING MESSAGE = 'Abre primero el período contable', DETAIL = format('solicitud %s', desplazamiento + 1);
  END IF;

  -- What the requests name: their vouchers, journals, accounts, third parties and rate days.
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

  PERFORM FROM public.comprobantes c
  WHERE c.id = ANY (v_ids) AND c.ruc = empresa AND c.ejercicio = anio AND c.mes = periodo ORDER BY c.id FOR UPDATE;
  SELECT array_agg(s.clave) INTO v_diarios
  FROM (SELECT s.clave FROM public.subdiarios s WHERE s.ruc = empresa AND s.clave = ANY (v_diarios) AND s.activo
        ORDER BY s.clave FOR SHARE) s;
  EXECUTE format('SELECT jsonb_object_agg(p.codigo, jsonb_build_object(''d'', p.descripcion, '
                 '''c'', coalesce(p.configuracion, ''{}''))) '
                 'FROM (SELECT p.codigo, p.descripcion, p.configuracion FROM %I.plan_cuentas p '
                 'WHERE p.codigo = ANY ($1) ORDER BY p.codigo FOR SHARE) p', public.esquema_de(empresa))
    INTO v_plan USING v_cuentas;
  v_plan := coalesce(v_plan, '{}');
  v_destino := public.cuentas_destino(empresa);
  SELECT coalesce(jsonb_object_agg(t.codigo, t.tipo), '{}') INTO v_terceros
  FROM public.terceros t WHERE t.ruc = empresa AND t.codigo = ANY (v_anexos);
  IF v_fechas IS NOT NULL THEN
    SELECT coalesce(jsonb_object_agg(t.fecha::text, jsonb_build_object('compra', t.compra, 'venta', t.venta,
                                                                        'fuente', t.fuente)), '{}')
    INTO v_cambios
    FROM (SELECT t.fecha, t.compra, t.venta, t.fuente FROM public.tipos_cambio t
          WHERE t.ruc = empresa AND t.fecha = ANY (v_fechas) ORDER BY t.fecha FOR SHARE) t;
  END IF;
  SELECT p.user_id::uuid INTO v_usuario FROM public.perfil_actual() p;

  -- Each request's header: its checks in order, up to the journal and the tombstone of a new
  -- voucher, with what the writing needs. A day's SUNAT quote that a request stores is seen by
  -- the requests after it, and only by them.
  WITH s AS (
    SELECT e.k::integer AS k, e.d, e.d ? 'revisionAnterior' AS editar,
           public.error_de_lectura(e.d ->> 'id', 'uuid') AS e_id,
           public.error_de_lectura(coalesce(e.d ->> 'fechaCambio', e.d ->> 'fecha'), 'date') AS e_fecha,
           e.d -> 'cotizacionDia' AS cot
    FROM jsonb_array_elements(solicitudes) WITH ORDINALITY e (d, k)),
  t AS (
    SELECT s.*, CASE WHEN s.e_id IS NULL THEN (s.d ->> 'id')::uuid END AS clave,
           CASE WHEN s.e_fecha IS NULL THEN coalesce(s.d ->> 'fechaCambio', s.d ->> 'fecha')::date END AS fecha_cambio
    FROM s),
  a AS (
    SELECT t.*, a.id IS NOT NULL AS existe, a AS actual,
           a.id IS NOT NULL AND (a.solicitud - 'historialDestinos' - 'historialMensual' - 'independienteDestino') = t.d
             AS repetido,
           coalesce(t.d ->> 'monedaOperacion', v_moneda) AS operacion
    FROM t LEFT JOIN public.comprobantes a
      ON a.id = t.clave AND a.ruc = empresa AND a.ejercicio = anio AND a.mes = periodo),
  b AS (
    SELECT a.*,
           a.existe AND a.fecha_cambio IS NOT DISTINCT FROM
             coalesce((a.actual).solicitud ->> 'fechaCambio', (a.actual).solicitud ->> 'fecha')::date
             AND (a.d -> 'cotizacionDia') IS NOT DISTINCT FROM ((a.actual).solicitud -> 'cotizacionDia')
             AND (a.d -> 'modalidadCambio') IS NOT DISTINCT FROM ((a.actual).solicitud -> 'modalidadCambio')
             AND (a.d -> 'tipoCambio') IS NOT DISTINCT FROM ((a.actual).solicitud -> 'tipoCambio')
             AND (a.d -> 'fuenteCambio') IS NOT DISTINCT FROM ((a.actual).solicitud -> 'fuenteCambio') AS mantener,
           CASE WHEN a.existe THEN coalesce((a.actual).solicitud -> 'historialDestinos', '[]') END AS historia
    FROM a),
  c AS (
    SELECT b.*, b.cot IS NOT NULL AND NOT b.mantener AS revisa_cot,
           b.operacion <> v_moneda OR b.d ?| ARRAY['tipoCambio', 'modalidadCambio', 'fuenteCambio'] AS con_tasa,
           CASE
             WHEN b.e_id IS NOT NULL THEN b.e_id
             WHEN b.e_fecha IS NOT NULL THEN b.e_fecha
             WHEN public.metadatos_reservados(b.d) THEN ARRAY['P0001', 'Metadatos de destino reservados']
             WHEN b.repetido THEN NULL
             WHEN b.existe AND public.motivo_con_enlaces(b.actual) IS NOT NULL
               THEN ARRAY['P0001', public.motivo_con_enlaces(b.actual)]
             WHEN b.existe AND public.error_de_lectura(b.d ->> 'versionDestinos', 'integer') IS NOT NULL
               THEN public.error_de_lectura(b.d ->> 'versionDestinos', 'integer')
             WHEN b.existe AND jsonb_array_length(b.historia) <> coalesce((b.d ->> 'versionDestinos')::integer, 0)
               THEN ARRAY['P0001', 'Los destinos cambiaron. Vuelve a abrir el asiento']
             WHEN b.existe AND NOT b.editar THEN ARRAY['P0001', 'Identificador de comprobante en uso']
             WHEN b.existe AND public.error_de_lectura(b.d ->> 'revisionAnterior', 'integer') IS NOT NULL
               THEN public.error_de_lectura(b.d ->> 'revisionAnterior', 'integer')
             WHEN b.existe AND (b.actual).revision IS DISTINCT FROM (b.d ->> 'revisionAnterior')::integer
               THEN ARRAY['P0001', 'El comprobante cambió en otro puesto. Cancela la edición y vuelve a abrirlo para revisar la última versión.']
             WHEN b.existe AND (b.actual).subdiario IS DISTINCT FROM b.d ->> 'subdiario'
               THEN ARRAY['P0001', 'El comprobante debe conservar su subdiario']
             WHEN NOT b.existe AND b.editar THEN ARRAY['P0001', 'El comprobante ya no está disponible en este período']
             WHEN v_moneda IS NULL THEN ARRAY['P0001', 'La empresa debe tener una moneda contable configurada']
             WHEN b.operacion NOT IN ('PEN', 'USD') THEN ARRAY['P0001', 'Moneda de operación inválida']
             WHEN b.cot IS NOT NULL AND NOT b.mantener
                  AND ((b.cot ->> 'fecha') IS DISTINCT FROM b.fecha_cambio::text
                       OR coalesce(b.cot ->> 'fuente', '') NOT IN ('SUNAT', 'Manual', 'PDF')
                       OR coalesce(b.cot ->> 'compra', '') !~ v_patron_tasa
                       OR coalesce(b.cot ->> 'venta', '') !~ v_patron_tasa)
               THEN ARRAY['P0001', 'Revisa la fecha y las tasas de la cotización']
             WHEN b.cot IS NOT NULL AND NOT b.mantener AND b.cot ->> 'fuente' = 'SUNAT'
                  AND least((b.cot ->> 'compra')::numeric, (b.cot ->> 'venta')::numeric) <= 0
               THEN ARRAY['P0001', 'El tipo de cambio debe ser positivo']
           END AS error
    FROM b),
  g AS (
    SELECT c.fecha_cambio, min(c.k) AS desde, (array_agg(c.cot ORDER BY c.k))[1] AS cot
    FROM c WHERE c.revisa_cot AND c.cot ->> 'fuente' = 'SUNAT' AND c.error IS NULL AND NOT c.repetido
    GROUP BY c.fecha_cambio),
  v AS (
    SELECT c.*,
           CASE WHEN g.desde <= c.k AND (v_cambios -> c.fecha_cambio::text IS NULL
                                         OR v_cambios -> c.fecha_cambio::text ->> 'fuente' = 'BCRP')
                THEN jsonb_build_object('compra', (g.cot ->> 'compra')::numeric, 'venta', (g.cot ->> 'venta')::numeric,
                                        'fuente', 'SUNAT')
                ELSE v_cambios -> c.fecha_cambio::text END AS dia
    FROM c LEFT JOIN g ON g.fecha_cambio = c.fecha_cambio),
  w AS (
    SELECT v.*,
           CASE WHEN v.con_tasa AND coalesce(v.d ->> 'tipoCambio', '') ~ v_patron_tasa
                THEN (v.d ->> 'tipoCambio')::numeric END AS tasa,
           CASE WHEN v.dia ->> 'fuente' IN ('SUNAT', 'Manual', 'PDF') THEN v.dia END AS diaria,
           CASE
             WHEN v.error IS NOT NULL OR v.repetido THEN v.error
             WHEN v.revisa_cot AND (v.dia IS NULL OR (v.dia ->> 'compra')::numeric <> (v.cot ->> 'compra')::numeric
                                    OR (v.dia ->> 'venta')::numeric <> (v.cot ->> 'venta')::numeric
                                    OR v.dia ->> 'fuente' <> v.cot ->> 'fuente')
               THEN ARRAY['P0001', 'La cotización del día cambió. Actualízala antes de contabilizar']
           END AS error2
    FROM v),
  x AS (
    SELECT w.*,
           CASE
             WHEN w.error2 IS NOT NULL OR w.repetido THEN w.error2
             WHEN w.con_tasa AND (w.tasa IS NULL OR coalesce(w.d ->> 'modalidadCambio', '') NOT IN ('compra', 'venta', 'pactado'))
               THEN ARRAY['P0001', 'Selecciona el tipo de cambio y una tasa válida']
             WHEN w.con_tasa AND w.tasa = 0 THEN ARRAY['P0001', 'El tipo de cambio debe ser positivo']
             WHEN w.con_tasa AND w.d ->> 'modalidadCambio' IN ('compra', 'venta') AND NOT w.mantener
                  AND (w.diaria IS NULL
                       OR (w.diaria ->> (w.d ->> 'modalidadCambio'))::numeric <> w.tasa
                       OR w.diaria ->> 'fuente' IS DISTINCT FROM w.d ->> 'fuenteCambio')
               THEN ARRAY['P0001', 'La cotización del día cambió o falta. Actualiza el tipo de cambio']
             WHEN w.con_tasa AND w.d ->> 'modalidadCambio' = 'pactado' AND (w.d ->> 'fuenteCambio') IS DISTINCT FROM 'Manual'
               THEN ARRAY['P0001', 'La tasa pactada es manual']
             WHEN NOT w.existe AND NOT coalesce(w.d ->> 'subdiario' = ANY (v_diarios), false)
               THEN ARRAY['P0001', 'Elige un subdiario activo de la empresa']
             WHEN NOT w.existe AND EXISTS (SELECT FROM public.comprobantes_eliminados e WHERE e.id = w.clave)
               THEN ARRAY['P0001', 'Este comprobante fue eliminado. Crea un nuevo asiento']
           END AS error3
    FROM w),
  -- Tombstones keep their numbers: a deleted last voucher is never reused.
  n AS (
    SELECT d.subdiario,
           greatest(coalesce((SELECT max(c.numero) FROM public.comprobantes c
                              WHERE c.ruc = empresa AND c.ejercicio = anio AND c.mes = periodo
                                AND c.subdiario = d.subdiario), 0),
                    coalesce((SELECT max(e.numero) FROM public.comprobantes_eliminados e
                              WHERE e.ruc = empresa AND e.ejercicio = anio AND e.mes = periodo
                                AND e.subdiario = d.subdiario), 0)) AS ultimo
    FROM (SELECT DISTINCT x.d ->> 'subdiario' AS subdiario FROM x WHERE NOT x.existe) d),
  y AS (
    SELECT x.*, CASE WHEN x.existe THEN (x.actual).numero
                     ELSE n.ultimo + row_number() OVER (PARTITION BY x.existe, x.d ->> 'subdiario' ORDER BY x.k) END
                  AS numero
    FROM x LEFT JOIN n ON NOT x.existe AND n.subdiario = x.d ->> 'subdiario')
  SELECT jsonb_agg(jsonb_build_object(
           'k', y.k, 'clave', y.clave, 'existe', y.existe, 'repetido', y.repetido, 'error', y.error3, 'numero', y.numero,
           'datos', CASE WHEN y.existe AND NOT y.repetido AND y.error3 IS NULL THEN
                      y.d || CASE WHEN (y.actual).solicitud ? 'historialMensual'
                                  THEN jsonb_build_object('historialMensual', (y.actual).solicitud -> 'historialMensual')
                                  ELSE '{}' END
                          || CASE WHEN jsonb_array_length(y.historia) > 0
                                  THEN jsonb_build_object('historialDestinos', y.historia) ELSE '{}' END
                          || CASE WHEN (y.actual).solicitud ? 'migracion'
                                  THEN jsonb_strip_nulls(jsonb_build_object(
                                         'migracion', (y.actual).solicitud -> 'migracion',
                                         'referenciaMigracion', (y.actual).solicitud -> 'referenciaMigracion',
                                         'origen', (y.actual).solicitud -> 'origen')) ELSE '{}' END
                    ELSE y.d END,
           'previos', (y.actual).solicitud -> 'destinos',
           'convertir', y.operacion <> v_moneda, 'tasa', y.tasa,
           'guarda', y.revisa_cot AND y.cot ->> 'fuente' = 'SUNAT' AND y.error IS NULL AND NOT y.repetido,
           'fecha_cambio', y.fecha_cambio, 'cotizacion', y.cot,
           'lineas', CASE WHEN jsonb_typeof(y.d -> 'lineas') = 'array' THEN y.d -> 'lineas' ELSE '[]' END,
           -- Checking only: the stored request keeps the common document as sent.
           'comun', CASE WHEN jsonb_typeof(y.d -> 'documentoComun') = 'object'
                              AND btrim(coalesce(y.d -> 'documentoComun' ->> 'serieDocumento', '')) <> ''
                         THEN (y.d -> 'documentoComun') || jsonb_build_object(
                                'numeroDocumento', btrim(coalesce(y.d -> 'documentoComun' ->> 'referencia', '')),
                                'referencia', btrim(y.d -> 'documentoComun' ->> 'serieDocumento') || '-'
                                              || btrim(coalesce(y.d -> 'documentoComun' ->> 'referencia', '')))
                         ELSE y.d -> 'documentoComun' END,
           'documento', public.clave_compra(y.d -> 'documentoComun') IS NOT NULL)
         ORDER BY y.k)
  INTO v_cab
  FROM y;

  -- The lines of the requests whose header passed: each line's first refusal in the order of
  -- the checks, its amounts in the accounting currency (running totals per side), and per
  -- request the first refused line, the count and balance, and whether the destination rules
  -- or transfer accounts concern it.
  WITH c AS (
    SELECT * FROM jsonb_to_recordset(v_cab) AS c(k integer, clave uuid, existe boolean, repetido boolean, error text[],
                                                convertir boolean, tasa numeric, lineas jsonb, comun jsonb, datos jsonb,
                                                previos jsonb)
    WHERE NOT c.repetido AND c.error IS NULL),
  l AS (
    SELECT c.k, c.clave, c.convertir, c.tasa, c.comun, e.i::integer AS i, e.l, v_plan -> (e.l ->> 'cuenta') AS ficha,
           coalesce(v_plan -> (e.l ->> 'cuenta') -> 'c', '{}') AS conf,
           jsonb_typeof(e.l -> 'debe') = 'string' AND jsonb_typeof(e.l -> 'haber') = 'string'
             AND e.l ->> 'debe' ~ v_patron_importe AND e.l ->> 'haber' ~ v_patron_importe AS importes
    FROM c CROSS JOIN LATERAL jsonb_array_elements(c.lineas) WITH ORDINALITY e (l, i)),
  m AS (
    SELECT l.*, public.tipo_de_anexo(l.conf ->> 'anexo') AS tipo_anexo, public.tipo_de_anexo(l.conf ->> 'anexoRef') AS tipo_ref,
           CASE WHEN l.importes THEN (l.l ->> 'debe')::numeric ELSE 0 END AS debe,
           CASE WHEN l.importes THEN (l.l ->> 'haber')::numeric ELSE 0 END AS haber
    FROM l),
  q AS (
    SELECT m.*, sum(m.debe) OVER (PARTITION BY m.k ORDER BY m.i) AS suma_debe,
           sum(m.haber) OVER (PARTITION BY m.k ORDER BY m.i) AS suma_haber
    FROM m),
  -- Running totals per side: the converted lines add up to the converted side total.
  u AS (
    SELECT q.*,
           CASE WHEN q.convertir THEN public.importe_convertido(q.suma_debe, q.tasa, v_moneda)
                                      - public.importe_convertido(q.suma_debe - q.debe, q.tasa, v_moneda)
                ELSE q.debe END AS debe_contable,
           CASE WHEN q.convertir THEN public.importe_convertido(q.suma_haber, q.tasa, v_moneda)
                                      - public.importe_convertido(q.suma_haber - q.haber, q.tasa, v_moneda)
                ELSE q.haber END AS haber_contable
    FROM q),
  r AS (
    SELECT u.*,
           CASE
             WHEN u.l ->> 'modoDocumento' = 'comun' AND (jsonb_typeof(u.comun) IS DISTINCT FROM 'object' OR NOT u.l @> u.comun)
               THEN format('El documento de la línea %s no coincide con el de la cabecera', u.i)
             WHEN u.ficha IS NULL THEN format('Cuenta inexistente en la línea %s', u.i)
             WHEN u.conf ->> 'clase' = 'X' OR u.conf ->> 'registro' = 'A'
               THEN format('La cuenta %s no admite comprobantes manuales', u.l ->> 'cuenta')
             WHEN u.tipo_anexo IS NOT NULL
                  AND (v_terceros -> btrim(coalesce(u.l ->> 'anexo', ''))) IS DISTINCT FROM to_jsonb(u.tipo_anexo)
               THEN format('Selecciona un anexo de tipo %s en la línea %s', u.tipo_anexo, u.i)
             WHEN u.tipo_ref IS NOT NULL
                  AND (v_terceros -> btrim(coalesce(u.l ->> 'anexoRef', ''))) IS DISTINCT FROM to_jsonb(u.tipo_ref)
               THEN format('Selecciona un anexo de tipo %s en la línea %s', u.tipo_ref, u.i)
             WHEN coalesce(u.l ->> 'rucTercero', '') <> '' AND u.l ->> 'rucTercero' !~ '^[0-9]{11}$'
               THEN format('El RUC del tercero debe tener 11 dígitos en la línea %s', u.i)
             WHEN btrim(coalesce(u.l ->> 'serieDocumento', '')) <> '' AND btrim(coalesce(u.l ->> 'numeroDocumento', '')) = ''
               THEN format('Ingresa el número del documento en la línea %s', u.i)
             WHEN (u.conf -> 'documento') = 'true' AND (btrim(coalesce(u.l ->> 'referencia', '')) = ''
                   OR btrim(coalesce(u.l ->> 'tipoDocumento', '')) = '' OR coalesce(u.l ->> 'fechaDocumento', '') = '')
               THEN format('Ingresa tipo, número y fecha del documento en la línea %s', u.i)
             WHEN (u.conf -> 'vencimiento') = 'true' AND coalesce(u.l ->> 'vencimiento', '') = ''
               THEN format('Indica la fecha de vencimiento en la línea %s', u.i)
             WHEN (u.conf -> 'centroCosto') = 'true' AND btrim(coalesce(u.l ->> 'centroCosto', '')) = ''
               THEN format('Completa centroCosto en la línea %s', u.i)
             WHEN (u.conf -> 'area') = 'true' AND btrim(coalesce(u.l ->> 'area', '')) = ''
               THEN format('Completa area en la línea %s', u.i)
             WHEN (u.conf -> 'documento2') = 'true' AND btrim(coalesce(u.l ->> 'documento2', '')) = ''
               THEN format('Completa documento2 en la línea %s', u.i)
             WHEN (u.conf -> 'medioPago') = 'true' AND btrim(coalesce(u.l ->> 'medioPago', '')) = ''
               THEN format('Completa medioPago en la línea %s', u.i)
             -- Amounts are decimal texts: a JSON number would reach us through a float somewhere.
             WHEN NOT u.importes THEN format('Importe inválido en la línea %s', u.i)
             WHEN (u.debe > 0) = (u.haber > 0) THEN format('Indica debe o haber en la línea %s', u.i)
             WHEN u.convertir AND u.debe_contable = 0 AND u.haber_contable = 0
               THEN format('La partida %s equivale a cero en moneda contable', u.i)
           END AS error,
           -- Wider than the rules themselves: a wrong guess only takes the longer road.
           u.conf ?| ARRAY['reparto', 'cargo'] OR u.l ->> 'cuenta' = ANY (v_destino)
             OR u.l ->> 'cuenta' ~ '^(9|20|24|25|26|28|32|33|34|35|61|72|78|79)' AS relevante
    FROM u),
  p AS (
    SELECT r.k, (array_agg(r.error ORDER BY r.i) FILTER (WHERE r.error IS NOT NULL))[1] AS error,
           count(*) < 2 OR sum(r.debe) <> sum(r.haber) AS descuadre, bool_or(r.relevante) AS relevante
    FROM r GROUP BY r.k)
  SELECT (SELECT jsonb_agg(jsonb_build_object('k', r.k, 'i', r.i, 'clave', r.clave, 'cuenta', r.l ->> 'cuenta',
                                              'descripcion', r.ficha ->> 'd',
                                              'anexo', nullif(btrim(coalesce(r.l ->> 'anexo', '')), ''),
                                              'referencia', r.l ->> 'referencia',
                                              'debe', r.debe_contable, 'haber', r.haber_contable) ORDER BY r.k, r.i)
          FROM r),
         (SELECT jsonb_object_agg(c.k::text, jsonb_build_object(
                   'error', CASE WHEN p.error IS NOT NULL THEN ARRAY['P0001', p.error]
                                 WHEN p.descuadre IS NOT FALSE
                                   THEN ARRAY['P0001', 'Se requieren al menos dos líneas y totales iguales'] END,
                   'relevante', coalesce(p.relevante, false) OR c.datos ? 'amarre'
                                OR coalesce(c.datos -> 'destinos', '[]') <> '[]'
                                OR (c.existe AND coalesce(c.previos, '[]') <> '[]')))
          FROM c LEFT JOIN p ON p.k = c.k)
  INTO v_lin, v_veredictos;


  -- Each request's verdict: its header's refusal, else its lines'; `cabecera` when the
  -- header is written before the refusal, as one by one.
  SELECT jsonb_agg(c.value || jsonb_build_object(
           'error', CASE WHEN jsonb_typeof(c.value -> 'error') = 'array' THEN c.value -> 'error'
                         ELSE coalesce(v_veredictos -> (c.value ->> 'k') -> 'error', 'null') END,
           'cabecera', jsonb_typeof(c.value -> 'error') = 'null'
                       AND jsonb_typeof(v_veredictos -> (c.value ->> 'k') -> 'error') = 'array',
           'relevante', coalesce(v_veredictos -> (c.value ->> 'k') -> 'relevante', 'false'))
         ORDER BY c.orden)
  INTO v_cab
  FROM jsonb_array_elements(v_cab) WITH ORDINALITY c (value, orden);
  SELECT c.k, c.error, c.cabecera INTO v_falla, v_falla_error, v_falla_cabecera
  FROM jsonb_to_recordset(v_cab) AS c(k integer, error text[], cabecera boolean)
  WHERE c.error IS NOT NULL ORDER BY c.k LIMIT 1;
  SELECT array_agg(c.k ORDER BY c.k) FILTER (WHERE c.k < coalesce(v_falla, c.k + 1) AND NOT c.repetido),
         array_agg(c.k ORDER BY c.k) FILTER (WHERE c.k < coalesce(v_falla, c.k + 1) AND NOT c.repetido AND NOT c.relevante),
         array_agg(c.numero ORDER BY c.k)
  INTO v_antes, v_grupo, v_numeros
  FROM jsonb_to_recordset(v_cab) AS c(k integer, repetido boolean, relevante boolean, numero integer);

  -- A day's SUNAT quote is stored by the first request that reaches it.
  PERFORM public.guardar_cambio(empresa, g.fecha_cambio, g.cotizacion ->> 'compra', g.cotizacion ->> 'venta', 'SUNAT', NULL)
  FROM (SELECT DISTINCT ON (c.fecha_cambio) c.fecha_cambio, c.cotizacion
        FROM jsonb_to_recordset(v_cab) AS c(k integer, guarda boolean, fecha_cambio date, cotizacion jsonb)
        WHERE c.guarda AND c.k <= coalesce(v_falla, c.k)
        ORDER BY c.fecha_cambio, c.k) g;

  BEGIN
    IF v_grupo IS NOT NULL THEN
      PERFORM public.escribir_comprobantes(empresa, anio, periodo, v_moneda, v_usuario, v_cab, v_lin, v_grupo, true);
    END IF;
    FOR v_p IN SELECT c.k FROM jsonb_to_recordset(v_cab) AS c(k integer, relevante boolean, documento boolean)
               WHERE c.k = ANY (v_antes) AND (c.relevante OR c.documento) ORDER BY c.k LOOP
      IF NOT v_p = ANY (coalesce(v_grupo, '{}')) THEN
        PERFORM public.escribir_comprobantes(empresa, anio, periodo, v_moneda, v_usuario, v_cab, v_lin, ARRAY[v_p], true);
      END IF;
      PERFORM public.cerrar_comprobante(v_cab, v_p);
    END LOOP;
    IF v_falla_cabecera THEN
      PERFORM public.escribir_comprobantes(empresa, anio, periodo, v_moneda, v_usuario, v_cab, v_lin, ARRAY[v_falla], false);
    END IF;
  EXCEPTION WHEN OTHERS THEN
    GET STACKED DIAGNOSTICS v_estado = RETURNED_SQLSTATE, v_mensaje = MESSAGE_TEXT;
    v_antes := coalesce(v_antes, '{}') || CASE WHEN v_falla_cabecera THEN ARRAY[v_falla] ELSE '{}' END;
    v_en := CASE WHEN cardinality(v_antes) = 1 THEN v_antes[1] END;
    IF v_en IS NULL THEN
      -- The same writes one request at a time, in list order, find the one that fails.
      FOREACH v_p IN ARRAY v_antes LOOP
        BEGIN
          PERFORM public.escribir_comprobantes(empresa, anio, periodo, v_moneda, v_usuario, v_cab, v_lin, ARRAY[v_p],
                                               v_p IS DISTINCT FROM v_falla);
          IF v_p IS DISTINCT FROM v_falla THEN
            PERFORM public.cerrar_comprobante(v_cab, v_p);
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
    RAISE EXCEPTION USING ERRCODE = v_falla_error[1], MESSAGE = v_falla_error[2],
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
-- The month's texts are sorted in memory.
SET work_mem = '64MB'
AS $$
DECLARE
  v_cerrado boolean;
  v_reservas jsonb := '[]';
  v_lista text;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  SELECT p.cerrado_sire INTO v_cerrado FROM public.periodos p
  WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo;
  IF to_regprocedure('public.reservas_destino(text,integer,integer)') IS NOT NULL THEN
    EXECUTE 'SELECT to_jsonb(public.reservas_destino($1,$2,$3))' INTO v_reservas USING empresa, anio, periodo;
  END IF;
  -- Later links and audited vouchers are gathered once, not looked up per voucher. The
  -- month's lines are read in one join and gathered per voucher, and every voucher's detail
  -- is written as text: building thousands of them as jsonb costs more than the query.
  WITH posteriores AS (
    SELECT DISTINCT e.value ->> 'origen' AS origen
    FROM public.comprobantes c,
         jsonb_array_elements(CASE WHEN jsonb_typeof(c.solicitud -> 'enlacesDestino') = 'array'
                                   THEN c.solicitud -> 'enlacesDestino' ELSE '[]' END) e
    WHERE c.ruc = empresa AND c.solicitud ? 'enlacesDestino' AND (c.ejercicio, c.mes) > (anio, periodo)),
  auditados AS (
    SELECT a.clave FROM public.destinos_auditados(empresa) a (clave) WHERE NOT coalesce(v_cerrado, false))
  SELECT '[' || string_agg(x.texto, ', ' ORDER BY x.fecha, x.etiqueta, x.numero) || ']'
  INTO v_lista
  FROM (
    SELECT c.fecha, s.codigo || ' - ' || s.nombre AS etiqueta, c.numero,
           public.texto_detalle(
             c, s.codigo, s.nombre, ef.solicitud,
             '[' || string_agg(coalesce(public.linea_de_detalle(b.base, p.secuencia <= ef.n, p.cuenta, p.descripcion,
                                                                p.debe, p.haber, p.anexo, p.referencia)::text, 'null'),
                               ', ' ORDER BY p.secuencia) || ']',
             true, c.id::text IN (SELECT origen FROM posteriores), c.id::text IN (SELECT clave FROM auditados)) AS texto
    FROM public.comprobantes c
    JOIN public.subdiarios s ON s.ruc = c.ruc AND s.clave = c.subdiario
    -- OFFSET 0: once per voucher, not once per line.
    CROSS JOIN LATERAL (SELECT public.solicitud_efectiva(c) AS solicitud,
                               CASE WHEN jsonb_typeof(c.solicitud -> 'lineas') = 'array'
                                    THEN jsonb_array_length(c.solicitud -> 'lineas') ELSE 0 END AS n
                        OFFSET 0) ef
    LEFT JOIN public.partidas p ON p.comprobante = c.id AND p.ruc = c.ruc
    LEFT JOIN LATERAL (SELECT public.base_de_linea(p.secuencia, c.solicitud, ef.solicitud, ef.n) AS base OFFSET 0) b ON true
    WHERE c.ruc = empresa AND c.ejercicio = anio AND c.mes = periodo
    GROUP BY c.id, s.ruc, s.clave, ef.solicitud, ef.n) x;
  -- The list goes in where jsonb prints its placeholder; the key can only appear there, since
  -- every quote inside a string value is escaped.
  RETURN replace(jsonb_build_object(
    'conciliacionHistorica', true, 'entrePeriodos', true, 'conciliacionMensual', true, 'amarresManuales', true,
    'reservasDestino', coalesce(v_reservas, '[]'),
    'cerradoSire', coalesce(v_cerrado, false),
    'terceros', (SELECT coalesce(jsonb_agg(to_jsonb(t) - 'ruc' ORDER BY t.nombre, t.codigo), '[]')
                 FROM public.terceros t WHERE t.ruc = empresa),
    'subdiarios', (SELECT coalesce(jsonb_agg(jsonb_build_object('clave', s.clave, 'codigo', s.codigo, 'nombre', s.nombre,
                                                                'activo', s.activo, 'version', s.version)
                                             ORDER BY s.codigo), '[]')
                   FROM public.subdiarios s WHERE s.ruc = empresa),
    'comprobantes', '[]'::jsonb)::text,
    '"comprobantes": []', '"comprobantes": ' || coalesce(v_lista, '[]'));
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
