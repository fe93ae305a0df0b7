-- Entry templates: public.plantillas_asiento, public.listar_plantillas,
-- public.guardar_plantilla, public.eliminar_plantilla and public.razones_asiento.

CREATE TABLE IF NOT EXISTS public.plantillas_asiento (
  ruc text NOT NULL REFERENCES public.empresas (ruc) ON DELETE CASCADE,
  codigo text NOT NULL CHECK (length(codigo) BETWEEN 1 AND 24),
  nombre text NOT NULL CHECK (length(nombre) BETWEEN 1 AND 100),
  moneda text CHECK (moneda IN ('PEN', 'USD')),
  lineas jsonb NOT NULL CHECK (jsonb_typeof(lineas) = 'array' AND jsonb_array_length(lineas) >= 2),
  version uuid NOT NULL DEFAULT gen_random_uuid(),
  bases jsonb NOT NULL DEFAULT '[]'::jsonb,
  subdiario text,
  reglas jsonb NOT NULL DEFAULT '[]'::jsonb,
  predeterminada boolean NOT NULL DEFAULT false,
  PRIMARY KEY (ruc, codigo)
);
REVOKE ALL ON TABLE public.plantillas_asiento FROM PUBLIC;
REVOKE ALL ON TABLE public.plantillas_asiento FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.listar_plantillas(empresa text)
RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.exigir_empresa(empresa);
  RETURN (SELECT coalesce(jsonb_agg(to_jsonb(p) - 'ruc' ORDER BY p.codigo), '[]')
          FROM public.plantillas_asiento p WHERE p.ruc = empresa);
