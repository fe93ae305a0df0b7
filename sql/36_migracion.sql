-- Migration: a chunk of the import's vouchers (public.importar_tramo), and the pending cases,
-- entries of an imported copy that stay with their period, outside the journal.

-- One chunk of the import's vouchers (each with its id and migration mark) with their lines and
-- journal texts; the caller has the triggers off and checks the keys once at the end. The third
-- parties are joined once for the chunk; the lines are read from the inserted vouchers, so that
-- their rows exist first, and their texts from the inserted lines, as stored. Planned once a
-- session: a chunk's plan does not depend on its values, and planning it with them took about
-- 7 ms a chunk.
CREATE OR REPLACE FUNCTION public.importar_tramo(empresa text, usuario uuid, tramo jsonb, cuentas jsonb)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog
SET plan_cache_mode = force_generic_plan
AS $$
BEGIN
  WITH s AS (SELECT (x.value ->> 'id')::uuid AS id, x.value AS v,
                    public.sustento_con_tercero(x.value, x.value -> 'origen', t.nombre, t.documento, t.numero) AS solicitud
             FROM jsonb_array_elements(tramo) x
             LEFT JOIN public.terceros t ON t.ruc = empresa AND t.codigo = x.value #>> '{origen,tercero}'),
  c AS (INSERT INTO public.comprobantes (id, ruc, ejercicio, mes, fecha, subdiario, numero, glosa, moneda, usuario, solicitud)
        SELECT s.id, empresa, (s.v ->> 'ejercicio')::integer, (s.v ->> 'mes')::integer, (s.v ->> 'fecha')::date,
               s.v ->> 'subdiario', (s.v ->> 'numero')::integer, s.v ->> 'glosa', 'PEN', usuario, s.solicitud
        FROM s
        RETURNING id, solicitud, public.sustento_de_cabecera(comprobantes) AS de_cabecera),
  p AS (INSERT INTO public.partidas (comprobante, ruc, secuencia, cuenta, descripcion, anexo, referencia, debe, haber)
        SELECT c.id, empresa, l.ordinality, l.value ->> 'cuenta', cuentas ->> (l.value ->> 'cuenta'),
               nullif(l.value ->> 'anexo', ''), nullif(l.value ->> 'referencia', ''), (l.value ->> 'debe')::numeric,
               (l.value ->> 'haber')::numeric
        FROM c CROSS JOIN LATERAL jsonb_array_elements(c.solicitud -> 'lineas') WITH ORDINALITY l
        RETURNING *)
  INSERT INTO zulk_derivados.lineas_en_texto (comprobante, ruc, texto)
  SELECT c.id, empresa,
         '[' || string_agg(public.texto_linea(c.solicitud, c.solicitud,
                                              CASE WHEN jsonb_typeof(c.solicitud -> 'lineas') = 'array'
                                                   THEN jsonb_array_length(c.solicitud -> 'lineas') ELSE 0 END,
                                              p.secuencia, p.cuenta, p.descripcion, p.debe, p.haber, p.anexo, p.referencia),
                           ', ' ORDER BY p.secuencia) || ']'
  FROM c JOIN p ON p.comprobante = c.id
  WHERE NOT c.de_cabecera
  GROUP BY c.id;
END
$$;
REVOKE ALL ON FUNCTION public.importar_tramo(text, uuid, jsonb, jsonb) FROM PUBLIC;

-- Open cases of a period's migracion value: those not yet corrected.
CREATE OR REPLACE FUNCTION public.pendientes_migracion(datos jsonb)
RETURNS integer
LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog
AS $$
  SELECT count(*)::integer
  FROM jsonb_array_elements(CASE WHEN jsonb_typeof(datos -> 'casos') = 'array' THEN datos -> 'casos' ELSE '[]' END) c
  WHERE CASE WHEN jsonb_typeof(c) = 'object' THEN NOT c ? 'correccion' ELSE true END
$$;
REVOKE ALL ON FUNCTION public.pendientes_migracion(jsonb) FROM PUBLIC;

-- A period cannot be closed with open cases, nor receive open cases while closed.
CREATE OR REPLACE FUNCTION public.proteger_cierre_migracion()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  IF NEW.cerrado_sire AND public.pendientes_migracion(NEW.migracion) > 0 THEN
    RAISE EXCEPTION 'Regulariza los pendientes de migración antes de cerrar el período';
  END IF;
  RETURN NEW;
END
$$;
REVOKE ALL ON FUNCTION public.proteger_cierre_migracion() FROM PUBLIC;
DROP TRIGGER IF EXISTS validar_cierre_migracion ON public.periodos;
CREATE TRIGGER validar_cierre_migracion BEFORE INSERT OR UPDATE OF cerrado_sire, migracion ON public.periodos
  FOR EACH ROW WHEN (NEW.cerrado_sire AND NEW.migracion IS NOT NULL)
  EXECUTE FUNCTION public.proteger_cierre_migracion();

-- The tray: every case, open or corrected, of the companies the session may see.
CREATE OR REPLACE FUNCTION public.bandeja_migracion()
RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
  -- Each period's heading is taken apart once (OFFSET 0 keeps the planner from repeating it
  -- for every case): a month of thousands of cases is one large value.
  SELECT coalesce(jsonb_agg(m.cabecera || c.value
                            || jsonb_build_object('ruc', p.ruc, 'empresa', v.razon_social, 'ejercicio', p.ejercicio,
                                                  'mes', p.mes, 'cerrado', p.cerrado_sire)
                            ORDER BY p.ejercicio DESC, p.mes DESC, v.razon_social, c.value ->> 'id'), '[]')
  FROM public.empresas_visibles() v
  JOIN public.periodos p ON p.ruc = v.ruc AND p.migracion IS NOT NULL
  CROSS JOIN LATERAL (SELECT p.migracion - 'casos' AS cabecera,
                             CASE WHEN jsonb_typeof(p.migracion -> 'casos') = 'array' THEN p.migracion -> 'casos' ELSE '[]' END AS casos
                      OFFSET 0) m
  CROSS JOIN LATERAL jsonb_array_elements(m.casos) c
  WHERE jsonb_typeof(c.value) = 'object'
