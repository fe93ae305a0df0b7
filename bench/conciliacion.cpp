// The destination reconciliation on one company made from "base" (PCGE, 1,961 accounts) with
// 24 months of history (2023–2024) at 1,000, 10,000 and 50,000 vouchers: about 30 % of them on
// the three rule accounts (one per mode), 300 of each step posted through `contabilizar`, all
// the rest loaded by SQL as the rows posting writes; every month's manual-mode origins but
// December's covered by a transfer entered by hand and linked; the first 18 months closed in
// SIRE and 200 certificates.
// Times of the actions of `conciliacion_mensual` on December 2024 through the dispatcher, each
// beside a plain read of the company's voucher requests and lines (what any whole-history map
// reads), and the posting of a loose transfer (whose check recomputes the map).
//
//   bench_conciliacion [largest size in vouchers]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "comun.hpp"
#include "equipo.hpp"
#include "servidor.hpp"
#include "db/error.hpp"

namespace fs = std::filesystem;
using namespace zulk;
using comandos::Json;
using zulk::bench::Equipo;
using zulk::bench::morir;
using zulk::bench::Reloj;
using zulk::bench::segundos;

namespace {

constexpr const char* ruc = "20100000001";
constexpr long tamanos[] = {1'000, 10'000, 50'000};
// Base accounts and their rules: cargo, abono, mode.
struct Regla {
  const char* base;
  const char* cargo;
  const char* modo;
};
constexpr Regla reglas[] = {{"6211", "9021", "asiento"}, {"63111", "9022", "mensual"}, {"6591", "9023", "manual"}};
constexpr int cierre_anio = 2024, cierre_mes = 6;  // months up to this one are closed in SIRE

// Plain vouchers $1..$2 of the bulk load: two to six lines on accounts without rules, dated over
// the 24 months in the journal "General".
constexpr const char* sql_cargar = R"(
WITH v AS (
  SELECT i, 2023 + (abs(hashint8extended(i, 1)) % 24) / 12 AS anio, 1 + (abs(hashint8extended(i, 1)) % 24) % 12 AS mes,
         1 + abs(hashint8extended(i, 2)) % 28 AS dia, 1 + abs(hashint8extended(i, 3)) % 5 AS n
  FROM generate_series($1::bigint, $2::bigint - 1) i),
l AS (
  SELECT v.i, k, (ARRAY['6011', '6361', '6391', '651', '653'])[1 + (abs(hashint8extended(v.i * 8 + k, 4)) % 5)::int] AS cuenta,
         (1 + abs(hashint8extended(v.i * 8 + k, 5)) % 200000) / 100.0 AS monto
  FROM v, generate_series(1, v.n) k),
t AS (SELECT i, sum(monto) AS total FROM l GROUP BY i),
todas AS (
  SELECT l.i, l.k AS secuencia, l.cuenta, l.monto AS debe, 0::numeric AS haber FROM l
  UNION ALL SELECT t.i, 7, '4212', 0, t.total FROM t),
c AS (
  INSERT INTO public.comprobantes (id, ruc, ejercicio, mes, fecha, subdiario, numero, glosa, moneda, usuario, solicitud)
  SELECT md5('p' || v.i)::uuid, $3, v.anio, v.mes, make_date(v.anio::int, v.mes::int, v.dia::int), 'General',
         coalesce((SELECT max(x.numero) FROM public.comprobantes x WHERE x.ruc = $3 AND x.ejercicio = v.anio
                   AND x.mes = v.mes AND x.subdiario = 'General'), 0)
           + row_number() OVER (PARTITION BY v.anio, v.mes ORDER BY v.i),
         'Compra ' || v.i, 'PEN', $4::uuid,
         jsonb_build_object('id', md5('p' || v.i)::uuid, 'fecha', make_date(v.anio::int, v.mes::int, v.dia::int),
                            'subdiario', 'General', 'glosa', 'Compra ' || v.i,
                            'lineas', (SELECT jsonb_agg(jsonb_build_object('cuenta', a.cuenta, 'debe', a.debe::numeric(14, 2)::text,
                                                                           'haber', a.haber::numeric(14, 2)::text)
                                                        ORDER BY a.secuencia)
                                       FROM todas a WHERE a.i = v.i))
  FROM v
  RETURNING id)
INSERT INTO public.partidas (comprobante, ruc, secuencia, cuenta, descripcion, debe, haber)
SELECT md5('p' || a.i)::uuid, $3, row_number() OVER (PARTITION BY a.i ORDER BY a.secuencia), a.cuenta, k.descripcion,
       a.debe, a.haber
FROM todas a JOIN empresa_20100000001.plan_cuentas k ON k.codigo = a.cuenta
WHERE EXISTS (SELECT FROM c)
)";

// Rule vouchers $1..$2 as posting writes them: the request as sent, its two lines and, in the
// mode "asiento", the two lines its rule generates. The same vouchers as the sample posted
// through the command, by number.
constexpr const char* sql_reglas = R"(
WITH v AS (
  SELECT s, (ARRAY['6211', '63111', '6591'])[1 + s % 3] AS base, (ARRAY['9021', '9022', '9023'])[1 + s % 3] AS cargo,
         s % 3 = 0 AS genera, (2023 + ((s / 3) % 24) / 12)::int AS anio, (1 + ((s / 3) % 24) % 12)::int AS mes,
         (1 + s % 28)::int AS dia, ((100 + (s * 7919) % 300000) / 100.0)::numeric(14, 2) AS monto,
         ('6b000000-0000-4000-8000-' || lpad(s::text, 12, '0'))::uuid AS id
  FROM generate_series($1::bigint, $2::bigint - 1) s),
w AS (
  SELECT v.*, make_date(v.anio, v.mes, v.dia) AS fecha, 'Gasto ' || v.s AS glosa,
         CASE WHEN v.genera THEN jsonb_build_array(
           jsonb_build_object('origen', 1, 'base', v.base, 'cuenta', v.cargo, 'puntos', 10000, 'centroCosto', '',
                              'debe', v.monto::text, 'haber', '0.00'),
           jsonb_build_object('origen', 1, 'base', v.base, 'cuenta', '791', 'puntos', 10000, 'centroCosto', '',
                              'debe', '0.00', 'haber', v.monto::text)) ELSE '[]'::jsonb END AS destinos
  FROM v),
c AS (
  INSERT INTO public.comprobantes (id, ruc, ejercicio, mes, fecha, subdiario, numero, glosa, moneda, usuario, solicitud)
  SELECT w.id, $3, w.anio, w.mes, w.fecha, 'General',
         public.ultimo_numero($3, w.anio, w.mes, 'General') + row_number() OVER (PARTITION BY w.anio, w.mes ORDER BY w.s),
         w.glosa, 'PEN', $4::uuid,
         jsonb_build_object('id', w.id, 'fecha', w.fecha, 'subdiario', 'General', 'glosa', w.glosa,
                            'lineas', jsonb_build_array(
                              jsonb_build_object('cuenta', w.base, 'debe', w.monto::text, 'haber', '0.00'),
                              jsonb_build_object('cuenta', '4212', 'debe', '0.00', 'haber', w.monto::text)),
                            'destinos', w.destinos)
  FROM w RETURNING id)
INSERT INTO public.partidas (comprobante, ruc, secuencia, cuenta, descripcion, debe, haber)
SELECT w.id, $3, x.n, x.cuenta, k.descripcion, x.debe, x.haber
FROM w CROSS JOIN LATERAL (VALUES (1, w.base, w.monto, 0::numeric), (2, '4212', 0, w.monto), (3, w.cargo, w.monto, 0),
                                  (4, '791', 0, w.monto)) x (n, cuenta, debe, haber)
JOIN empresa_20100000001.plan_cuentas k ON k.codigo = x.cuenta
WHERE (x.n <= 2 OR w.genera) AND EXISTS (SELECT FROM c)
)";