END
$$;
REVOKE ALL ON FUNCTION public.listar_plantillas(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.listar_plantillas(text) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.guardar_plantilla(empresa text, datos jsonb)
RETURNS uuid
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_patron constant text := '^[0-9]{1,12}([.][0-9]{1,2})?$';
  v_codigo text := upper(btrim(datos ->> 'codigo'));
  v_bases jsonb := coalesce(datos -> 'bases', '[]');
  v_reglas jsonb := coalesce(datos -> 'reglas', '[]');
  v_version uuid := gen_random_uuid();
  x jsonb;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  IF datos ? 'subdiario' AND datos -> 'subdiario' <> 'null' THEN
    PERFORM FROM public.subdiarios s WHERE s.ruc = empresa AND s.clave = datos ->> 'subdiario' AND s.activo FOR SHARE;
    IF NOT FOUND THEN
      RAISE EXCEPTION 'Elige un subdiario activo para la plantilla';
    END IF;
  END IF;
  IF jsonb_typeof(v_reglas) <> 'array' THEN
    RAISE EXCEPTION 'Revisa las reglas de la plantilla';
  END IF;
  FOR x IN SELECT e.value FROM jsonb_array_elements(v_reglas) e LOOP
    IF jsonb_typeof(x) <> 'object'
       OR coalesce(x ->> 'libro', '') NOT IN ('RCE', 'RVIE')
       OR jsonb_typeof(x -> 'tipo') IS DISTINCT FROM 'string' OR x ->> 'tipo' !~ '^([0-9]{2})?$'
       OR jsonb_typeof(x -> 'serie') IS DISTINCT FROM 'string' OR x ->> 'serie' !~ '^[A-Z0-9]{0,20}$'
       OR jsonb_typeof(x -> 'ruc') IS DISTINCT FROM 'string' OR x ->> 'ruc' !~ '^([0-9]{11})?$'
       OR jsonb_typeof(x -> 'impuesto') IS DISTINCT FROM 'string' OR x ->> 'impuesto' NOT IN ('', 'con', 'sin')
       OR (x ? 'descripcion' AND (jsonb_typeof(x -> 'descripcion') <> 'string' OR length(x ->> 'descripcion') > 100
                                  OR (x ->> 'descripcion' <> '' AND length(btrim(x ->> 'descripcion')) < 2))) THEN
      RAISE EXCEPTION 'Revisa el registro, tipo, serie, RUC e IGV de la regla';
    END IF;
  END LOOP;
  IF jsonb_typeof(v_bases) <> 'array' THEN
    RAISE EXCEPTION 'Revisa las bases de cálculo';
  END IF;
  IF EXISTS (SELECT FROM jsonb_array_elements(v_bases) e
             WHERE jsonb_typeof(e.value) <> 'object'
                OR coalesce(e.value ->> 'codigo', '') !~ '^B[1-9][0-9]{0,5}$'
                OR jsonb_typeof(e.value -> 'concepto') IS DISTINCT FROM 'string'
                OR jsonb_typeof(e.value -> 'defecto') IS DISTINCT FROM 'string'
                OR (e.value ->> 'defecto' <> '' AND e.value ->> 'defecto' !~ v_patron))
     OR (SELECT count(DISTINCT e.value ->> 'codigo') FROM jsonb_array_elements(v_bases) e) <> jsonb_array_length(v_bases) THEN
    RAISE EXCEPTION 'Revisa los códigos y valores por defecto de las bases';
  END IF;
  FOR x IN SELECT e.value FROM jsonb_array_elements(CASE WHEN jsonb_typeof(datos -> 'lineas') = 'array'
                                                         THEN datos -> 'lineas' ELSE '[]' END) e LOOP
    IF btrim(coalesce(x ->> 'cuenta', '')) = '' OR coalesce(x ->> 'lado', '') NOT IN ('debe', 'haber')
       OR jsonb_typeof(x -> 'importe') IS DISTINCT FROM 'string'
       OR (x ->> 'importe' <> '' AND x ->> 'importe' !~ v_patron) THEN
      RAISE EXCEPTION 'Revisa las cuentas y los importes de la plantilla';
    END IF;
    IF x ? 'formula' AND x -> 'formula' <> 'null'
       AND (jsonb_typeof(x -> 'formula') <> 'string' OR length(x ->> 'formula') > 256
            OR (btrim(x ->> 'formula') <> '' AND x ->> 'importe' <> '')) THEN
      RAISE EXCEPTION 'Revisa la fórmula de la cuenta %', x ->> 'cuenta';
    END IF;
  END LOOP;
  IF NOT datos ? 'version' OR datos -> 'version' = 'null' THEN
    BEGIN
      INSERT INTO public.plantillas_asiento (ruc, codigo, nombre, moneda, lineas, version, bases, subdiario, reglas)
      VALUES (empresa, v_codigo, btrim(datos ->> 'nombre'), datos ->> 'moneda', datos -> 'lineas', v_version, v_bases,
              datos ->> 'subdiario', v_reglas);
    EXCEPTION WHEN unique_violation THEN
      RAISE EXCEPTION 'Ya existe una plantilla con ese código en esta empresa';
    END;
    RETURN v_version;
  END IF;
  -- A save that does not send rules or bases never erases ones it does not know about.
  UPDATE public.plantillas_asiento p
  SET nombre = btrim(datos ->> 'nombre'), moneda = datos ->> 'moneda', lineas = datos -> 'lineas', bases = v_bases,
      reglas = v_reglas, predeterminada = false, version = v_version,
      subdiario = CASE WHEN datos ? 'subdiario' THEN datos ->> 'subdiario' ELSE p.subdiario END
  WHERE p.ruc = empresa AND p.codigo = v_codigo AND p.version = (datos ->> 'version')::uuid
    AND (datos ? 'reglas' OR (p.reglas = '[]' AND NOT EXISTS (
           SELECT FROM jsonb_array_elements(p.bases) b WHERE coalesce(b.value ->> 'origen', '') <> '')))
    AND (datos ? 'bases' OR (p.bases = '[]' AND NOT EXISTS (
           SELECT FROM jsonb_array_elements(p.lineas) l WHERE btrim(coalesce(l.value ->> 'formula', '')) <> '')));
  IF NOT FOUND THEN
    RAISE EXCEPTION 'La plantilla cambió en otro puesto. Vuelve a abrir Plantillas.';
  END IF;
  RETURN v_version;
END
$$;
REVOKE ALL ON FUNCTION public.guardar_plantilla(text, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.guardar_plantilla(text, jsonb) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.eliminar_plantilla(empresa text, clave text, anterior uuid)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.exigir_empresa(empresa);
  DELETE FROM public.plantillas_asiento p WHERE p.ruc = empresa AND p.codigo = clave AND p.version = anterior;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'La plantilla cambió en otro puesto. Vuelve a abrir Plantillas.';
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.eliminar_plantilla(text, text, uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.eliminar_plantilla(text, text, uuid) TO zulk_operadores;

-- Names only from this company's own vouchers, never from other users' RUC lookups.
CREATE OR REPLACE FUNCTION public.razones_asiento(empresa text)
RETURNS TABLE (ruc text, nombre text)
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.exigir_empresa(empresa);
  RETURN QUERY
  SELECT DISTINCT ON (n.ruc) n.ruc, n.nombre
  FROM (SELECT d.value ->> 'rucTercero' AS ruc, btrim(d.value ->> 'razonSocial') AS nombre, c.creado_en, c.id, d.orden
        FROM public.comprobantes c
        CROSS JOIN LATERAL (
          SELECT c.solicitud -> 'documentoComun' AS value, 0::bigint AS orden
          WHERE jsonb_typeof(c.solicitud -> 'documentoComun') = 'object'
          UNION ALL
          SELECT l.value, l.ordinality
          FROM jsonb_array_elements(CASE WHEN jsonb_typeof(c.solicitud -> 'lineas') = 'array'
                                         THEN c.solicitud -> 'lineas' ELSE '[]' END) WITH ORDINALITY l) d
        WHERE c.ruc = empresa) n
  WHERE n.ruc ~ '^[0-9]{11}$' AND coalesce(n.nombre, '') <> ''
  ORDER BY n.ruc, n.creado_en DESC, n.id DESC, n.orden;
END
$$;
REVOKE ALL ON FUNCTION public.razones_asiento(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.razones_asiento(text) TO zulk_operadores;
