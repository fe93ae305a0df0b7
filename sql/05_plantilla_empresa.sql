-- The tables every company schema starts with. Never run alone: crear_empresa runs this
-- text inside the new schema (search_path set to it), so the names stay unqualified.
CREATE TABLE IF NOT EXISTS plan_cuentas (
  codigo text PRIMARY KEY,
  descripcion text NOT NULL,
  tipo text NOT NULL,
  configuracion jsonb
);
-- The few sheets that hold a destination rule, for the readers of all the chart's rules.
CREATE INDEX IF NOT EXISTS plan_cuentas_con_regla ON plan_cuentas (codigo) WHERE configuracion ?| ARRAY['reparto', 'cargo'];

CREATE TABLE IF NOT EXISTS asientos (
  id bigserial PRIMARY KEY,
  fecha date NOT NULL,
  glosa text,
  creado_en timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE IF NOT EXISTS clientes (
  id bigserial PRIMARY KEY,
  razon_social text NOT NULL,
  ruc text
);
