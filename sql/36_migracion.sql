-- Migration pending cases: entries of an imported copy that stay with their period, outside the journal.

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
