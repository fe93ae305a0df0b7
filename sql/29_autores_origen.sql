-- Author origin columns: {"id", "nombre"} of the user who wrote a row on the server it came
-- from, null when that user is one of this server's. Authors from another server keep their
-- historical identity apart from the administrator who received the data; no accounts are
-- created and no permissions are imported per RUC.

DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['comprobantes', 'comprobantes_eliminados', 'historial_comprobantes',
                           'documentos_tributarios', 'sustentos_documento', 'lotes_asientos'] LOOP
    IF to_regclass(format('public.%I', t)) IS NOT NULL THEN
      EXECUTE format('ALTER TABLE public.%I ADD COLUMN IF NOT EXISTS autor_origen jsonb', t);
    END IF;
  END LOOP;
  IF to_regclass('public.lotes_asientos') IS NOT NULL THEN
    ALTER TABLE public.lotes_asientos ADD COLUMN IF NOT EXISTS reversion_origen jsonb;
  END IF;
END
$$;
