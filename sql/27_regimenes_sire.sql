-- Special regimes of tax documents: the control of each document's detracción, retención and
-- percepción movements (public.sire_regimenes, written by public.sire_regimen_guardar), and
-- public.sire_especial, what the document tray shows beside a document (the document a note
-- modifies, the regime control, the operation read from its XML original and the detracción
-- field of the purchase row).

CREATE TABLE IF NOT EXISTS public.sire_regimenes (
  ruc text NOT NULL,
  documento uuid PRIMARY KEY,
  revision uuid NOT NULL,
  movimientos jsonb NOT NULL,
  motivo text NOT NULL,
  autor text NOT NULL,
  fecha timestamptz NOT NULL,
  FOREIGN KEY (documento, ruc) REFERENCES public.documentos_tributarios (id, ruc) ON DELETE CASCADE
);
REVOKE ALL ON TABLE public.sire_regimenes FROM PUBLIC;
REVOKE ALL ON TABLE public.sire_regimenes FROM zulk_operadores;

-- Whether one movement keeps every rule but the positive amount, which has its own message.
-- Numbers are read only through numero_o_nulo: the order of an AND is the planner's.
CREATE OR REPLACE FUNCTION public.movimiento_regimen_valido(m jsonb)
RETURNS boolean
LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog
AS $$
  SELECT coalesce(
    jsonb_typeof(m) = 'object'
    AND (SELECT count(*) FROM unnest(ARRAY['tipo', 'moneda', 'importe', 'estado', 'base', 'tasa', 'fecha', 'numero']) k
         WHERE jsonb_typeof(m -> k) = 'string') = 8
    AND m ->> 'tipo' IN ('Detracción', 'Retención', 'Percepción')
    AND m ->> 'moneda' IN ('PEN', 'USD')
    AND m ->> 'importe' ~ '^[0-9]{1,12}([.][0-9]{1,2})?$'
    AND m ->> 'estado' IN ('Pendiente', 'Sustentado')
    AND (m ->> 'base' = '' OR (m ->> 'base' ~ '^[0-9]{1,12}([.][0-9]{1,2})?$'
                               AND public.numero_o_nulo(m ->> 'base') > 0))
    AND (m ->> 'tasa' = '' OR (m ->> 'tasa' ~ '^[0-9]{1,3}([.][0-9]{1,4})?$'
                               AND public.numero_o_nulo(m ->> 'tasa') BETWEEN 0.0001 AND 100))
    AND (m ->> 'base' = '') = (m ->> 'tasa' = '')
    AND (m ->> 'fecha' = '' OR m ->> 'fecha' ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}$')
    AND m ->> 'numero' ~ '^[A-Za-z0-9./_-]{0,50}$'
    AND (m ->> 'estado' = 'Pendiente' OR (btrim(m ->> 'numero') <> '' AND m ->> 'fecha' <> '')), false)
