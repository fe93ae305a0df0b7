-- Destination coverage map: public.hoy_fijado with public.hoy_lima, public.espera_destino,
-- public.familia_destino, public.pares_destino, the loose transfers public.traslados_sueltos
-- and public.traslados_desde, public.reservas_destino, the monthly forecast
-- public.prevision_mensual, public.mapa_destinos and its count public.panorama_destinos.

-- A fixed "today" for tests and support, at most one row. Only the superuser writes it: the
-- server's own process from ZULK_HOY at every start, or a database test. No operator can,
-- so none can end a waiting period early or date a certificate as they like.
CREATE TABLE IF NOT EXISTS public.hoy_fijado (
  unico boolean PRIMARY KEY DEFAULT true CHECK (unico),
  fecha date NOT NULL
);
REVOKE ALL ON TABLE public.hoy_fijado FROM PUBLIC;
REVOKE ALL ON TABLE public.hoy_fijado FROM zulk_operadores;

-- "Today" in Lima, unless fixed.
CREATE OR REPLACE FUNCTION public.hoy_lima()
RETURNS date
LANGUAGE sql STABLE
SET search_path = pg_catalog
AS $$
  SELECT coalesce((SELECT h.fecha FROM public.hoy_fijado h), (now() AT TIME ZONE 'America/Lima')::date)
$$;
REVOKE ALL ON FUNCTION public.hoy_lima() FROM PUBLIC;
REVOKE ALL ON FUNCTION public.hoy_lima() FROM zulk_operadores;

-- On the day fecha + dias itself the lines no longer wait.
CREATE OR REPLACE FUNCTION public.espera_destino(fecha date, configuracion jsonb)
RETURNS date
LANGUAGE sql STABLE
SET search_path = pg_catalog
AS $$
  SELECT CASE WHEN s.dias > 0 AND fecha + s.dias > public.hoy_lima() THEN fecha + s.dias END
  FROM (SELECT CASE WHEN jsonb_typeof(configuracion -> 'plazoDestino' -> 'dias') = 'number'
                    THEN (configuracion -> 'plazoDestino' ->> 'dias')::integer ELSE 0 END AS dias) s
$$;
REVOKE ALL ON FUNCTION public.espera_destino(date, jsonb) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.espera_destino(date, jsonb) FROM zulk_operadores;

-- Both accounts must fit a family; otherwise the pair is its own family.
CREATE OR REPLACE FUNCTION public.familia_destino(cargo text, abono text)
RETURNS text
LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog
AS $$
  SELECT CASE
           WHEN cargo ~ '^(20|24|25|26|28)' AND abono ~ '^61' THEN 'I'
           WHEN cargo ~ '^9' AND abono ~ '^(78|79)' THEN 'G'
           WHEN cargo ~ '^(32|33|34|35)' AND abono ~ '^72' THEN 'A'
           ELSE cargo || '/' || abono
         END
