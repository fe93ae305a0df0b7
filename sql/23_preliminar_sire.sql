-- The SIRE preliminary register: public.sire_preliminares (per company, month and register the
-- last proposal taken, its origin and the user's decisions on single rows, under an optimistic
-- version) with public.sire_preparar, public.sire_foto, public.sire_editar,
-- public.sire_ajuste_contable, public.sire_panel_lectura, public.sire_panel and
-- public.sire_version. The month lock adds its trigger on the table (script 25).

CREATE TABLE IF NOT EXISTS public.sire_preliminares (
  ruc text NOT NULL,
  ejercicio int NOT NULL,
  mes int NOT NULL,
  libro text NOT NULL CHECK (libro IN ('RCE', 'RVIE')),
  version uuid NOT NULL DEFAULT gen_random_uuid(),
  propuesta jsonb,
  origen text,
  sincronizado timestamptz,
  cambios jsonb NOT NULL DEFAULT '{}',
  PRIMARY KEY (ruc, ejercicio, mes, libro),
  FOREIGN KEY (ruc, ejercicio, mes) REFERENCES public.periodos (ruc, ejercicio, mes) ON DELETE CASCADE
);
REVOKE ALL ON TABLE public.sire_preliminares FROM PUBLIC;
REVOKE ALL ON TABLE public.sire_preliminares FROM zulk_operadores;

