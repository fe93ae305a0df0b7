-- The SIRE dossier of a month: the immutable reviews public.sire_revisiones, their row rules
-- public.sire_revision_valida, the dossier public.sire_carpeta with its signature, the reading
-- of one version public.sire_version_leer and the saving of a review public.sire_revision_guardar.

CREATE TABLE IF NOT EXISTS public.sire_revisiones (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  ruc text NOT NULL,
  ejercicio int NOT NULL,
  mes int NOT NULL,
  clase text NOT NULL CHECK (clase IN ('621', 'Ajustes', 'Exterior', 'Estados', 'Cuentas')),
  filas jsonb NOT NULL,
  motivo text NOT NULL,
  autor text NOT NULL,
  fecha timestamptz NOT NULL DEFAULT statement_timestamp(),
  FOREIGN KEY (ruc, ejercicio, mes) REFERENCES public.periodos (ruc, ejercicio, mes) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS sire_revision_mes ON public.sire_revisiones (ruc, ejercicio, mes, clase, id DESC);
REVOKE ALL ON TABLE public.sire_revisiones FROM PUBLIC;
REVOKE ALL ON TABLE public.sire_revisiones FROM zulk_operadores;

-- One row of a review: the rules common to every class, then those of its class.
CREATE OR REPLACE FUNCTION public.sire_revision_valida(empresa text, anio integer, periodo integer, tipo text, f jsonb)
RETURNS boolean
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog
AS $$
DECLARE
  v_campos text[];
  v_importe text := '^-?[0-9]{1,15}([.][0-9]{1,2})?$';
BEGIN
  IF jsonb_typeof(f) IS DISTINCT FROM 'object' OR jsonb_typeof(f -> 'id') IS DISTINCT FROM 'string'
     OR char_length(btrim(f ->> 'id')) NOT BETWEEN 1 AND 260
     OR EXISTS (SELECT FROM jsonb_each(f) m
                WHERE jsonb_typeof(m.value) <> 'string' OR char_length(m.value #>> '{}') > 16384
                   OR m.key !~ '^[A-Za-z][A-Za-z0-9]{0,30}$') THEN
    RETURN false;
  END IF;
  CASE tipo
    WHEN '621' THEN
      RETURN f ->> 'id' ~ '^[0-9]{3}$' AND f ? 'sunat' AND f ? 'declarado'
             AND (f ->> 'sunat' = '' OR f ->> 'sunat' ~ v_importe)
             AND (f ->> 'declarado' = '' OR f ->> 'declarado' ~ v_importe);
    WHEN 'Ajustes' THEN
      RETURN coalesce(f ->> 'libro' IN ('RCE', 'RVIE'), false)
             AND coalesce(f ->> 'accion' IN ('Agregar', 'Modificar', 'Excluir'), false)
             AND coalesce(f ->> 'estado' IN ('Pendiente', 'Revisado', 'Rectificado', 'Descartado'), false)
             AND btrim(coalesce(f ->> 'documento', '')) <> ''
             AND char_length(btrim(coalesce(f ->> 'detalle', ''))) >= 3
             AND (f ->> 'estado' <> 'Rectificado' OR btrim(coalesce(f ->> 'constancia', '')) <> '');
    WHEN 'Exterior' THEN
      IF f ->> 'linea' IS NULL OR f ->> 'linea' ~ '[\n\r\t]' THEN
        RETURN false;
      END IF;
      v_campos := string_to_array(f ->> 'linea', '|');
      RETURN cardinality(v_campos) BETWEEN 35 AND 45
             AND v_campos[1] = lpad(anio::text, 4, '0') || lpad(periodo::text, 2, '0')
             AND v_campos[4] IN ('00', '91', '97', '98')
             AND v_campos[9] ~ '^-?[0-9]{1,12}([.][0-9]{1,2})?$';
    WHEN 'Estados' THEN
      RETURN coalesce(f ->> 'estado' IN ('Anulado', 'Rechazado', 'Vigente', 'Por verificar'), false)
             AND f ->> 'id' ~ '^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$'
             AND EXISTS (SELECT FROM public.documentos_tributarios d
                         WHERE d.id = (f ->> 'id')::uuid AND d.ruc = empresa AND d.ejercicio = anio AND d.mes = periodo);
    WHEN 'Cuentas' THEN
      RETURN f ->> 'id' IN ('RCE · Detracción', 'RCE · Retención', 'RCE · Percepción',
                            'RVIE · Detracción', 'RVIE · Retención', 'RVIE · Percepción')
             AND coalesce(f ->> 'debe' ~ '^[0-9]{2,20}$', false) AND coalesce(f ->> 'haber' ~ '^[0-9]{2,20}$', false)
             AND f ->> 'debe' <> f ->> 'haber';
    ELSE
      -- Another class is refused by the table's check.
      RETURN true;
  END CASE;
END
$$;
REVOKE ALL ON FUNCTION public.sire_revision_valida(text, integer, integer, text, jsonb) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_revision_valida(text, integer, integer, text, jsonb) FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.sire_carpeta(empresa text, anio integer, periodo integer)
RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_adjuntos jsonb;
  v_carpeta jsonb;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  IF NOT EXISTS (SELECT FROM public.periodos p WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo) THEN
    RAISE EXCEPTION 'Abre el período de trabajo';
  END IF;
  SELECT coalesce(jsonb_agg(jsonb_build_object(
           'documento', a.documento, 'clase', a.clase, 'huella', a.huella, 'estado', a.detalle -> 'estado',
           'motivo', a.detalle -> 'motivo', 'bytes', octet_length(a.original)) ORDER BY a.documento, a.clase), '[]')
  INTO v_adjuntos
  FROM public.sustentos_documento a
  JOIN public.documentos_tributarios d ON d.id = a.documento
  WHERE d.ruc = empresa AND d.ejercicio = anio AND d.mes = periodo;
  v_carpeta := jsonb_build_object(
    'revisiones', (
      SELECT coalesce(jsonb_agg(jsonb_build_object(
               'id', r.id::text, 'clase', r.clase, 'autor', r.autor, 'fecha', r.fecha, 'motivo', r.motivo,
               'filas', CASE WHEN r.ultima THEN r.filas END) ORDER BY r.id DESC), '[]')
      FROM (SELECT x.*, x.id = max(x.id) OVER (PARTITION BY x.clase) AS ultima
            FROM public.sire_revisiones x WHERE x.ruc = empresa AND x.ejercicio = anio AND x.mes = periodo) r),
    'versiones', (
      SELECT coalesce(jsonb_agg(jsonb_build_object(
               'id', s.id::text, 'libro', s.libro, 'autor', s.autor, 'fecha', s.fecha, 'clase', s.clase,
               'origen', s.origen) ORDER BY s.id DESC), '[]')
      FROM public.sire_soportes s WHERE s.ruc = empresa AND s.ejercicio = anio AND s.mes = periodo),
    'adjuntos', v_adjuntos);
  RETURN v_carpeta || jsonb_build_object('firma', encode(sha256(convert_to(v_carpeta::text, 'UTF8')), 'hex'));
END
$$;
REVOKE ALL ON FUNCTION public.sire_carpeta(text, integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.sire_carpeta(text, integer, integer) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.sire_version_leer(empresa text, anio integer, periodo integer, tipo text, numero bigint)
RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_contenido jsonb;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  IF tipo IN ('RCE', 'RVIE') THEN
    SELECT s.contenido INTO v_contenido FROM public.sire_soportes s
    WHERE s.id = numero AND s.ruc = empresa AND s.ejercicio = anio AND s.mes = periodo AND s.libro = tipo
      AND s.clase = 'registro';
  ELSE
    SELECT r.filas INTO v_contenido FROM public.sire_revisiones r
    WHERE r.id = numero AND r.ruc = empresa AND r.ejercicio = anio AND r.mes = periodo AND r.clase = tipo;
  END IF;
  IF v_contenido IS NULL THEN
    RAISE EXCEPTION 'Versión no disponible en este período';
  END IF;
  RETURN v_contenido;
END
$$;
REVOKE ALL ON FUNCTION public.sire_version_leer(text, integer, integer, text, bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.sire_version_leer(text, integer, integer, text, bigint) TO zulk_operadores;

-- A new review of one class, on top of the dossier the screen showed.
CREATE OR REPLACE FUNCTION public.sire_revision_guardar(empresa text, anio integer, periodo integer, tipo text,
                                                        anterior text, datos jsonb, razon text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_perfil record;
  v_motivo text := btrim(coalesce(razon, ''));
  v_id bigint;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  PERFORM public.sire_abierto(empresa, anio, periodo);
  -- Saves of one month wait for each other, then compare the signature.
  PERFORM pg_advisory_xact_lock(hashtextextended(empresa || '/' || anio || '/' || periodo || '/revision', 0));
  IF public.sire_carpeta(empresa, anio, periodo) ->> 'firma' IS DISTINCT FROM anterior THEN
    RAISE EXCEPTION 'Cambió el expediente. Actualiza y revisa la nueva versión';
  END IF;
  IF jsonb_typeof(datos) IS DISTINCT FROM 'array' OR jsonb_array_length(datos) > 10000
     OR octet_length(datos::text) > 12582912 OR char_length(v_motivo) NOT BETWEEN 3 AND 500 THEN
    RAISE EXCEPTION 'Revisa el tamaño del lote o el motivo';
  END IF;
  IF EXISTS (SELECT FROM jsonb_array_elements(datos) f
             WHERE NOT public.sire_revision_valida(empresa, anio, periodo, tipo, f.value)) THEN
    RAISE EXCEPTION 'Datos de revisión no válidos';
  END IF;
  IF EXISTS (SELECT FROM jsonb_array_elements(datos) f GROUP BY f.value -> 'id' HAVING count(*) > 1) THEN
    RAISE EXCEPTION 'Hay filas repetidas';
  END IF;
  SELECT * INTO STRICT v_perfil FROM public.perfil_actual();
  INSERT INTO public.sire_revisiones (ruc, ejercicio, mes, clase, filas, motivo, autor)
  VALUES (empresa, anio, periodo, tipo, datos, v_motivo, v_perfil.nombre_completo)
  RETURNING id INTO v_id;
  INSERT INTO public.sire_historial (ruc, ejercicio, mes, autor, usuario, accion, motivo, detalle)
  VALUES (empresa, anio, periodo, v_perfil.nombre_completo, v_perfil.user_id::uuid, 'Expediente · ' || tipo, v_motivo,
          jsonb_build_object('revision', v_id::text, 'filas', jsonb_array_length(datos)));
END
$$;
REVOKE ALL ON FUNCTION public.sire_revision_guardar(text, integer, integer, text, text, jsonb, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.sire_revision_guardar(text, integer, integer, text, text, jsonb, text) TO zulk_operadores;
