-- Voucher deletion with a tombstone: public.eliminar_comprobante.

-- An earlier edition named the fourth argument clave; a replacement cannot rename it.
DO $$
BEGIN
  IF EXISTS (SELECT FROM pg_catalog.pg_proc f
             WHERE f.oid = to_regprocedure('public.eliminar_comprobante(text,integer,integer,uuid,integer)')
               AND f.proargnames[4] = 'clave') THEN
    DROP FUNCTION public.eliminar_comprobante(text, integer, integer, uuid, integer);
  END IF;
END
$$;

CREATE OR REPLACE FUNCTION public.eliminar_comprobante(empresa text, anio integer, periodo integer, id_asiento uuid,
                                                       version_anterior integer)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_usuario uuid;
  v_gestor boolean;
  v_migracion jsonb;
  v_c public.comprobantes%ROWTYPE;
  v_documentos uuid[];
BEGIN
  PERFORM public.exigir_empresa(empresa);
  SELECT p.user_id::uuid, coalesce(p.es_admin OR p.rol IN ('administrador', 'jefe'), false) INTO v_usuario, v_gestor
  FROM public.perfil_actual() p;
  -- Company FOR SHARE waits for postings (FOR UPDATE) and makes them wait; then the period.
  PERFORM FROM public.empresas e WHERE e.ruc = empresa FOR SHARE;
  SELECT p.migracion INTO v_migracion FROM public.periodos p
  WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo FOR UPDATE;
  SELECT * INTO v_c FROM public.comprobantes c
  WHERE c.id = id_asiento AND c.ruc = empresa AND c.ejercicio = anio AND c.mes = periodo FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'El comprobante ya no está disponible en este período. Actualiza la lista';
  END IF;
  IF EXISTS (SELECT FROM jsonb_array_elements(CASE WHEN jsonb_typeof(v_migracion -> 'casos') = 'array'
                                                   THEN v_migracion -> 'casos' ELSE '[]' END) x
             WHERE x.value #>> '{correccion,asiento,id}' = id_asiento::text) THEN
    RAISE EXCEPTION 'Este asiento regulariza un pendiente de migración. Usa la edición para conservar el historial';
  END IF;
  PERFORM public.exigir_sin_enlaces(v_c);
  IF v_c.revision IS DISTINCT FROM version_anterior THEN
    RAISE EXCEPTION 'El comprobante cambió en otro puesto. Actualiza la lista y revisa los cambios antes de eliminarlo';
  END IF;
  IF public.procede_de_lote(v_c) AND NOT v_gestor THEN
    RAISE EXCEPTION 'Solo un administrador o jefe puede eliminar comprobantes de un lote';
  END IF;
  INSERT INTO public.comprobantes_eliminados (id, ruc, ejercicio, mes, subdiario, numero, eliminado_por, autor_origen)
  VALUES (v_c.id, v_c.ruc, v_c.ejercicio, v_c.mes, v_c.subdiario, v_c.numero, v_usuario, v_c.autor_origen);
  -- Documents that exist only because this voucher registered them go with it.
  WITH fuera AS (DELETE FROM public.documentos_asientos a WHERE a.comprobante = id_asiento RETURNING a.documento)
  SELECT array_agg(f.documento) INTO v_documentos FROM fuera f;
  DELETE FROM public.documentos_tributarios d
  WHERE d.id = ANY (coalesce(v_documentos, '{}')) AND d.origen = 'Asiento'
    AND NOT EXISTS (SELECT FROM public.documentos_asientos a WHERE a.documento = d.id);
  -- A line that a live application names stops the deletion (proteger_cartera); the
  -- voucher's data sheets go with it by their key.
  DELETE FROM public.partidas p WHERE p.comprobante = id_asiento;
  DELETE FROM public.comprobantes c WHERE c.id = id_asiento;
END
$$;
REVOKE ALL ON FUNCTION public.eliminar_comprobante(text, integer, integer, uuid, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.eliminar_comprobante(text, integer, integer, uuid, integer) TO zulk_operadores;
