-- Company exchange rates: public.tipos_cambio, public.consultar_cambios,
-- public.guardar_cambio and the conversion public.importe_convertido; the server-wide cache
-- of SUNAT's published quotes, public.cotizaciones_sunat.

CREATE TABLE IF NOT EXISTS public.tipos_cambio (
  ruc text NOT NULL REFERENCES public.empresas (ruc) ON DELETE CASCADE,
  fecha date NOT NULL,
  compra numeric(10, 6) NOT NULL CHECK (compra > 0),
  venta numeric(10, 6) NOT NULL CHECK (venta > 0),
  fuente text NOT NULL,
  revision integer NOT NULL DEFAULT 1,
  PRIMARY KEY (ruc, fecha)
);
-- Databases of older versions carry narrower source checks: replaced in one statement.
DO $$
BEGIN
  IF NOT EXISTS (SELECT FROM pg_catalog.pg_constraint WHERE conname = 'tipos_cambio_fuente_pdf'
                 AND conrelid = 'public.tipos_cambio'::regclass) THEN
    ALTER TABLE public.tipos_cambio
      DROP CONSTRAINT IF EXISTS tipos_cambio_fuente_check,
      DROP CONSTRAINT IF EXISTS tipos_cambio_fuente_publicacion,
      ADD CONSTRAINT tipos_cambio_fuente_pdf CHECK (fuente IN ('Manual', 'BCRP', 'SUNAT', 'PDF'));
  END IF;
END
$$;
REVOKE ALL ON TABLE public.tipos_cambio FROM PUBLIC;
REVOKE ALL ON TABLE public.tipos_cambio FROM zulk_operadores;

-- Only the server process inserts; workstations read the published pairs with their own login.
CREATE TABLE IF NOT EXISTS public.cotizaciones_sunat (
  fecha date PRIMARY KEY,
  compra numeric(10, 6) NOT NULL CHECK (compra > 0),
  venta numeric(10, 6) NOT NULL CHECK (venta > 0),
  consultado timestamptz NOT NULL DEFAULT now()
);
REVOKE ALL ON TABLE public.cotizaciones_sunat FROM PUBLIC;
REVOKE ALL ON TABLE public.cotizaciones_sunat FROM zulk_operadores;
GRANT SELECT (fecha, compra, venta) ON TABLE public.cotizaciones_sunat TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.consultar_cambios(empresa text, anio integer, mes integer)
RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_inicio date;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  v_inicio := make_date(anio, mes, 1);
  RETURN (SELECT coalesce(jsonb_agg(jsonb_build_object('fecha', t.fecha::text, 'compra', t.compra::text,
                                                       'venta', t.venta::text, 'fuente', t.fuente,
                                                       'revision', t.revision)
                                    ORDER BY t.fecha DESC), '[]')
          FROM public.tipos_cambio t
          WHERE t.ruc = empresa AND t.fecha >= v_inicio AND t.fecha < v_inicio + interval '1 month');
END
$$;
REVOKE ALL ON FUNCTION public.consultar_cambios(text, integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.consultar_cambios(text, integer, integer) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.guardar_cambio(empresa text, dia date, tc_compra text, tc_venta text, origen text,
                                                 version_anterior integer)
RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_patron constant text := '^[0-9]{1,4}([.][0-9]{1,6})?$';
  v_filas integer;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  IF coalesce(tc_compra, '') !~ v_patron OR coalesce(tc_venta, '') !~ v_patron THEN
    RAISE EXCEPTION 'Indica compra y venta con hasta seis decimales';
  END IF;
  IF least(tc_compra::numeric, tc_venta::numeric) <= 0 THEN
    RAISE EXCEPTION 'El tipo de cambio debe ser positivo';
  END IF;
  IF origen = 'PDF' AND NOT EXISTS (SELECT FROM public.perfil_actual() p WHERE p.es_admin OR p.rol IN ('administrador', 'jefe')) THEN
    RAISE EXCEPTION 'Solo un administrador o jefe puede importar cotizaciones desde un PDF';
  END IF;
  IF origen IN ('SUNAT', 'PDF') THEN
    -- Imports replace only legacy placeholders; a live pair stays as it is.
    IF EXISTS (SELECT FROM public.tipos_cambio t WHERE t.ruc = empresa AND t.fecha = dia AND t.fuente <> 'BCRP') THEN
      RETURN false;
    END IF;
    -- A "SUNAT" pair is SUNAT's only when the server's cache published that very pair.
    IF origen = 'SUNAT' AND NOT EXISTS (SELECT FROM public.cotizaciones_sunat c
                                        WHERE c.fecha = dia AND c.compra = tc_compra::numeric
                                          AND c.venta = tc_venta::numeric) THEN
      RAISE EXCEPTION 'La cotización del día cambió. Actualízala antes de contabilizar';
    END IF;
    INSERT INTO public.tipos_cambio AS t (ruc, fecha, compra, venta, fuente)
    VALUES (empresa, dia, tc_compra::numeric, tc_venta::numeric, origen)
    ON CONFLICT (ruc, fecha) DO UPDATE
      SET compra = EXCLUDED.compra, venta = EXCLUDED.venta, fuente = EXCLUDED.fuente, revision = t.revision + 1
      WHERE t.fuente = 'BCRP';
    GET DIAGNOSTICS v_filas = ROW_COUNT;
    RETURN v_filas > 0;
  END IF;
  IF origen IS DISTINCT FROM 'Manual' THEN
    RAISE EXCEPTION 'Fuente desconocida';
  END IF;
  IF version_anterior IS NULL THEN
    INSERT INTO public.tipos_cambio (ruc, fecha, compra, venta, fuente)
    VALUES (empresa, dia, tc_compra::numeric, tc_venta::numeric, 'Manual')
    ON CONFLICT (ruc, fecha) DO NOTHING;
  ELSE
    UPDATE public.tipos_cambio t
    SET compra = tc_compra::numeric, venta = tc_venta::numeric, fuente = 'Manual', revision = t.revision + 1
    WHERE t.ruc = empresa AND t.fecha = dia AND t.revision = version_anterior;
  END IF;
  GET DIAGNOSTICS v_filas = ROW_COUNT;
  IF v_filas = 0 THEN
    RAISE EXCEPTION 'La cotización cambió en otro puesto. Actualiza el historial antes de guardar';
  END IF;
  RETURN true;
END
$$;
REVOKE ALL ON FUNCTION public.guardar_cambio(text, date, text, text, text, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.guardar_cambio(text, date, text, text, text, integer) TO zulk_operadores;

-- Soles per dollar: into PEN multiply (halves away from zero), into USD divide (halves up).
CREATE OR REPLACE FUNCTION public.importe_convertido(importe numeric, tasa numeric, destino text)
RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT
SET search_path = pg_catalog
AS $$
  SELECT CASE WHEN destino = 'PEN' THEN round(importe * tasa, 2)
              ELSE (div(2 * importe * 100 + tasa, 2 * tasa) * 0.01)::numeric(16, 2) END
$$;
REVOKE ALL ON FUNCTION public.importe_convertido(numeric, numeric, text) FROM PUBLIC;
