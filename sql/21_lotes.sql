-- Batch posting and its reversal: public.lotes_asientos, public.contabilizar_lote,
-- public.historial_lotes and public.revertir_lote.

CREATE TABLE IF NOT EXISTS public.lotes_asientos (
  id uuid PRIMARY KEY,
  ruc text NOT NULL,
  ejercicio integer NOT NULL,
  mes integer NOT NULL,
  libro text NOT NULL CHECK (libro IN ('RCE', 'RVIE')),
  usuario uuid NOT NULL REFERENCES public.usuarios_sistema (id),
  creado timestamptz NOT NULL DEFAULT clock_timestamp(),
  asientos jsonb NOT NULL,
  revertido timestamptz,
  revertido_por uuid REFERENCES public.usuarios_sistema (id),
  motivo text,
  autor_origen jsonb,
  reversion_origen jsonb,
  FOREIGN KEY (ruc, ejercicio, mes) REFERENCES public.periodos (ruc, ejercicio, mes) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS lotes_periodo ON public.lotes_asientos (ruc, ejercicio, mes, libro);
REVOKE ALL ON TABLE public.lotes_asientos FROM PUBLIC;
REVOKE ALL ON TABLE public.lotes_asientos FROM zulk_operadores;

-- Batches being posted by this transaction: their vouchers are tied to their documents by the
-- batch itself, in one statement, rather than one by one by the vouchers' trigger. Only the
-- batch function writes here, and a row names the transaction that wrote it.
CREATE TABLE IF NOT EXISTS public.lotes_en_curso (
  lote uuid PRIMARY KEY,
  transaccion xid8 NOT NULL DEFAULT pg_current_xact_id()
);
REVOKE ALL ON TABLE public.lotes_en_curso FROM PUBLIC;
REVOKE ALL ON TABLE public.lotes_en_curso FROM zulk_operadores;

-- Whether the entry template is the plain one of a SIRE document (total against base and IGV,
-- one line each), whose one-céntimo rounding must be confirmed.
CREATE OR REPLACE FUNCTION public.plantilla_simple(p public.plantillas_asiento, registro text)
RETURNS boolean
LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog
AS $$
  SELECT jsonb_array_length(p.lineas) = 3 AND jsonb_array_length(p.bases) = 3
     AND p.bases -> 0 ->> 'codigo' = 'B1' AND p.bases -> 0 ->> 'origen' = 'total'
     AND p.bases -> 1 ->> 'codigo' = 'B2' AND p.bases -> 1 ->> 'origen' = 'base'
     AND p.bases -> 2 ->> 'codigo' = 'B3' AND p.bases -> 2 ->> 'origen' = 'igv'
     AND p.lineas -> 0 ->> 'formula' = 'B1' AND p.lineas -> 1 ->> 'formula' = 'B2' AND p.lineas -> 2 ->> 'formula' = 'B3'
     AND p.lineas -> 0 ->> 'lado' = CASE registro WHEN 'RCE' THEN 'haber' ELSE 'debe' END
     AND p.lineas -> 1 ->> 'lado' = CASE registro WHEN 'RCE' THEN 'debe' ELSE 'haber' END
     AND p.lineas -> 2 ->> 'lado' = CASE registro WHEN 'RCE' THEN 'debe' ELSE 'haber' END
     AND p.lineas -> 2 ->> 'cuenta' LIKE '40111%' AND p.lineas -> 1 ->> 'cuenta' NOT LIKE '40111%'
$$;
REVOKE ALL ON FUNCTION public.plantilla_simple(public.plantillas_asiento, text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.plantilla_simple(public.plantillas_asiento, text) FROM zulk_operadores;

-- A decimal text as a number, or nothing: an optional minus, 1 to 15 digits, optionally a point
-- and 1 to 6 decimals. No fixed search_path, so that the planner may inline it: its callers
-- fix theirs. The digits are counted apart: the regular expression engine builds the states of
-- a counted repetition anew at each call, at twice the cost of the whole test.
CREATE OR REPLACE FUNCTION public.numero_o_nulo(texto text)
RETURNS numeric
LANGUAGE sql IMMUTABLE
AS $$
  SELECT CASE WHEN texto ~ '^-?[0-9]+([.][0-9]+)?$' AND length(ltrim(split_part(texto, '.', 1), '-')) <= 15
                   AND length(split_part(texto, '.', 2)) <= 6
              THEN texto::numeric END
$$;
REVOKE ALL ON FUNCTION public.numero_o_nulo(text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.numero_o_nulo(text) FROM zulk_operadores;

-- Posts up to 1,000 pending documents of one register and month, each through its entry
-- template, as one all-or-nothing batch. Every row is checked against what the page used
-- (document, template version, journal, rates, rounding, totals) in one pass over the rows;
-- the vouchers of the rows before the first refused row then go through the posting core in
-- one call, so that a refusal of posting and one of the checks come in row order.
CREATE OR REPLACE FUNCTION public.contabilizar_lote(empresa text, anio integer, periodo integer, registro text,
                                                    lote uuid, filas jsonb)
RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_fila integer;
  v_moneda text;
  v_abierto boolean;
  v_usuario uuid;
  v_autor text;
  v_codigo text := CASE registro WHEN 'RVIE' THEN '140000' ELSE '080000' END;
  v_excel jsonb := '{}';
  v_excel_fila integer;
  v_excel_mensaje text;
  v_lista jsonb;
  v_razon jsonb;
  v_limite integer;
  v_falla record;
  v_solicitudes jsonb;
  v_mensaje text;
  v_detalle text;
  v_documento jsonb;
  r record;
BEGIN
  BEGIN
    PERFORM public.exigir_empresa(empresa);
    IF registro IS NULL OR registro NOT IN ('RCE', 'RVIE') OR jsonb_typeof(filas) IS DISTINCT FROM 'array'
       OR jsonb_array_length(filas) NOT BETWEEN 1 AND 1000 THEN
      RAISE EXCEPTION 'Selecciona entre 1 y 1000 documentos';
    END IF;
    v_abierto := public.bloquear_mes(empresa, anio, periodo);
    SELECT e.moneda INTO v_moneda FROM public.empresas e WHERE e.ruc = empresa;
    SELECT p.user_id::uuid, p.nombre_completo INTO v_usuario, v_autor FROM public.perfil_actual() p;
    IF v_moneda IS NULL THEN
      RAISE EXCEPTION 'Configura la moneda contable de la empresa';
    END IF;
    IF NOT v_abierto THEN
      RAISE EXCEPTION 'Abre primero el período';
    END IF;
    IF EXISTS (SELECT FROM public.lotes_asientos l WHERE l.id = lote) THEN
      RAISE EXCEPTION 'El lote ya fue procesado. Actualiza la bandeja';
    END IF;

    -- Excel rows bring new documents, taken in one by one in row order; the first that fails is
    -- kept, so that an earlier row's refusal still comes first.
    FOR r IN SELECT e.ordinality::integer AS pos, e.value -> 'excel' AS doc
             FROM jsonb_array_elements(filas) WITH ORDINALITY e
             WHERE jsonb_typeof(e.value -> 'excel') = 'object' ORDER BY e.ordinality LOOP
      BEGIN
        v_razon := public.recibir_documentos(empresa, anio, periodo, 'Excel', jsonb_build_array(r.doc), true, v_codigo) -> 0;
        IF v_razon <> 'null' THEN
          RAISE EXCEPTION 'Documento Excel duplicado. %', v_razon #>> '{}';
        END IF;
      EXCEPTION WHEN OTHERS THEN
        GET STACKED DIAGNOSTICS v_excel_mensaje = MESSAGE_TEXT;
        v_excel_fila := r.pos;
        EXIT;
      END;
      v_excel := v_excel || jsonb_build_object(r.pos::text,
        (SELECT d.id FROM public.documentos_tributarios d
         WHERE d.ruc = empresa AND d.clave = public.clave_compra(r.doc || jsonb_build_object('libro', registro))));
    END LOOP;
    v_limite := coalesce(v_excel_fila, jsonb_array_length(filas) + 1);

    -- What the rows name, locked in one statement each: documents for update, then templates,
    -- rates and journals for share.
    SELECT jsonb_agg(jsonb_build_object(
             'pos', e.ordinality, 'r', e.value,
             'doc', CASE WHEN jsonb_typeof(e.value -> 'excel') = 'object' THEN v_excel -> e.ordinality::text
                         WHEN pg_input_is_valid(e.value ->> 'documentoId', 'uuid')
                         THEN to_jsonb((e.value ->> 'documentoId')::uuid) END) ORDER BY e.ordinality)
    INTO v_lista
    FROM jsonb_array_elements(filas) WITH ORDINALITY e
    WHERE e.ordinality < v_limite;
    PERFORM FROM public.documentos_tributarios d
    WHERE d.ruc = empresa AND d.id IN (SELECT f.doc FROM jsonb_to_recordset(v_lista) f (doc uuid)) ORDER BY d.id FOR UPDATE;
    PERFORM FROM public.plantillas_asiento p
    WHERE p.ruc = empresa
      AND (p.codigo, p.version::text) IN (SELECT f.r ->> 'plantilla', f.r ->> 'version' FROM jsonb_to_recordset(v_lista) f (r jsonb))
    ORDER BY p.codigo FOR SHARE;
    PERFORM FROM public.tipos_cambio t
    WHERE t.ruc = empresa
      AND t.fecha IN (SELECT public.fecha_documento(f.r ->> 'fechaCambio') FROM jsonb_to_recordset(v_lista) f (r jsonb))
    ORDER BY t.fecha FOR SHARE;
    PERFORM FROM public.subdiarios s
    WHERE s.ruc = empresa AND s.clave IN (SELECT f.r ->> 'subdiario' FROM jsonb_to_recordset(v_lista) f (r jsonb))
    ORDER BY s.clave FOR SHARE;

    WITH fila AS (
      SELECT f.pos, f.r, d.id AS doc, d.datos AS dd, d.clave, d.origen, d.ejercicio AS d_anio, d.mes AS d_mes, p AS plantilla,
             p.codigo AS p_codigo, s.clave AS diario, t.fecha AS t_fecha, t.compra, t.venta, t.fuente, t.publicado,
             t.revision,
             coalesce(d.ejercicio = anio AND d.mes = periodo
                      AND coalesce(d.datos ->> 'libro', 'RCE') = registro AND d.origen <> 'Asiento'
                      AND d.datos ->> 'moneda' IN ('PEN', 'USD')
                      AND row_number() OVER (PARTITION BY f.doc ORDER BY f.pos) = 1
                      AND NOT EXISTS (SELECT FROM public.documentos_asientos a WHERE a.documento = d.id), false)
               AS disponible,
             CASE WHEN d.origen = 'SIRE' THEN v_moneda ELSE d.datos ->> 'moneda' END AS operacion,
             CASE WHEN d.origen = 'SIRE' THEN public.redondeo_sire(d.datos) END AS propuesta,
             coalesce(jsonb_typeof(f.r -> 'redondeo') = 'object', false) AS con_redondeo,
             coalesce(s.clave IS NOT NULL AND (p.subdiario IS NULL OR p.subdiario = s.clave)
                      AND CASE registro WHEN 'RVIE' THEN public.diario_de_ventas(s) ELSE public.diario_de_compras(s) END,
                      false) AS diario_ok,
             CASE WHEN jsonb_typeof(f.r -> 'lineas') = 'array' THEN f.r -> 'lineas' ELSE '[]' END AS lineas
      FROM jsonb_to_recordset(v_lista) f (pos integer, r jsonb, doc uuid)
      LEFT JOIN public.documentos_tributarios d ON d.id = f.doc AND d.ruc = empresa
      LEFT JOIN public.plantillas_asiento p ON p.ruc = empresa AND p.codigo = f.r ->> 'plantilla'
                                           AND p.version::text = f.r ->> 'version'
      LEFT JOIN public.subdiarios s ON s.ruc = empresa AND s.clave = f.r ->> 'subdiario' AND s.activo
      LEFT JOIN public.tipos_cambio t ON t.ruc = empresa AND t.fecha = public.fecha_documento(f.r ->> 'fechaCambio')
                                     AND t.fuente IN ('SUNAT', 'PDF')),
    calculo AS (
      SELECT x.*,
             x.origen = 'SIRE' AND x.dd ->> 'moneda' <> v_moneda AS sire_ajeno,
             x.operacion <> v_moneda OR (x.origen = 'SIRE' AND x.r ? 'ventaReferencia') AS con_cotizacion,
             public.numero_o_nulo(x.dd ->> 'total') AS total,
             (SELECT sum(CASE WHEN l.value ->> 'debe' ~ '^[0-9]{1,12}([.][0-9]{1,2})?$' THEN (l.value ->> 'debe')::numeric END)
                     FILTER (WHERE NOT coalesce(x.r -> 'amarre' -> 'lineas' @> to_jsonb(l.ordinality), false))
                     + CASE WHEN bool_and(l.value ->> 'debe' ~ '^[0-9]{1,12}([.][0-9]{1,2})?$') THEN 0 END
              FROM jsonb_array_elements(x.lineas) WITH ORDINALITY l) AS debe,
             (SELECT sum(CASE WHEN l.value ->> 'haber' ~ '^[0-9]{1,12}([.][0-9]{1,2})?$' THEN (l.value ->> 'haber')::numeric END)
                     FILTER (WHERE NOT coalesce(x.r -> 'amarre' -> 'lineas' @> to_jsonb(l.ordinality), false))
                     + CASE WHEN bool_and(l.value ->> 'haber' ~ '^[0-9]{1,12}([.][0-9]{1,2})?$') THEN 0 END
              FROM jsonb_array_elements(x.lineas) WITH ORDINALITY l) AS haber,
             public.plantilla_simple(x.plantilla, registro) AS simple
      FROM fila x),
    revision AS (
      SELECT c.*,
        CASE
          WHEN NOT c.disponible THEN 'documento'
          WHEN c.p_codigo IS NULL THEN 'plantilla'
          WHEN (c.plantilla).moneda IS DISTINCT FROM c.operacion
               AND (EXISTS (SELECT FROM jsonb_array_elements((c.plantilla).lineas) l WHERE coalesce(l.value ->> 'importe', '') <> '')
                    OR EXISTS (SELECT FROM jsonb_array_elements((c.plantilla).bases) b
                               WHERE coalesce(b.value ->> 'origen', '') = '' AND coalesce(b.value ->> 'defecto', '') <> ''))
            THEN 'fijos'
          WHEN c.sire_ajeno AND NOT coalesce(c.dd ->> 'tipoCambio' ~ '^[0-9]{1,4}([.][0-9]{1,6})?$'
                                             AND public.numero_o_nulo(c.dd ->> 'tipoCambio') > 0
                                             AND c.dd ->> 'tipoCambio' = c.r ->> 'tasa', false) THEN 'sire'
          WHEN c.con_cotizacion AND NOT coalesce(
                 c.t_fecha IS NOT NULL AND c.revision::text = c.r ->> 'revisionCambio'
                 AND c.venta = public.numero_o_nulo(CASE WHEN c.operacion <> v_moneda THEN c.r ->> 'tasa'
                                                         ELSE c.r ->> 'ventaReferencia' END), false) THEN 'cotizacion'
          WHEN NOT c.diario_ok THEN 'diario'
          WHEN c.clave[1] = 'ADUANA' AND NOT coalesce(public.fecha_documento(c.dd ->> 'vencimiento')
                                                      < make_date(c.d_anio, c.d_mes, 1) + interval '1 month', false)
            THEN 'aduana'
          WHEN c.origen = 'SIRE' AND c.clave[2] IN ('07', '08', '87', '88')
               AND EXISTS (SELECT FROM unnest(CASE registro WHEN 'RVIE' THEN ARRAY[28, 29, 30, 31] ELSE ARRAY[27, 28, 29, 31] END) i
                           WHERE coalesce(c.dd -> CASE registro WHEN 'RVIE' THEN 'camposRvie' ELSE 'camposRce' END ->> i, '') = '')
            THEN 'nota'
          WHEN c.clave[2] IN ('07', '08', '87', '88') AND NOT EXISTS (
                 SELECT FROM jsonb_array_elements((c.plantilla).reglas) g
                 WHERE g.value ->> 'libro' = registro AND g.value ->> 'tipo' = c.clave[2]
                   AND coalesce(g.value ->> 'serie', '') IN ('', upper(c.dd ->> 'serieDocumento'))
                   AND coalesce(g.value ->> 'ruc', '') IN ('', coalesce(c.dd ->> 'rucTercero', ''))
                   AND coalesce(g.value ->> 'impuesto', '') IN (
                         '', CASE WHEN coalesce(public.numero_o_nulo(c.dd ->> 'igv'), 0) = 0
                                   AND coalesce(public.numero_o_nulo(c.dd ->> 'descuentoIgv'), 0) = 0
                                  THEN 'sin' ELSE 'con' END))
            THEN 'regla'
          WHEN public.fecha_documento(c.r ->> 'fecha') < public.fecha_documento(c.dd ->> 'fechaDocumento') THEN 'fecha'
          WHEN coalesce(c.total, 0) = 0 OR (c.total < 0) IS DISTINCT FROM (c.clave[2] IN ('07', '87'))
               OR c.debe IS DISTINCT FROM abs(c.total) OR c.haber IS DISTINCT FROM abs(c.total)
               OR EXISTS (SELECT FROM jsonb_array_elements(c.lineas) l WHERE (l.value ->> 'modoDocumento') IS DISTINCT FROM 'comun')
               OR (c.r -> 'documentoComun') IS DISTINCT FROM (
                    jsonb_build_object('tipoDocumento', c.dd -> 'tipoDocumento', 'serieDocumento', c.dd -> 'serieDocumento',
                                       'referencia', c.dd -> 'referencia', 'fechaDocumento', c.dd -> 'fechaDocumento',
                                       'rucTercero', coalesce(c.dd -> 'rucTercero', '""'), 'razonSocial', c.dd -> 'razonSocial')
                    || CASE WHEN c.dd ? 'anioDam' THEN jsonb_build_object('anioDam', c.dd -> 'anioDam') ELSE '{}' END)
            THEN 'total'
          WHEN c.con_redondeo AND NOT coalesce(
                 c.propuesta IS NOT NULL AND c.simple AND c.r -> 'redondeo' = c.propuesta
                 AND c.r -> 'bases' = jsonb_build_object('B1', c.propuesta -> 'total', 'B2', c.propuesta -> 'ajustada',
                                                         'B3', c.propuesta -> 'igv')
                 AND jsonb_array_length(c.lineas) = 3
                 AND NOT EXISTS (
                   SELECT FROM jsonb_array_elements(c.lineas) WITH ORDINALITY l
                   CROSS JOIN LATERAL (SELECT (c.plantilla).lineas -> (l.ordinality::integer - 1) AS t,
                                              c.r -> 'bases' ->> ('B' || l.ordinality) AS importe) m
                   WHERE l.value ->> 'cuenta' IS DISTINCT FROM m.t ->> 'cuenta'
                      OR l.value ->> (m.t ->> 'lado') IS DISTINCT FROM m.importe
                      OR public.numero_o_nulo(l.value ->> CASE m.t ->> 'lado' WHEN 'debe' THEN 'haber' ELSE 'debe' END)
                         IS DISTINCT FROM 0), false)
            THEN 'redondeo'
          WHEN NOT c.con_redondeo AND c.propuesta IS NOT NULL AND c.simple THEN 'confirmar'
        END AS falla
      FROM calculo c)
    SELECT (SELECT min(v.pos) FROM revision v WHERE v.falla IS NOT NULL) AS pos,
           (SELECT v.falla FROM revision v WHERE v.falla IS NOT NULL ORDER BY v.pos LIMIT 1) AS falla,
           (SELECT jsonb_agg(
                     CASE WHEN v.sire_ajeno THEN jsonb_build_object('cambioSire', jsonb_build_object(
                                                   'moneda', v.dd ->> 'moneda', 'tasa', v.r ->> 'tasa')) ELSE '{}' END
                     || CASE WHEN v.con_cotizacion THEN jsonb_build_object(
                               'fechaCambio', v.t_fecha::text,
                               -- A date SUNAT did not publish names the publication, as the editor's quote does.
                               'cotizacionDia', jsonb_build_object('fecha', v.t_fecha::text, 'compra', v.compra::text,
                                                                   'venta', v.venta::text, 'fuente', v.fuente)
                                                || CASE WHEN v.publicado IS NOT NULL
                                                        THEN jsonb_build_object('publicado', v.publicado::text) ELSE '{}' END)
                             ELSE '{}' END
                     || CASE WHEN v.operacion <> v_moneda THEN jsonb_build_object(
                               'tipoCambio', v.venta::text, 'modalidadCambio', 'venta', 'fuenteCambio', v.fuente) ELSE '{}' END
                     || CASE WHEN v.con_redondeo THEN jsonb_build_object('redondeo', v.propuesta || jsonb_build_object(
                               'autor', v_autor, 'fecha', clock_timestamp(),
                               'cuenta', (v.plantilla).lineas -> 1 ->> 'cuenta')) ELSE '{}' END
                     || jsonb_build_object(
                          'id', gen_random_uuid(), 'documentoId', v.doc, 'lote', lote,
                          'codigoPlantilla', (v.plantilla).codigo, 'versionPlantilla', (v.plantilla).version,
                          'bases', v.r -> 'bases', 'compra', registro = 'RCE', 'venta', registro = 'RVIE',
                          'monedaOperacion', v.operacion, 'subdiario', v.diario, 'fecha', v.r -> 'fecha',
                          'glosa', v.r -> 'glosa', 'documentoComun', v.r -> 'documentoComun', 'lineas', v.r -> 'lineas')
                     || CASE WHEN v.r ? 'destinos' THEN jsonb_build_object('destinos', v.r -> 'destinos') ELSE '{}' END
                     || CASE WHEN v.r ? 'amarre' THEN jsonb_build_object('amarre', v.r -> 'amarre',
                                                                          'confirmarAmarre', v.r -> 'confirmarAmarre')
                             ELSE '{}' END
                     ORDER BY v.pos)
            FROM revision v WHERE v.pos < coalesce((SELECT min(w.pos) FROM revision w WHERE w.falla IS NOT NULL), v_limite))
             AS solicitudes
    INTO v_falla;

    -- The vouchers before the first refused row; a refusal of posting names its request.
    IF v_falla.solicitudes IS NOT NULL THEN
      INSERT INTO public.lotes_en_curso (lote) VALUES (lote);
      PERFORM public.contabilizar_lista(empresa, anio, periodo, v_falla.solicitudes);
      INSERT INTO public.documentos_asientos (ruc, documento, comprobante)
      SELECT empresa, (s.value ->> 'documentoId')::uuid, (s.value ->> 'id')::uuid
      FROM jsonb_array_elements(v_falla.solicitudes) s;
      DELETE FROM public.lotes_en_curso l WHERE l.lote = contabilizar_lote.lote;
    END IF;
    IF v_falla.pos IS NOT NULL THEN
      v_fila := v_falla.pos;
      RAISE EXCEPTION '%', CASE v_falla.falla
        WHEN 'documento' THEN 'Documento no disponible, ya contabilizado o de otra moneda. Actualiza la bandeja'
        WHEN 'plantilla' THEN 'La plantilla cambió. Vuelve a generar la vista previa'
        WHEN 'fijos' THEN 'La plantilla contiene importes fijos de otra moneda'
        WHEN 'sire' THEN 'Revisa el tipo de cambio aplicado por SIRE'
        WHEN 'cotizacion' THEN 'Falta la cotización SUNAT o cambió. Actualiza los tipos de cambio del lote'
        WHEN 'diario' THEN 'El subdiario no corresponde al registro seleccionado'
        WHEN 'aduana' THEN 'Revisa la fecha de pago de aduana'
        WHEN 'nota' THEN 'Falta identificar el comprobante modificado por la nota'
        WHEN 'regla' THEN 'Se necesita una regla específica para esta nota'
        WHEN 'fecha' THEN 'La fecha del asiento es anterior a la emisión'
        WHEN 'total' THEN 'El asiento no coincide con el documento o con su total'
        WHEN 'redondeo' THEN 'Redondeo incompatible. Revisa el documento y la plantilla'
        WHEN 'confirmar' THEN 'Confirma el redondeo antes de contabilizar'
      END;
    END IF;
    IF v_excel_fila IS NOT NULL THEN
      v_fila := v_excel_fila;
      RAISE EXCEPTION '%', v_excel_mensaje;
    END IF;

    INSERT INTO public.lotes_asientos (id, ruc, ejercicio, mes, libro, usuario, asientos)
    SELECT lote, empresa, anio, periodo, registro, v_usuario,
           jsonb_agg(c.solicitud || jsonb_build_object(
                       'numero', c.numero, 'codigoSubdiario', s.codigo, 'monedaContable', c.moneda,
                       'totalContable', (SELECT coalesce(sum(p.debe), 0)::numeric(14, 2)::text FROM public.partidas p
                                         WHERE p.comprobante = c.id
                                           AND p.secuencia <= jsonb_array_length(c.solicitud -> 'lineas')
                                           AND NOT coalesce(c.solicitud -> 'amarre' -> 'lineas' @> to_jsonb(p.secuencia), false)))
                     ORDER BY c.subdiario, c.numero)
    FROM public.comprobantes c JOIN public.subdiarios s ON s.ruc = c.ruc AND s.clave = c.subdiario
    WHERE c.id IN (SELECT (x.value ->> 'id')::uuid FROM jsonb_array_elements(v_falla.solicitudes) x);
    RETURN jsonb_array_length(v_falla.solicitudes);
  EXCEPTION WHEN OTHERS THEN
    GET STACKED DIAGNOSTICS v_mensaje = MESSAGE_TEXT, v_detalle = PG_EXCEPTION_DETAIL;
    IF v_fila IS NULL AND v_detalle ~ '^solicitud [0-9]+$' THEN
      v_fila := substr(v_detalle, 11)::integer;
    END IF;
    IF v_fila IS NOT NULL THEN
      v_documento := filas -> (v_fila - 1) -> 'documentoComun';
      v_mensaje := format('Fila %s · %s-%s. ', v_fila, coalesce(v_documento ->> 'serieDocumento', ''),
                          coalesce(v_documento ->> 'referencia', '')) || v_mensaje;
    END IF;
    RAISE EXCEPTION 'No se guardó el lote. %', v_mensaje;
  END;
END
$$;
REVOKE ALL ON FUNCTION public.contabilizar_lote(text, integer, integer, text, uuid, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.contabilizar_lote(text, integer, integer, text, uuid, jsonb) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.historial_lotes(empresa text, anio integer, periodo integer, registro text)
RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.exigir_empresa(empresa);
  RETURN jsonb_build_object(
    'puedeRevertir', coalesce((SELECT p.es_admin OR p.rol IN ('administrador', 'jefe') FROM public.perfil_actual() p), false),
    'lotes', coalesce((
      SELECT jsonb_agg(jsonb_build_object(
               'id', l.id, 'creado', l.creado,
               'autor', coalesce(l.autor_origen ->> 'nombre', u.nombre_completo),
               'revertido', l.revertido,
               'responsable', coalesce(l.reversion_origen ->> 'nombre', q.nombre_completo),
               'motivo', l.motivo,
               'detalle', (SELECT coalesce(jsonb_agg(jsonb_build_object(
                                    'numero', a.value -> 'numero', 'subdiario', a.value -> 'codigoSubdiario',
                                    'plantilla', a.value -> 'codigoPlantilla',
                                    'documento', coalesce(a.value #>> '{documentoComun,serieDocumento}', '') || '-'
                                                 || coalesce(a.value #>> '{documentoComun,referencia}', ''),
                                    'moneda', coalesce(a.value ->> 'monedaContable', 'PEN'),
                                    'origen', coalesce(a.value #> '{cambioSire,moneda}', a.value -> 'monedaOperacion'),
                                    'tasa', coalesce(a.value #> '{cambioSire,tasa}', a.value -> 'tipoCambio'),
                                    'fuente', CASE WHEN a.value ? 'cambioSire' THEN to_jsonb('SIRE'::text)
                                                   ELSE a.value -> 'fuenteCambio' END,
                                    'referenciaTC', CASE WHEN NOT a.value ? 'tipoCambio' THEN a.value -> 'cotizacionDia' END,
                                    'fechaCambio', a.value -> 'fechaCambio', 'redondeo', a.value -> 'redondeo',
                                    'destinos', a.value -> 'destinos', 'amarre', a.value -> 'amarre',
                                    'total', coalesce(a.value -> 'totalContable', to_jsonb((
                                      SELECT coalesce(sum(public.numero_o_nulo(x.value ->> 'debe')), 0)::numeric(14, 2)::text
                                      FROM jsonb_array_elements(CASE WHEN jsonb_typeof(a.value -> 'lineas') = 'array'
                                                                     THEN a.value -> 'lineas' ELSE '[]' END) x))))
                                  ORDER BY a.ordinality), '[]')
                           FROM jsonb_array_elements(l.asientos) WITH ORDINALITY a))
             ORDER BY l.creado DESC, l.id)
      FROM public.lotes_asientos l
      JOIN public.usuarios_sistema u ON u.id = l.usuario
      LEFT JOIN public.usuarios_sistema q ON q.id = l.revertido_por
      WHERE l.ruc = empresa AND l.ejercicio = anio AND l.mes = periodo AND l.libro = registro), '[]'));
END
$$;
REVOKE ALL ON FUNCTION public.historial_lotes(text, integer, integer, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.historial_lotes(text, integer, integer, text) TO zulk_operadores;

-- Undoes a whole batch while its vouchers are untouched and the last of their journals: they
-- go without tombstones, so their numbers are used again, and the documents are pending again.
-- Company first, then the period, as every writer of vouchers.
CREATE OR REPLACE FUNCTION public.revertir_lote(empresa text, anio integer, periodo integer, lote uuid, razon text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_usuario uuid;
  v_gestor boolean;
  v_lote public.lotes_asientos%ROWTYPE;
  v_ids uuid[];
  v_c public.comprobantes%ROWTYPE;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  SELECT p.user_id::uuid, coalesce(p.es_admin OR p.rol IN ('administrador', 'jefe'), false) INTO v_usuario, v_gestor
  FROM public.perfil_actual() p;
  IF NOT coalesce(v_gestor, false) THEN
    RAISE EXCEPTION 'Solo un administrador o jefe puede deshacer lotes';
  END IF;
  IF length(btrim(coalesce(razon, ''))) NOT BETWEEN 5 AND 300 THEN
    RAISE EXCEPTION 'Escribe el motivo de la reversión';
  END IF;
  PERFORM public.bloquear_mes(empresa, anio, periodo);
  SELECT * INTO v_lote FROM public.lotes_asientos l
  WHERE l.id = lote AND l.ruc = empresa AND l.ejercicio = anio AND l.mes = periodo AND l.revertido IS NULL FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'El lote ya no está disponible';
  END IF;
  v_ids := ARRAY(SELECT (a.value ->> 'id')::uuid FROM jsonb_array_elements(v_lote.asientos) a);
  FOR v_c IN SELECT * FROM public.comprobantes c WHERE c.id = ANY (v_ids) AND c.ruc = empresa ORDER BY c.id FOR UPDATE LOOP
    PERFORM public.exigir_sin_enlaces(v_c);
  END LOOP;
  IF (SELECT count(*) FROM public.comprobantes c
      WHERE c.id = ANY (v_ids) AND c.ruc = empresa AND c.revision = 1 AND c.solicitud ->> 'lote' = lote::text)
     <> cardinality(v_ids) THEN
    RAISE EXCEPTION 'El lote contiene asientos modificados. Revisa las correcciones individualmente';
  END IF;
  IF EXISTS (SELECT FROM (SELECT c.subdiario, min(c.numero) AS desde FROM public.comprobantes c
                          WHERE c.id = ANY (v_ids) GROUP BY c.subdiario) b
             JOIN public.comprobantes o ON o.ruc = empresa AND o.ejercicio = anio AND o.mes = periodo
                                       AND o.subdiario = b.subdiario AND o.numero >= b.desde
             WHERE NOT o.id = ANY (v_ids)) THEN
    RAISE EXCEPTION 'Hay asientos posteriores en el subdiario. Deshaz solo el lote más reciente';
  END IF;
  UPDATE public.lotes_asientos l SET revertido = clock_timestamp(), revertido_por = v_usuario, motivo = btrim(razon)
  WHERE l.id = lote;
  DELETE FROM public.partidas p WHERE p.comprobante = ANY (v_ids);
  DELETE FROM public.comprobantes c WHERE c.id = ANY (v_ids);
END
$$;
REVOKE ALL ON FUNCTION public.revertir_lote(text, integer, integer, uuid, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.revertir_lote(text, integer, integer, uuid, text) TO zulk_operadores;
