-- Vouchers and their journal lines: public.terceros, public.subdiarios, public.comprobantes,
-- public.partidas, public.historial_comprobantes, public.comprobantes_eliminados; the helpers
-- public.definir_moneda, public.nuevo_tercero, public.procede_de_lote,
-- public.sustento_mastercont, the view public.detalle_comprobantes; posting
-- (public.contabilizar; its destination filter is public.destinos_inmediatos of script 33) and the month's journal
-- (public.consulta_diario, public.asiento_origen).

CREATE TABLE IF NOT EXISTS public.terceros (
  ruc text NOT NULL REFERENCES public.empresas (ruc),
  codigo text NOT NULL CHECK (length(codigo) BETWEEN 1 AND 18),
  nombre text NOT NULL CHECK (btrim(nombre) <> ''),
  tipo text NOT NULL CONSTRAINT terceros_tipo_check
    CHECK (tipo IN ('Cliente', 'Proveedor', 'Otro', 'Banco', 'Trabajador', 'Honorarios')),
  persona text NOT NULL CHECK (persona IN ('Natural', 'Jurídica', 'No domiciliado')),
  documento text NOT NULL CHECK (documento IN ('RUC', 'DNI', 'Otro')),
  numero text NOT NULL CHECK (btrim(numero) <> ''
                              AND (documento <> 'RUC' OR numero ~ '^[0-9]{11}$')
                              AND (documento <> 'DNI' OR numero ~ '^[0-9]{8}$')),
  direccion text,
  PRIMARY KEY (ruc, codigo)
);
CREATE INDEX IF NOT EXISTS terceros_numero_ruc ON public.terceros (numero, ruc) WHERE documento = 'RUC';

-- Same shape as the journal script's stand-in, which then finds it in place.
CREATE TABLE IF NOT EXISTS public.subdiarios (
  ruc text NOT NULL REFERENCES public.empresas (ruc) ON DELETE CASCADE,
  clave text NOT NULL DEFAULT gen_random_uuid()::text,
  codigo text NOT NULL CHECK (codigo ~ '^[A-Z0-9]{2,4}$'),
  nombre text NOT NULL CHECK (length(btrim(nombre)) BETWEEN 1 AND 100),
  activo boolean NOT NULL DEFAULT true,
  version uuid NOT NULL DEFAULT gen_random_uuid(),
  PRIMARY KEY (ruc, clave),
  UNIQUE (ruc, codigo)
);
REVOKE ALL ON TABLE public.subdiarios FROM PUBLIC;
REVOKE ALL ON TABLE public.subdiarios FROM zulk_operadores;

CREATE TABLE IF NOT EXISTS public.comprobantes (
  id uuid PRIMARY KEY,
  ruc text NOT NULL,
  ejercicio integer NOT NULL,
  mes integer NOT NULL,
  fecha date NOT NULL,
  subdiario text NOT NULL,
  numero integer NOT NULL,
  glosa text NOT NULL CHECK (btrim(glosa) <> ''),
  moneda text NOT NULL CHECK (moneda IN ('PEN', 'USD')),
  usuario uuid NOT NULL REFERENCES public.usuarios_sistema (id),
  creado_en timestamptz NOT NULL DEFAULT now(),
  solicitud jsonb NOT NULL,
  revision integer NOT NULL DEFAULT 1,
  autor_origen jsonb,
  CONSTRAINT comprobantes_fecha_periodo
    CHECK (extract(year FROM fecha) = ejercicio AND extract(month FROM fecha) = mes),
  UNIQUE (ruc, ejercicio, mes, subdiario, numero),
  UNIQUE (id, ruc),
  FOREIGN KEY (ruc, ejercicio, mes) REFERENCES public.periodos (ruc, ejercicio, mes)
);
CREATE INDEX IF NOT EXISTS comprobantes_documentos_ruc ON public.comprobantes USING gin (solicitud jsonb_path_ops);
CREATE INDEX IF NOT EXISTS comprobantes_enlaces_empresa ON public.comprobantes (ruc, ejercicio, mes)
  WHERE solicitud ? 'enlacesDestino';

CREATE TABLE IF NOT EXISTS public.partidas (
  comprobante uuid NOT NULL,
  ruc text NOT NULL,
  secuencia integer NOT NULL,
  cuenta text NOT NULL,
  descripcion text NOT NULL,
  anexo text,
  referencia text,
  debe numeric(14, 2) NOT NULL,
  haber numeric(14, 2) NOT NULL,
  PRIMARY KEY (comprobante, secuencia),
  FOREIGN KEY (comprobante, ruc) REFERENCES public.comprobantes (id, ruc),
  FOREIGN KEY (ruc, anexo) REFERENCES public.terceros (ruc, codigo),
  CHECK ((debe > 0 AND haber = 0) OR (haber > 0 AND debe = 0))
);
CREATE INDEX IF NOT EXISTS partidas_por_cuenta ON public.partidas (ruc, cuenta, comprobante);

