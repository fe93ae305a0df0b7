-- The register and journal references of a month, read only: public.referencias_diario51, the
-- voucher-document references the journal model needs with SUNAT's CAR from the month's SIRE
-- files; public.registro_mes, the purchase or sales register of one month; and the reading of
-- a voucher's IGV and total that the register shares, public.importes_asiento.

-- The lines the request listed itself (destination lines come after them) and outside the
-- tie's `amarre.lineas`: the IGV is the net of the 40111 lines, the total the sum of debits.
CREATE OR REPLACE FUNCTION public.importes_asiento(c public.comprobantes, tipo text, ventas boolean)
RETURNS jsonb
LANGUAGE sql STABLE
SET search_path = pg_catalog
AS $$
  SELECT jsonb_build_object(
           'igv', (coalesce(sum(p.debe - p.haber) FILTER (WHERE p.cuenta LIKE '40111%'), 0)
                   * CASE WHEN ventas THEN -1 ELSE 1 END)::numeric(14, 2)::text,
           'total', (coalesce(sum(p.debe), 0) * CASE WHEN tipo IN ('07', '87') THEN -1 ELSE 1 END)::numeric(14, 2)::text)
  FROM public.partidas p
  WHERE p.comprobante = c.id
    AND p.secuencia <= CASE WHEN jsonb_typeof(c.solicitud -> 'lineas') = 'array'
                            THEN jsonb_array_length(c.solicitud -> 'lineas') ELSE 0 END
    AND NOT coalesce(c.solicitud -> 'amarre' -> 'lineas' @> to_jsonb(p.secuencia), false)
$$;
REVOKE ALL ON FUNCTION public.importes_asiento(public.comprobantes, text, boolean) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.importes_asiento(public.comprobantes, text, boolean) FROM zulk_operadores;

-- Documents meet vouchers only through the links: a payment that shares a purchase's series and
-- number is never taken for it. The archived register speaks before the downloaded proposal.
CREATE OR REPLACE FUNCTION public.referencias_diario51(empresa text, anio integer, periodo integer)
RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.exigir_empresa(empresa);
  RETURN (
    WITH fuentes AS (
      SELECT 1 AS prioridad, s.libro, s.contenido
      FROM (SELECT DISTINCT ON (s.libro) s.libro, s.contenido
            FROM public.sire_soportes s
            WHERE s.ruc = empresa AND s.ejercicio = anio AND s.mes = periodo AND s.clase = 'registro'
            ORDER BY s.libro, s.id DESC) s
      UNION ALL
      SELECT 2, p.libro, p.propuesta
      FROM public.sire_preliminares p
      WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo),
    listados AS (
      SELECT f.prioridad, public.clave_compra(e.value || jsonb_build_object('libro', f.libro)) AS clave,
             nullif(btrim(e.value ->> 'car'), '') AS car
      FROM fuentes f
      CROSS JOIN LATERAL jsonb_array_elements(CASE WHEN jsonb_typeof(f.contenido -> 'documentos') = 'array'
                                                   THEN f.contenido -> 'documentos' ELSE '[]' END) e
      WHERE jsonb_typeof(e.value) = 'object'),
    cars AS (
      SELECT DISTINCT ON (l.clave) l.clave, l.car, l.veces > 1 AS ambiguo
      FROM (SELECT x.clave, x.prioridad, min(x.car) AS car, count(*) AS veces
            FROM listados x
            WHERE x.car IS NOT NULL AND x.clave IS NOT NULL
            GROUP BY x.clave, x.prioridad) l
      ORDER BY l.clave, l.prioridad),
    enlaces AS (
      SELECT c.id AS asiento, d.clave, d.datos, d.origen,
             NOT EXISTS (SELECT FROM public.documentos_asientos o
                         WHERE o.documento = d.id AND o.comprobante <> c.id) AS unico
      FROM public.comprobantes c
      JOIN public.documentos_asientos a ON a.comprobante = c.id
      JOIN public.documentos_tributarios d ON d.id = a.documento
      WHERE c.ruc = empresa AND c.ejercicio = anio AND c.mes = periodo)
    SELECT coalesce(jsonb_agg(jsonb_build_object(
             'asiento', e.asiento,
             'libro', CASE WHEN e.clave[1] = 'RVIE' THEN '140000' ELSE '080000' END,
             'cuo', CASE WHEN e.unico THEN e.asiento END,
             'documento', e.datos -> 'referencia',
             'serie', e.datos -> 'serieDocumento',
             'tipo', e.clave[2],
             'emisor', coalesce(nullif(e.datos ->> 'rucTercero', ''), e.datos ->> 'identidad'),
             'fecha', e.datos -> 'fechaDocumento',
             'vence', e.datos -> 'vencimiento',
             'moneda', e.datos -> 'moneda',
             'carAmbiguo', coalesce(s.ambiguo, false),
             'car', CASE WHEN s.ambiguo THEN NULL
                         WHEN s.car IS NOT NULL THEN s.car
                         WHEN e.origen = 'SIRE' THEN nullif(btrim(e.datos ->> 'car'), '') END)), '[]')
    FROM enlaces e
    LEFT JOIN cars s ON s.clave = e.clave);
