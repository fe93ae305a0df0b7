-- Supporting documents: the store of originals public.sustentos_documento with the import's
-- month index public.indice_sustentos, public.archivar_sustentos (and its one-file form
-- public.archivar_sustento) and public.leer_sustento; and the document tray
-- public.bandeja_documental, the month's documents of a register with their special data, the
-- modified document of a note, their originals and the template that earlier batches used for
-- the same third party.

-- One original of each class per document, the same bytes once per company; reached only
-- through the functions below.
CREATE TABLE IF NOT EXISTS public.sustentos_documento (
  ruc text NOT NULL,
  documento uuid NOT NULL,
  clase text NOT NULL CHECK (clase IN ('XML', 'PDF', 'CDR')),
  nombre text NOT NULL CHECK (length(nombre) BETWEEN 1 AND 200),
  original bytea NOT NULL CHECK (octet_length(original) BETWEEN 1 AND 8388608),
  huella text NOT NULL GENERATED ALWAYS AS (encode(sha256(original), 'hex')) STORED,
  detalle jsonb NOT NULL CHECK (jsonb_typeof(detalle) = 'object'),
  usuario uuid NOT NULL REFERENCES public.usuarios_sistema (id),
  creado timestamptz NOT NULL DEFAULT clock_timestamp(),
  PRIMARY KEY (documento, clase),
  UNIQUE (ruc, huella),
  FOREIGN KEY (documento, ruc) REFERENCES public.documentos_tributarios (id, ruc) ON DELETE CASCADE
);
REVOKE ALL ON TABLE public.sustentos_documento FROM PUBLIC;
REVOKE ALL ON TABLE public.sustentos_documento FROM zulk_operadores;

-- The month's documents for the import: their data as the archive compares it, and the
-- fingerprints of the originals they already have.
CREATE OR REPLACE FUNCTION public.indice_sustentos(empresa text, anio integer, periodo integer)
RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.exigir_empresa(empresa);
  RETURN jsonb_build_object(
    'moneda', (SELECT e.moneda FROM public.empresas e WHERE e.ruc = empresa),
    'docs', coalesce((
      SELECT jsonb_agg(jsonb_build_object(
               'id', d.id, 'origen', d.origen, 'datos', d.datos - 'camposRce' - 'camposRvie',
               'huellas', (SELECT jsonb_object_agg(s.clase, s.huella) FROM public.sustentos_documento s
                           WHERE s.documento = d.id)))
      FROM public.documentos_tributarios d
      WHERE d.ruc = empresa AND d.ejercicio = anio AND d.mes = periodo AND d.origen <> 'Asiento'), '[]'));