$$;
REVOKE ALL ON FUNCTION public.familia_destino(text, text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.familia_destino(text, text) FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.pares_destino(filas jsonb)
RETURNS TABLE (base text, cargo text, abono text, centro text, inverso boolean, monto numeric)
LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog
AS $$
  SELECT a.v ->> 'base', a.v ->> 'cuenta', b.v ->> 'cuenta', coalesce(a.v ->> 'centroCosto', ''),
         (a.v ->> 'haber')::numeric > 0, (a.v ->> 'debe')::numeric + (a.v ->> 'haber')::numeric
  FROM jsonb_array_elements(coalesce(filas, '[]')) WITH ORDINALITY a(v, n)
  JOIN jsonb_array_elements(coalesce(filas, '[]')) WITH ORDINALITY b(v, m) ON b.m = a.n + 1
  WHERE a.n % 2 = 1
$$;
REVOKE ALL ON FUNCTION public.pares_destino(jsonb) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.pares_destino(jsonb) FROM zulk_operadores;

-- Loose transfers of a month, paired cent by cent: each line occupies an interval of its
-- side's running total, and a cargo-type and an abono-type line move their overlap together.
-- Each voucher is paired on its own, so `solo` may name the one voucher of interest.
CREATE OR REPLACE FUNCTION public.traslados_sueltos(empresa text, anio integer, periodo integer, solo uuid)
RETURNS TABLE (id uuid, cargo text, abono text, centro text, inverso boolean, monto numeric)
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog
AS $$
DECLARE
  -- Read once: the certificates are large, and each look-up would read them all again.
  v_auditados text[];
BEGIN
  -- Without rules nothing pairs: the month's lines are not read.
  IF NOT public.hay_reglas_destino(empresa) THEN
    RETURN;
  END IF;
  v_auditados := ARRAY(SELECT public.destinos_auditados(empresa));
  RETURN QUERY EXECUTE format($q$
    WITH reglas AS (
      SELECT p.codigo AS base, r.value ->> 'cargo' AS cargo, r.value ->> 'abono' AS abono,
             public.familia_destino(r.value ->> 'cargo', r.value ->> 'abono') AS fam
      FROM %I.plan_cuentas p CROSS JOIN LATERAL jsonb_array_elements(public.regla_destino(p.configuracion)) r),
    cands AS (
      SELECT c.id, c.solicitud FROM public.comprobantes c
      WHERE c.ruc = $1 AND c.ejercicio = $2 AND c.mes = $3 AND ($4 IS NULL OR c.id = $4)
        AND NOT c.solicitud ?| ARRAY['enlacesDestino', 'amarre', 'consolidadoDestino', 'independienteDestino']
        AND coalesce(jsonb_array_length(CASE WHEN jsonb_typeof(c.solicitud -> 'destinos') = 'array'
                                             THEN c.solicitud -> 'destinos' END), 0) = 0
        AND c.id::text <> ALL ($5)
        -- Lines by their voucher alone (they share its company): with the company too, a planner
        -- without statistics scans the company's lines once per voucher.
        AND NOT EXISTS (SELECT FROM public.partidas p JOIN reglas r ON r.base = p.cuenta
                        WHERE p.comprobante = c.id)),
    lineas AS (
      SELECT c.id, p.secuencia, p.cuenta, p.debe > 0 AS debito, p.debe + p.haber AS monto,
             btrim(coalesce(c.solicitud -> 'lineas' -> (p.secuencia - 1) ->> 'centroCosto', '')) AS centro,
             EXISTS (SELECT FROM reglas r WHERE r.cargo = p.cuenta)
               OR (NOT EXISTS (SELECT FROM reglas r WHERE r.abono = p.cuenta)
                   AND p.cuenta ~ '^(9|20|24|25|26|28|32|33|34|35)') AS es_cargo,
             coalesce((SELECT r.fam FROM reglas r WHERE r.cargo = p.cuenta LIMIT 1),
                      (SELECT r.fam FROM reglas r WHERE r.abono = p.cuenta LIMIT 1),
                      CASE WHEN p.cuenta ~ '^(9|78|79)' THEN 'G'
                           WHEN p.cuenta ~ '^(20|24|25|26|28|61)' THEN 'I'
                           WHEN p.cuenta ~ '^(32|33|34|35|72)' THEN 'A' END) AS fam
      FROM cands c JOIN public.partidas p ON p.comprobante = c.id),
    tramos AS (
      SELECT l.*, l.es_cargo <> l.debito AS inv,
             sum(l.monto) OVER w - l.monto AS desde, sum(l.monto) OVER w AS hasta
      FROM lineas l
      WHERE l.fam IN (SELECT r.fam FROM reglas r)
      WINDOW w AS (PARTITION BY l.id, l.fam, l.es_cargo, l.debito ORDER BY l.secuencia))
    SELECT a.id, a.cuenta, b.cuenta, a.centro, a.inv,
           sum(least(a.hasta, b.hasta) - greatest(a.desde, b.desde))
    FROM tramos a JOIN tramos b ON b.id = a.id AND b.fam = a.fam AND b.inv = a.inv AND NOT b.es_cargo
    WHERE a.es_cargo AND least(a.hasta, b.hasta) > greatest(a.desde, b.desde)
    GROUP BY a.id, a.cuenta, b.cuenta, a.centro, a.inv
  $q$, public.esquema_de(empresa)) USING empresa, anio, periodo, solo, v_auditados;
END
$$;
REVOKE ALL ON FUNCTION public.traslados_sueltos(text, integer, integer, uuid) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.traslados_sueltos(text, integer, integer, uuid) FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.traslados_sueltos(empresa text, anio integer, periodo integer)
RETURNS TABLE (id uuid, cargo text, abono text, centro text, inverso boolean, monto numeric)
LANGUAGE sql STABLE
SET search_path = pg_catalog
AS $$
  SELECT * FROM public.traslados_sueltos(empresa, anio, periodo, NULL)
$$;
REVOKE ALL ON FUNCTION public.traslados_sueltos(text, integer, integer) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.traslados_sueltos(text, integer, integer) FROM zulk_operadores;

-- Only months that hold a voucher are examined, and none without rules, where nothing pairs.
CREATE OR REPLACE FUNCTION public.traslados_desde(empresa text, anio integer, periodo integer)
RETURNS TABLE (id uuid, fecha date, familia text, inverso boolean)
LANGUAGE sql STABLE
SET search_path = pg_catalog
AS $$
  SELECT DISTINCT t.id, c.fecha, public.familia_destino(t.cargo, t.abono), t.inverso
  FROM (SELECT DISTINCT k.ejercicio, k.mes FROM public.comprobantes k
        WHERE public.hay_reglas_destino(empresa) AND k.ruc = empresa AND (k.ejercicio, k.mes) >= (anio, periodo)) m
  CROSS JOIN LATERAL public.traslados_sueltos(empresa, m.ejercicio, m.mes) t
  -- A probe per transfer: joined, the company's vouchers were hashed on every call, transfers or
  -- none, once for each month a report reads.
  CROSS JOIN LATERAL (SELECT c.fecha FROM public.comprobantes c WHERE c.id = t.id OFFSET 0) c
$$;
REVOKE ALL ON FUNCTION public.traslados_desde(text, integer, integer) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.traslados_desde(text, integer, integer) FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.reservas_destino(empresa text, anio integer, periodo integer)
RETURNS jsonb
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog
AS $$
DECLARE
  v_reglas jsonb;
  v_salida jsonb;
BEGIN
  -- The rules of mode "asiento" first: without them no transfer is looked for.
  EXECUTE format($q$
    SELECT jsonb_agg(jsonb_build_array(p.codigo, public.familia_destino(r.value ->> 'cargo', r.value ->> 'abono')))
    FROM %I.plan_cuentas p
    CROSS JOIN LATERAL jsonb_array_elements(public.regla_destino(p.configuracion)) r
    WHERE p.configuracion ?| ARRAY['reparto', 'cargo'] AND coalesce(p.configuracion ->> 'modoDestino', 'asiento') = 'asiento'
  $q$, public.esquema_de(empresa)) INTO v_reglas;
  IF v_reglas IS NULL THEN
    RETURN '[]';
  END IF;
  WITH sueltos AS (SELECT DISTINCT t.familia, t.inverso FROM public.traslados_desde(empresa, anio, periodo) t)
  SELECT coalesce(jsonb_agg(DISTINCT (r.value ->> 0) || CASE WHEN s.inverso THEN 'H' ELSE 'D' END), '[]'::jsonb)
  INTO v_salida
  FROM jsonb_array_elements(v_reglas) r JOIN sueltos s ON s.familia = r.value ->> 1;
  RETURN v_salida;
END
$$;
REVOKE ALL ON FUNCTION public.reservas_destino(text, integer, integer) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.reservas_destino(text, integer, integer) FROM zulk_operadores;

-- The monthly forecast; a problem of the binding is data for the map, not a failure.
CREATE OR REPLACE FUNCTION public.prevision_mensual(c public.comprobantes)
RETURNS jsonb
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog
AS $$
DECLARE
  r jsonb;
BEGIN
  r := public.conciliar_amarre(c);
  RETURN r || jsonb_build_object('previsto', coalesce(r -> 'amarre' -> 'previsto', r -> 'destinos'));
EXCEPTION WHEN SQLSTATE 'P0001' THEN
  RETURN jsonb_build_object('problema', SQLERRM);
END
$$;
REVOKE ALL ON FUNCTION public.prevision_mensual(public.comprobantes) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.prevision_mensual(public.comprobantes) FROM zulk_operadores;

-- What each origin pair asks for against what covers it, signed so that a reconciliation acts
-- only on the map its page saw. The signature reads every request of the months: a reader of
-- the counts alone (public.panorama_destinos) asks for none.
-- An earlier edition always signed.
DROP FUNCTION IF EXISTS public.mapa_destinos(text, integer, integer, boolean);
CREATE OR REPLACE FUNCTION public.mapa_destinos(empresa text, anio integer, periodo integer, acumular boolean,
                                                firmar boolean DEFAULT true)
RETURNS jsonb
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog
AS $$
DECLARE
  v_inicio date := make_date(anio, periodo, 1);
  v_siguiente date := (make_date(anio, periodo, 1) + interval '1 month')::date;
  v_reglas jsonb;
  v_comps jsonb;
  v_filas jsonb;
  v_sueltos jsonb;
  v_otros jsonb;
  v_vinculos jsonb;
  v_resultado jsonb;
  v_firma_comps text;
  v_origenes uuid[];
BEGIN
  EXECUTE format($q$
    SELECT coalesce(jsonb_agg(jsonb_build_object('cuenta', p.codigo,
             'modo', coalesce(p.configuracion ->> 'modoDestino', 'asiento'),
             'regla', public.regla_destino(p.configuracion), 'plazo', p.configuracion -> 'plazoDestino',
             'conf', p.configuracion) ORDER BY p.codigo), '[]'::jsonb)
    FROM %I.plan_cuentas p
    WHERE p.configuracion ?| ARRAY['reparto', 'cargo'] AND jsonb_array_length(public.regla_destino(p.configuracion)) > 0
  $q$, public.esquema_de(empresa)) INTO v_reglas;

  -- The vouchers some link names as its origin.
  v_origenes := ARRAY(
    SELECT (e.value ->> 'origen')::uuid
    FROM public.comprobantes k CROSS JOIN LATERAL jsonb_array_elements(k.solicitud -> 'enlacesDestino') e
    WHERE k.ruc = empresa AND k.solicitud ? 'enlacesDestino' AND jsonb_typeof(k.solicitud -> 'enlacesDestino') = 'array'
    UNION
    SELECT (e.value ->> 'origen')::uuid
    FROM public.periodos pe CROSS JOIN LATERAL jsonb_array_elements(pe.auditoria_destinos) a
    CROSS JOIN LATERAL jsonb_array_elements(a.value -> 'enlaces') e
    WHERE pe.ruc = empresa AND pe.auditoria_destinos IS NOT NULL);

  -- Only a voucher with a forecast, destination lines or a link makes rows, so only those are
  -- listed; the signature still covers every voucher of the months.
  SELECT coalesce(jsonb_agg(jsonb_build_object(
           'id', c.id, 'numero', c.numero, 'fecha', c.fecha, 'subdiario', c.subdiario, 'revision', c.revision,
           -- Of the request only what the map reads: whole requests would make this list as large as the
           -- month's vouchers.
           'solicitud', CASE WHEN c.solicitud ? 'destinos' THEN jsonb_build_object('destinos', c.solicitud -> 'destinos')
                             ELSE '{}'::jsonb END
                        || CASE WHEN c.solicitud ? 'amarre' THEN jsonb_build_object('amarre', c.solicitud -> 'amarre')
                                ELSE '{}'::jsonb END,
           'glosa', c.glosa, 'anterior', (c.ejercicio, c.mes) < (anio, periodo),
           'cerrado', c.cerrado_sire,
           'documento', array_to_string(public.clave_compra(c.solicitud -> 'documentoComun'), '|'),
           'prevision', c.prevision)
           ORDER BY c.id) FILTER (WHERE c.prevision IS NOT NULL OR c.id = ANY (v_origenes)
                                         OR jsonb_typeof(c.solicitud -> 'destinos') = 'array'
                                            AND c.solicitud -> 'destinos' <> '[]'), '[]'::jsonb),
         md5(coalesce(string_agg(c.id::text || ',' || c.revision || ',' || md5(c.solicitud::text), ',' ORDER BY c.id)
                        FILTER (WHERE firmar), ''))
  INTO v_comps, v_firma_comps
  FROM (SELECT c.*, pe.cerrado_sire,
               -- Without rules no voucher has a forecast: its lines are not looked up.
               CASE WHEN jsonb_array_length(v_reglas) > 0 AND NOT c.solicitud ? 'enlacesDestino' AND EXISTS (
                      -- By the voucher alone (its lines share its company): with the company too,
                      -- a planner without statistics scans the company's lines once per voucher.
                      SELECT FROM public.partidas p, jsonb_array_elements(v_reglas) r
                      WHERE p.comprobante = c.id AND r.value ->> 'cuenta' = p.cuenta
                        AND p.secuencia <= coalesce(jsonb_array_length(c.solicitud -> 'lineas'), 0))
                    THEN public.prevision_mensual(c) END AS prevision
        FROM public.comprobantes c
        JOIN public.periodos pe ON pe.ruc = c.ruc AND pe.ejercicio = c.ejercicio AND pe.mes = c.mes
        WHERE c.ruc = empresa
          AND ((c.ejercicio, c.mes) = (anio, periodo) OR (acumular AND (c.ejercicio, c.mes) < (anio, periodo)))
        -- Kept apart, so that the forecast is computed once and not in both the filter and the row.
        OFFSET 0) c;

  WITH comps AS (SELECT e.value AS v, (e.value ->> 'id')::uuid AS id FROM jsonb_array_elements(v_comps) e),
  enlaces AS (
    SELECT k.id AS destino, k.fecha, k.subdiario, k.numero, k.solicitud ? 'consolidadoDestino' AS mensual, e.value AS l
    FROM public.comprobantes k CROSS JOIN LATERAL jsonb_array_elements(k.solicitud -> 'enlacesDestino') e
    -- The key test lets the partial index comprobantes_enlaces_empresa skip the other vouchers.
    WHERE k.ruc = empresa AND k.solicitud ? 'enlacesDestino' AND jsonb_typeof(k.solicitud -> 'enlacesDestino') = 'array'
      AND (e.value ->> 'origen')::uuid IN (SELECT id FROM comps)
    UNION ALL
    SELECT coalesce(a.value ->> 'ajuste', a.value ->> 'manual')::uuid, (a.value ->> 'dia')::date, 'General',
           (a.value ->> 'numero')::integer, false, e.value
    FROM public.periodos pe CROSS JOIN LATERAL jsonb_array_elements(pe.auditoria_destinos) a
    CROSS JOIN LATERAL jsonb_array_elements(a.value -> 'enlaces') e
    WHERE pe.ruc = empresa AND pe.auditoria_destinos IS NOT NULL
      AND (e.value ->> 'origen')::uuid IN (SELECT id FROM comps)),
  -- Only vouchers with something to pair call public.pares_destino: it runs a query per call,
  -- and most of a month's vouchers have neither a forecast nor destination lines.
  montos AS (
    SELECT c.id, x.base, x.cargo, x.abono, x.centro, x.inverso, x.monto AS importe, 0::numeric AS resto,
           0::numeric AS auto, 0::numeric AS man, 0::numeric AS mens
    FROM comps c CROSS JOIN LATERAL public.pares_destino(c.v -> 'prevision' -> 'previsto') x
    WHERE c.v -> 'prevision' -> 'previsto' IS NOT NULL
    UNION ALL
    SELECT c.id, x.base, x.cargo, x.abono, x.centro, x.inverso, 0, x.monto, 0, 0, 0
    FROM comps c CROSS JOIN LATERAL public.pares_destino(c.v -> 'prevision' -> 'destinos') x
    WHERE c.v -> 'prevision' -> 'destinos' IS NOT NULL
    UNION ALL
    SELECT c.id, x.base, x.cargo, x.abono, x.centro, x.inverso, 0, 0, x.monto, 0, 0
    FROM comps c CROSS JOIN LATERAL public.pares_destino(c.v -> 'solicitud' -> 'destinos') x
    WHERE jsonb_typeof(c.v -> 'solicitud' -> 'destinos') = 'array'
    UNION ALL
    SELECT (e.l ->> 'origen')::uuid, e.l ->> 'base', e.l ->> 'cargo', e.l ->> 'abono', coalesce(e.l ->> 'centro', ''),
           (e.l ->> 'inverso')::boolean, 0, 0, 0,
           CASE WHEN e.mensual THEN 0 ELSE (e.l ->> 'importe')::numeric END,
           CASE WHEN e.mensual THEN (e.l ->> 'importe')::numeric ELSE 0 END
    FROM enlaces e),
  sumas AS (
    SELECT m.id, m.base, m.cargo, m.abono, m.centro, m.inverso, sum(m.importe) AS importe, sum(m.resto) AS resto,
           sum(m.auto) AS auto, sum(m.man) AS man, sum(m.mens) AS mens
    FROM montos m GROUP BY m.id, m.base, m.cargo, m.abono, m.centro, m.inverso),
  filas AS (
    SELECT s.*, s.resto - s.auto - s.man - s.mens AS queda, c.v, r.value AS regla
    FROM sumas s JOIN comps c ON c.id = s.id
    LEFT JOIN jsonb_array_elements(v_reglas) r ON r.value ->> 'cuenta' = s.base)
  SELECT coalesce(jsonb_agg(jsonb_build_object(
           'origen', f.id, 'base', f.base, 'cargo', f.cargo, 'abono', f.abono, 'centro', f.centro, 'inverso', f.inverso,
           'modo', coalesce(f.regla ->> 'modo', 'inactiva'), 'familia', public.familia_destino(f.cargo, f.abono),
           'importe', f.importe::numeric(14, 2)::text, 'interno', (f.importe - f.resto)::numeric(14, 2)::text,
           'automatico', f.auto::numeric(14, 2)::text, 'manual', f.man::numeric(14, 2)::text,
           'mensual', f.mens::numeric(14, 2)::text,
           'pendiente', greatest(f.queda, 0)::numeric(14, 2)::text, 'exceso', greatest(-f.queda, 0)::numeric(14, 2)::text,
           'documento', f.v -> 'documento', 'fecha', f.v -> 'fecha', 'numero', f.v -> 'numero',
           'subdiario', f.v -> 'subdiario', 'glosa', f.v -> 'glosa', 'anterior', f.v -> 'anterior',
           'cerrado', f.v -> 'cerrado',
           'entrePeriodos', coalesce((f.regla -> 'plazo' -> 'entrePeriodos')::boolean, true),
           'espera', CASE WHEN f.regla ->> 'modo' IS DISTINCT FROM 'manual' AND f.regla IS NOT NULL
                          THEN public.espera_destino((f.v ->> 'fecha')::date, f.regla -> 'conf') END,
           'revisar', coalesce(f.v -> 'prevision' -> 'amarre' ->> 'tipo', 'completo') <> 'completo'
                      AND (f.v -> 'prevision' -> 'amarre') IS DISTINCT FROM (f.v -> 'solicitud' -> 'amarre'))
           ORDER BY f.v ->> 'fecha', f.v ->> 'subdiario', (f.v ->> 'numero')::integer, f.base, f.cargo, f.abono,
                    f.centro, f.inverso), '[]'::jsonb),
         (SELECT coalesce(jsonb_agg(jsonb_build_object('origen', e.l ->> 'origen', 'destino', e.destino, 'fecha', e.fecha,
                   'subdiario', e.subdiario, 'numero', e.numero, 'importe', e.l ->> 'importe', 'base', e.l ->> 'base')
                   ORDER BY e.fecha, e.destino, e.l::text), '[]'::jsonb)
          FROM enlaces e WHERE NOT e.mensual)
  INTO v_filas, v_vinculos
  FROM filas f;

  SELECT coalesce(jsonb_agg(jsonb_build_object('id', t.id, 'cargo', t.cargo, 'abono', t.abono, 'centro', t.centro,
           'inverso', t.inverso, 'familia', public.familia_destino(t.cargo, t.abono),
           'importe', t.monto::numeric(14, 2)::text,
           'documento', array_to_string(public.clave_compra(c.solicitud -> 'documentoComun'), '|'))
           ORDER BY c.fecha, c.subdiario, c.numero, t.cargo, t.abono, t.centro, t.inverso), '[]'::jsonb)
  INTO v_sueltos
  FROM public.traslados_sueltos(empresa, anio, periodo) t JOIN public.comprobantes c ON c.id = t.id;

  SELECT coalesce(jsonb_agg(jsonb_build_object('id', t.id, 'fecha', t.fecha, 'familia', t.familia, 'inverso', t.inverso,
           'grupo', CASE WHEN t.fecha < v_inicio THEN 'sinVincular' ELSE 'futuros' END)
           ORDER BY t.fecha, t.id, t.familia, t.inverso), '[]'::jsonb)
  INTO v_otros
  FROM public.traslados_desde(empresa, CASE WHEN acumular THEN 1 ELSE anio END, CASE WHEN acumular THEN 1 ELSE periodo END) t
  WHERE t.fecha < v_inicio
     OR (t.fecha >= v_siguiente AND EXISTS (
           SELECT FROM jsonb_array_elements(v_filas) f
           WHERE (f.value -> 'anterior') = 'false' AND f.value ->> 'familia' = t.familia
             AND (f.value -> 'inverso') = to_jsonb(t.inverso)));

  v_resultado := jsonb_build_object(
    'filas', v_filas,
    'sueltos', v_sueltos,
    'problemas', (SELECT coalesce(jsonb_agg(jsonb_build_object('id', e.value -> 'id',
                    'mensaje', e.value -> 'prevision' -> 'problema') ORDER BY e.value ->> 'id'), '[]'::jsonb)
                  FROM jsonb_array_elements(v_comps) e
                  WHERE (e.value -> 'anterior') = 'false' AND e.value -> 'prevision' ? 'problema'),
    'futuros', (SELECT coalesce(jsonb_agg(e.value - 'grupo' ORDER BY e.ordinality), '[]'::jsonb)
                FROM jsonb_array_elements(v_otros) WITH ORDINALITY e WHERE e.value ->> 'grupo' = 'futuros'),
    'sinVincular', (SELECT coalesce(jsonb_agg(e.value - 'grupo' ORDER BY e.ordinality), '[]'::jsonb)
                    FROM jsonb_array_elements(v_otros) WITH ORDINALITY e WHERE e.value ->> 'grupo' = 'sinVincular'),
    'vinculos', v_vinculos);
  v_resultado := v_resultado || jsonb_build_object('pendientes',
    (SELECT count(*) FROM jsonb_array_elements(v_filas) f
     WHERE (f.value -> 'anterior') = 'false'
       AND ((f.value ->> 'pendiente')::numeric <> 0 OR (f.value ->> 'exceso')::numeric <> 0
            OR (f.value -> 'revisar') = 'true'))
    + jsonb_array_length(v_sueltos) + jsonb_array_length(v_resultado -> 'futuros')
    + jsonb_array_length(v_resultado -> 'problemas'));
  IF NOT firmar THEN
    RETURN v_resultado;
  END IF;
  RETURN v_resultado || jsonb_build_object('firma', md5(v_resultado::text || v_firma_comps
    || CASE WHEN jsonb_array_length(v_reglas) > 0 THEN md5(v_reglas::text) ELSE '' END));
END
$$;
REVOKE ALL ON FUNCTION public.mapa_destinos(text, integer, integer, boolean, boolean) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.mapa_destinos(text, integer, integer, boolean, boolean) FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.panorama_destinos(empresa text, anio integer, periodo integer)
RETURNS jsonb
LANGUAGE sql STABLE
SET search_path = pg_catalog
AS $$
  SELECT public.mapa_destinos(empresa, anio, periodo, false, false)
$$;
REVOKE ALL ON FUNCTION public.panorama_destinos(text, integer, integer) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.panorama_destinos(text, integer, integer) FROM zulk_operadores;
