-- The default entry templates of every company: public.plantillas_instaladas (the mark),
-- public.instalar_plantillas, the trigger instalar_plantillas on public.empresas and the
-- start-up completion.

-- public.plantillas_asiento is created with the entry templates (script 15), which run first.

DO $$
BEGIN
  IF NOT EXISTS (SELECT FROM pg_catalog.pg_constraint WHERE conname = 'plantillas_subdiario_fk'
                 AND conrelid = 'public.plantillas_asiento'::regclass) THEN
    ALTER TABLE public.plantillas_asiento ADD CONSTRAINT plantillas_subdiario_fk
      FOREIGN KEY (ruc, subdiario) REFERENCES public.subdiarios (ruc, clave);
  END IF;
END
$$;

CREATE TABLE IF NOT EXISTS public.plantillas_instaladas (
  ruc text PRIMARY KEY REFERENCES public.empresas (ruc) ON DELETE CASCADE,
  especiales boolean NOT NULL DEFAULT false
);
REVOKE ALL ON TABLE public.plantillas_instaladas FROM PUBLIC;
REVOKE ALL ON TABLE public.plantillas_instaladas FROM zulk_operadores;

-- Runs with its caller's rights: the trigger function or the schema installation.
CREATE OR REPLACE FUNCTION public.instalar_plantillas(empresa text)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog
AS $$
DECLARE
  v_actualizacion boolean;
  v_ventas text;
  v_compras text;
  m record;
  v_venta boolean;
  v_lado_total text;
  v_lado_detalle text;
  v_bases jsonb;
  v_lineas jsonb;
