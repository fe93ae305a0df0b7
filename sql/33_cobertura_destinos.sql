-- Destination coverage pieces that posting relies on: public.hoy_fijado with public.hoy_lima,
-- public.espera_destino,
-- public.familia_destino, public.pares_destino, public.traslados_sueltos,
-- public.traslados_desde, public.reservas_destino, the manual binding public.conciliar_amarre,
-- and public.destinos_inmediatos over them (replacing the mode-only filter); the checks after
-- posting (with the index public.comprobantes_por_documento on the document identity), and
-- public.regularizar_destinos, which rewrites a month's automatic lines.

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
BEGIN
  -- Without rules nothing pairs: the month's lines are not read.
  IF NOT public.hay_reglas_destino(empresa) THEN
    RETURN;
  END IF;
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
        AND NOT public.destino_auditado(c.ruc, c.id)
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
  $q$, public.esquema_de(empresa)) USING empresa, anio, periodo, solo;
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

-- Only months that hold a voucher are examined.
CREATE OR REPLACE FUNCTION public.traslados_desde(empresa text, anio integer, periodo integer)
RETURNS TABLE (id uuid, fecha date, familia text, inverso boolean)
LANGUAGE sql STABLE
SET search_path = pg_catalog
AS $$
  SELECT DISTINCT t.id, c.fecha, public.familia_destino(t.cargo, t.abono), t.inverso
  FROM (SELECT DISTINCT k.ejercicio, k.mes FROM public.comprobantes k
        WHERE k.ruc = empresa AND (k.ejercicio, k.mes) >= (anio, periodo)) m
  CROSS JOIN LATERAL public.traslados_sueltos(empresa, m.ejercicio, m.mes) t
  JOIN public.comprobantes c ON c.id = t.id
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

-- The family of a predicted pair: its abono account first, then its cargo account.
CREATE OR REPLACE FUNCTION public.familia_amarre(cargo text, abono text)
RETURNS text
LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog
AS $$
  SELECT CASE
           WHEN abono ~ '^61' THEN 'I' WHEN abono ~ '^(78|79)' THEN 'G' WHEN abono ~ '^72' THEN 'A'
           WHEN cargo ~ '^(20|24|25|26|28)' THEN 'I' WHEN cargo ~ '^9' THEN 'G'
           WHEN cargo ~ '^(32|33|34|35)' THEN 'A' ELSE 'X'
         END