$$;
REVOKE ALL ON FUNCTION public.movimiento_regimen_valido(jsonb) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.movimiento_regimen_valido(jsonb) FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.sire_regimen_guardar(empresa text, anio integer, periodo integer, registro text,
                                                       doc uuid, anterior uuid, lista jsonb, razon text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_perfil record;
  v_doc public.documentos_tributarios;
  v_antes public.sire_regimenes;
  v_motivo constant text := btrim(coalesce(razon, ''));
  v_m jsonb;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  -- The period row FOR SHARE before the document row, as every writer of a month takes them.
  PERFORM public.sire_abierto(empresa, anio, periodo);
  SELECT * INTO STRICT v_perfil FROM public.perfil_actual();
  SELECT * INTO v_doc FROM public.documentos_tributarios d
  WHERE d.id = doc AND d.ruc = empresa AND d.ejercicio = anio AND d.mes = periodo
    AND coalesce(d.datos ->> 'libro', 'RCE') = registro
  FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'El documento no pertenece al registro seleccionado';
  END IF;
  SELECT * INTO v_antes FROM public.sire_regimenes r WHERE r.documento = doc;
  IF v_antes.revision IS DISTINCT FROM anterior THEN
    RAISE EXCEPTION 'Otro puesto cambió esta revisión. Actualiza y vuelve a abrir el documento';
  END IF;
  IF jsonb_typeof(lista) IS DISTINCT FROM 'array' OR jsonb_array_length(lista) > 50
     OR length(v_motivo) NOT BETWEEN 3 AND 500 OR octet_length(lista::text) > 32000 THEN
    RAISE EXCEPTION 'Revisa el motivo y los movimientos del comprobante';
  END IF;
  FOR v_m IN SELECT e.value FROM jsonb_array_elements(lista) WITH ORDINALITY e ORDER BY e.ordinality LOOP
    IF NOT public.movimiento_regimen_valido(v_m) THEN
      RAISE EXCEPTION 'Verifica el régimen, la moneda, los importes y el sustento';
    END IF;
    IF (v_m ->> 'importe')::numeric = 0 THEN
      RAISE EXCEPTION 'El importe debe ser positivo';
    END IF;
    -- A date of the right shape that is no calendar day fails with the database's own message.
    PERFORM (nullif(v_m ->> 'fecha', ''))::date;
  END LOOP;
  IF EXISTS (SELECT FROM jsonb_array_elements(lista) e WHERE btrim(e.value ->> 'numero') <> ''
             GROUP BY e.value ->> 'tipo', upper(btrim(e.value ->> 'numero')) HAVING count(*) > 1) THEN
    RAISE EXCEPTION 'Hay una constancia repetida para el mismo régimen y comprobante';
  END IF;
  INSERT INTO public.sire_regimenes AS r (ruc, documento, revision, movimientos, motivo, autor, fecha)
  VALUES (empresa, doc, gen_random_uuid(), lista, v_motivo, v_perfil.nombre_completo, statement_timestamp())
  ON CONFLICT (documento) DO UPDATE
  SET revision = EXCLUDED.revision, movimientos = EXCLUDED.movimientos, motivo = EXCLUDED.motivo,
      autor = EXCLUDED.autor, fecha = EXCLUDED.fecha;
  INSERT INTO public.sire_historial (ruc, ejercicio, mes, autor, usuario, accion, motivo, detalle)
  VALUES (empresa, anio, periodo, v_perfil.nombre_completo, v_perfil.user_id::uuid,
          registro || ' · Regímenes · ' || coalesce(v_doc.datos ->> 'serieDocumento', '') || '-'
            || coalesce(v_doc.datos ->> 'referencia', ''),
          v_motivo,
          jsonb_build_object('documento', doc, 'antes', v_antes.movimientos, 'despues', lista));
END
$$;
REVOKE ALL ON FUNCTION public.sire_regimen_guardar(text, integer, integer, text, uuid, uuid, jsonb, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.sire_regimen_guardar(text, integer, integer, text, uuid, uuid, jsonb, text)
  TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.sire_especial(t public.documentos_tributarios)
RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_ventas boolean := t.clave[1] = 'RVIE';
  v_campos jsonb := t.datos -> CASE WHEN t.clave[1] = 'RVIE' THEN 'camposRvie' ELSE 'camposRce' END;
  v_original jsonb;
BEGIN
  IF t.clave[2] IN ('07', '08', '87', '88') AND jsonb_typeof(v_campos) = 'array' THEN
    SELECT jsonb_build_object(
             'fecha', o.datos -> 'fechaDocumento', 'moneda', o.datos -> 'moneda',
             'tercero', coalesce(nullif(o.datos ->> 'identidad', ''), o.datos ->> 'rucTercero'),
             'periodo', lpad(o.ejercicio::text, 4, '0') || lpad(o.mes::text, 2, '0'),
             'total', o.datos -> 'total',
             'conAsiento', EXISTS (SELECT FROM public.documentos_asientos a WHERE a.documento = o.id))
    INTO v_original
    FROM public.documentos_tributarios o
    WHERE o.ruc = t.ruc AND o.id <> t.id
      AND o.clave = public.clave_compra(jsonb_build_object(
            'libro', CASE WHEN v_ventas THEN 'RVIE' ELSE 'RCE' END, 'rucTercero', t.datos ->> 'rucTercero',
            'tipoDocumento', v_campos ->> CASE WHEN v_ventas THEN 29 ELSE 28 END,
            'serieDocumento', v_campos ->> CASE WHEN v_ventas THEN 30 ELSE 29 END,
            'referencia', v_campos ->> 31));
  END IF;
  RETURN jsonb_strip_nulls(jsonb_build_object(
    'original', v_original,
    'control', (SELECT jsonb_build_object('revision', r.revision, 'movimientos', r.movimientos, 'motivo', r.motivo,
                                          'autor', r.autor, 'fecha', r.fecha)
                FROM public.sire_regimenes r WHERE r.documento = t.id),
    'xml', (SELECT s.detalle -> 'operacion' FROM public.sustentos_documento s WHERE s.documento = t.id AND s.clase = 'XML'),
    'spot', CASE WHEN NOT v_ventas THEN nullif(t.datos -> 'camposRce' ->> 37, '') END));
END
$$;
REVOKE ALL ON FUNCTION public.sire_especial(public.documentos_tributarios) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_especial(public.documentos_tributarios) FROM zulk_operadores;
