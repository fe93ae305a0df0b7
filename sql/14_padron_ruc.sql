-- Taxpayer names by RUC: the register of names found on the web, public.padron_ruc, and the
-- two functions that read and fill it, public.buscar_ruc and public.recordar_ruc. The
-- indexes the lookup relies on (terceros_numero_ruc, comprobantes_documentos_ruc) belong to
-- the voucher tables' own script.

-- One name per RUC and company; the company-less rows come from administrators' lookups and
-- serve everyone, so no operator can plant a name in a company it does not see.
CREATE TABLE IF NOT EXISTS public.padron_ruc (
  ruc text NOT NULL CHECK (ruc ~ '^[0-9]{11}$'),
  empresa text REFERENCES public.empresas (ruc) ON DELETE CASCADE,
  nombre text NOT NULL CHECK (btrim(nombre) <> ''),
  direccion text NOT NULL DEFAULT '',
  CONSTRAINT padron_ruc_unico UNIQUE NULLS NOT DISTINCT (ruc, empresa)
);
REVOKE ALL ON TABLE public.padron_ruc FROM PUBLIC;
REVOKE ALL ON TABLE public.padron_ruc FROM zulk_operadores;

-- The access rule of both functions: a company the caller sees, or an administrator without one.
CREATE OR REPLACE FUNCTION public.exigir_consulta_ruc(empresa text)
RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  IF empresa IS NULL THEN
    PERFORM public.exigir_admin();
  ELSE
    PERFORM public.exigir_empresa(empresa);
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.exigir_consulta_ruc(text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.exigir_consulta_ruc(text) FROM zulk_operadores;

-- The first source that knows the RUC answers: third parties, companies, the register, then
-- the newest voucher whose document names it.
CREATE OR REPLACE FUNCTION public.buscar_ruc(numero_ruc text, empresa_actual text)
RETURNS TABLE (nombre text, direccion text)
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_patron jsonb;
BEGIN
  PERFORM public.exigir_consulta_ruc(empresa_actual);

  RETURN QUERY
    SELECT t.nombre, coalesce(t.direccion, '')
    FROM public.terceros t
    WHERE t.documento = 'RUC' AND t.numero = numero_ruc AND (empresa_actual IS NULL OR t.ruc = empresa_actual)
    ORDER BY t.ruc, t.codigo
    LIMIT 1;
  IF FOUND THEN RETURN; END IF;

  RETURN QUERY
    SELECT e.razon_social, coalesce(e.domicilio, '')
    FROM public.empresas e JOIN public.empresas_visibles() v ON v.ruc = e.ruc
    WHERE e.ruc = numero_ruc;
  IF FOUND THEN RETURN; END IF;

  RETURN QUERY
    SELECT p.nombre, p.direccion
    FROM public.padron_ruc p
    WHERE p.ruc = numero_ruc AND (p.empresa = empresa_actual OR p.empresa IS NULL)
    ORDER BY p.empresa IS NULL
    LIMIT 1;
  IF FOUND THEN RETURN; END IF;

  RETURN QUERY
    SELECT btrim(d.value ->> 'razonSocial'), ''::text
    FROM (SELECT c.solicitud
          FROM public.comprobantes c
          WHERE (empresa_actual IS NULL OR c.ruc = empresa_actual)
            AND (c.solicitud @> jsonb_build_object('documentoComun', jsonb_build_object('rucTercero', numero_ruc))
                 OR c.solicitud @> jsonb_build_object('lineas', jsonb_build_array(jsonb_build_object('rucTercero', numero_ruc))))
            AND EXISTS (SELECT FROM jsonb_array_elements(CASE jsonb_typeof(c.solicitud -> 'lineas')
                                                           WHEN 'array' THEN c.solicitud -> 'lineas' ELSE '[]' END
                                                         || jsonb_build_array(c.solicitud -> 'documentoComun')) x
                        WHERE x.value ->> 'rucTercero' = numero_ruc AND btrim(coalesce(x.value ->> 'razonSocial', '')) <> '')
          ORDER BY c.creado_en DESC, c.id
          LIMIT 1) v
    CROSS JOIN LATERAL (SELECT x.value, x.n
                        FROM jsonb_array_elements(jsonb_build_array(v.solicitud -> 'documentoComun')
                                                  || CASE jsonb_typeof(v.solicitud -> 'lineas')
                                                       WHEN 'array' THEN v.solicitud -> 'lineas' ELSE '[]' END)
                             WITH ORDINALITY x(value, n)
                        WHERE x.value ->> 'rucTercero' = numero_ruc
                          AND btrim(coalesce(x.value ->> 'razonSocial', '')) <> ''
                        ORDER BY x.n
                        LIMIT 1) d;
END
$$;
REVOKE ALL ON FUNCTION public.buscar_ruc(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.buscar_ruc(text, text) TO zulk_operadores;

-- A name found on the web, kept for the company it was asked for (none: an administrator's
-- lookup, for everyone). The first name stays.
CREATE OR REPLACE FUNCTION public.recordar_ruc(numero_ruc text, razon text, domicilio text, empresa text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  IF NOT EXISTS (SELECT FROM public.perfil_actual()) THEN
    RAISE EXCEPTION 'Inicia sesión';
  END IF;
  PERFORM public.exigir_consulta_ruc(empresa);
  INSERT INTO public.padron_ruc (ruc, empresa, nombre, direccion)
  VALUES (numero_ruc, empresa, btrim(razon), btrim(domicilio))
  ON CONFLICT ON CONSTRAINT padron_ruc_unico DO NOTHING;
END
$$;
REVOKE ALL ON FUNCTION public.recordar_ruc(text, text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.recordar_ruc(text, text, text, text) TO zulk_operadores;