$$;
REVOKE ALL ON FUNCTION public.bandeja_migracion() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.bandeja_migracion() TO zulk_operadores;

-- What the correction form needs: the whole chart and the journal's destination
-- reservations, without the month's vouchers.
CREATE OR REPLACE FUNCTION public.plan_pendiente(empresa text, anio integer, periodo integer)
RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.exigir_empresa(empresa);
  RETURN jsonb_build_object(
    'cuentas', coalesce((SELECT jsonb_agg(jsonb_build_object('cuenta', c.cuenta, 'descripcion', c.descripcion,
                                                             'tipo', c.tipo, 'configuracion', c.configuracion)
                                          ORDER BY c.cuenta COLLATE "C")
                         FROM public.catalogo_cuentas(empresa) c), '[]'),
    'reservas', public.reservas_destino(empresa, anio, periodo));
END
$$;
REVOKE ALL ON FUNCTION public.plan_pendiente(text, integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.plan_pendiente(text, integer, integer) TO zulk_operadores;

-- The correction of a case: an adjusting voucher through the normal posting, and the case
-- marked with it, in one statement.
CREATE OR REPLACE FUNCTION public.corregir_migracion(empresa text, anio integer, periodo integer, caso uuid, datos jsonb)
RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_usuario text;
  v_autor text;
  v_rol text;
  v_perfiles integer;
  v_migracion jsonb;
  v_posicion integer;
  v_original jsonb;
  v_motivo text := btrim(datos ->> 'motivo');
  v_glosa text := btrim(datos ->> 'glosa');
  v_lineas jsonb := '[]';
  v_linea jsonb;
  v_n integer;
  v_solicitud jsonb;
  v_numero integer;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  SELECT count(*) OVER (), p.user_id, p.nombre_completo, p.rol INTO v_perfiles, v_usuario, v_autor, v_rol
  FROM public.perfil_actual() p;
  IF v_perfiles IS DISTINCT FROM 1 OR v_rol NOT IN ('administrador', 'jefe') THEN
    RAISE EXCEPTION 'Solo un administrador o jefe puede regularizar';
  END IF;
  PERFORM public.bloquear_mes(empresa, anio, periodo);
  SELECT p.migracion INTO v_migracion FROM public.periodos p
  WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo AND NOT p.cerrado_sire;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Período cerrado o no disponible';
  END IF;
  SELECT c.ordinality - 1, c.value -> 'original' INTO v_posicion, v_original
  FROM jsonb_array_elements(CASE WHEN jsonb_typeof(v_migracion -> 'casos') = 'array'
                                 THEN v_migracion -> 'casos' ELSE '[]' END) WITH ORDINALITY c
  WHERE jsonb_typeof(c.value) = 'object' AND c.value ->> 'id' = caso::text AND NOT c.value ? 'correccion'
  LIMIT 1;
  IF v_posicion IS NULL THEN
    RAISE EXCEPTION 'El pendiente ya fue regularizado o no existe. Actualiza la bandeja';
  END IF;
  IF char_length(coalesce(v_motivo, '')) NOT BETWEEN 5 AND 500 OR coalesce(v_glosa, '') = '' THEN
    RAISE EXCEPTION 'Escribe una glosa y el motivo de la corrección (5 a 500 caracteres)';
  END IF;
  IF jsonb_typeof(datos -> 'lineas') IS DISTINCT FROM 'array' OR jsonb_array_length(datos -> 'lineas') < 2 THEN
    RAISE EXCEPTION 'Ingresa al menos dos partidas';
  END IF;
  FOR v_linea, v_n IN SELECT e.value, e.ordinality FROM jsonb_array_elements(datos -> 'lineas') WITH ORDINALITY e
                      ORDER BY e.ordinality LOOP
    IF jsonb_typeof(v_linea -> 'anexo') = 'string' AND v_linea ->> 'anexo' <> ''
       AND NOT EXISTS (SELECT FROM public.terceros t WHERE t.ruc = empresa AND t.codigo = v_linea ->> 'anexo') THEN
      RAISE EXCEPTION 'El anexo de la partida % no existe en esta empresa', v_n;
    END IF;
    v_lineas := v_lineas || jsonb_build_array(jsonb_strip_nulls(jsonb_build_object(
      'cuenta', btrim(v_linea ->> 'cuenta'), 'debe', v_linea ->> 'debe', 'haber', v_linea ->> 'haber',
      'anexo', coalesce(v_linea ->> 'anexo', ''), 'referencia', coalesce(v_linea ->> 'referencia', ''),
      'centroCosto', coalesce(v_linea ->> 'centroCosto', ''),
      'tipoDocumento', v_linea -> 'tipoDocumento', 'fechaDocumento', v_linea -> 'fechaDocumento',
      'vencimiento', v_linea -> 'vencimiento', 'anexoRef', v_linea -> 'anexoRef', 'area', v_linea -> 'area',
      'documento2', v_linea -> 'documento2', 'medioPago', v_linea -> 'medioPago')));
  END LOOP;
  -- Members the original lacks stay out; nested values go as they are.
  SELECT jsonb_object_agg(e.key, e.value) INTO v_solicitud
  FROM jsonb_each(jsonb_build_object(
    'id', gen_random_uuid(), 'fecha', v_original -> 'fecha', 'subdiario', v_original -> 'subdiario',
    'glosa', v_glosa, 'lineas', v_lineas, 'referenciaMigracion', v_original -> 'referenciaMigracion',
    'migracion', jsonb_build_object('caso', caso, 'sistema', v_migracion -> 'sistema', 'huella', v_migracion -> 'huella'),
    'origen', v_original -> 'origen')) e
  WHERE jsonb_typeof(e.value) IS DISTINCT FROM 'null';
  v_solicitud := public.sustento_mastercont(empresa, v_solicitud);
  IF datos ? 'amarre' THEN
    v_solicitud := v_solicitud || jsonb_build_object('amarre', datos -> 'amarre',
                                                     'confirmarAmarre', datos -> 'confirmarAmarre' = 'true'::jsonb);
  END IF;
  IF datos ? 'destinos' THEN
    v_solicitud := v_solicitud || jsonb_build_object('destinos', datos -> 'destinos');
  END IF;
  v_numero := public.contabilizar(empresa, anio, periodo, v_solicitud);
  UPDATE public.periodos p
  SET migracion = jsonb_set(v_migracion, ARRAY['casos', v_posicion::text, 'correccion'],
                            jsonb_build_object('fecha', clock_timestamp(), 'usuario', v_usuario, 'autor', v_autor,
                                               'motivo', v_motivo, 'numero', v_numero, 'asiento', v_solicitud))
  WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo;
  RETURN v_numero;
END
$$;
REVOKE ALL ON FUNCTION public.corregir_migracion(text, integer, integer, uuid, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.corregir_migracion(text, integer, integer, uuid, jsonb) TO zulk_operadores;

-- The bell: what the selected company asks of its users. The company-wide groups come from
-- one query over the one visible company; the costly monthly detail only for the period given.
CREATE OR REPLACE FUNCTION public.alertas_zulk(empresa text, anio integer, periodo integer)
RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
-- A ledger's items and what is applied to them are hashed in memory, once: parallel workers
-- would each hash them again.
SET work_mem = '64MB'
SET max_parallel_workers_per_gather = 0
AS $$
DECLARE
  v_plan integer := 0;
  v_globales jsonb;
  v_control jsonb;
  v_vencidas integer;
  v_observadas integer;
  v_fin date;
  v_partidas bigint;
  v_asientos uuid[];
  v_lineas integer[];
  v_aplicados numeric[];
BEGIN
  IF empresa IS NOT NULL THEN
    PERFORM public.exigir_empresa(empresa);
    -- Accounts an earlier migration left with two or more destination options and no rule.
    EXECUTE format($q$
      SELECT count(*)::integer FROM %I.plan_cuentas p
      WHERE p.configuracion #> '{mastercont,pendiente}' = 'true'::jsonb
        AND jsonb_typeof(p.configuracion #> '{mastercont,opciones}') = 'array'
        AND jsonb_array_length(p.configuracion #> '{mastercont,opciones}') >= 2
        AND public.regla_destino(p.configuracion) = '[]'::jsonb
    $q$, public.esquema_de(empresa)) INTO v_plan;
  END IF;

  WITH v AS MATERIALIZED (SELECT e.ruc, e.razon_social FROM public.empresas_visibles() e WHERE e.ruc = empresa),
  grupos AS (
    SELECT p.ruc, p.ejercicio, p.mes, 'pendientes' AS seccion, 'Asientos por regularizar' AS titulo, NULL::text AS libro,
           public.pendientes_migracion(p.migracion) AS cantidad
    FROM v JOIN public.periodos p ON p.ruc = v.ruc AND p.migracion IS NOT NULL
    UNION ALL
    SELECT d.ruc, d.ejercicio, d.mes, 'documentos', 'Documentos sin asiento', NULL, count(*)::integer
    FROM v JOIN public.documentos_tributarios d ON d.ruc = v.ruc
    WHERE NOT EXISTS (SELECT FROM public.documentos_asientos a WHERE a.documento = d.id)
    GROUP BY d.ruc, d.ejercicio, d.mes
    UNION ALL
    SELECT s.ruc, s.ejercicio, s.mes, 'sire', s.libro || ' · Filas de propuesta con observaciones', s.libro,
           sum(CASE WHEN jsonb_typeof(s.propuesta -> 'observaciones') = 'array'
                    THEN jsonb_array_length(s.propuesta -> 'observaciones') ELSE 0 END)::integer
    FROM v JOIN public.sire_preliminares s ON s.ruc = v.ruc
    JOIN public.periodos p ON p.ruc = s.ruc AND p.ejercicio = s.ejercicio AND p.mes = s.mes AND NOT p.cerrado_sire
    GROUP BY s.ruc, s.ejercicio, s.mes, s.libro)
  SELECT coalesce(jsonb_agg(jsonb_build_object('ruc', g.ruc, 'ejercicio', g.ejercicio, 'mes', g.mes, 'seccion', g.seccion,
                                               'titulo', g.titulo, 'libro', g.libro, 'cantidad', g.cantidad,
                                               'empresa', v.razon_social)
                            ORDER BY g.seccion <> 'pendientes', g.ejercicio DESC, g.mes DESC, v.razon_social), '[]')
  INTO v_globales
  FROM grupos g JOIN v ON v.ruc = g.ruc
  WHERE g.cantidad > 0;

  IF empresa IS NOT NULL AND anio IS NOT NULL AND periodo IS NOT NULL THEN
    IF NOT EXISTS (SELECT FROM public.periodos p WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo) THEN
      RAISE EXCEPTION 'El período no está disponible';
    END IF;
    -- The SIRE month report belongs to the SIRE month work; until it is installed there is none.
    IF to_regprocedure('public.sire_mes(text,integer,integer,boolean)') IS NOT NULL THEN
      EXECUTE 'SELECT to_jsonb(public.sire_mes($1, $2, $3, false))' INTO v_control USING empresa, anio, periodo;
    END IF;
    v_fin := (make_date(anio, periodo, 1) + interval '1 month' - interval '1 day')::date;
    -- Only an item still open at the month's end can be overdue or observed: the open ones are
    -- found from the items' amounts and what is applied to them alone; of the vouchers only the
    -- later months' are read, to leave their items out (a voucher's date lies in its month). An
    -- item none of whose applications was made or reversed after the month is applied what is
    -- kept for it; only the others sum their applications in force at the month's end. A few
    -- are then read with their identities and documents through their vouchers' keys; many, by
    -- reading the ledger once.
    -- EXECUTE plans for the count at hand: a cached plan would guess the same count for a
    -- ledger settled to the last item and for one that never applies a collection.
    SELECT count(*), array_agg(b.asiento) FILTER (WHERE b.abierta), array_agg(b.linea) FILTER (WHERE b.abierta),
           array_agg(b.aplicado) FILTER (WHERE b.abierta)
    INTO v_partidas, v_asientos, v_lineas, v_aplicados
    FROM (SELECT b.asiento, b.linea, b.aplicado, abs(b.importe) <> b.aplicado AS abierta
          FROM (SELECT b.asiento, b.linea, b.importe,
                       CASE WHEN k.hasta IS NULL THEN 0
                            WHEN k.hasta <= v_fin THEN k.importe
                            ELSE (SELECT coalesce(sum(a.importe), 0) FROM public.cartera_aplicaciones a
                                  WHERE a.ruc = empresa AND a.origen = k.asiento AND a.partida = k.linea
                                    AND a.fecha <= v_fin AND (a.anulada IS NULL OR a.anulada > v_fin))
                                 + (SELECT coalesce(sum(a.importe), 0) FROM public.cartera_aplicaciones a
                                    WHERE a.ruc = empresa AND a.pago = k.asiento AND a.contrapartida = k.linea
                                      AND a.fecha <= v_fin AND (a.anulada IS NULL OR a.anulada > v_fin)) END AS aplicado
                FROM public.cartera_importes b
                LEFT JOIN zulk_derivados.cartera_aplicado k ON k.ruc = b.ruc AND k.asiento = b.asiento AND k.linea = b.linea
                WHERE b.ruc = empresa
                  AND NOT EXISTS (SELECT FROM public.comprobantes c
                                  WHERE c.id = b.asiento AND c.ruc = b.ruc AND (c.ejercicio, c.mes) > (anio, periodo))
                -- Once a line: flattened, each of the three filters computes what is applied again.
                OFFSET 0) b) b;
    v_vencidas := 0;
    v_observadas := 0;
    IF v_asientos IS NOT NULL THEN
      EXECUTE $q$
        SELECT count(*) FILTER (WHERE l.importe > a.aplicado AND l.vence ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}$'
                                      AND l.vence < $5::text)::integer,
               count(*) FILTER (WHERE l.conflicto OR l.tercero = '' OR coalesce(l.nombre, '') = '' OR l.tipo_id = ''
                                      OR l.numero = '' OR l.emision > $5::text OR a.aplicado > abs(l.importe))::integer
        FROM unnest($2, $3, $4) a (asiento, linea, aplicado)
        JOIN public.cartera_lineas l ON l.asiento = a.asiento AND l.linea = a.linea
        WHERE l.ruc = $1 AND ($6 OR l.asiento = ANY ($2))
      $q$ INTO v_vencidas, v_observadas
      USING empresa, v_asientos, v_lineas, v_aplicados, v_fin, cardinality(v_asientos) * 8 > v_partidas;
    END IF;
  END IF;

  RETURN jsonb_build_object('globales', v_globales, 'control', v_control, 'vencidas', v_vencidas,
                            'observadas', v_observadas, 'plan', v_plan);
END
$$;
REVOKE ALL ON FUNCTION public.alertas_zulk(text, integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.alertas_zulk(text, integer, integer) TO zulk_operadores;
