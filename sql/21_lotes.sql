-- Batch posting and its reversal: public.lotes_asientos.

CREATE TABLE IF NOT EXISTS public.lotes_asientos (
  id uuid PRIMARY KEY,
  ruc text NOT NULL,
  ejercicio integer NOT NULL,
  mes integer NOT NULL,
  libro text NOT NULL CHECK (libro IN ('RCE', 'RVIE')),
  usuario uuid NOT NULL REFERENCES public.usuarios_sistema (id),
  creado timestamptz NOT NULL DEFAULT clock_timestamp(),
  asientos jsonb NOT NULL,
  revertido timestamptz,
  revertido_por uuid REFERENCES public.usuarios_sistema (id),
  motivo text,
  autor_origen jsonb,
  reversion_origen jsonb,
  FOREIGN KEY (ruc, ejercicio, mes) REFERENCES public.periodos (ruc, ejercicio, mes) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS lotes_periodo ON public.lotes_asientos (ruc, ejercicio, mes, libro);
REVOKE ALL ON TABLE public.lotes_asientos FROM PUBLIC;
REVOKE ALL ON TABLE public.lotes_asientos FROM zulk_operadores;