// One transfer entered by hand per month (December aside) covering the manual-mode origins no
// transfer covers yet, linked as "vincular" links them.
constexpr const char* sql_traslados = R"(
WITH o AS (
  SELECT c.id, c.ejercicio, c.mes, c.fecha, p.debe AS importe
  FROM public.comprobantes c JOIN public.partidas p ON p.comprobante = c.id AND p.ruc = c.ruc AND p.secuencia = 1
  WHERE c.ruc = $1 AND p.cuenta = '6591' AND (c.ejercicio, c.mes) <> (2024, 12)
    AND NOT EXISTS (SELECT FROM public.comprobantes t WHERE t.ruc = $1 AND t.solicitud ? 'enlacesDestino'
                    AND t.solicitud -> 'enlacesDestino' @> jsonb_build_array(jsonb_build_object('origen', c.id::text)))),
m AS (
  SELECT o.ejercicio, o.mes, (make_date(o.ejercicio, o.mes, 1) + interval '1 month - 1 day')::date AS dia,
         gen_random_uuid() AS id, sum(o.importe) AS total,
         jsonb_agg(jsonb_build_object('origen', o.id::text, 'base', '6591', 'cargo', '9023', 'abono', '791', 'centro', '',
                                      'inverso', false, 'importe', o.importe::text, 'fechaOrigen', o.fecha,
                                      'cargoManual', '9023', 'abonoManual', '791', 'centroManual', '')) AS enlaces
  FROM o GROUP BY o.ejercicio, o.mes),