CREATE TABLE IF NOT EXISTS public.historial_comprobantes (
  comprobante uuid NOT NULL REFERENCES public.comprobantes (id) ON DELETE CASCADE,
  revision integer NOT NULL,
  solicitud jsonb NOT NULL,
  modificado_por uuid NOT NULL REFERENCES public.usuarios_sistema (id),
  modificado_en timestamptz NOT NULL DEFAULT now(),
  autor_origen jsonb,
  PRIMARY KEY (comprobante, revision)
);

CREATE TABLE IF NOT EXISTS public.comprobantes_eliminados (
  id uuid PRIMARY KEY,
  ruc text NOT NULL,
  ejercicio integer NOT NULL,
  mes integer NOT NULL,
  subdiario text NOT NULL,
  numero integer NOT NULL,
  eliminado_por uuid NOT NULL REFERENCES public.usuarios_sistema (id),
  eliminado_en timestamptz NOT NULL DEFAULT now(),
  autor_origen jsonb,
  UNIQUE (ruc, ejercicio, mes, subdiario, numero),
  FOREIGN KEY (ruc, ejercicio, mes) REFERENCES public.periodos (ruc, ejercicio, mes) ON DELETE CASCADE
);

DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['terceros', 'subdiarios', 'comprobantes', 'partidas', 'historial_comprobantes',
                           'comprobantes_eliminados'] LOOP
    EXECUTE format('REVOKE ALL ON TABLE public.%I FROM PUBLIC', t);
    EXECUTE format('REVOKE ALL ON TABLE public.%I FROM zulk_operadores', t);
  END LOOP;
END
$$;

