-- Special regimes of tax documents: public.sire_especial, what the document tray shows beside a
-- document (the document a note modifies and the detracción field of the purchase row).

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
    'spot', CASE WHEN NOT v_ventas THEN nullif(t.datos -> 'camposRce' ->> 37, '') END));
END
$$;
REVOKE ALL ON FUNCTION public.sire_especial(public.documentos_tributarios) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.sire_especial(public.documentos_tributarios) FROM zulk_operadores;