$$;
REVOKE ALL ON FUNCTION public.familia_amarre(text, text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.familia_amarre(text, text) FROM zulk_operadores;

-- Which own lines are destination lines entered by hand, and what is still to generate.
CREATE OR REPLACE FUNCTION public.conciliar_amarre(c public.comprobantes)
RETURNS jsonb
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog
AS $$
DECLARE
  v_esquema text := public.esquema_de(c.ruc);
  v_previsto jsonb := public.calcular_destinos(c);
  v_n integer := jsonb_array_length(v_previsto);
  v_pares integer := v_n / 2;
  -- Per predicted pair (1-based).
  p_cargo text[] := '{}'; p_abono text[] := '{}'; p_centro text[] := '{}'; p_grupo text[] := '{}';
  p_resto_c numeric[] := '{}'; p_resto_a numeric[] := '{}'; p_cubierto numeric[] := '{}';
  v_fam_cargo jsonb := '{}'; v_fam_abono jsonb := '{}';
  v_origenes integer[] := '{}';
  v_libres jsonb := '{}';
  v_libres_usados text[] := '{}';
  -- Per manual line candidate.
  m_sec integer[] := '{}'; m_cargo boolean[] := '{}'; m_clave text[] := '{}'; m_cuenta text[] := '{}';
  m_monto numeric[] := '{}'; m_centro text[] := '{}'; m_resto numeric[] := '{}';
  v_claves text[] := '{}';
  v_cubiertos text[] := '{}';
  v_ligadas integer[] := '{}';
  v_distinto boolean := false;
  v_parcial boolean := false;
  cl jsonb; al jsonb;
  l record;
  v_conf jsonb;
  v_tc text; v_ta text; v_fam text; v_es_cargo boolean;
  i integer; j integer; v_pasada integer;
  v_clave text; v_grupo text; v_dir text; v_lk text;
  v_sc numeric; v_sa numeric; v_libre numeric; v_toma numeric; v_disp numeric;
  v_salida jsonb := '[]';
  v_monto text;
  v_tipo text;
BEGIN
  FOR i IN 1 .. v_pares LOOP
    cl := v_previsto -> (2 * i - 2);
    al := v_previsto -> (2 * i - 1);
    v_fam := public.familia_amarre(cl ->> 'cuenta', al ->> 'cuenta');
    p_cargo := p_cargo || (cl ->> 'cuenta');
    p_abono := p_abono || (al ->> 'cuenta');
    p_centro := p_centro || coalesce(cl ->> 'centroCosto', '');
    p_grupo := p_grupo || (v_fam || CASE WHEN (cl ->> 'debe')::numeric > 0 THEN 'D' ELSE 'H' END);
    p_resto_c := p_resto_c || ((cl ->> 'debe')::numeric + (cl ->> 'haber')::numeric);
    p_resto_a := p_resto_a || ((cl ->> 'debe')::numeric + (cl ->> 'haber')::numeric);
    p_cubierto := p_cubierto || 0::numeric;
    v_fam_cargo := v_fam_cargo || jsonb_build_object(cl ->> 'cuenta', v_fam);
    v_fam_abono := v_fam_abono || jsonb_build_object(al ->> 'cuenta', v_fam);
    v_origenes := v_origenes || (cl ->> 'origen')::integer;
  END LOOP;

  FOR l IN SELECT p.secuencia, p.cuenta, p.debe, p.haber,
                  btrim(coalesce(c.solicitud -> 'lineas' -> (p.secuencia - 1) ->> 'centroCosto', '')) AS centro
           FROM public.partidas p
           WHERE p.comprobante = c.id AND p.ruc = c.ruc
             AND p.secuencia <= coalesce(jsonb_array_length(c.solicitud -> 'lineas'), 0)
           ORDER BY p.secuencia LOOP
    CONTINUE WHEN l.secuencia = ANY (v_origenes);
    v_conf := NULL;
    EXECUTE format('SELECT p.configuracion FROM %I.plan_cuentas p WHERE p.codigo = $1', v_esquema)
      INTO v_conf USING l.cuenta;
    IF jsonb_array_length(public.regla_destino(coalesce(v_conf, '{}'))) = 0 AND l.cuenta ~ '^(60|62|63|64|65|66|67|68)' THEN
      v_clave := CASE WHEN l.cuenta ~ '^60' THEN 'I' ELSE 'G' END || CASE WHEN l.debe > 0 THEN 'D' ELSE 'H' END;
      v_libres := v_libres || jsonb_build_object(v_clave, coalesce((v_libres ->> v_clave)::numeric, 0) + l.debe + l.haber);
    END IF;
    v_tc := v_fam_cargo ->> l.cuenta;
    v_ta := v_fam_abono ->> l.cuenta;
    IF v_tc IS NOT NULL AND v_ta IS NOT NULL THEN
      RAISE EXCEPTION 'Hay cuentas ambiguas. Separa los amarres';
    END IF;
    IF v_tc IS NULL AND v_ta IS NULL THEN
      v_tc := CASE WHEN l.cuenta ~ '^(20|24|25|26|28)' THEN 'I' WHEN l.cuenta ~ '^9' THEN 'G'
                   WHEN l.cuenta ~ '^(32|33|34|35)' THEN 'A' END;
      v_ta := CASE WHEN l.cuenta ~ '^61' THEN 'I' WHEN l.cuenta ~ '^(78|79)' THEN 'G' WHEN l.cuenta ~ '^72' THEN 'A' END;
    END IF;
    CONTINUE WHEN v_tc IS NULL AND v_ta IS NULL;
    v_es_cargo := v_tc IS NOT NULL;
    v_clave := coalesce(v_tc, v_ta) || CASE WHEN v_es_cargo = (l.debe > 0) THEN 'D' ELSE 'H' END;
    m_sec := m_sec || l.secuencia; m_cargo := m_cargo || v_es_cargo; m_clave := m_clave || v_clave;
    m_cuenta := m_cuenta || l.cuenta; m_monto := m_monto || (l.debe + l.haber); m_centro := m_centro || l.centro;
    m_resto := m_resto || (l.debe + l.haber);
    IF NOT v_clave = ANY (v_claves) THEN v_claves := v_claves || v_clave; END IF;
  END LOOP;

  FOREACH v_clave IN ARRAY v_claves LOOP
    v_dir := right(v_clave, 1);
    v_sc := 0; v_sa := 0;
    FOR j IN 1 .. coalesce(array_length(m_sec, 1), 0) LOOP
      CONTINUE WHEN m_clave[j] <> v_clave;
      IF m_cargo[j] THEN v_sc := v_sc + m_monto[j]; ELSE v_sa := v_sa + m_monto[j]; END IF;
    END LOOP;
    v_grupo := v_clave;
    IF NOT v_clave = ANY (p_grupo) AND NOT v_libres ? v_clave AND v_sc > 0 AND v_sa > 0
       AND (SELECT count(DISTINCT g) FROM unnest(p_grupo) g WHERE right(g, 1) = v_dir) = 1 THEN
      SELECT g INTO v_grupo FROM unnest(p_grupo) g WHERE right(g, 1) = v_dir LIMIT 1;
    END IF;

    IF NOT v_grupo = ANY (p_grupo) THEN
      v_lk := v_clave;
      IF NOT v_libres ? v_clave
         AND (SELECT count(DISTINCT g) FROM unnest(p_grupo) g WHERE right(g, 1) = v_dir) < 2
         AND NOT ('I' || v_dir) = ANY (m_clave) THEN
        v_lk := 'I' || v_dir;
      END IF;
      v_libre := coalesce((v_libres ->> v_lk)::numeric, 0);
      IF v_sc > 0 AND v_sa > 0 AND v_libre > 0 THEN
        IF v_lk = ANY (v_libres_usados) OR v_sc <> v_sa OR v_sc <> v_libre THEN
          RAISE EXCEPTION 'Amarre sin regla incompleto o duplicado';
        END IF;
        v_libres_usados := v_libres_usados || v_lk;
        FOR j IN 1 .. array_length(m_sec, 1) LOOP
          IF m_clave[j] = v_clave THEN v_ligadas := v_ligadas || m_sec[j]; END IF;
        END LOOP;
      ELSIF (v_n > 0 AND v_sc > 0 AND v_sa > 0)
            OR EXISTS (SELECT FROM unnest(m_clave, m_cuenta) AS x(k, cta)
                       WHERE x.k = v_clave AND (v_fam_cargo ? x.cta OR v_fam_abono ? x.cta)) THEN
        RAISE EXCEPTION 'Sentido o cuentas de destino ambiguos. Revisa el Debe y el Haber';
      END IF;
      CONTINUE;
    END IF;

    IF v_sc <> v_sa THEN
      RAISE EXCEPTION 'Amarre manual descuadrado. Completa ambos lados';
    END IF;
    IF v_sc > (SELECT coalesce(sum(r), 0) FROM unnest(p_grupo, p_resto_c) AS x(g, r) WHERE x.g = v_grupo) THEN
      RAISE EXCEPTION 'Posible destino duplicado. El amarre supera el importe de origen';
    END IF;
    FOR j IN 1 .. array_length(m_sec, 1) LOOP
      IF m_clave[j] = v_clave THEN v_ligadas := v_ligadas || m_sec[j]; END IF;
    END LOOP;
    FOR i IN 1 .. v_pares LOOP
      IF p_grupo[i] = v_grupo THEN p_resto_a[i] := p_resto_c[i]; END IF;
    END LOOP;
    -- Same account and centre first, then the account, then any pair of the group.
    FOR v_pasada IN 0 .. 2 LOOP
      FOR j IN 1 .. array_length(m_sec, 1) LOOP
        CONTINUE WHEN m_clave[j] <> v_clave OR NOT m_cargo[j] OR m_resto[j] = 0;
        FOR i IN 1 .. v_pares LOOP
          CONTINUE WHEN p_grupo[i] <> v_grupo OR p_resto_c[i] = 0 OR m_resto[j] = 0;
          CONTINUE WHEN v_pasada = 0 AND (p_cargo[i] <> m_cuenta[j] OR p_centro[i] <> m_centro[j]);
          CONTINUE WHEN v_pasada = 1 AND p_cargo[i] <> m_cuenta[j];
          v_toma := least(p_resto_c[i], m_resto[j]);
          p_resto_c[i] := p_resto_c[i] - v_toma;
          m_resto[j] := m_resto[j] - v_toma;
          IF v_pasada > 0 THEN v_distinto := true; END IF;
        END LOOP;
      END LOOP;
    END LOOP;
    FOR i IN 1 .. v_pares LOOP
      IF p_grupo[i] = v_grupo THEN p_cubierto[i] := p_resto_a[i] - p_resto_c[i]; END IF;
    END LOOP;
    FOR v_pasada IN 0 .. 1 LOOP
      FOR j IN 1 .. array_length(m_sec, 1) LOOP
        CONTINUE WHEN m_clave[j] <> v_clave OR m_cargo[j] OR (v_pasada = 0) = (m_centro[j] = '');
        FOR i IN 1 .. v_pares LOOP
          CONTINUE WHEN p_grupo[i] <> v_grupo OR p_abono[i] <> m_cuenta[j];
          CONTINUE WHEN m_centro[j] <> '' AND p_centro[i] <> m_centro[j];
          v_toma := least(p_cubierto[i], m_resto[j]);
          p_cubierto[i] := p_cubierto[i] - v_toma;
          m_resto[j] := m_resto[j] - v_toma;
        END LOOP;
        IF m_resto[j] > 0 THEN v_distinto := true; END IF;
      END LOOP;
    END LOOP;
    v_cubiertos := v_cubiertos || v_grupo;
  END LOOP;

  FOR i IN 1 .. v_pares LOOP
    CONTINUE WHEN p_resto_c[i] = 0;
    IF p_grupo[i] = ANY (v_cubiertos) THEN v_parcial := true; END IF;
    v_monto := p_resto_c[i]::numeric(14, 2)::text;
    FOREACH cl IN ARRAY ARRAY[v_previsto -> (2 * i - 2), v_previsto -> (2 * i - 1)] LOOP
      IF coalesce(cl ->> 'centroCosto', '') = '' THEN
        EXECUTE format('SELECT p.configuracion FROM %I.plan_cuentas p WHERE p.codigo = $1', v_esquema)
          INTO v_conf USING cl ->> 'cuenta';
        IF (v_conf -> 'centroCosto') = 'true' THEN
          RAISE EXCEPTION 'El destino % requiere centro de costo', cl ->> 'cuenta';
        END IF;
      END IF;
      v_salida := v_salida || jsonb_build_array(cl || jsonb_build_object(
        'debe', CASE WHEN (cl ->> 'debe')::numeric > 0 THEN v_monto ELSE '0.00' END,
        'haber', CASE WHEN (cl ->> 'debe')::numeric > 0 THEN '0.00' ELSE v_monto END));
    END LOOP;
  END LOOP;

  IF cardinality(v_ligadas) = 0 THEN
    RETURN jsonb_build_object('destinos', v_salida);
  END IF;
  v_tipo := CASE WHEN v_parcial AND v_distinto THEN 'parcialDistinto' WHEN v_parcial THEN 'parcial'
                 WHEN v_distinto THEN 'distinto' ELSE 'completo' END;
  RETURN jsonb_build_object('destinos', v_salida, 'amarre', jsonb_build_object(
    'tipo', v_tipo, 'previsto', v_previsto,
    'lineas', (SELECT jsonb_agg(DISTINCT s ORDER BY s) FROM unnest(v_ligadas) s)));
END
$$;
REVOKE ALL ON FUNCTION public.conciliar_amarre(public.comprobantes) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.conciliar_amarre(public.comprobantes) FROM zulk_operadores;

-- What posting generates: the unbound remainder, for origins in mode "asiento" that no
-- longer wait and that no unlinked transfer of their kind has reserved.
CREATE OR REPLACE FUNCTION public.destinos_inmediatos(c public.comprobantes)
RETURNS jsonb
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog
AS $$
DECLARE
  v_esquema text := public.esquema_de(c.ruc);
  r jsonb := public.conciliar_amarre(c);
  v_todos jsonb := r -> 'destinos';
  v_quedan jsonb := '[]';
  v_reservas jsonb;
  v_conf jsonb;
  cl jsonb;
  al jsonb;
  i integer;
BEGIN
  IF jsonb_array_length(v_todos) = 0 THEN
    RETURN r;
  END IF;
  FOR i IN 0 .. jsonb_array_length(v_todos) / 2 - 1 LOOP
    cl := v_todos -> (2 * i);
    al := v_todos -> (2 * i + 1);
    v_conf := NULL;
    EXECUTE format('SELECT p.configuracion FROM %I.plan_cuentas p WHERE p.codigo = $1', v_esquema)
      INTO v_conf USING cl ->> 'base';
    CONTINUE WHEN coalesce(v_conf ->> 'modoDestino', 'asiento') <> 'asiento'
               OR public.espera_destino(c.fecha, v_conf) IS NOT NULL;
    v_quedan := v_quedan || jsonb_build_array(cl, al);
  END LOOP;
  IF jsonb_array_length(v_quedan) > 0 THEN
    v_reservas := public.reservas_destino(c.ruc, c.ejercicio, c.mes);
    IF jsonb_array_length(v_reservas) > 0 THEN
      v_todos := v_quedan;
      v_quedan := '[]';
      FOR i IN 0 .. jsonb_array_length(v_todos) / 2 - 1 LOOP
        cl := v_todos -> (2 * i);
        CONTINUE WHEN v_reservas ? ((cl ->> 'base') || CASE WHEN (cl ->> 'debe')::numeric > 0 THEN 'D' ELSE 'H' END);
        v_quedan := v_quedan || jsonb_build_array(cl, v_todos -> (2 * i + 1));
      END LOOP;
    END IF;
  END IF;
  RETURN jsonb_set(r, '{destinos}', v_quedan);
END
$$;
REVOKE ALL ON FUNCTION public.destinos_inmediatos(public.comprobantes) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.destinos_inmediatos(public.comprobantes) FROM zulk_operadores;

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
-- only on the map its page saw.
CREATE OR REPLACE FUNCTION public.mapa_destinos(empresa text, anio integer, periodo integer, acumular boolean)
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
BEGIN
  EXECUTE format($q$
    SELECT coalesce(jsonb_agg(jsonb_build_object('cuenta', p.codigo,
             'modo', coalesce(p.configuracion ->> 'modoDestino', 'asiento'),
             'regla', public.regla_destino(p.configuracion), 'plazo', p.configuracion -> 'plazoDestino',
             'conf', p.configuracion) ORDER BY p.codigo), '[]'::jsonb)
    FROM %I.plan_cuentas p WHERE jsonb_array_length(public.regla_destino(p.configuracion)) > 0
  $q$, public.esquema_de(empresa)) INTO v_reglas;

  SELECT coalesce(jsonb_agg(jsonb_build_object(
           'id', c.id, 'numero', c.numero, 'fecha', c.fecha, 'subdiario', c.subdiario, 'revision', c.revision,
           'solicitud', c.solicitud, 'glosa', c.glosa, 'anterior', (c.ejercicio, c.mes) < (anio, periodo),
           'cerrado', pe.cerrado_sire,
           'documento', array_to_string(public.clave_compra(c.solicitud -> 'documentoComun'), '|'),
           'prevision', CASE WHEN NOT c.solicitud ? 'enlacesDestino' AND EXISTS (
                               -- By the voucher alone (its lines share its company): with the company too,
                               -- a planner without statistics scans the company's lines once per voucher.
                               SELECT FROM public.partidas p, jsonb_array_elements(v_reglas) r
                               WHERE p.comprobante = c.id AND r.value ->> 'cuenta' = p.cuenta
                                 AND p.secuencia <= coalesce(jsonb_array_length(c.solicitud -> 'lineas'), 0))
                             THEN public.prevision_mensual(c) END)
           ORDER BY c.id), '[]'::jsonb),
         md5(coalesce(string_agg(c.id::text || ',' || c.revision || ',' || md5(c.solicitud::text), ',' ORDER BY c.id), ''))
  INTO v_comps, v_firma_comps
  FROM public.comprobantes c
  JOIN public.periodos pe ON pe.ruc = c.ruc AND pe.ejercicio = c.ejercicio AND pe.mes = c.mes
  WHERE c.ruc = empresa AND ((c.ejercicio, c.mes) = (anio, periodo) OR (acumular AND (c.ejercicio, c.mes) < (anio, periodo)));

  WITH comps AS (SELECT e.value AS v, (e.value ->> 'id')::uuid AS id FROM jsonb_array_elements(v_comps) e),
  enlaces AS (
    SELECT k.id AS destino, k.fecha, k.subdiario, k.numero, k.solicitud ? 'consolidadoDestino' AS mensual, e.value AS l
    FROM public.comprobantes k CROSS JOIN LATERAL jsonb_array_elements(k.solicitud -> 'enlacesDestino') e
    WHERE k.ruc = empresa AND jsonb_typeof(k.solicitud -> 'enlacesDestino') = 'array'
      AND (e.value ->> 'origen')::uuid IN (SELECT id FROM comps)
    UNION ALL
    SELECT coalesce(a.value ->> 'ajuste', a.value ->> 'manual')::uuid, (a.value ->> 'dia')::date, 'General',
           (a.value ->> 'numero')::integer, false, e.value
    FROM public.periodos pe CROSS JOIN LATERAL jsonb_array_elements(pe.auditoria_destinos) a
    CROSS JOIN LATERAL jsonb_array_elements(a.value -> 'enlaces') e
    WHERE pe.ruc = empresa AND pe.auditoria_destinos IS NOT NULL
      AND (e.value ->> 'origen')::uuid IN (SELECT id FROM comps)),
  montos AS (
    SELECT c.id, x.base, x.cargo, x.abono, x.centro, x.inverso, x.monto AS importe, 0::numeric AS resto,
           0::numeric AS auto, 0::numeric AS man, 0::numeric AS mens
    FROM comps c CROSS JOIN LATERAL public.pares_destino(c.v -> 'prevision' -> 'previsto') x
    UNION ALL
    SELECT c.id, x.base, x.cargo, x.abono, x.centro, x.inverso, 0, x.monto, 0, 0, 0
    FROM comps c CROSS JOIN LATERAL public.pares_destino(c.v -> 'prevision' -> 'destinos') x
    UNION ALL
    SELECT c.id, x.base, x.cargo, x.abono, x.centro, x.inverso, 0, 0, x.monto, 0, 0
    FROM comps c CROSS JOIN LATERAL public.pares_destino(
      CASE WHEN jsonb_typeof(c.v -> 'solicitud' -> 'destinos') = 'array' THEN c.v -> 'solicitud' -> 'destinos' END) x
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
  RETURN v_resultado || jsonb_build_object('firma', md5(v_resultado::text || v_firma_comps
    || CASE WHEN jsonb_array_length(v_reglas) > 0 THEN md5(v_reglas::text) ELSE '' END));
END
$$;
REVOKE ALL ON FUNCTION public.mapa_destinos(text, integer, integer, boolean) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.mapa_destinos(text, integer, integer, boolean) FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.panorama_destinos(empresa text, anio integer, periodo integer)
RETURNS jsonb
LANGUAGE sql STABLE
SET search_path = pg_catalog
AS $$
  SELECT public.mapa_destinos(empresa, anio, periodo, false)
$$;
REVOKE ALL ON FUNCTION public.panorama_destinos(text, integer, integer) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.panorama_destinos(text, integer, integer) FROM zulk_operadores;

-- The vouchers of one tax document, found by its identity rather than recomputed over the
-- company's vouchers. The index is made again whenever public.clave_compra (of the tax
-- documents' script) changes: its comment holds the definition it was built on.
DO $bloque$
DECLARE
  v_huella text := md5(pg_get_functiondef('public.clave_compra(jsonb)'::regprocedure));
BEGIN
  IF to_regclass('public.comprobantes_por_documento') IS NOT NULL
     AND obj_description(to_regclass('public.comprobantes_por_documento'), 'pg_class') IS DISTINCT FROM v_huella THEN
    DROP INDEX public.comprobantes_por_documento;
  END IF;
  CREATE INDEX IF NOT EXISTS comprobantes_por_documento
    ON public.comprobantes (ruc, public.clave_compra(solicitud -> 'documentoComun'))
    WHERE solicitud ? 'documentoComun';
  EXECUTE format('COMMENT ON INDEX public.comprobantes_por_documento IS %L', v_huella);
END
$bloque$;

-- Another voucher of the same tax document already carries this destination pair.
CREATE OR REPLACE FUNCTION public.verificar_amarre_externo(c public.comprobantes)
RETURNS void
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog
AS $$
DECLARE
  v_clave text[] := public.clave_compra(c.solicitud -> 'documentoComun');
  v record;
BEGIN
  IF v_clave IS NULL THEN
    RETURN;
  END IF;
  WITH mias AS (
    SELECT p.secuencia, p.cuenta, p.debe > 0 AS debito,
           p.secuencia > coalesce(jsonb_array_length(c.solicitud -> 'lineas'), 0) AS generada
    FROM public.partidas p WHERE p.comprobante = c.id AND p.ruc = c.ruc),
  otras AS (
    SELECT k.id, k.subdiario, k.numero, p.secuencia, p.cuenta, p.debe > 0 AS debito,
           p.secuencia > coalesce(jsonb_array_length(k.solicitud -> 'lineas'), 0) AS generada
    FROM public.comprobantes k JOIN public.partidas p ON p.comprobante = k.id AND p.ruc = k.ruc
    WHERE k.ruc = c.ruc AND k.id <> c.id AND k.solicitud ? 'documentoComun'
      AND public.clave_compra(k.solicitud -> 'documentoComun') = v_clave)
  SELECT va.subdiario, va.numero INTO v
  FROM mias a JOIN mias b ON b.debito <> a.debito
  JOIN otras va ON va.cuenta = a.cuenta AND va.debito = a.debito
  JOIN otras vb ON vb.id = va.id AND vb.cuenta = b.cuenta AND vb.debito = b.debito
  WHERE (a.cuenta ~ '^(20|24|25|26|28)' AND b.cuenta ~ '^61')
     OR (a.cuenta ~ '^9' AND b.cuenta ~ '^(78|79)')
     OR (a.cuenta ~ '^(32|33|34|35)' AND b.cuenta ~ '^72')
     OR (a.generada AND b.secuencia = a.secuencia + 1)
     OR (va.generada AND vb.secuencia = va.secuencia + 1)
  LIMIT 1;
  IF FOUND THEN
    RAISE EXCEPTION 'Posible destino duplicado del mismo documento en %/%. Revisa sus períodos en Conciliación mensual',
      v.subdiario, v.numero;
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.verificar_amarre_externo(public.comprobantes) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.verificar_amarre_externo(public.comprobantes) FROM zulk_operadores;

-- After posting a voucher entered by hand: a loose transfer that may duplicate covered
-- destinations needs a reason from an administrator or head, and is then marked independent.
CREATE OR REPLACE FUNCTION public.control_traslados(c public.comprobantes)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog
AS $$
DECLARE
  v_esquema text := public.esquema_de(c.ruc);
  v_hay boolean;
  v_destinos text[];
  m jsonb;
  r record;
  v_motivo text;
  v_usuario text;
  v_autor text;
BEGIN
  IF coalesce(jsonb_array_length(CASE WHEN jsonb_typeof(c.solicitud -> 'destinos') = 'array'
                                      THEN c.solicitud -> 'destinos' END), 0) > 0
     OR c.solicitud ? 'amarre' OR (c.solicitud -> 'independienteDestino') = 'true' THEN
    RETURN;
  END IF;
  EXECUTE format($q$
    SELECT EXISTS (SELECT FROM public.partidas p JOIN %I.plan_cuentas k ON k.codigo = p.cuenta
                   WHERE p.comprobante = $1 AND p.ruc = $2
                     AND jsonb_array_length(public.regla_destino(k.configuracion)) > 0)
  $q$, v_esquema) INTO v_hay USING c.id, c.ruc;
  IF v_hay THEN
    RETURN;
  END IF;
  v_destinos := public.cuentas_destino(c.ruc);
  IF NOT EXISTS (SELECT FROM public.partidas p WHERE p.comprobante = c.id AND p.ruc = c.ruc
                   AND (p.cuenta ~ '^(9|20|24|25|26|28|32|33|34|35)' OR p.cuenta = ANY (v_destinos)))
     OR NOT EXISTS (SELECT FROM public.traslados_sueltos(c.ruc, c.ejercicio, c.mes, c.id)) THEN
    RETURN;
  END IF;

  m := public.mapa_destinos(c.ruc, c.ejercicio, c.mes, true);
  WITH sueltos AS (SELECT e.value AS s FROM jsonb_array_elements(m -> 'sueltos') e),
  filas AS (SELECT e.value AS f FROM jsonb_array_elements(m -> 'filas') e)
  SELECT f ->> 'fecha' AS fecha, f ->> 'subdiario' AS subdiario, f ->> 'numero' AS numero,
         (f -> 'cerrado') = 'true' AS cerrado,
         s ->> 'documento' IS NOT NULL AND f ->> 'documento' = s ->> 'documento' AS mismo
  INTO r
  FROM sueltos JOIN filas ON f ->> 'familia' = s ->> 'familia' AND f -> 'inverso' = s -> 'inverso'
   AND (s ->> 'documento' IS NULL OR f ->> 'documento' = s ->> 'documento')
  WHERE s ->> 'id' = c.id::text
    AND (EXISTS (SELECT FROM jsonb_array_elements(m -> 'sinVincular') x
                 WHERE x.value ->> 'familia' = s ->> 'familia' AND x.value -> 'inverso' = s -> 'inverso'
                   AND (x.value ->> 'fecha')::date >= date_trunc('month', (f ->> 'fecha')::date)::date)
         OR ((f ->> 'importe')::numeric > (f ->> 'pendiente')::numeric
             AND (s ->> 'documento' IS NOT NULL
                  OR (s ->> 'importe')::numeric IN ((f ->> 'importe')::numeric, (f ->> 'automatico')::numeric,
                                                    (f ->> 'mensual')::numeric, (f ->> 'manual')::numeric)))
         OR (SELECT sum((o.s ->> 'importe')::numeric) FROM sueltos o
             WHERE o.s ->> 'familia' = s ->> 'familia' AND o.s -> 'inverso' = s -> 'inverso')
            > (SELECT coalesce(sum((g.f ->> 'pendiente')::numeric), 0) FROM filas g
               WHERE g.f ->> 'familia' = s ->> 'familia' AND g.f -> 'inverso' = s -> 'inverso'
                 AND (g.f -> 'cerrado') = 'false'
                 AND ((g.f -> 'anterior') = 'false' OR (g.f -> 'entrePeriodos') = 'true')
                 AND (s ->> 'documento' IS NULL OR g.f ->> 'documento' = s ->> 'documento')))
  ORDER BY (s ->> 'documento' IS NOT NULL AND f ->> 'documento' = s ->> 'documento') DESC,
           (f -> 'cerrado') = 'true' DESC, f ->> 'fecha'
  LIMIT 1;
  IF NOT FOUND THEN
    RETURN;
  END IF;
  IF r.mismo THEN
    RAISE EXCEPTION 'Posible destino duplicado del mismo documento en % · %/%. Revisa Conciliación mensual',
      r.fecha, r.subdiario, r.numero;
  END IF;
  v_motivo := btrim(coalesce(c.solicitud ->> 'motivoIndependiente', ''));
  IF char_length(v_motivo) NOT BETWEEN 5 AND 300 THEN
    RAISE EXCEPTION 'El traslado duplicaría destinos o requiere revisión. Comprueba % · %/% (%). Para orígenes cerrados usa Conciliación histórica y reconoce la cobertura o prepara solo la diferencia.',
      r.fecha, r.subdiario, r.numero, CASE WHEN r.cerrado THEN 'período cerrado' ELSE 'período abierto' END;
  END IF;
  SELECT p.user_id, u.nombre_completo INTO v_usuario, v_autor
  FROM public.perfil_actual() p JOIN public.usuarios_sistema u ON u.id::text = p.user_id
  WHERE p.rol IN ('administrador', 'jefe');
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Solo un administrador o jefe puede justificar una operación independiente';
  END IF;
  UPDATE public.comprobantes k
  SET solicitud = k.solicitud || jsonb_build_object(
        'independienteDestino', true,
        'historialMensual', coalesce(CASE WHEN jsonb_typeof(k.solicitud -> 'historialMensual') = 'array'
                                          THEN k.solicitud -> 'historialMensual' END, '[]'::jsonb)
                            || jsonb_build_array(jsonb_build_object('accion', 'independiente', 'motivo', v_motivo,
                                 'fecha', now(), 'usuario', v_usuario, 'autor', v_autor)))
  WHERE k.id = c.id AND k.ruc = c.ruc;
END
$$;
REVOKE ALL ON FUNCTION public.control_traslados(public.comprobantes) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.control_traslados(public.comprobantes) FROM zulk_operadores;

-- Apply or withdraw the automatic destination lines of up to 1000 vouchers of a month, each
-- checked against the preview the page showed. The vouchers keep their revision, so their
-- links with tax documents and batches stay put; the change is logged in historialDestinos.
CREATE OR REPLACE FUNCTION public.regularizar_destinos(empresa text, anio integer, periodo integer, seleccion jsonb,
                                                       retirar boolean, motivo text)
RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_motivo text := btrim(coalesce(motivo, ''));
  v_usuario text;
  v_autor text;
  f jsonb;
  v_id uuid;
  v_c public.comprobantes%ROWTYPE;
  v_propias integer;
  v_antes jsonb;
  v_log jsonb;
  v_res jsonb;
  v_despues jsonb;
  v_cambia boolean;
  v_confirmar jsonb;
  v_solicitud jsonb;
  v_doc jsonb;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  SELECT p.user_id, u.nombre_completo INTO v_usuario, v_autor
  FROM public.perfil_actual() p JOIN public.usuarios_sistema u ON u.id::text = p.user_id
  WHERE p.rol IN ('administrador', 'jefe');
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Solo un administrador o jefe puede regularizar destinos';
  END IF;
  -- Before any lock: a request that cannot be right waits for nobody.
  IF retirar IS NULL OR char_length(v_motivo) NOT BETWEEN 5 AND 300
     OR jsonb_typeof(seleccion) IS DISTINCT FROM 'array' OR jsonb_array_length(seleccion) NOT BETWEEN 1 AND 1000 THEN
    RAISE EXCEPTION 'Selecciona de 1 a 1000 comprobantes e indica el motivo';
  END IF;
  PERFORM FROM public.empresas e WHERE e.ruc = empresa FOR UPDATE;
  PERFORM FROM public.periodos p WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Período no disponible';
  END IF;
  PERFORM public.sire_abierto(empresa, anio, periodo);

  FOR f IN SELECT e.value FROM jsonb_array_elements(seleccion) WITH ORDINALITY e ORDER BY e.ordinality LOOP
    -- A malformed id names no voucher of the month: the preview is stale, not the program.
    v_id := CASE WHEN jsonb_typeof(f) = 'object'
                      AND f ->> 'id' ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
                 THEN (f ->> 'id')::uuid END;
    SELECT * INTO v_c FROM public.comprobantes c
    WHERE c.id = v_id AND c.ruc = empresa AND c.ejercicio = anio AND c.mes = periodo FOR UPDATE;
    IF NOT FOUND OR (f -> 'revision') IS DISTINCT FROM to_jsonb(v_c.revision) THEN
      RAISE EXCEPTION 'El asiento cambió. Actualiza la vista previa';
    END IF;
    PERFORM public.exigir_sin_enlaces(v_c);

    v_propias := CASE WHEN jsonb_typeof(v_c.solicitud -> 'lineas') = 'array'
                      THEN jsonb_array_length(v_c.solicitud -> 'lineas') ELSE 0 END;
    v_antes := CASE WHEN jsonb_typeof(v_c.solicitud -> 'destinos') = 'array' THEN v_c.solicitud -> 'destinos'
                    ELSE '[]' END;
    v_log := CASE WHEN jsonb_typeof(v_c.solicitud -> 'historialDestinos') = 'array'
                  THEN v_c.solicitud -> 'historialDestinos' ELSE '[]' END;
    IF (f -> 'version') IS DISTINCT FROM to_jsonb(jsonb_array_length(v_log)) OR v_antes IS DISTINCT FROM (f -> 'antes') THEN
      RAISE EXCEPTION 'Los destinos cambiaron. Actualiza la vista previa';
    END IF;

    IF retirar THEN
      v_res := v_c.solicitud || jsonb_build_object('destinos', '[]'::jsonb);
    ELSE
      v_res := public.destinos_inmediatos(v_c);
      PERFORM public.validar_amarre(v_res, f);
    END IF;
    v_despues := coalesce(v_res -> 'destinos', '[]');
    v_cambia := v_res ? 'amarre' AND (v_res -> 'amarre') IS DISTINCT FROM (v_c.solicitud -> 'amarre');
    IF v_despues IS DISTINCT FROM (f -> 'despues') OR (v_antes = v_despues AND NOT v_cambia)
       OR (NOT retirar AND jsonb_array_length(v_despues) = 0 AND NOT v_res ? 'amarre') THEN
      RAISE EXCEPTION 'La regla cambió o ya se aplicó. Vuelve a revisar los destinos';
    END IF;

    IF NOT retirar THEN
      -- The pair may already stand by hand in another voucher of the month.
      v_doc := v_c.solicitud -> 'documentoComun';
      IF EXISTS (
        SELECT FROM public.pares_destino(v_despues) d
        JOIN public.partidas p ON p.ruc = empresa AND p.cuenta = d.cargo AND (p.debe > 0) = NOT d.inverso
        JOIN public.comprobantes k ON k.id = p.comprobante AND k.ruc = empresa
        CROSS JOIN LATERAL (SELECT CASE WHEN jsonb_typeof(k.solicitud -> 'lineas') = 'array'
                                        THEN jsonb_array_length(k.solicitud -> 'lineas') ELSE 0 END AS n) o
        WHERE k.ejercicio = anio AND k.mes = periodo AND k.id <> v_c.id AND NOT k.solicitud ? 'enlacesDestino'
          AND p.secuencia <= o.n
          AND NOT (CASE WHEN jsonb_typeof(k.solicitud -> 'amarre' -> 'lineas') = 'array'
                        THEN k.solicitud -> 'amarre' -> 'lineas' ELSE '[]' END) @> to_jsonb(p.secuencia)
          AND EXISTS (SELECT FROM public.partidas q WHERE q.comprobante = k.id AND q.ruc = empresa
                        AND q.secuencia <= o.n AND q.secuencia <> p.secuencia AND q.cuenta = d.abono)
          AND NOT EXISTS (SELECT FROM public.partidas b WHERE b.comprobante = k.id AND b.ruc = empresa
                            AND b.secuencia <= o.n AND b.cuenta = d.base)
          AND (p.debe + p.haber = d.monto
               OR (jsonb_typeof(v_doc) = 'object' AND jsonb_typeof(k.solicitud -> 'documentoComun') = 'object'
                   AND btrim(coalesce(v_doc ->> 'referencia', '')) <> ''
                   AND btrim(coalesce(v_doc ->> 'referencia', ''))
                       = btrim(coalesce(k.solicitud -> 'documentoComun' ->> 'referencia', ''))
                   AND btrim(coalesce(v_doc ->> 'serieDocumento', ''))
                       = btrim(coalesce(k.solicitud -> 'documentoComun' ->> 'serieDocumento', ''))
                   AND btrim(coalesce(v_doc ->> 'rucTercero', ''))
                       = btrim(coalesce(k.solicitud -> 'documentoComun' ->> 'rucTercero', ''))))) THEN
        RAISE EXCEPTION 'Posible destino manual de %/%. Revisa el Mayor antes de regularizar', v_c.subdiario, v_c.numero;
      END IF;
    END IF;

    DELETE FROM public.partidas p WHERE p.comprobante = v_c.id AND p.secuencia > v_propias;
    PERFORM public.insertar_destinos(v_c, v_despues);
    IF NOT retirar THEN
      PERFORM public.verificar_amarre_externo(v_c);
    END IF;

    v_log := v_log || jsonb_build_array(jsonb_build_object(
               'fecha', now(), 'autor', v_autor, 'usuario', v_usuario, 'motivo', v_motivo,
               'antes', v_antes, 'despues', v_despues,
               'amarre', v_res -> 'amarre', 'amarreAnterior', v_c.solicitud -> 'amarre'));
    v_solicitud := (v_c.solicitud - 'amarre' - 'confirmarAmarre')
                   || jsonb_build_object('destinos', v_despues, 'historialDestinos', v_log);
    IF v_res ? 'amarre' THEN
      v_solicitud := v_solicitud || jsonb_build_object('amarre', v_res -> 'amarre');
      v_confirmar := CASE WHEN retirar THEN v_c.solicitud -> 'confirmarAmarre' ELSE f -> 'confirmarAmarre' END;
      IF v_confirmar IS NOT NULL THEN
        v_solicitud := v_solicitud || jsonb_build_object('confirmarAmarre', v_confirmar);
      END IF;
    END IF;
    UPDATE public.comprobantes c SET solicitud = v_solicitud WHERE c.id = v_c.id;

    IF NOT retirar THEN
      SELECT * INTO v_c FROM public.comprobantes c WHERE c.id = v_c.id;
      PERFORM public.control_traslados(v_c);
    END IF;
  END LOOP;
  RETURN jsonb_array_length(seleccion);
END
$$;
REVOKE ALL ON FUNCTION public.regularizar_destinos(text, integer, integer, jsonb, boolean, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.regularizar_destinos(text, integer, integer, jsonb, boolean, text) TO zulk_operadores;