c AS (
  INSERT INTO public.comprobantes (id, ruc, ejercicio, mes, fecha, subdiario, numero, glosa, moneda, usuario, solicitud)
  SELECT m.id, $1, m.ejercicio, m.mes, m.dia, 'General', public.ultimo_numero($1, m.ejercicio, m.mes, 'General') + 1,
         'Traslado de donaciones', 'PEN', $2::uuid,
         jsonb_build_object('id', m.id, 'fecha', m.dia, 'subdiario', 'General', 'glosa', 'Traslado de donaciones',
                            'lineas', jsonb_build_array(
                              jsonb_build_object('cuenta', '9023', 'debe', m.total::text, 'haber', '0.00'),
                              jsonb_build_object('cuenta', '791', 'debe', '0.00', 'haber', m.total::text)),
                            'enlacesDestino', (SELECT jsonb_agg(e.value || jsonb_build_object('fechaTraslado', m.dia))
                                               FROM jsonb_array_elements(m.enlaces) e))
  FROM m RETURNING id, solicitud)
INSERT INTO public.partidas (comprobante, ruc, secuencia, cuenta, descripcion, debe, haber)
SELECT c.id, $1, x.n, x.value ->> 'cuenta', k.descripcion, (x.value ->> 'debe')::numeric, (x.value ->> 'haber')::numeric
FROM c CROSS JOIN LATERAL jsonb_array_elements(c.solicitud -> 'lineas') WITH ORDINALITY x (value, n)
JOIN empresa_20100000001.plan_cuentas k ON k.codigo = x.value ->> 'cuenta'
)";

// 200 certificates: recognitions of covered automatic-mode origins of the closed months, spread
// over the open months after them.
constexpr const char* sql_certificados = R"(
WITH o AS (
  SELECT c.id, p.debe AS importe, row_number() OVER (ORDER BY c.id) AS n
  FROM public.comprobantes c JOIN public.partidas p ON p.comprobante = c.id AND p.ruc = c.ruc AND p.secuencia = 1
  WHERE c.ruc = $1 AND p.cuenta = '6211' AND (c.ejercicio, c.mes) <= (2024, 6)
  ORDER BY c.id LIMIT 200),
k AS (
  SELECT 7 + o.n % 5 AS mes, jsonb_build_object(
    'id', gen_random_uuid(), 'fecha', now(), 'dia', make_date(2024, (7 + o.n % 5)::int, 20), 'clase', 'reconocer',
    'accion', 'historico', 'motivo', 'Revisión de auditoría', 'usuario', $2::text, 'autor', 'admin',
    'casos', jsonb_build_array(jsonb_build_object(
      'clave', md5(jsonb_build_array(o.id::text, '6211', 'G', 'false')::text), 'origen', o.id, 'base', '6211',
      'importe', o.importe::text, 'cubierto', o.importe::text, 'antes', '[]'::jsonb,
      'resultado', jsonb_build_array(
        jsonb_build_object('cuenta', '9021', 'centroCosto', '', 'anexo', '', 'referencia', '', 'debe', o.importe::text,
                           'haber', '0.00'),
        jsonb_build_object('cuenta', '791', 'centroCosto', '', 'anexo', '', 'referencia', '', 'debe', '0.00',
                           'haber', o.importe::text)))),
    'partidas', '[]'::jsonb, 'enlaces', '[]'::jsonb, 'ajuste', NULL, 'numero', NULL, 'manual', NULL,
    'protegidos', jsonb_build_array(o.id::text)) AS cert
  FROM o)
