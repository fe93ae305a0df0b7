// The receivables and payables of a bulk load, loaded by SQL as the rows posting writes, from a
// temporary table gen (i, cobrar, fecha, tercero, importe) each bench fills its own way.
#pragma once

namespace zulk::bench {

// Voucher i of gen: an even i is an invoice (1212 debit) or a purchase (4212 credit), the odd i
// after it collects or pays it against 1041. {ruc} the company, {usuario} the author.
inline constexpr const char* sql_cartera_asientos = R"(
INSERT INTO public.comprobantes (id, ruc, ejercicio, mes, fecha, subdiario, numero, glosa, moneda, usuario, solicitud)
SELECT md5('c' || g.i)::uuid, '{ruc}', extract(year FROM g.fecha)::int, extract(month FROM g.fecha)::int, g.fecha, 'General',
       row_number() OVER (PARTITION BY extract(year FROM g.fecha), extract(month FROM g.fecha) ORDER BY g.i),
       'Operación ' || g.i, 'PEN', '{usuario}'::uuid,
       jsonb_build_object('id', md5('c' || g.i)::uuid, 'fecha', g.fecha, 'subdiario', 'General', 'glosa', 'Operación ' || g.i,
         'lineas', jsonb_build_array(
           jsonb_build_object('cuenta', CASE WHEN g.cobrar THEN '1212' ELSE '4212' END, 'rucTercero', g.tercero,
                              'razonSocial', 'Tercero ' || g.tercero, 'tipoDocumento', '01', 'serieDocumento', 'F001',
                              'numeroDocumento', (g.i / 2)::text, 'vencimiento', (g.fecha + 30)::text),
           jsonb_build_object('cuenta', CASE WHEN g.i % 2 = 1 THEN '1041' WHEN g.cobrar THEN '7011' ELSE '6011' END)))
FROM gen g ORDER BY g.i;
INSERT INTO public.partidas (comprobante, ruc, secuencia, cuenta, descripcion, anexo, debe, haber)
SELECT md5('c' || g.i)::uuid, '{ruc}', 1, CASE WHEN g.cobrar THEN '1212' ELSE '4212' END, 'Cartera', 'T' || (g.i / 2) % 1000,
       CASE WHEN g.cobrar = (g.i % 2 = 0) THEN g.importe ELSE 0 END, CASE WHEN g.cobrar = (g.i % 2 = 0) THEN 0 ELSE g.importe END
FROM gen g
UNION ALL
SELECT md5('c' || g.i)::uuid, '{ruc}', 2, CASE WHEN g.i % 2 = 1 THEN '1041' WHEN g.cobrar THEN '7011' ELSE '6011' END, 'Otra', NULL,
       CASE WHEN g.cobrar = (g.i % 2 = 0) THEN 0 ELSE g.importe END, CASE WHEN g.cobrar = (g.i % 2 = 0) THEN g.importe ELSE 0 END
FROM gen g;
)";

// Each collection or payment applied to the invoice or purchase before it.
inline constexpr const char* sql_cartera_aplicaciones = R"(
INSERT INTO public.cartera_aplicaciones (id, ruc, lote, fecha, origen, partida, pago, contrapartida, importe, detalle, autor,
                                         creado)
SELECT md5('a' || g.i)::uuid, '{ruc}', md5('l' || g.i)::uuid, g.fecha, md5('c' || (g.i - 1))::uuid, 1, md5('c' || g.i)::uuid, 1,
       g.importe,
       jsonb_build_object('accion', 'aplicar', 'tercero', g.tercero, 'clase', CASE WHEN g.cobrar THEN 'cobrar' ELSE 'pagar' END),
       jsonb_build_object('id', md5('admin')::uuid, 'nombre', 'admin'), g.fecha + time '12:00' + g.i * interval '1 ms'
FROM gen g WHERE g.i % 2 = 1;
)";

}  // namespace zulk::bench
