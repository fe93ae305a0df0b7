// Receivables and payables of one company made from the "base" chart (PCGE, 1,961 accounts):
// five years of invoices and collections on 1212 and purchases and payments on 4212, each collection or
// payment applied to its invoice. The month cut through the dispatcher (its time, JSON size and
// checksum) beside a plain read of the same lines and applications as JSON, right after the load
// and again after ANALYZE, with the plan of the view's filter; the database backend's peak
// memory beside the answer's size; the bell's counts; and "registrar" of 500 items.
//
//   bench_cartera [receivable and payable lines, default 200000] [--analizado]
//
// --analizado measures only after ANALYZE: before it, a large ledger takes minutes.
//
// The bulk is loaded by SQL as the rows posting writes; an application links each collection
// or payment to the invoice or purchase before it. Keys, times and authors are made from the
// row numbers, so that the answers are the same from run to run.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "cartera_generada.hpp"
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

// Voucher i (from 0): an even i is an invoice (1212 debit) or a purchase (4212 credit); the
// odd i after it collects or pays it. Dated over 2020 to 2024; one of 1,000 parties.
const std::string sql_cargar = R"(
CREATE TEMP TABLE gen ON COMMIT DROP AS
SELECT i, (i / 2) % 2 = 0 AS cobrar, make_date(2020 + (i / 2 * 5 / ({n} / 2))::int,
       1 + ((i / 2) % 12)::int, 1 + ((i / 2) % 27)::int + (i % 2)::int) AS fecha,
       lpad((20000000000 + (i / 2) % 1000)::text, 11, '0') AS tercero,
       ((1 + abs(hashint8extended(i / 2, 7)) % 500000) / 100.0)::numeric(14, 2) AS importe
FROM generate_series(0, {n} - 1) i;
INSERT INTO public.terceros (ruc, codigo, nombre, tipo, persona, documento, numero)
SELECT '{ruc}', 'T' || k, 'Tercero ' || k, 'Otro', 'Jurídica', 'RUC', (20000000000 + k)::text FROM generate_series(0, 999) k;
)" + std::string(bench::sql_cartera_asientos) + R"(
-- A sales document for every tenth invoice, and a data sheet for every tenth collection.
INSERT INTO public.documentos_tributarios (id, ruc, ejercicio, mes, datos, origen, usuario)
SELECT md5('d' || g.i)::uuid, '{ruc}', extract(year FROM g.fecha)::int, extract(month FROM g.fecha)::int,
       jsonb_build_object('libro', 'RVIE', 'rucTercero', g.tercero, 'razonSocial', 'Tercero ' || g.tercero,
                          'tipoDocumento', '01', 'serieDocumento', 'F001', 'referencia', (g.i / 2)::text,
                          'fechaDocumento', g.fecha::text, 'moneda', 'PEN'),
       'Asiento', '{usuario}'::uuid
FROM gen g WHERE g.cobrar AND g.i % 20 = 0;
INSERT INTO public.documentos_asientos (ruc, documento, comprobante)
SELECT '{ruc}', md5('d' || g.i)::uuid, md5('c' || g.i)::uuid FROM gen g WHERE g.cobrar AND g.i % 20 = 0;
INSERT INTO public.cartera_fichas (id, ruc, asiento, linea, revision, datos, autor, creado)
SELECT md5('f' || g.i)::uuid, '{ruc}', md5('c' || g.i)::uuid, 1, 1, jsonb_build_object('vence', (g.fecha + 45)::text), '{{}}',
       g.fecha + time '18:00'
FROM gen g WHERE g.i % 20 = 1;
)" + bench::sql_cartera_aplicaciones;

constexpr const char* sql_plano = R"(
SELECT length(json_build_object(
  'movimientos', (SELECT json_agg(json_build_object('asiento', p.comprobante, 'linea', p.secuencia, 'fecha', c.fecha,
                                                    'cuenta', p.cuenta, 'debe', p.debe, 'haber', p.haber,
                                                    'linea_solicitud', c.solicitud #> ARRAY['lineas', (p.secuencia - 1)::text])
                                  ORDER BY c.fecha, p.comprobante, p.secuencia)
                  FROM public.partidas p JOIN public.comprobantes c ON c.id = p.comprobante AND c.ruc = p.ruc
                  WHERE p.ruc = $1 AND left(p.cuenta, 2) IN ('12', '42') AND c.fecha <= $2::date),
  'aplicaciones', (SELECT json_agg(a ORDER BY a.fecha, a.creado, a.id) FROM public.cartera_aplicaciones a
                   WHERE a.ruc = $1 AND a.fecha <= $2::date))::text)
)";