END
$$;
REVOKE ALL ON FUNCTION public.referencias_diario51(text, integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.referencias_diario51(text, integer, integer) TO zulk_operadores;

-- The month's documents as the tray lists them, plus MasterCont's purchase or sales vouchers
-- that book no document (its journals create none). An "Asiento" document carries no amounts:
-- it takes its voucher's, but only when one voucher books it and that voucher books nothing
-- else, so that no amount is counted twice.
CREATE OR REPLACE FUNCTION public.registro_mes(empresa text, anio integer, periodo integer, ventas boolean)
RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_moneda text;
  v_abierto boolean := false;
  v_migracion jsonb;
  v_diario constant text := CASE WHEN ventas THEN 'MCV' ELSE 'MCC' END;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  SELECT e.moneda INTO v_moneda FROM public.empresas e WHERE e.ruc = empresa;
  SELECT true, p.migracion INTO v_abierto, v_migracion
  FROM public.periodos p WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo;
  IF NOT coalesce(v_abierto, false) THEN
    RETURN jsonb_build_object('mes', periodo, 'moneda', v_moneda, 'abierto', false, 'pendientes', 0,
                              'documentos', '[]'::jsonb);
  END IF;
  RETURN jsonb_build_object(
    'mes', periodo, 'moneda', v_moneda, 'abierto', true, 'pendientes', public.pendientes_migracion(v_migracion),
    'documentos', (
      WITH filas AS (
        SELECT CASE WHEN k.id IS NULL THEN t.value
                    ELSE t.value || public.importes_asiento(k, t.value ->> 'tipoDocumento', ventas) END AS fila
        FROM jsonb_array_elements(public.listar_documentos(empresa, anio, periodo,
                                                           CASE WHEN ventas THEN '140000' ELSE '080000' END)) t
        LEFT JOIN public.comprobantes k
          ON t.value ->> 'origen' = 'Asiento' AND jsonb_array_length(t.value -> 'asientos') = 1
         AND k.id = (t.value -> 'asientos' -> 0 ->> 'id')::uuid
         AND NOT EXISTS (SELECT FROM public.documentos_asientos a
                         WHERE a.comprobante = k.id AND a.documento <> (t.value ->> 'id')::uuid)
        UNION ALL
        SELECT m.comun || jsonb_build_object(
                 'origen', 'MasterCont', 'moneda', c.moneda,
                 'asientos', jsonb_build_array(jsonb_build_object('subdiario', c.subdiario, 'numero', c.numero)))
               || public.importes_asiento(c, m.comun ->> 'tipoDocumento', ventas)
        FROM public.comprobantes c
        -- The request's own header document, else the one derived from MasterCont's header.
        CROSS JOIN LATERAL (SELECT public.sustento_mastercont(empresa, c.solicitud) -> 'documentoComun' AS d) s
        CROSS JOIN LATERAL (SELECT CASE WHEN jsonb_typeof(s.d) = 'object' THEN s.d ELSE '{}'::jsonb END AS comun) m
        WHERE c.ruc = empresa AND c.ejercicio = anio AND c.mes = periodo AND c.subdiario = v_diario
          AND jsonb_typeof(c.solicitud -> 'migracion') = 'object'
          AND c.solicitud -> 'migracion' ->> 'sistema' = 'mastercont'
          AND NOT EXISTS (SELECT FROM public.documentos_asientos a WHERE a.comprobante = c.id))
      SELECT coalesce(jsonb_agg(f.fila ORDER BY f.fila ->> 'fechaDocumento', f.fila ->> 'serieDocumento',
                                f.fila ->> 'referencia', f.fila ->> 'id'), '[]'::jsonb)
      FROM filas f));
END
$$;
REVOKE ALL ON FUNCTION public.registro_mes(text, integer, integer, boolean) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.registro_mes(text, integer, integer, boolean) TO zulk_operadores;