-- The register and the month must exist before anything reads or writes their row.
CREATE OR REPLACE FUNCTION public.sire_mes_del_registro(empresa text, anio integer, periodo integer, registro text)
RETURNS void
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.exigir_empresa(empresa);
  IF registro IS NULL OR registro NOT IN ('RCE', 'RVIE')
     OR NOT EXISTS (SELECT FROM public.periodos p WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo) THEN
    RAISE EXCEPTION 'Selecciona un registro y un período abierto';
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.sire_mes_del_registro(text, integer, integer, text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_mes_del_registro(text, integer, integer, text) FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.sire_preparar(empresa text, anio integer, periodo integer, registro text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.sire_mes_del_registro(empresa, anio, periodo, registro);
  INSERT INTO public.sire_preliminares (ruc, ejercicio, mes, libro) VALUES (empresa, anio, periodo, registro)
  ON CONFLICT DO NOTHING;
END
$$;
REVOKE ALL ON FUNCTION public.sire_preparar(text, integer, integer, text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_preparar(text, integer, integer, text) FROM zulk_operadores;

-- The origin is what the caller read the proposal from; the rows are checked here as the
-- readers check them, so no call can store another company's or month's rows.
CREATE OR REPLACE FUNCTION public.sire_foto(empresa text, anio integer, periodo integer, registro text, fuente text,
                                            contenido jsonb, anterior uuid)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_mes constant text := lpad(anio::text, 4, '0') || lpad(periodo::text, 2, '0');
  v_campos constant text := CASE registro WHEN 'RVIE' THEN 'camposRvie' ELSE 'camposRce' END;
  v_cerrado boolean;
  v_identificados boolean[];
  v_guardada boolean := false;
BEGIN
  PERFORM public.sire_preparar(empresa, anio, periodo, registro);
  IF fuente IS NULL OR fuente NOT IN ('SUNAT', 'Archivo')
     OR jsonb_typeof(contenido -> 'documentos') IS DISTINCT FROM 'array'
     OR jsonb_typeof(contenido -> 'observaciones') IS DISTINCT FROM 'array'
     OR jsonb_array_length(contenido -> 'documentos') + jsonb_array_length(contenido -> 'observaciones') > 50000 THEN
    RAISE EXCEPTION 'Propuesta inválida';
  END IF;
  -- Stored before they are checked, the rows' identities are computed once, by the stored
  -- column, and a refusal takes the store back. Where nothing is stored (a month closed in SIRE,
  -- held so until the end, or another version) the check computes them, and its refusal still
  -- comes before the lock's and the version's.
  SELECT p.cerrado_sire INTO v_cerrado FROM public.periodos p
  WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo FOR SHARE;
  IF NOT v_cerrado THEN
    UPDATE public.sire_preliminares s
    SET propuesta = contenido, origen = fuente, sincronizado = statement_timestamp(), version = gen_random_uuid()
    WHERE s.ruc = empresa AND s.ejercicio = anio AND s.mes = periodo AND s.libro = registro AND s.version = anterior
    -- Whether each stored row has its identity: the rows' type comes after this script.
    RETURNING (SELECT array_agg(f.clave IS NOT NULL ORDER BY f.n) FROM unnest(s.filas) WITH ORDINALITY f (clave, campos, n))
    INTO v_identificados;
    v_guardada := FOUND;
  END IF;
  IF EXISTS (SELECT FROM ROWS FROM (jsonb_array_elements(contenido -> 'documentos'), unnest(v_identificados))
                         d (doc, identificado)
             WHERE jsonb_typeof(d.doc) IS DISTINCT FROM 'object'
                OR CASE WHEN v_guardada THEN NOT coalesce(d.identificado, false)
                        ELSE public.clave_compra(d.doc || jsonb_build_object('libro', registro)) IS NULL END
                OR d.doc -> v_campos ->> 0 IS DISTINCT FROM empresa
                OR d.doc -> v_campos ->> 2 IS DISTINCT FROM v_mes) THEN
    RAISE EXCEPTION 'La propuesta no corresponde a la empresa, período o registro';
  END IF;
  IF v_cerrado AND EXISTS (SELECT FROM public.sire_preliminares s
                           WHERE s.ruc = empresa AND s.ejercicio = anio AND s.mes = periodo AND s.libro = registro
                             AND s.version = anterior) THEN
    PERFORM public.rechazar_mes_sire(anio, periodo);
  ELSIF NOT v_guardada THEN
    RAISE EXCEPTION 'Otro puesto cambió la revisión. Actualiza antes de volver a sincronizar';
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.sire_foto(text, integer, integer, text, text, jsonb, uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.sire_foto(text, integer, integer, text, text, jsonb, uuid) TO zulk_operadores;

-- One decision stored under `llave`, or removed when `cambio` is NULL.
CREATE OR REPLACE FUNCTION public.sire_editar(empresa text, anio integer, periodo integer, registro text, anterior uuid,
                                              llave text, cambio jsonb)
RETURNS uuid
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_nueva constant uuid := gen_random_uuid();
  v_autor text;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  IF llave IS NULL OR length(llave) NOT BETWEEN 1 AND 150
     OR (cambio IS NOT NULL AND (
           jsonb_typeof(cambio) <> 'object' OR length(cambio::text) > 65536
           OR coalesce(cambio ->> 'accion', '') NOT IN ('incluir', 'omitir')
           OR (cambio ->> 'accion' = 'omitir' AND coalesce(cambio ->> 'motivo', '') ~ '^\s*$'))) THEN
    RAISE EXCEPTION 'Revisa los datos y el motivo de la decisión';
  END IF;
  SELECT p.nombre_completo INTO v_autor FROM public.perfil_actual() p;
  UPDATE public.sire_preliminares s
  SET version = v_nueva,
      cambios = CASE WHEN cambio IS NULL THEN s.cambios - llave
                     ELSE s.cambios || jsonb_build_object(llave, cambio || jsonb_build_object(
                                                            'autor', v_autor, 'fecha', statement_timestamp())) END
  WHERE s.ruc = empresa AND s.ejercicio = anio AND s.mes = periodo AND s.libro = registro AND s.version = anterior;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'El preliminar cambió en otro puesto. Actualiza antes de guardar';
  END IF;
  RETURN v_nueva;
END
$$;
REVOKE ALL ON FUNCTION public.sire_editar(text, integer, integer, text, uuid, text, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.sire_editar(text, integer, integer, text, uuid, text, jsonb) TO zulk_operadores;

-- The rounding that a batch-posted voucher of a SIRE invoice records, recognised only while the
-- document, the batch and the lines as first posted still agree.
CREATE OR REPLACE FUNCTION public.sire_ajuste_contable(t public.documentos_tributarios, c public.comprobantes)
RETURNS jsonb
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog
AS $$
DECLARE
  v_pedido constant jsonb := c.solicitud;
  v_redondeo constant jsonb := c.solicitud -> 'redondeo';
  v_lineas constant jsonb := c.solicitud -> 'lineas';
  v_propio jsonb;
BEGIN
  IF jsonb_typeof(v_redondeo) IS DISTINCT FROM 'object' OR t.origen IS DISTINCT FROM 'SIRE' OR c.revision <> 1
     OR v_pedido ->> 'documentoId' IS DISTINCT FROM t.id::text
     OR coalesce(v_pedido ->> 'lote', '') !~ '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
     OR jsonb_typeof(v_lineas) IS DISTINCT FROM 'array' THEN
    RETURN NULL;
  END IF;
  v_propio := public.redondeo_sire(t.datos);
  IF v_propio IS NULL OR v_propio IS DISTINCT FROM v_redondeo - 'cuenta' - 'autor' - 'fecha'
     OR v_redondeo -> 'cuenta' IS DISTINCT FROM v_lineas -> 1 -> 'cuenta' THEN
    RETURN NULL;
  END IF;
  IF NOT EXISTS (SELECT FROM public.lotes_asientos l CROSS JOIN LATERAL jsonb_array_elements(l.asientos) a
                 WHERE l.id = (v_pedido ->> 'lote')::uuid AND l.ruc = t.ruc AND l.ejercicio = c.ejercicio
                   AND l.mes = c.mes AND l.libro = coalesce(t.datos ->> 'libro', 'RCE') AND l.revertido IS NULL
                   AND a.value ->> 'id' = c.id::text AND a.value ->> 'documentoId' = t.id::text
                   AND a.value -> 'redondeo' = v_redondeo AND a.value -> 'lineas' = v_lineas) THEN
    RETURN NULL;
  END IF;
  -- The lines as first posted: jsonb numbers compare by value, so 100 equals 100.00.
  IF (SELECT coalesce(jsonb_agg(jsonb_build_array(p.cuenta, p.debe, p.haber) ORDER BY p.secuencia), '[]')
      FROM public.partidas p WHERE p.comprobante = c.id AND p.secuencia <= jsonb_array_length(v_lineas))
     IS DISTINCT FROM
     (SELECT coalesce(jsonb_agg(jsonb_build_array(l.value ->> 'cuenta', public.numero_o_nulo(l.value ->> 'debe'),
                                                  public.numero_o_nulo(l.value ->> 'haber')) ORDER BY l.ordinality), '[]')
      FROM jsonb_array_elements(v_lineas) WITH ORDINALITY l) THEN
    RETURN NULL;
  END IF;
  RETURN v_redondeo;
END
$$;
REVOKE ALL ON FUNCTION public.sire_ajuste_contable(public.documentos_tributarios, public.comprobantes) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_ajuste_contable(public.documentos_tributarios, public.comprobantes) FROM zulk_operadores;

-- The review panel, written nowhere: the notification bell reads months that have no row yet.
-- Its firma covers everything the comparison screen rests on, so that a command can check in
-- its own transaction that nothing changed since the screen read it.
CREATE OR REPLACE FUNCTION public.sire_panel_lectura(empresa text, anio integer, periodo integer, registro text)
RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_fila public.sire_preliminares;
  v_empresa public.empresas;
  v_cerrado boolean;
  v_locales jsonb;
  v_definitivo jsonb;
  v_hay_definitivo boolean;
BEGIN
  PERFORM public.sire_mes_del_registro(empresa, anio, periodo, registro);
  SELECT * INTO v_fila FROM public.sire_preliminares s
  WHERE s.ruc = empresa AND s.ejercicio = anio AND s.mes = periodo AND s.libro = registro;
  SELECT * INTO STRICT v_empresa FROM public.empresas e WHERE e.ruc = empresa;
  SELECT p.cerrado_sire INTO v_cerrado FROM public.periodos p
  WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo;

  WITH ids AS (
    SELECT d.id FROM public.documentos_tributarios d WHERE d.ruc = empresa AND d.ejercicio = anio AND d.mes = periodo
    UNION
    SELECT a.documento FROM public.comprobantes c JOIN public.documentos_asientos a ON a.comprobante = c.id
    WHERE c.ruc = empresa AND c.ejercicio = anio AND c.mes = periodo
    UNION
    SELECT d.id FROM jsonb_array_elements(CASE WHEN jsonb_typeof(v_fila.propuesta -> 'documentos') = 'array'
                                               THEN v_fila.propuesta -> 'documentos' ELSE '[]' END) p
    JOIN public.documentos_tributarios d
      ON d.ruc = empresa AND d.clave = public.clave_compra(p.value || jsonb_build_object('libro', registro))
    WHERE jsonb_typeof(p.value) = 'object')
  SELECT coalesce(jsonb_agg(
           d.datos || jsonb_build_object(
             'id', d.id, 'origen', d.origen, 'especial', public.sire_especial(d),
             'periodo', lpad(d.ejercicio::text, 4, '0') || lpad(d.mes::text, 2, '0'),
             'asientos', (
               SELECT coalesce(jsonb_agg(jsonb_build_object(
                        'id', c.id, 'revision', c.revision, 'fecha', c.fecha, 'numero', c.numero, 'glosa', c.glosa,
                        'moneda', c.moneda, 'subdiario', s.codigo,
                        'redondeo', public.sire_ajuste_contable(d, c),
                        'tipoCambio', coalesce(c.solicitud -> 'cambioSire' -> 'tasa', c.solicitud -> 'tipoCambio'),
                        'multiple', EXISTS (SELECT FROM public.documentos_asientos o
                                            WHERE o.comprobante = c.id AND o.documento <> d.id),
                        'partidas', (
                          SELECT coalesce(jsonb_agg(jsonb_build_array(p.cuenta, p.debe::text, p.haber::text)
                                                    ORDER BY p.secuencia), '[]')
                          FROM public.partidas p
                          WHERE p.comprobante = c.id
                            AND p.secuencia <= CASE WHEN jsonb_typeof(c.solicitud -> 'lineas') = 'array'
                                                    THEN jsonb_array_length(c.solicitud -> 'lineas') ELSE 0 END
                            AND NOT coalesce(c.solicitud -> 'amarre' -> 'lineas' @> to_jsonb(p.secuencia), false)))
                      ORDER BY c.id), '[]')
               FROM public.documentos_asientos a
               JOIN public.comprobantes c ON c.id = a.comprobante
               LEFT JOIN public.subdiarios s ON s.ruc = c.ruc AND s.clave = c.subdiario
               WHERE a.documento = d.id))
           ORDER BY d.id), '[]')
  INTO v_locales
  FROM ids JOIN public.documentos_tributarios d ON d.id = ids.id
  WHERE (d.clave[1] = 'RVIE') = (registro = 'RVIE');

  SELECT true, s.contenido INTO v_hay_definitivo, v_definitivo FROM public.sire_soportes s
  WHERE s.ruc = empresa AND s.ejercicio = anio AND s.mes = periodo AND s.libro = registro AND s.clase = 'registro'
  ORDER BY s.id DESC LIMIT 1;

  RETURN jsonb_build_object(
    'ruc', empresa,
    'periodo', lpad(anio::text, 4, '0') || lpad(periodo::text, 2, '0'),
    'libro', registro,
    'empresa', v_empresa.razon_social,
    'moneda', v_empresa.moneda,
    'cerrado', v_cerrado,
    'version', v_fila.version,
    'sincronizado', v_fila.sincronizado,
    'origen', v_fila.origen,
    'propuesta', v_fila.propuesta,
    'cambios', coalesce(v_fila.cambios, '{}'),
    'locales', v_locales,
    'sinMovimientoDefinitivo',
      CASE WHEN v_hay_definitivo THEN
        coalesce(jsonb_array_length(CASE WHEN jsonb_typeof(v_definitivo -> 'documentos') = 'array'
                                         THEN v_definitivo -> 'documentos' END), 0) = 0
        AND coalesce(jsonb_array_length(CASE WHEN jsonb_typeof(v_definitivo -> 'observaciones') = 'array'
                                             THEN v_definitivo -> 'observaciones' END), 0) = 0
      END,
    'firma', md5(jsonb_build_array(v_fila.version, v_empresa.razon_social, v_empresa.moneda, v_locales)::text));
END
$$;
REVOKE ALL ON FUNCTION public.sire_panel_lectura(text, integer, integer, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.sire_panel_lectura(text, integer, integer, text) TO zulk_operadores;

-- The panel, with the row created on first reading.
CREATE OR REPLACE FUNCTION public.sire_panel(empresa text, anio integer, periodo integer, registro text)
RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.sire_preparar(empresa, anio, periodo, registro);
  RETURN public.sire_panel_lectura(empresa, anio, periodo, registro);
END
$$;
REVOKE ALL ON FUNCTION public.sire_panel(text, integer, integer, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.sire_panel(text, integer, integer, text) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.sire_version(empresa text, anio integer, periodo integer, registro text)
RETURNS uuid
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_version uuid;
BEGIN
  PERFORM public.sire_preparar(empresa, anio, periodo, registro);
  SELECT s.version INTO v_version FROM public.sire_preliminares s
  WHERE s.ruc = empresa AND s.ejercicio = anio AND s.mes = periodo AND s.libro = registro;
  RETURN v_version;
END
$$;
REVOKE ALL ON FUNCTION public.sire_version(text, integer, integer, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.sire_version(text, integer, integer, text) TO zulk_operadores;