END
$$;
REVOKE ALL ON FUNCTION public.indice_sustentos(text, integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.indice_sustentos(text, integer, integer) TO zulk_operadores;

-- A register amount as a number, one leading minus dropped on credit notes; null when it is
-- not a decimal text.
CREATE OR REPLACE FUNCTION public.importe_sustento(texto text, tipo text)
RETURNS numeric
LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog
AS $$
  SELECT CASE WHEN t ~ '^[0-9]{1,15}([.][0-9]{0,10})?$' THEN t::numeric END
  FROM (SELECT CASE WHEN tipo = '07' AND left(texto, 1) = '-' THEN substr(texto, 2) ELSE texto END AS t) x
$$;
REVOKE ALL ON FUNCTION public.importe_sustento(text, text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.importe_sustento(text, text) FROM zulk_operadores;

-- Stores the chosen originals of one confirmation, each in the order given (the caller's is by
-- document id, so that concurrent confirmations lock documents alike). `lote` holds one object
-- a file (documento, clase, nombre, detalle: the analysis record, ficha: the document as the
-- caller read it) and `contenidos` the files' bytes in the same order. The analysis record comes
-- from the caller: what can be checked without reading the file is checked here, so that a
-- direct call cannot store a forged outcome. The first file refused refuses them all.
CREATE OR REPLACE FUNCTION public.archivar_sustentos(empresa text, anio integer, periodo integer, lote jsonb,
                                                     contenidos bytea[])
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_doc public.documentos_tributarios;
  v_revisa constant text := 'Revisa el sustento y los datos del comprobante';
  v_moneda text;
  v_usuario uuid;
  v_item jsonb;
  v_n integer;
  doc uuid;
  tipo text;
  contenido bytea;
  meta jsonb;
  ficha jsonb;
  v_estado text;
  v_tipo text;
  v_emisor text;
  b numeric; i numeric; t numeric;
  v_diferencia numeric;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  PERFORM public.sire_abierto(empresa, anio, periodo);
  IF jsonb_typeof(lote) IS DISTINCT FROM 'array'
     OR jsonb_array_length(lote) IS DISTINCT FROM coalesce(cardinality(contenidos), 0) THEN
    RAISE EXCEPTION '%', v_revisa;
  END IF;
  SELECT e.moneda INTO v_moneda FROM public.empresas e WHERE e.ruc = empresa;
  SELECT p.user_id::uuid INTO v_usuario FROM public.perfil_actual() p;
  BEGIN
    FOR v_item, v_n IN SELECT x.value, x.ordinality FROM jsonb_array_elements(lote) WITH ORDINALITY x LOOP
      doc := (v_item ->> 'documento')::uuid;
      tipo := v_item ->> 'clase';
      contenido := contenidos[v_n];
      meta := nullif(v_item -> 'detalle', 'null');
      ficha := nullif(v_item -> 'ficha', 'null');
      v_estado := meta ->> 'estado';
      SELECT * INTO v_doc FROM public.documentos_tributarios d
      WHERE d.id = doc AND d.ruc = empresa AND d.ejercicio = anio AND d.mes = periodo AND d.origen <> 'Asiento'
      FOR SHARE;
      IF v_doc.id IS NULL OR ficha IS NULL OR (v_doc.datos - 'camposRce' - 'camposRvie') <> ficha THEN
        RAISE EXCEPTION 'El comprobante cambió o no corresponde al período. Actualiza la vista previa';
      END IF;
      v_tipo := v_doc.clave[2];
      IF jsonb_typeof(meta) IS DISTINCT FROM 'object' OR v_estado IS NULL THEN
        RAISE EXCEPTION '%', v_revisa;
      END IF;
      IF tipo = 'XML' THEN
        v_emisor := CASE WHEN v_doc.clave[1] = 'RVIE' THEN empresa ELSE ficha ->> 'rucTercero' END;
        IF v_estado NOT IN ('Coincide', 'Redondeo', 'Revisar') OR jsonb_typeof(meta -> 'items') IS DISTINCT FROM 'array'
           OR (meta ->> 'fecha') IS DISTINCT FROM (ficha ->> 'fechaDocumento')
           OR (meta ->> 'moneda') IS DISTINCT FROM (ficha ->> 'moneda')
           OR (meta ->> 'emisor') IS DISTINCT FROM v_emisor THEN
          RAISE EXCEPTION '%', v_revisa;
        END IF;
        IF v_doc.origen = 'SIRE' AND v_moneda IS DISTINCT FROM (meta ->> 'moneda') THEN
          -- SIRE states these amounts in the company's currency: only a review can be claimed.
          IF v_estado <> 'Revisar' THEN
            RAISE EXCEPTION '%', v_revisa;
          END IF;
        ELSE
          b := public.importe_sustento(meta ->> 'base', '');
          i := public.importe_sustento(meta ->> 'igv', '');
          t := public.importe_sustento(meta ->> 'total', '');
          IF b IS NULL OR i IS NULL OR t IS NULL
             OR b IS DISTINCT FROM public.importe_sustento(ficha ->> 'base', v_tipo)
             OR i IS DISTINCT FROM public.importe_sustento(ficha ->> 'igv', v_tipo)
             OR t IS DISTINCT FROM public.importe_sustento(ficha ->> 'total', v_tipo) THEN
            RAISE EXCEPTION '%', v_revisa;
          END IF;
          v_diferencia := round(t, 2) - (round(b, 2) + round(i, 2));
          IF (v_estado = 'Coincide' AND v_diferencia <> 0)
             OR (v_estado = 'Redondeo' AND (abs(v_diferencia) <> 0.01 OR v_tipo NOT IN ('01', '03'))) THEN
            RAISE EXCEPTION '%', v_revisa;
          END IF;
        END IF;
      ELSIF tipo = 'PDF' THEN
        IF substring(contenido FROM 1 FOR 5) <> '\x255044462d'::bytea OR position('\x2525454f46'::bytea IN contenido) = 0
           OR v_estado <> 'Revisar' THEN
          RAISE EXCEPTION '%', v_revisa;
        END IF;
      ELSIF tipo = 'CDR' THEN
        IF v_estado NOT IN ('Coincide', 'Revisar')
           OR (v_estado = 'Coincide' AND (meta ->> 'motivo') IS DISTINCT FROM 'Respuesta CDR · código 0') THEN
          RAISE EXCEPTION '%', v_revisa;
        END IF;
      END IF;
      INSERT INTO public.sustentos_documento (ruc, documento, clase, nombre, original, detalle, usuario)
      VALUES (empresa, doc, tipo, v_item ->> 'nombre', contenido, meta, v_usuario);
    END LOOP;
  EXCEPTION WHEN unique_violation THEN
    RAISE EXCEPTION 'El sustento ya se archivó. Actualiza la vista previa sin reemplazar el original';
  END;
END
$$;
REVOKE ALL ON FUNCTION public.archivar_sustentos(text, integer, integer, jsonb, bytea[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.archivar_sustentos(text, integer, integer, jsonb, bytea[]) TO zulk_operadores;

-- Stores one original: a confirmation of that file alone.
CREATE OR REPLACE FUNCTION public.archivar_sustento(empresa text, anio integer, periodo integer, doc uuid, tipo text,
                                                    archivo text, contenido bytea, meta jsonb, ficha jsonb)
RETURNS void
LANGUAGE sql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
  SELECT public.archivar_sustentos(empresa, anio, periodo,
                                   jsonb_build_array(jsonb_build_object('documento', doc, 'clase', tipo,
                                                                        'nombre', archivo, 'detalle', meta,
                                                                        'ficha', ficha)),
                                   ARRAY[contenido])
$$;
REVOKE ALL ON FUNCTION public.archivar_sustento(text, integer, integer, uuid, text, text, bytea, jsonb, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.archivar_sustento(text, integer, integer, uuid, text, text, bytea, jsonb, jsonb)
  TO zulk_operadores;

-- One original of a document of that month; null for any other month or company.
CREATE OR REPLACE FUNCTION public.leer_sustento(empresa text, anio integer, periodo integer, doc uuid, tipo text)
RETURNS bytea
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.exigir_empresa(empresa);
  RETURN (SELECT s.original FROM public.sustentos_documento s
          JOIN public.documentos_tributarios d ON d.id = s.documento AND d.ruc = s.ruc
          WHERE s.documento = doc AND s.clase = tipo AND s.ruc = empresa AND d.ejercicio = anio AND d.mes = periodo);
END
$$;
REVOKE ALL ON FUNCTION public.leer_sustento(text, integer, integer, uuid, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.leer_sustento(text, integer, integer, uuid, text) TO zulk_operadores;


-- The document a note modifies, as its register fields give it: emission date, type, series
-- and number; null for documents that are not notes.
CREATE OR REPLACE FUNCTION public.referencia_nota(datos jsonb, clave text[])
RETURNS jsonb
LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog
AS $$
  SELECT CASE WHEN clave[2] IN ('07', '08', '87', '88') THEN
    (SELECT jsonb_agg(coalesce(datos -> CASE WHEN clave[1] = 'RVIE' THEN 'camposRvie' ELSE 'camposRce' END ->> u.i, '')
                      ORDER BY u.o)
     FROM unnest(CASE WHEN clave[1] = 'RVIE' THEN ARRAY[28, 29, 30, 31] ELSE ARRAY[27, 28, 29, 31] END)
            WITH ORDINALITY u (i, o)) END
$$;
REVOKE ALL ON FUNCTION public.referencia_nota(jsonb, text[]) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.referencia_nota(jsonb, text[]) FROM zulk_operadores;

-- PL/pgSQL: public.sire_especial and the author origin of originals come with later scripts.
CREATE OR REPLACE FUNCTION public.bandeja_documental(empresa text, anio integer, periodo integer, registro text)
RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_lista jsonb;
  v_ventas boolean := registro IS NOT DISTINCT FROM '140000';
BEGIN
  PERFORM public.exigir_empresa(empresa);
  v_lista := public.listar_documentos(empresa, anio, periodo, registro);
  RETURN (
    WITH previos AS (
      SELECT d.datos ->> 'rucTercero' AS tercero, d.clave[2] AS tipo, g.gravado,
             k.solicitud ->> 'codigoPlantilla' AS codigo, k.solicitud ->> 'versionPlantilla' AS version,
             row_number() OVER (PARTITION BY d.datos ->> 'rucTercero', d.clave[2], g.gravado
                                ORDER BY k.fecha DESC, k.creado_en DESC, k.id DESC) AS n
      FROM public.documentos_tributarios d
      CROSS JOIN LATERAL (SELECT CASE WHEN d.datos ->> 'igv' ~ '^-?[0-9]+([.][0-9]+)?$'
                                      THEN (d.datos ->> 'igv')::numeric <> 0 ELSE false END AS gravado) g
      JOIN public.documentos_asientos a ON a.documento = d.id AND NOT a.historico
      JOIN public.comprobantes k ON k.id = a.comprobante AND k.ruc = d.ruc AND k.revision = 1
      JOIN public.lotes_asientos l ON l.id::text = k.solicitud ->> 'lote' AND l.ruc = d.ruc AND l.revertido IS NULL
      WHERE d.ruc = empresa AND (d.clave[1] = 'RVIE') = v_ventas
        AND (anio * 12 + periodo) - (d.ejercicio * 12 + d.mes) BETWEEN 1 AND 12
        AND d.datos ->> 'rucTercero' ~ '^[0-9]{11}$' AND d.clave[2] IN ('01', '03')),
    patrones AS (
      SELECT p.tercero, p.tipo, p.gravado, min(p.codigo) AS codigo, min(p.version) AS version, count(*) AS cantidad
      FROM previos p
      WHERE p.n <= 5
      GROUP BY p.tercero, p.tipo, p.gravado
      HAVING count(*) >= 2 AND count(DISTINCT jsonb_build_array(p.codigo, p.version)) = 1)
    SELECT coalesce(jsonb_agg(e.value || jsonb_build_object(
             'especial', public.sire_especial(d),
             'referenciaNota', public.referencia_nota(d.datos, d.clave),
             'sustentos', coalesce((
               SELECT jsonb_object_agg(s.clase, s.detalle || jsonb_build_object(
                        'nombre', s.nombre, 'huella', s.huella, 'creado', s.creado,
                        'autor', coalesce(s.autor_origen ->> 'nombre', u.nombre_completo)))
               FROM public.sustentos_documento s LEFT JOIN public.usuarios_sistema u ON u.id = s.usuario
               WHERE s.documento = d.id), '{}'::jsonb),
             'antecedente', CASE WHEN pt.codigo IS NOT NULL THEN
               jsonb_build_object('codigo', pt.codigo, 'version', pt.version, 'cantidad', pt.cantidad) END)
           ORDER BY e.ordinality), '[]')
    FROM jsonb_array_elements(v_lista) WITH ORDINALITY e
    JOIN public.documentos_tributarios d ON d.id = (e.value ->> 'id')::uuid
    CROSS JOIN LATERAL (SELECT CASE WHEN d.datos ->> 'igv' ~ '^-?[0-9]+([.][0-9]+)?$'
                                    THEN (d.datos ->> 'igv')::numeric <> 0 ELSE false END AS gravado) g
    LEFT JOIN patrones pt ON pt.tercero = d.datos ->> 'rucTercero' AND pt.tipo = d.clave[2] AND pt.gravado = g.gravado);
END
$$;
REVOKE ALL ON FUNCTION public.bandeja_documental(text, integer, integer, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.bandeja_documental(text, integer, integer, text) TO zulk_operadores;
