-- Each user's last place of work: public.ultimo_trabajo, public.recordar_trabajo and
-- public.recuperar_trabajo.

CREATE TABLE IF NOT EXISTS public.ultimo_trabajo (
  usuario_id uuid PRIMARY KEY REFERENCES public.usuarios_sistema (id) ON DELETE CASCADE,
  ruc text NOT NULL REFERENCES public.empresas (ruc) ON DELETE CASCADE,
  ejercicio integer,
  mes integer,
  CHECK ((ejercicio IS NULL) = (mes IS NULL)),
  FOREIGN KEY (ruc, ejercicio, mes) REFERENCES public.periodos (ruc, ejercicio, mes) ON DELETE CASCADE
);
REVOKE ALL ON TABLE public.ultimo_trabajo FROM PUBLIC;
REVOKE ALL ON TABLE public.ultimo_trabajo FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.recordar_trabajo(codigo text, anio integer, numero_mes integer)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.exigir_empresa(codigo);
  INSERT INTO public.ultimo_trabajo (usuario_id, ruc, ejercicio, mes)
  SELECT p.user_id::uuid, codigo, anio, numero_mes FROM public.perfil_actual() p
  ON CONFLICT (usuario_id) DO UPDATE SET ruc = EXCLUDED.ruc, ejercicio = EXCLUDED.ejercicio, mes = EXCLUDED.mes;
END
$$;
REVOKE ALL ON FUNCTION public.recordar_trabajo(text, integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.recordar_trabajo(text, integer, integer) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.recuperar_trabajo()
RETURNS TABLE (ruc text, ejercicio_inicial integer, ejercicio integer, mes integer)
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
  SELECT t.ruc, coalesce(e.ejercicio_inicial, 1), t.ejercicio, t.mes
  FROM public.ultimo_trabajo t
  JOIN public.perfil_actual() p ON p.user_id::uuid = t.usuario_id
  JOIN public.empresas e ON e.ruc = t.ruc
  WHERE EXISTS (SELECT FROM public.empresas_visibles() v WHERE v.ruc = t.ruc)
    AND (t.ejercicio IS NULL OR t.ejercicio >= coalesce(e.ejercicio_inicial, 1))
$$;
REVOKE ALL ON FUNCTION public.recuperar_trabajo() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.recuperar_trabajo() TO zulk_operadores;