template <class F>
double milisegundos(F&& f) {
  std::vector<double> v;
  double total = 0;
  while (v.size() < 3 && (v.empty() || total < 20'000)) {
    const auto t = Reloj::now();
    f();
    v.push_back(segundos(t) * 1000);
    total += v.back();
  }
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  zulk::bench::nombre_programa = "bench_cartera";
  const long lineas = argc > 1 ? std::max(2'000L, std::atol(argv[1])) : 200'000;
  const bool solo_analizado = argc > 2 && std::string(argv[2]) == "--analizado";
  const fs::path casa = zulk::bench::carpeta_temporal("cartera");
  auto [o, servidor, pool] = zulk::bench::iniciar_con_esquema(casa);
  auto conexion = pool->tomar();
  if (!conexion) morir(db::mensaje_de_error(conexion.error()));
  db::Conexion& su = **conexion;
  zulk::bench::Sql sql{su};
  zulk::bench::crear_administrador(*pool, "admin");
  sql.guion("ALTER SYSTEM SET autovacuum = off");
  sql.guion("SELECT pg_reload_conf()");
  Equipo admin(casa / "equipo", o.puerto, pool, "admin");
  admin.ok("crear_empresa", {{"ruc", ruc}, {"nombre", "Bench"}, {"direccion", "Lima"}, {"moneda", "PEN"},
                             {"ejercicio", 2020}, {"origen", "base"}});
  for (int anio = 2021; anio <= 2024; ++anio)
    for (int mes = 1; mes <= 12; ++mes) admin.ok("abrir_periodo", {{"ruc", ruc}, {"ejercicio", anio}, {"mes", mes}});
  // Journal keys made from their codes: the cut lists them.
  sql("UPDATE public.subdiarios SET clave = CASE WHEN clave ~ '^[0-9a-f-]{36}$' THEN md5(codigo)::uuid::text "
      "ELSE clave END, version = md5('v' || codigo)::uuid WHERE ruc = $1",
      std::string(ruc));
  const std::string usuario(sql("SELECT id FROM public.usuarios_sistema").texto(0, 0));

  const auto carga = Reloj::now();
  if (auto r = su.comenzar(); !r) morir(db::mensaje_de_error(r.error()));
  sql.guion(fmt::format(fmt::runtime(sql_cargar), fmt::arg("n", lineas), fmt::arg("ruc", ruc), fmt::arg("usuario", usuario)));
  if (auto r = su.confirmar(); !r) morir(db::mensaje_de_error(r.error()));
  const std::string cartera(sql("SELECT count(*) FROM public.cartera_lineas WHERE ruc = $1", std::string(ruc)).texto(0, 0));
  const std::string aplicaciones(sql("SELECT count(*) FROM public.cartera_aplicaciones").texto(0, 0));
  const std::string cuentas(sql("SELECT count(*) FROM empresa_20100000001.plan_cuentas").texto(0, 0));
  fmt::print("One company made from \"base\" ({} accounts), 2020 to 2024: {} receivable and payable lines in {} vouchers\n"
             "of two lines, {} applications, 1,000 third parties as annexes, a tax document for every tenth invoice\n"
             "and a data sheet for every tenth collection; loaded in {:.1f} s. Median of up to three calls.\n",
             cuentas, cartera, lineas, aplicaciones, segundos(carga));
  std::fflush(stdout);

  const Json corte = {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 12}};
  zulk::bench::PicoBackends pico(sql);
  auto medir = [&](const char* cuando) {
    std::string respuesta;
    const double ms = milisegundos([&] { respuesta = admin.texto_sin_limite("consultar_cartera", corte); });
    std::size_t plano = 0;
    const double ms_plano = milisegundos([&] {
      plano = std::stoul(std::string(sql(sql_plano, std::string(ruc), std::string("2024-12-31")).texto(0, 0)));
    });
    fmt::print("{:<22} consultar_cartera {:>8.0f} ms, {:>6.1f} MB of JSON | plain read as JSON {:>7.0f} ms, {:>6.1f} MB | "
               "{:.2f}x plain ({})\n",
               cuando, ms, respuesta.size() / 1e6, ms_plano, plano / 1e6, ms / ms_plano, zulk::bench::carga());
    fmt::print("{:<22} checksum of the cut: md5 {}\n", "", zulk::bench::md5(respuesta));
    respuesta.clear();
    // The bell's overdue and observed counts for December read the whole view too.
    std::string alertas;
    const double ms_alertas = milisegundos([&] { alertas = admin.texto_sin_limite("alertas_zulk", corte); });
    fmt::print("{:<22} alertas_zulk for 2024-12 {:>8.0f} ms, md5 {} ({})\n", "", ms_alertas, zulk::bench::md5(alertas),
               zulk::bench::carga());
    std::fflush(stdout);
  };
  if (!solo_analizado) medir("right after the load");
  // Where the cut's time goes: the view's rows alone, and the same rows as JSON.
  if (!solo_analizado)
    for (const char* q : {"SELECT count(*) FROM public.cartera_lineas l WHERE l.ruc = $1 AND l.fecha <= '2024-12-31'",
                        "SELECT sum(length(to_jsonb(l)::text)) FROM public.cartera_lineas l WHERE l.ruc = $1 AND l.fecha <= '2024-12-31'",
                        "SELECT sum(length(l.tercero || l.nombre || l.numero || l.vence)) FROM public.cartera_lineas l WHERE l.ruc = $1 AND l.fecha <= '2024-12-31'",
                        "SELECT count(l.referencia_nota) FROM public.cartera_lineas l WHERE l.ruc = $1 AND l.fecha <= '2024-12-31'",
                        "SELECT count(l.version) FROM public.cartera_lineas l WHERE l.ruc = $1 AND l.fecha <= '2024-12-31'",
                        "SELECT count(l.comprobante) FROM public.cartera_lineas l WHERE l.ruc = $1 AND l.fecha <= '2024-12-31'"})
      fmt::print("  {:>6.0f} ms  {}\n", milisegundos([&] { sql(q, std::string(ruc)); }), q);
  auto plan = sql("EXPLAIN (COSTS OFF) SELECT * FROM public.cartera_lineas WHERE ruc = $1 AND fecha <= '2024-12-31'",
                  std::string(ruc));
  sql.guion("ANALYZE");
  medir("after ANALYZE");
  // The backend's memory for one more cut, beside the answer it sends.
  pico.empezar();
  const std::size_t bytes = admin.texto_sin_limite("consultar_cartera", corte).size();
  const long kib = pico.kib();
  const long total = pico.kib_total();
  fmt::print("{:<22} the database backend's peak rose by {:.1f} MB to {:.1f} MB for a cut of {:.1f} MB ({:.2f}x and {:.2f}x the "
             "answer)\n",
             "", kib * 1024 / 1e6, total * 1024 / 1e6, bytes / 1e6, kib * 1024.0 / static_cast<double>(bytes),
             total * 1024.0 / static_cast<double>(bytes));
  fmt::print("\nPlan of the view's filter, before ANALYZE:\n");
  for (int f = 0; f < plan.filas(); ++f) fmt::print("  {}\n", plan.texto(f, 0));
  plan = sql("EXPLAIN (COSTS OFF) SELECT * FROM public.cartera_lineas WHERE ruc = $1 AND fecha <= '2024-12-31'",
             std::string(ruc));
  fmt::print("after ANALYZE:\n");
  for (int f = 0; f < plan.filas(); ++f) fmt::print("  {}\n", plan.texto(f, 0));

  // "registrar" of 500 open invoices of one party, dated in December 2024.
  const std::string general = "General";
  Json items = Json::array();
  for (int k = 0; k < 500; ++k) {
    const std::string id = fmt::format("5a000000-0000-4000-8000-{:012}", k);
    admin.ok("contabilizar", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 12},
                              {"datos", {{"id", id}, {"fecha", "2024-12-02"}, {"subdiario", general}, {"glosa", "Venta"},
                                         {"lineas", {{{"cuenta", "1212"}, {"debe", "10.00"}, {"haber", "0.00"},
                                                      {"rucTercero", "20999999999"}, {"razonSocial", "Cliente"}},
                                                     {{"cuenta", "7011"}, {"debe", "0.00"}, {"haber", "10.00"}}}}}}});
    items.push_back({{"asiento", id}, {"linea", 1}, {"revision", 1}, {"version", nullptr}, {"importe", "10.00"}});
  }
  sql.guion("ANALYZE public.comprobantes, public.partidas");
  const auto t = Reloj::now();
  admin.ok("operar_cartera", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 12},
                              {"datos", {{"accion", "registrar"}, {"id", "5b000000-0000-4000-8000-000000000001"},
                                         {"fecha", "2024-12-20"}, {"subdiario", general}, {"cuenta", "1041"}, {"medio", "003"},
                                         {"referencia", "OP-500"}, {"items", items}, {"revision", true}}}});
  fmt::print("\noperar_cartera \"registrar\" of 500 items (a 501-line voucher, 500 applications): {:.0f} ms\n",
             segundos(t) * 1000);
  std::error_code e;
  fs::remove_all(casa, e);
  return 0;
}
