-- Supporting documents: the document tray public.bandeja_documental, the month's documents of a
-- register with their special data, the modified document of a note, their originals and the
-- template that earlier batches used for the same third party.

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

-- PL/pgSQL: public.sire_especial comes with a later script.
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
             -- Originals come with the supporting documents' store.
             'sustentos', '{}'::jsonb,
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
