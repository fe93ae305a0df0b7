-- Destination lines at posting and their regularisation: public.destinos_inmediatos (what
-- posting generates), the check after posting public.control_traslados, and
-- public.regularizar_destinos, which rewrites a month's automatic lines.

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
    RAISE EXCEPTION 'Posible destino duplicado del mismo documento en %. Revisa Conciliación mensual',
      public.nombre_comprobante(c.ruc, r.subdiario, r.numero::integer, r.fecha::date);
  END IF;
  v_motivo := btrim(coalesce(c.solicitud ->> 'motivoIndependiente', ''));
  IF char_length(v_motivo) NOT BETWEEN 5 AND 300 THEN
    RAISE EXCEPTION 'El traslado duplicaría destinos o requiere revisión. Comprueba % (%). Para orígenes cerrados usa Conciliación histórica y reconoce la cobertura o prepara solo la diferencia.',
      public.nombre_comprobante(c.ruc, r.subdiario, r.numero::integer, r.fecha::date),
      CASE WHEN r.cerrado THEN 'período cerrado' ELSE 'período abierto' END;
  END IF;
  SELECT quien.usuario, quien.autor INTO v_usuario, v_autor
  FROM public.responsable_destinos('Solo un administrador o jefe puede justificar una operación independiente') quien;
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
  SELECT quien.usuario, quien.autor INTO v_usuario, v_autor
  FROM public.responsable_destinos('Solo un administrador o jefe puede regularizar destinos') quien;
  -- Before any lock: a request that cannot be right waits for nobody.
  IF retirar IS NULL OR char_length(v_motivo) NOT BETWEEN 5 AND 300
     OR jsonb_typeof(seleccion) IS DISTINCT FROM 'array' OR jsonb_array_length(seleccion) NOT BETWEEN 1 AND 1000 THEN
    RAISE EXCEPTION 'Selecciona de 1 a 1000 comprobantes e indica el motivo';
  END IF;
  IF NOT public.bloquear_mes(empresa, anio, periodo) THEN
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
        RAISE EXCEPTION 'Posible destino manual de %. Revisa el Mayor antes de regularizar',
          public.nombre_comprobante(empresa, v_c.subdiario, v_c.numero, v_c.fecha);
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