UPDATE public.periodos p SET auditoria_destinos = x.certs
FROM (SELECT k.mes, jsonb_agg(k.cert) AS certs FROM k GROUP BY k.mes) x
WHERE p.ruc = $1 AND p.ejercicio = 2024 AND p.mes = x.mes
)";

constexpr const char* sql_plano = R"(
SELECT c.id, c.revision, c.solicitud, p.secuencia, p.cuenta, p.debe, p.haber
FROM public.comprobantes c JOIN public.partidas p ON p.comprobante = c.id AND p.ruc = c.ruc
WHERE c.ruc = $1 ORDER BY c.id, p.secuencia
)";

std::string importe(long centavos) { return fmt::format("{}.{:02}", centavos / 100, centavos % 100); }

}  // namespace

int main(int argc, char** argv) {
  zulk::bench::nombre_programa = "bench_conciliacion";
  const long maximo = argc > 1 ? std::atol(argv[1]) : tamanos[std::size(tamanos) - 1];
  const fs::path casa = zulk::bench::carpeta_temporal("conciliacion");
  auto [o, servidor, pool] = zulk::bench::iniciar_con_esquema(casa);
  auto conexion = pool->tomar();
  if (!conexion) morir(db::mensaje_de_error(conexion.error()));
  db::Conexion& su = **conexion;
  auto sql = [&](const std::string& texto, auto&&... args) {
    auto r = su.ejecutar(texto, args...);
    if (!r) morir(texto.substr(0, 80) + ": " + db::mensaje_de_error(r.error()));
    return std::move(*r);
  };
  // Statistics only where the benchmark takes them.
  for (const char* g : {"ALTER SYSTEM SET autovacuum = off", "SELECT pg_reload_conf()"})
    if (auto r = su.ejecutar_guion(g); !r) morir(db::mensaje_de_error(r.error()));
  zulk::bench::crear_administrador(*pool, "admin");
  Equipo admin(casa / "equipo", o.puerto, pool, "admin");
  const std::string usuario(sql("SELECT id::text FROM public.usuarios_sistema").texto(0, 0));
  admin.ok("crear_empresa", {{"ruc", ruc}, {"nombre", "Bench"}, {"direccion", "Lima"}, {"moneda", "PEN"},
                             {"ejercicio", 2023}, {"origen", "base"}});
  for (int anio : {2023, 2024})
    for (int mes = 1; mes <= 12; ++mes) admin.ok("abrir_periodo", {{"ruc", ruc}, {"ejercicio", anio}, {"mes", mes}});
  for (const auto& r : reglas)
    sql("UPDATE empresa_20100000001.plan_cuentas SET configuracion = coalesce(configuracion, '{}') || "
        "jsonb_build_object('cargo', $2::text, 'abono', '791', 'modoDestino', $3::text) WHERE codigo = $1",
        std::string(r.base), std::string(r.cargo), std::string(r.modo));
  sql("INSERT INTO public.hoy_fijado (fecha) VALUES ('2025-01-15')");
  const std::string cuentas(sql("SELECT count(*) FROM empresa_20100000001.plan_cuentas").texto(0, 0));
  fmt::print("One company made from \"base\" ({} accounts), 24 months; rules 6211 → 9021/791 (asiento),\n"
             "63111 → 9022/791 (mensual), 6591 → 9023/791 (manual); months to {}/{} closed in SIRE; the\n"
             "reconciled month is 12/2024. Times through the dispatcher, one call each (the actions change the data).\n",
             cuentas, cierre_mes, cierre_anio);
  std::fflush(stdout);

  auto conciliar = [&](const Json& peticion, int anio = 2024, int mes = 12) {
    return admin.texto("conciliacion_mensual", {{"ruc", ruc}, {"ejercicio", anio}, {"mes", mes}, {"peticion", peticion}});
  };
  auto cerrar = [&](bool cerrado) {
    sql("UPDATE public.periodos SET cerrado_sire = $2 WHERE ruc = $1 AND (ejercicio, mes) <= (2024, 6)", std::string(ruc),
        cerrado);
  };

  long planos_hechos = 0, plantilla = 0;
  int serie = 0;
  bool primera = true;
  for (int paso = 0; paso < static_cast<int>(std::size(tamanos)); ++paso) {
    const long tamano = tamanos[paso];
    if (tamano > maximo) break;
    cerrar(false);
    const auto t_carga = Reloj::now();
    // Rule vouchers: 30 % of the size, the three modes in turn over the 24 months; a sample
    // through posting, the rest as posting writes them.
    const long de_regla = tamano * 3 / 10 - plantilla;
    const long muestra = std::min(de_regla, 300L);
    for (long j = 0; j < muestra; ++j, ++serie) {
      const Regla& r = reglas[serie % 3];
      const int n = serie / 3;
      const int anio = 2023 + (n % 24) / 12, mes = 1 + (n % 24) % 12;
      const std::string monto = importe(100 + (serie * 7919L) % 300'000);
      Json datos = {{"id", fmt::format("{:08x}-0000-4000-8000-{:012}", 0x6b000000, serie)},
                    {"fecha", fmt::format("{}-{:02}-{:02}", anio, mes, 1 + serie % 28)},
                    {"subdiario", "General"},
                    {"glosa", fmt::format("Gasto {}", serie)},
                    {"lineas", {{{"cuenta", r.base}, {"debe", monto}, {"haber", "0.00"}},
                                {{"cuenta", "4212"}, {"debe", "0.00"}, {"haber", monto}}}},
                    {"destinos", Json::array()}};
      if (std::string(r.modo) == "asiento")
        for (const auto& [cuenta, debe] : {std::pair{r.cargo, true}, {"791", false}})
          datos["destinos"].push_back({{"origen", 1}, {"base", r.base}, {"cuenta", cuenta}, {"puntos", 10000},
                                       {"centroCosto", ""}, {"debe", debe ? monto : "0.00"}, {"haber", debe ? "0.00" : monto}});
      admin.texto("contabilizar", {{"ruc", ruc}, {"ejercicio", anio}, {"mes", mes}, {"datos", datos}});
    }
    const double ms_regla = segundos(t_carga) * 1000 / static_cast<double>(std::max(muestra, 1L));
    sql(sql_reglas, static_cast<std::int64_t>(serie), static_cast<std::int64_t>(serie + de_regla - muestra),
        std::string(ruc), usuario);
    serie += static_cast<int>(de_regla - muestra);
    plantilla += de_regla;
    const long planos = tamano - tamano * 3 / 10 - planos_hechos;
    sql(sql_cargar, static_cast<std::int64_t>(planos_hechos), static_cast<std::int64_t>(planos_hechos + planos),
        std::string(ruc), usuario);
    planos_hechos += planos;
    sql(sql_traslados, std::string(ruc), usuario);
    if (primera) sql(sql_certificados, std::string(ruc), usuario);
    cerrar(true);
    const long total = std::stol(std::string(sql("SELECT count(*) FROM public.comprobantes WHERE ruc = $1", std::string(ruc)).texto(0, 0)));
    const long lineas = std::stol(std::string(sql("SELECT count(*) FROM public.partidas WHERE ruc = $1", std::string(ruc)).texto(0, 0)));
    fmt::print("\n== {} vouchers ({} lines), {} of them on rule accounts ({} of these posted through the command,\n"
               "   {:.1f} ms each; the rest loaded by SQL); database {}\n",
               total, lineas, plantilla, muestra, ms_regla,
               std::string(sql("SELECT pg_size_pretty(pg_database_size('zulk'))").texto(0, 0)));

    auto medir = [&](const char* que, auto&& f) {
      const auto t = Reloj::now();
      std::string r = f();
      fmt::print("  {:<40}{:>10.1f} ms   {:>8} kB\n", que, segundos(t) * 1000, r.size() / 1024);
      std::fflush(stdout);
      return r;
    };
    if (primera) medir("consultar, tables never analysed", [&] { return conciliar({{"accion", "consultar"}}); });
    if (auto r = su.ejecutar_guion("ANALYZE"); !r) morir(db::mensaje_de_error(r.error()));
    medir("plain read of requests and lines", [&] {
      auto r = sql(sql_plano, std::string(ruc));
      return std::string(static_cast<std::size_t>(r.filas()), ' ');
    });
    Json mapa = Json::parse(medir("consultar", [&] { return conciliar({{"accion", "consultar"}}); }));

    // The historical side: a pending group of a closed month, regularised.
    const Json vista = Json::parse(medir("historico", [&] { return conciliar({{"accion", "historico"}}); }));
    Json elegido;
    for (const auto& g : vista["grupos"])
      if (g["bloqueo"].is_null() && g["revisado"].is_null() && g["cubierto"] != g["importe"]) { elegido = g; break; }
    if (elegido.is_null()) morir("no group to regularise: " + vista.dump().substr(0, 400));
    Json decision = {{"clase", "regularizar"}, {"dia", "2024-12-30"}, {"casos", {{{"clave", elegido["clave"]}}}},
                     {"firma", vista["firma"]}};
    decision["accion"] = "previsualizarHistorico";
    const Json propuesta = Json::parse(medir("previsualizarHistorico", [&] { return conciliar(decision); }));
    decision["accion"] = "aprobarHistorico";
    decision["revision"] = propuesta["revision"];
    decision["confirmar"] = true;
    decision["motivo"] = "Regularización del benchmark";
    medir("aprobarHistorico", [&] { return conciliar(decision); });

    // A loose transfer, of an amount no origin has (else posting would ask whether it
    // duplicates one), then linked to a pending December origin.
    mapa = Json::parse(conciliar({{"accion", "consultar"}}));
    std::size_t fila = 0;
    while (fila < mapa["filas"].size() &&
           !(mapa["filas"][fila]["anterior"] == false && mapa["filas"][fila]["modo"] == "manual" &&
             mapa["filas"][fila]["pendiente"] != "0.00"))
      ++fila;
    if (fila == mapa["filas"].size()) morir("no pending manual row in December");
    const std::string monto = fmt::format("0.{}", 37 + paso);
    const std::string id = fmt::format("{:08x}-0000-4000-8000-{:012}", 0x7c000000, tamano);
    medir("posting a loose transfer", [&] {
      return admin.texto("contabilizar", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 12},
                                          {"datos", {{"id", id}, {"fecha", "2024-12-20"}, {"subdiario", "General"},
                                                     {"glosa", "Traslado"}, {"lineas", {{{"cuenta", "9023"}, {"debe", monto}, {"haber", "0.00"}},
                                                                                        {{"cuenta", "791"}, {"debe", "0.00"}, {"haber", monto}}}}}}});
    });
    mapa = Json::parse(conciliar({{"accion", "consultar"}}));
    std::size_t traslado = 0;
    while (traslado < mapa["sueltos"].size() && mapa["sueltos"][traslado]["id"] != id) ++traslado;
    medir("vincular", [&] {
      return conciliar({{"accion", "vincular"}, {"motivo", "Amarre del benchmark"}, {"firma", mapa["firma"]}, {"manual", id},
                        {"asignaciones", {{{"fila", fila}, {"traslado", traslado}, {"importe", monto}}}}});
    });
    mapa = Json::parse(conciliar({{"accion", "consultar"}}));
    medir("generar", [&] {
      return conciliar({{"accion", "generar"}, {"motivo", "Consolidado del benchmark"}, {"firma", mapa["firma"]}});
    });
    fmt::print("  map: {} rows, {} links shown, {} kB of JSON\n", mapa["filas"].size(), mapa["vinculos"].size(),
               mapa.dump().size() / 1024);
    primera = false;
  }
  (void)servidor->detener();
  std::error_code ec;
  fs::remove_all(casa, ec);
}
