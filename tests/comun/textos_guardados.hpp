// The journal's kept texts (zulk_derivados.lineas_en_texto) against the texts written from
// the vouchers and lines, as "stale/missing": kept rows the vouchers do not give, and vouchers
// with lines whose text is not kept. "0/0" when they agree.
#pragma once

namespace zulk::pruebas {

inline constexpr const char* sql_textos_distintos =
    "WITH k AS (SELECT comprobante, ruc, texto FROM zulk_derivados.lineas_en_texto), "
    "v AS (SELECT t.comprobante, t.ruc, t.texto "
    "      FROM public.textos_de_lineas(ARRAY(SELECT id FROM public.comprobantes)) t WHERE t.fija) "
    "SELECT (SELECT count(*) FROM (SELECT * FROM k EXCEPT ALL SELECT * FROM v) x) || '/' || "
    "(SELECT count(*) FROM (SELECT * FROM v WHERE EXISTS (SELECT FROM public.partidas p "
    "                                                     WHERE p.comprobante = v.comprobante) "
    "                       EXCEPT ALL SELECT * FROM k) y)";

}  // namespace zulk::pruebas