CREATE OR REPLACE FUNCTION public.definir_moneda(empresa text, divisa text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.exigir_admin();
  IF divisa IS NULL OR divisa NOT IN ('PEN', 'USD') THEN
    RAISE EXCEPTION 'Moneda inválida';
  END IF;
  UPDATE public.empresas e SET moneda = divisa WHERE e.ruc = empresa AND e.moneda IS NULL;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'La empresa ya tiene moneda o no existe';
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.definir_moneda(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.definir_moneda(text, text) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.nuevo_tercero(empresa text, datos jsonb)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  PERFORM public.exigir_empresa(empresa);
  INSERT INTO public.terceros (ruc, codigo, nombre, tipo, persona, documento, numero, direccion)
  VALUES (empresa, btrim(datos ->> 'codigo'), btrim(datos ->> 'nombre'), datos ->> 'tipo', datos ->> 'persona',
          datos ->> 'documento', btrim(datos ->> 'numero'), btrim(datos ->> 'direccion'));
EXCEPTION WHEN unique_violation THEN
  RAISE EXCEPTION 'El código de anexo ya existe en esta empresa';
END
$$;
REVOKE ALL ON FUNCTION public.nuevo_tercero(text, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.nuevo_tercero(text, jsonb) TO zulk_operadores;

-- Revision 1 decides: an edit never sends the batch metadata again.
CREATE OR REPLACE FUNCTION public.procede_de_lote(c public.comprobantes)
RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
BEGIN
  IF c.revision = 1 THEN
    RETURN c.solicitud ? 'lote';
  END IF;
  RETURN coalesce((SELECT h.solicitud ? 'lote' FROM public.historial_comprobantes h
                   WHERE h.comprobante = c.id AND h.revision = 1), false);
END
$$;
REVOKE ALL ON FUNCTION public.procede_de_lote(public.comprobantes) FROM PUBLIC;

-- MasterCont keeps the header's document apart; it becomes the common document without
-- splitting free-text references and without forcing it on every line.
CREATE OR REPLACE FUNCTION public.sustento_mastercont(empresa text, datos jsonb)
RETURNS jsonb
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog
AS $$
DECLARE
  o jsonb := datos -> 'origen';
  v_emision text;
  v_nombre text;
  v_ruc text;
  v_comun jsonb;
  v_ref text;
  v_lineas jsonb := '[]';
  l jsonb;
BEGIN
  IF datos #>> '{migracion,sistema}' IS DISTINCT FROM 'mastercont' OR jsonb_typeof(datos -> 'documentoComun') = 'object' THEN
    RETURN datos;
  END IF;
  IF o IS NULL AND datos #> '{migracion,caso}' IS NOT NULL THEN
    SELECT c.value #> '{original,origen}' INTO o
    FROM public.periodos p, jsonb_array_elements(CASE WHEN jsonb_typeof(p.migracion -> 'casos') = 'array'
                                                      THEN p.migracion -> 'casos' ELSE '[]' END)
                              WITH ORDINALITY c
    WHERE p.ruc = empresa AND c.value -> 'id' = datos #> '{migracion,caso}'
    ORDER BY p.ejercicio, p.mes, c.ordinality
    LIMIT 1;
  END IF;
  IF jsonb_typeof(o) IS DISTINCT FROM 'object' OR coalesce(o ->> 'fecha', '') !~ '^[0-9]{8}$' THEN
    RETURN datos;
  END IF;
  v_emision := substr(o ->> 'fecha', 1, 4) || '-' || substr(o ->> 'fecha', 5, 2) || '-' || substr(o ->> 'fecha', 7, 2);
  SELECT t.nombre, CASE WHEN t.documento = 'RUC' AND t.numero ~ '^[0-9]{11}$' THEN t.numero END
  INTO v_nombre, v_ruc
  FROM public.terceros t WHERE t.ruc = empresa AND t.codigo = o ->> 'tercero';
  v_comun := jsonb_build_object('tipoDocumento', coalesce(o ->> 'tipo', ''), 'serieDocumento', coalesce(o ->> 'serie', ''),
                                'referencia', coalesce(o ->> 'numero', ''), 'fechaDocumento', v_emision,
                                'rucTercero', coalesce(v_ruc, ''), 'razonSocial', coalesce(v_nombre, ''));
  v_ref := CASE WHEN v_comun ->> 'serieDocumento' = '' THEN v_comun ->> 'referencia'
                ELSE (v_comun ->> 'serieDocumento') || '-' || (v_comun ->> 'referencia') END;
  FOR l IN SELECT e.value FROM jsonb_array_elements(CASE WHEN jsonb_typeof(datos -> 'lineas') = 'array'
                                                         THEN datos -> 'lineas' ELSE '[]' END)
                    WITH ORDINALITY e ORDER BY e.ordinality LOOP
    IF coalesce(l ->> 'referencia', '') = v_ref
       AND coalesce(l ->> 'tipoDocumento', v_comun ->> 'tipoDocumento') = v_comun ->> 'tipoDocumento'
       AND coalesce(l ->> 'fechaDocumento', v_emision) = v_emision THEN
      l := l || v_comun || jsonb_build_object('modoDocumento', 'comun', 'numeroDocumento', v_comun ->> 'referencia',
                                              'referencia', v_ref);
    ELSE
      l := l || jsonb_build_object('modoDocumento', 'propio');
    END IF;
    v_lineas := v_lineas || jsonb_build_array(l);
  END LOOP;
  RETURN jsonb_set(datos || jsonb_build_object('documentoComun', v_comun), '{lineas}', v_lineas);
END
$$;
REVOKE ALL ON FUNCTION public.sustento_mastercont(text, jsonb) FROM PUBLIC;

CREATE OR REPLACE VIEW public.detalle_comprobantes AS
SELECT c.ruc, c.ejercicio, c.mes, c.id, c.fecha, c.subdiario, c.numero,
       jsonb_build_object(
         'id', c.id, 'fecha', c.fecha, 'subdiario', c.subdiario, 'numero', c.numero,
         'codigoSubdiario', s.codigo, 'etiquetaSubdiario', s.codigo || ' - ' || s.nombre,
         'deLote', public.procede_de_lote(c),
         'referenciaMigracion', c.solicitud -> 'referenciaMigracion',
         'codigoMasterCont', CASE WHEN c.solicitud #>> '{migracion,sistema}' = 'mastercont'
                                  THEN c.solicitud #> '{origen,codigo}' END,
         'glosa', c.glosa, 'moneda', c.moneda,
         'documentoComun', ef.solicitud -> 'documentoComun',
         'compra', c.solicitud -> 'compra', 'venta', c.solicitud -> 'venta', 'cambioSire', c.solicitud -> 'cambioSire',
         'monedaOperacion', coalesce(c.solicitud -> 'monedaOperacion', to_jsonb(c.moneda)),
         'tipoCambio', c.solicitud ->> 'tipoCambio', 'modalidadCambio', c.solicitud ->> 'modalidadCambio',
         'fuenteCambio', c.solicitud ->> 'fuenteCambio', 'fechaCambio', c.solicitud ->> 'fechaCambio',
         'cotizacionDia', c.solicitud -> 'cotizacionDia',
         'revision', c.revision,
         'destinos', coalesce(c.solicitud -> 'destinos', '[]'),
         'historialDestinos', coalesce(c.solicitud -> 'historialDestinos', '[]'),
         'amarre', c.solicitud -> 'amarre', 'enlacesDestino', c.solicitud -> 'enlacesDestino',
         'consolidadoDestino', c.solicitud -> 'consolidadoDestino', 'historialMensual', c.solicitud -> 'historialMensual',
         'independienteDestino', c.solicitud -> 'independienteDestino', 'ajusteHistorico', c.solicitud -> 'ajusteHistorico',
         'lineas', (
           SELECT jsonb_agg(CASE WHEN b.base IS NULL THEN NULL ELSE b.base || jsonb_build_object(
                              'cuenta', p.cuenta, 'descripcion', p.descripcion,
                              'debeOriginal', CASE WHEN b.propia THEN b.base -> 'debe' END,
                              'haberOriginal', CASE WHEN b.propia THEN b.base -> 'haber' END,
                              'debe', p.debe::text, 'haber', p.haber::text,
                              'anexo', p.anexo, 'referencia', p.referencia) END
                            ORDER BY p.secuencia)
           FROM public.partidas p
           CROSS JOIN LATERAL (
             -- A path, not -> 'lineas' -> i: that copies the whole array for every line.
             SELECT p.secuencia <= ef.n AS propia,
                    CASE WHEN p.secuencia <= ef.n THEN ef.solicitud #> ARRAY['lineas', (p.secuencia - 1)::text]
                         ELSE (c.solicitud -> 'destinos' -> (p.secuencia - 1 - ef.n))
                              || jsonb_build_object('destinoAutomatico', true) END AS base) b
           WHERE p.comprobante = c.id AND p.ruc = c.ruc))
         AS detalle
FROM public.comprobantes c
JOIN public.subdiarios s ON s.ruc = c.ruc AND s.clave = c.subdiario
-- OFFSET 0 keeps this a row of its own: pulled up, the migrated request would be rebuilt at
-- every use, once per line.
CROSS JOIN LATERAL (
  SELECT CASE WHEN c.revision = 1 AND c.solicitud ? 'migracion' AND NOT c.solicitud ? 'documentoComun'
              THEN public.sustento_mastercont(c.ruc, c.solicitud) ELSE c.solicitud END AS solicitud,
         CASE WHEN jsonb_typeof(c.solicitud -> 'lineas') = 'array'
              THEN jsonb_array_length(c.solicitud -> 'lineas') ELSE 0 END AS n
  OFFSET 0) ef;
REVOKE ALL ON public.detalle_comprobantes FROM PUBLIC;
REVOKE ALL ON public.detalle_comprobantes FROM zulk_operadores;


CREATE OR REPLACE FUNCTION public.contabilizar(empresa text, anio integer, periodo integer, datos jsonb)
RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_patron_tasa constant text := '^[0-9]{1,4}([.][0-9]{1,6})?$';
  v_patron_importe constant text := '^[0-9]{1,12}([.][0-9]{1,2})?$';
  v_clave uuid;
  v_editar boolean := datos ? 'revisionAnterior';
  v_fecha_cambio date;
  v_moneda text;
  v_operacion text;
  v_actual public.comprobantes%ROWTYPE;
  v_fila public.comprobantes%ROWTYPE;
  v_existe boolean;
  v_mantener boolean := false;
  v_historia jsonb;
  v_cotizacion jsonb := datos -> 'cotizacionDia';
  v_tc record;
  v_tasa numeric;
  v_diaria numeric;
  v_convertir boolean;
  v_usuario uuid;
  v_numero integer;
  v_esquema text := public.esquema_de(empresa);
  v_comun jsonb := datos -> 'documentoComun';
  v_lineas jsonb := CASE WHEN jsonb_typeof(datos -> 'lineas') = 'array' THEN datos -> 'lineas' ELSE '[]' END;
  l jsonb;
  k integer;
  v_nombre text;
  v_conf jsonb;
  v_hay boolean;
  v_clave_anexo text;
  v_tipo text;
  v_campo text;
  v_debe numeric;
  v_haber numeric;
  v_diferencia numeric := 0;
  v_total_debe numeric := 0;
  v_total_haber numeric := 0;
  v_conv_debe numeric := 0;
  v_conv_haber numeric := 0;
  v_linea_debe numeric;
  v_linea_haber numeric;
  v_resuelto jsonb;
  v_destinos jsonb;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  -- Casts after the access check: a stranger learns nothing from a malformed request.
  v_clave := (datos ->> 'id')::uuid;
  v_fecha_cambio := coalesce(datos ->> 'fechaCambio', datos ->> 'fecha')::date;
  IF datos ?| ARRAY['historialDestinos', 'enlacesDestino', 'consolidadoDestino', 'historialMensual',
                    'independienteDestino', 'ajusteHistorico']
     OR EXISTS (SELECT FROM jsonb_array_elements(v_lineas) e WHERE e.value ? 'destinoAutomatico') THEN
    RAISE EXCEPTION 'Metadatos de destino reservados';
  END IF;

  -- Company, then period: every writer of a month takes them in this order.
  SELECT e.moneda INTO v_moneda FROM public.empresas e
  WHERE e.ruc = empresa AND coalesce(e.ejercicio_inicial, 1) <= anio FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'El período es anterior al ejercicio inicial';
  END IF;
  PERFORM FROM public.periodos p WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Abre primero el período contable';
  END IF;

  SELECT * INTO v_actual FROM public.comprobantes c
  WHERE c.id = v_clave AND c.ruc = empresa AND c.ejercicio = anio AND c.mes = periodo FOR UPDATE;
  v_existe := FOUND;
  IF v_existe THEN
    IF v_actual.solicitud - 'historialDestinos' - 'historialMensual' - 'independienteDestino' = datos THEN
      RETURN v_actual.numero;
    END IF;
    PERFORM public.exigir_sin_enlaces(v_actual);
    IF v_actual.solicitud ? 'historialMensual' THEN
      datos := datos || jsonb_build_object('historialMensual', v_actual.solicitud -> 'historialMensual');
    END IF;
    v_historia := coalesce(v_actual.solicitud -> 'historialDestinos', '[]');
    IF jsonb_array_length(v_historia) <> coalesce((datos ->> 'versionDestinos')::integer, 0) THEN
      RAISE EXCEPTION 'Los destinos cambiaron. Vuelve a abrir el asiento';
    END IF;
    IF jsonb_array_length(v_historia) > 0 THEN
      datos := datos || jsonb_build_object('historialDestinos', v_historia);
    END IF;
    IF NOT v_editar THEN
      RAISE EXCEPTION 'Identificador de comprobante en uso';
    END IF;
    IF v_actual.revision IS DISTINCT FROM (datos ->> 'revisionAnterior')::integer THEN
      RAISE EXCEPTION 'El comprobante cambió en otro puesto. Cancela la edición y vuelve a abrirlo para revisar la última versión.';
    END IF;
    IF v_actual.subdiario IS DISTINCT FROM datos ->> 'subdiario' THEN
      RAISE EXCEPTION 'El comprobante debe conservar su subdiario';
    END IF;
    IF v_actual.solicitud ? 'migracion' THEN
      datos := datos || jsonb_strip_nulls(jsonb_build_object(
                 'migracion', v_actual.solicitud -> 'migracion',
                 'referenciaMigracion', v_actual.solicitud -> 'referenciaMigracion',
                 'origen', v_actual.solicitud -> 'origen'));
    END IF;
    v_mantener := v_fecha_cambio IS NOT DISTINCT FROM
                    coalesce(v_actual.solicitud ->> 'fechaCambio', v_actual.solicitud ->> 'fecha')::date
                  AND (datos -> 'cotizacionDia') IS NOT DISTINCT FROM (v_actual.solicitud -> 'cotizacionDia')
                  AND (datos -> 'modalidadCambio') IS NOT DISTINCT FROM (v_actual.solicitud -> 'modalidadCambio')
                  AND (datos -> 'tipoCambio') IS NOT DISTINCT FROM (v_actual.solicitud -> 'tipoCambio')
                  AND (datos -> 'fuenteCambio') IS NOT DISTINCT FROM (v_actual.solicitud -> 'fuenteCambio');
  ELSIF v_editar THEN
    RAISE EXCEPTION 'El comprobante ya no está disponible en este período';
  END IF;

  IF v_moneda IS NULL THEN
    RAISE EXCEPTION 'La empresa debe tener una moneda contable configurada';
  END IF;
  v_operacion := coalesce(datos ->> 'monedaOperacion', v_moneda);
  IF v_operacion NOT IN ('PEN', 'USD') THEN
    RAISE EXCEPTION 'Moneda de operación inválida';
  END IF;

  IF v_cotizacion IS NOT NULL AND NOT v_mantener THEN
    IF (v_cotizacion ->> 'fecha') IS DISTINCT FROM v_fecha_cambio::text
       OR coalesce(v_cotizacion ->> 'fuente', '') NOT IN ('SUNAT', 'Manual', 'PDF')
       OR coalesce(v_cotizacion ->> 'compra', '') !~ v_patron_tasa
       OR coalesce(v_cotizacion ->> 'venta', '') !~ v_patron_tasa THEN
      RAISE EXCEPTION 'Revisa la fecha y las tasas de la cotización';
    END IF;
    IF v_cotizacion ->> 'fuente' = 'SUNAT' THEN
      PERFORM public.guardar_cambio(empresa, v_fecha_cambio, v_cotizacion ->> 'compra', v_cotizacion ->> 'venta',
                                    'SUNAT', NULL);
    END IF;
    SELECT t.compra, t.venta, t.fuente INTO v_tc FROM public.tipos_cambio t
    WHERE t.ruc = empresa AND t.fecha = v_fecha_cambio FOR SHARE;
    IF NOT FOUND OR v_tc.compra <> (v_cotizacion ->> 'compra')::numeric
       OR v_tc.venta <> (v_cotizacion ->> 'venta')::numeric OR v_tc.fuente <> v_cotizacion ->> 'fuente' THEN
      RAISE EXCEPTION 'La cotización del día cambió. Actualízala antes de contabilizar';
    END IF;
  END IF;

  v_convertir := v_operacion <> v_moneda;
  IF v_convertir OR datos ?| ARRAY['tipoCambio', 'modalidadCambio', 'fuenteCambio'] THEN
    IF coalesce(datos ->> 'tipoCambio', '') !~ v_patron_tasa
       OR coalesce(datos ->> 'modalidadCambio', '') NOT IN ('compra', 'venta', 'pactado') THEN
      RAISE EXCEPTION 'Selecciona el tipo de cambio y una tasa válida';
    END IF;
    v_tasa := (datos ->> 'tipoCambio')::numeric;
    IF v_tasa = 0 THEN
      RAISE EXCEPTION 'El tipo de cambio debe ser positivo';
    END IF;
    IF datos ->> 'modalidadCambio' IN ('compra', 'venta') AND NOT v_mantener THEN
      SELECT t.compra, t.venta, t.fuente INTO v_tc FROM public.tipos_cambio t
      WHERE t.ruc = empresa AND t.fecha = v_fecha_cambio AND t.fuente IN ('SUNAT', 'Manual', 'PDF') FOR SHARE;
      v_hay := FOUND;
      v_diaria := CASE WHEN datos ->> 'modalidadCambio' = 'compra' THEN v_tc.compra ELSE v_tc.venta END;
      IF NOT v_hay OR v_diaria <> v_tasa OR v_tc.fuente IS DISTINCT FROM datos ->> 'fuenteCambio' THEN
        RAISE EXCEPTION 'La cotización del día cambió o falta. Actualiza el tipo de cambio';
      END IF;
    ELSIF datos ->> 'modalidadCambio' = 'pactado' AND (datos ->> 'fuenteCambio') IS DISTINCT FROM 'Manual' THEN
      RAISE EXCEPTION 'La tasa pactada es manual';
    END IF;
  END IF;

  SELECT p.user_id::uuid INTO v_usuario FROM public.perfil_actual() p;
  IF v_existe THEN
    v_numero := v_actual.numero;
    INSERT INTO public.historial_comprobantes (comprobante, revision, solicitud, modificado_por, autor_origen)
    VALUES (v_actual.id, v_actual.revision, v_actual.solicitud, v_usuario, v_actual.autor_origen);
    UPDATE public.comprobantes c
    SET fecha = (datos ->> 'fecha')::date, glosa = btrim(datos ->> 'glosa'), solicitud = datos, revision = c.revision + 1
    WHERE c.id = v_actual.id;
    DELETE FROM public.partidas p WHERE p.comprobante = v_actual.id;
  ELSE
    PERFORM FROM public.subdiarios s
    WHERE s.ruc = empresa AND s.clave = datos ->> 'subdiario' AND s.activo FOR SHARE;
    IF NOT FOUND THEN
      RAISE EXCEPTION 'Elige un subdiario activo de la empresa';
    END IF;
    IF EXISTS (SELECT FROM public.comprobantes_eliminados x WHERE x.id = v_clave) THEN
      RAISE EXCEPTION 'Este comprobante fue eliminado. Crea un nuevo asiento';
    END IF;
    -- Tombstones keep their numbers: a deleted last voucher is never reused.
    SELECT greatest(coalesce((SELECT max(c.numero) FROM public.comprobantes c
                              WHERE c.ruc = empresa AND c.ejercicio = anio AND c.mes = periodo
                                AND c.subdiario = datos ->> 'subdiario'), 0),
                    coalesce((SELECT max(x.numero) FROM public.comprobantes_eliminados x
                              WHERE x.ruc = empresa AND x.ejercicio = anio AND x.mes = periodo
                                AND x.subdiario = datos ->> 'subdiario'), 0)) + 1
    INTO v_numero;
    INSERT INTO public.comprobantes (id, ruc, ejercicio, mes, fecha, subdiario, numero, glosa, moneda, usuario, solicitud)
    VALUES (v_clave, empresa, anio, periodo, (datos ->> 'fecha')::date, datos ->> 'subdiario', v_numero,
            btrim(datos ->> 'glosa'), v_moneda, v_usuario, datos);
  END IF;

  -- Checking only: the stored request keeps the common document as sent.
  IF jsonb_typeof(v_comun) = 'object' AND btrim(coalesce(v_comun ->> 'serieDocumento', '')) <> '' THEN
    v_comun := v_comun || jsonb_build_object(
                 'numeroDocumento', btrim(coalesce(v_comun ->> 'referencia', '')),
                 'referencia', btrim(v_comun ->> 'serieDocumento') || '-' || btrim(coalesce(v_comun ->> 'referencia', '')));
  END IF;

  k := 0;
  FOR l IN SELECT e.value FROM jsonb_array_elements(v_lineas) WITH ORDINALITY e ORDER BY e.ordinality LOOP
    k := k + 1;
    IF l ->> 'modoDocumento' = 'comun' AND (jsonb_typeof(v_comun) IS DISTINCT FROM 'object' OR NOT l @> v_comun) THEN
      RAISE EXCEPTION 'El documento de la línea % no coincide con el de la cabecera', k;
    END IF;
    v_hay := false;
    EXECUTE format('SELECT p.descripcion, coalesce(p.configuracion, ''{}''), true FROM %I.plan_cuentas p '
                   'WHERE p.codigo = $1 FOR SHARE', v_esquema)
      INTO v_nombre, v_conf, v_hay USING l ->> 'cuenta';
    IF NOT coalesce(v_hay, false) THEN
      RAISE EXCEPTION 'Cuenta inexistente en la línea %', k;
    END IF;
    IF v_conf ->> 'clase' = 'X' OR v_conf ->> 'registro' = 'A' THEN
      RAISE EXCEPTION 'La cuenta % no admite comprobantes manuales', l ->> 'cuenta';
    END IF;
    FOREACH v_clave_anexo IN ARRAY ARRAY['anexo', 'anexoRef'] LOOP
      v_tipo := CASE v_conf ->> v_clave_anexo WHEN '0' THEN 'Banco' WHEN 'C' THEN 'Cliente' WHEN 'T' THEN 'Trabajador'
                  WHEN 'H' THEN 'Honorarios' WHEN 'P' THEN 'Proveedor' WHEN 'V' THEN 'Otro' END;
      CONTINUE WHEN v_tipo IS NULL;
      IF NOT EXISTS (SELECT FROM public.terceros t WHERE t.ruc = empresa AND t.tipo = v_tipo
                     AND t.codigo = btrim(coalesce(l ->> v_clave_anexo, ''))) THEN
        RAISE EXCEPTION 'Selecciona un anexo de tipo % en la línea %', v_tipo, k;
      END IF;
    END LOOP;
    IF coalesce(l ->> 'rucTercero', '') <> '' AND l ->> 'rucTercero' !~ '^[0-9]{11}$' THEN
      RAISE EXCEPTION 'El RUC del tercero debe tener 11 dígitos en la línea %', k;
    END IF;
    IF btrim(coalesce(l ->> 'serieDocumento', '')) <> '' AND btrim(coalesce(l ->> 'numeroDocumento', '')) = '' THEN
      RAISE EXCEPTION 'Ingresa el número del documento en la línea %', k;
    END IF;
    IF (v_conf -> 'documento') = 'true' AND (btrim(coalesce(l ->> 'referencia', '')) = ''
        OR btrim(coalesce(l ->> 'tipoDocumento', '')) = '' OR coalesce(l ->> 'fechaDocumento', '') = '') THEN
      RAISE EXCEPTION 'Ingresa tipo, número y fecha del documento en la línea %', k;
    END IF;
    IF (v_conf -> 'vencimiento') = 'true' AND coalesce(l ->> 'vencimiento', '') = '' THEN
      RAISE EXCEPTION 'Indica la fecha de vencimiento en la línea %', k;
    END IF;
    FOREACH v_campo IN ARRAY ARRAY['centroCosto', 'area', 'documento2', 'medioPago'] LOOP
      IF (v_conf -> v_campo) = 'true' AND btrim(coalesce(l ->> v_campo, '')) = '' THEN
        RAISE EXCEPTION 'Completa % en la línea %', v_campo, k;
      END IF;
    END LOOP;
    -- Amounts are decimal texts: a JSON number would reach us through a float somewhere.
    IF jsonb_typeof(l -> 'debe') IS DISTINCT FROM 'string' OR jsonb_typeof(l -> 'haber') IS DISTINCT FROM 'string'
       OR l ->> 'debe' !~ v_patron_importe OR l ->> 'haber' !~ v_patron_importe THEN
      RAISE EXCEPTION 'Importe inválido en la línea %', k;
    END IF;
    v_debe := (l ->> 'debe')::numeric;
    v_haber := (l ->> 'haber')::numeric;
    IF (v_debe > 0) = (v_haber > 0) THEN
      RAISE EXCEPTION 'Indica debe o haber en la línea %', k;
    END IF;
    v_diferencia := v_diferencia + v_debe - v_haber;
    IF v_convertir THEN
      -- Running totals per side: the converted lines add up to the converted side total.
      v_total_debe := v_total_debe + v_debe;
      v_total_haber := v_total_haber + v_haber;
      v_linea_debe := public.importe_convertido(v_total_debe, v_tasa, v_moneda) - v_conv_debe;
      v_linea_haber := public.importe_convertido(v_total_haber, v_tasa, v_moneda) - v_conv_haber;
      v_conv_debe := v_conv_debe + v_linea_debe;
      v_conv_haber := v_conv_haber + v_linea_haber;
      IF v_linea_debe = 0 AND v_linea_haber = 0 THEN
        RAISE EXCEPTION 'La partida % equivale a cero en moneda contable', k;
      END IF;
      v_debe := v_linea_debe;
      v_haber := v_linea_haber;
    END IF;
    INSERT INTO public.partidas (comprobante, ruc, secuencia, cuenta, descripcion, anexo, referencia, debe, haber)
    VALUES (v_clave, empresa, k, l ->> 'cuenta', v_nombre, nullif(btrim(coalesce(l ->> 'anexo', '')), ''),
            l ->> 'referencia', v_debe, v_haber);
  END LOOP;
  IF k < 2 OR v_diferencia <> 0 THEN
    RAISE EXCEPTION 'Se requieren al menos dos líneas y totales iguales';
  END IF;

  SELECT * INTO v_fila FROM public.comprobantes c WHERE c.id = v_clave;
  v_resuelto := public.destinos_inmediatos(v_fila);
  PERFORM public.validar_amarre(v_resuelto, datos);
  v_destinos := coalesce(v_resuelto -> 'destinos', '[]');
  IF v_destinos <> coalesce(datos -> 'destinos', '[]') THEN
    RAISE EXCEPTION 'Los destinos no coinciden con el plan. Actualiza la vista previa';
  END IF;
  IF v_existe AND v_destinos <> coalesce(v_actual.solicitud -> 'destinos', '[]')
     AND (datos -> 'aceptarDestinos') IS DISTINCT FROM 'true' THEN
    RAISE EXCEPTION 'Confirma la modificación de los destinos';
  END IF;
  PERFORM public.insertar_destinos(v_fila, v_destinos);
  PERFORM public.verificar_amarre_externo(v_fila);
  SELECT * INTO v_fila FROM public.comprobantes c WHERE c.id = v_clave;
  PERFORM public.control_traslados(v_fila);
  RETURN v_numero;
END
$$;
REVOKE ALL ON FUNCTION public.contabilizar(text, integer, integer, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.contabilizar(text, integer, integer, jsonb) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.consulta_diario(empresa text, anio integer, periodo integer)
RETURNS text
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v_cerrado boolean;
  v_reservas jsonb := '[]';
  v_lista text;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  SELECT p.cerrado_sire INTO v_cerrado FROM public.periodos p
  WHERE p.ruc = empresa AND p.ejercicio = anio AND p.mes = periodo;
  IF to_regprocedure('public.reservas_destino(text,integer,integer)') IS NOT NULL THEN
    EXECUTE 'SELECT to_jsonb(public.reservas_destino($1,$2,$3))' INTO v_reservas USING empresa, anio, periodo;
  END IF;
  -- Later links and audited vouchers are gathered once, not looked up per voucher. Each
  -- voucher's detail is built once (the inner OFFSET 0: the view's expression would otherwise
  -- be evaluated again for the sort key) and written out as text: gathering thousands of
  -- vouchers into one jsonb and printing it costs more than building them.
  WITH posteriores AS (
    SELECT DISTINCT e.value ->> 'origen' AS origen
    FROM public.comprobantes c,
         jsonb_array_elements(CASE WHEN jsonb_typeof(c.solicitud -> 'enlacesDestino') = 'array'
                                   THEN c.solicitud -> 'enlacesDestino' ELSE '[]' END) e
    WHERE c.ruc = empresa AND c.solicitud ? 'enlacesDestino' AND (c.ejercicio, c.mes) > (anio, periodo)),
  auditados AS (
    SELECT a.clave FROM public.destinos_auditados(empresa) a (clave) WHERE NOT coalesce(v_cerrado, false))
  SELECT '[' || string_agg((d.detalle || jsonb_build_object(
                              'vinculoPosterior', d.id::text IN (SELECT origen FROM posteriores),
                              'auditado', d.id::text IN (SELECT clave FROM auditados)))::text,
                           ', ' ORDER BY d.fecha, d.detalle ->> 'etiquetaSubdiario', d.numero) || ']'
  INTO v_lista
  FROM (SELECT d.id, d.fecha, d.numero, d.detalle FROM public.detalle_comprobantes d
        WHERE d.ruc = empresa AND d.ejercicio = anio AND d.mes = periodo OFFSET 0) d;
  -- The list goes in where jsonb prints its placeholder; the key can only appear there, since
  -- every quote inside a string value is escaped.
  RETURN replace(jsonb_build_object(
    'conciliacionHistorica', true, 'entrePeriodos', true, 'conciliacionMensual', true, 'amarresManuales', true,
    'reservasDestino', coalesce(v_reservas, '[]'),
    'cerradoSire', coalesce(v_cerrado, false),
    'terceros', (SELECT coalesce(jsonb_agg(to_jsonb(t) - 'ruc' ORDER BY t.nombre, t.codigo), '[]')
                 FROM public.terceros t WHERE t.ruc = empresa),
    'subdiarios', (SELECT coalesce(jsonb_agg(jsonb_build_object('clave', s.clave, 'codigo', s.codigo, 'nombre', s.nombre,
                                                                'activo', s.activo, 'version', s.version)
                                             ORDER BY s.codigo), '[]')
                   FROM public.subdiarios s WHERE s.ruc = empresa),
    'comprobantes', '[]'::jsonb)::text,
    '"comprobantes": []', '"comprobantes": ' || coalesce(v_lista, '[]'));
END
$$;
REVOKE ALL ON FUNCTION public.consulta_diario(text, integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.consulta_diario(text, integer, integer) TO zulk_operadores;

CREATE OR REPLACE FUNCTION public.asiento_origen(empresa text, clave uuid)
RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog
AS $$
DECLARE
  v jsonb;
BEGIN
  PERFORM public.exigir_empresa(empresa);
  SELECT d.detalle INTO v FROM public.detalle_comprobantes d WHERE d.ruc = empresa AND d.id = clave;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'No se encontró el asiento en esta empresa';
  END IF;
  RETURN v;
END
$$;
REVOKE ALL ON FUNCTION public.asiento_origen(text, uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.asiento_origen(text, uuid) TO zulk_operadores;