BEGIN
  INSERT INTO public.plantillas_instaladas (ruc) VALUES (empresa) ON CONFLICT DO NOTHING;
  v_actualizacion := NOT FOUND;
  UPDATE public.plantillas_instaladas i SET especiales = true WHERE i.ruc = empresa AND NOT i.especiales;
  IF NOT FOUND THEN
    RETURN;
  END IF;
  SELECT s.clave INTO v_ventas FROM public.subdiarios s WHERE s.ruc = empresa AND s.clave = 'Ventas';
  SELECT s.clave INTO v_compras FROM public.subdiarios s WHERE s.ruc = empresa AND s.clave = 'Compras';

  FOR m IN
    SELECT * FROM (VALUES
      (1, '7011101', 'Ventas de mercaderías con IGV', 'RVIE', '7012', true, '', true),
      (2, '7011100', 'Ventas de mercaderías sin IGV', 'RVIE', '7012', false, '', true),
      (3, '7011102', 'Nota de crédito de ventas con IGV', 'RVIE', '7012', true, '07', true),
      (4, '7011103', 'Nota de crédito de ventas sin IGV', 'RVIE', '7012', false, '07', true),
      (5, '7011104', 'Nota de débito de ventas con IGV', 'RVIE', '7012', true, '08', true),
      (6, '7011109', 'Ventas de mercaderías gravadas y exoneradas', 'RVIE', '7012', true, '', false),
      (7, '704101', 'Servicios locales con IGV', 'RVIE', '70321', true, '', false),
      (8, '70311', 'Servicios locales sin IGV', 'RVIE', '70321', false, '', false),
      (9, '70321', 'Servicios educativos sin IGV', 'RVIE', '70321', false, '', false),
      (10, '6011101', 'Compras de mercaderías con IGV', 'RCE', '6011', true, '', true),
      (11, '6011100', 'Compras de mercaderías sin IGV', 'RCE', '6011', false, '', true),
      (12, '6011102', 'Nota de crédito de compras con IGV', 'RCE', '6011', true, '07', true),
      (13, '6011103', 'Nota de crédito de compras sin IGV', 'RCE', '6011', false, '07', true),
      (14, '6011104', 'Nota de débito de compras con IGV', 'RCE', '6011', true, '08', true),
      (15, '636101', 'Energía eléctrica con IGV', 'RCE', '6361', true, '', false),
      (16, '636301', 'Agua con IGV', 'RCE', '6363', true, '', false),
      (17, '636401', 'Telefonía con IGV', 'RCE', '6364', true, '', false),
      (18, '636501', 'Internet con IGV', 'RCE', '6365', true, '', false),
      (19, '636701', 'Cable con IGV', 'RCE', '6367', true, '', false),
      (20, '63701', 'Publicidad con IGV', 'RCE', '6371', true, '', false),
      (21, '65701', 'Investigación y desarrollo con IGV', 'RCE', '6326', true, '', false),
      (22, 'ESP30', 'Servicios de adquirencia con IGV', 'RCE', '6391', true, '30', true),
      (23, 'ESP08C', 'Nota de débito de compras sin IGV', 'RCE', '6011', false, '08', true),
      (24, 'ESP08V', 'Nota de débito de ventas sin IGV', 'RVIE', '7012', false, '08', true),
      (25, 'ESP87C', 'Nota de crédito especial de compras con IGV', 'RCE', '6011', true, '87', true),
      (26, 'ESP87V', 'Nota de crédito especial de ventas con IGV', 'RVIE', '7012', true, '87', true),
      (27, 'ESP88C', 'Nota de débito especial de compras con IGV', 'RCE', '6011', true, '88', true),
      (28, 'ESP88V', 'Nota de débito especial de ventas con IGV', 'RVIE', '7012', true, '88', true),
      (29, 'ESPDAM', 'Importación de mercaderías con IGV · revisar cuentas', 'RCE', '6011', true, '', false)
    ) AS t(orden, codigo, nombre, libro, cuenta, con_igv, tipo, sugerir)
    ORDER BY orden
  LOOP
    CONTINUE WHEN v_actualizacion AND m.codigo NOT LIKE 'ESP%';
    v_venta := m.libro = 'RVIE';
    -- Credit notes reverse the sides of their register's invoice.
    v_lado_total := CASE WHEN v_venta <> (m.tipo IN ('07', '87')) THEN 'debe' ELSE 'haber' END;
    v_lado_detalle := CASE v_lado_total WHEN 'debe' THEN 'haber' ELSE 'debe' END;
    v_bases := jsonb_build_array(jsonb_build_object('codigo', 'B1', 'concepto', 'Total del documento',
                                                    'origen', 'total', 'defecto', ''));
    v_lineas := jsonb_build_array(jsonb_build_object(
      'cuenta', CASE WHEN v_venta THEN '1212' ELSE '4212' END, 'lado', v_lado_total,
      'concepto', CASE WHEN v_venta THEN 'Por cobrar' ELSE 'Por pagar' END, 'formula', 'B1',
      'centroCosto', '', 'area', '', 'importe', ''));
    v_lineas := v_lineas || jsonb_build_array(jsonb_build_object(
      'cuenta', m.cuenta, 'lado', v_lado_detalle, 'concepto', m.nombre,
      'formula', CASE WHEN m.con_igv THEN 'B2' ELSE 'B1' END, 'centroCosto', '', 'area', '', 'importe', ''));
    IF m.con_igv THEN
      v_bases := v_bases
        || jsonb_build_array(jsonb_build_object('codigo', 'B2', 'concepto', 'Base gravada', 'origen', 'base', 'defecto', ''),
                             jsonb_build_object('codigo', 'B3', 'concepto', 'IGV / IPM', 'origen', 'igv', 'defecto', ''));
      v_lineas := v_lineas || jsonb_build_array(jsonb_build_object(
        'cuenta', '40111', 'lado', v_lado_detalle, 'concepto', 'IGV / IPM', 'formula', 'B3',
        'centroCosto', '', 'area', '', 'importe', ''));
    END IF;
    IF m.codigo = '7011109' THEN
      v_bases := v_bases || jsonb_build_array(jsonb_build_object('codigo', 'B4', 'concepto', 'Exonerado',
                                                                 'origen', 'exonerado', 'defecto', ''));
      v_lineas := v_lineas || jsonb_build_array(jsonb_build_object(
        'cuenta', m.cuenta, 'lado', v_lado_detalle, 'concepto', 'Exonerado', 'formula', 'B4',
        'centroCosto', '', 'area', '', 'importe', ''));
    END IF;
    INSERT INTO public.plantillas_asiento (ruc, codigo, nombre, moneda, subdiario, bases, lineas, reglas, predeterminada)
    VALUES (empresa, m.codigo, m.nombre, 'PEN', CASE WHEN v_venta THEN v_ventas ELSE v_compras END, v_bases, v_lineas,
            CASE WHEN m.sugerir
                 THEN jsonb_build_array(jsonb_build_object('libro', m.libro, 'tipo', m.tipo, 'serie', '', 'ruc', '',
                                                           'impuesto', CASE WHEN m.con_igv THEN 'con' ELSE 'sin' END))
                 ELSE '[]'::jsonb END,
            true)
    ON CONFLICT (ruc, codigo) DO NOTHING;
  END LOOP;
END
$$;
REVOKE ALL ON FUNCTION public.instalar_plantillas(text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.instalar_plantillas(text) FROM zulk_operadores;

CREATE OR REPLACE FUNCTION public.plantillas_al_crear_empresa()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.instalar_plantillas(NEW.ruc);
  RETURN NEW;
END
$$;
REVOKE ALL ON FUNCTION public.plantillas_al_crear_empresa() FROM PUBLIC;
REVOKE ALL ON FUNCTION public.plantillas_al_crear_empresa() FROM zulk_operadores;

-- Fires after crear_subdiarios (name order), so "Ventas" and "Compras" already exist.
DROP TRIGGER IF EXISTS instalar_plantillas ON public.empresas;
CREATE TRIGGER instalar_plantillas AFTER INSERT ON public.empresas
  FOR EACH ROW EXECUTE FUNCTION public.plantillas_al_crear_empresa();

-- Start-up completion: every company not yet fully installed.
DO $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT e.ruc FROM public.empresas e
           WHERE NOT EXISTS (SELECT FROM public.plantillas_instaladas i WHERE i.ruc = e.ruc AND i.especiales)
           ORDER BY e.ruc LOOP
    PERFORM public.instalar_plantillas(r.ruc);
  END LOOP;
END
$$;
