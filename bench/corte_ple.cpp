// The electronic books' cut of one company made from the "base" chart (PCGE, 1,961 accounts):
// twelve months of 2024 with 20,000 journal lines each (two-line vouchers: an invoice or purchase
// on 1212 or 4212 and its collection or payment, each applied to the one before), and the
// receivables and payables of 2023 as well, so that the cut reads 200,000 receivable and payable
// lines. `corte_ple` for December through the dispatcher: its time and reply size after ANALYZE,
// its checksum, beside the same rows read plainly as JSON in the database (the floor) and each
// of its parts alone in the database (the month's statement is the journal, the trial balance
// and the statement source of the month). Keys, times and authors are made from the row
// numbers, so that the reply is the same from run to run.
//
//   bench_corte_ple [lines a month, default 20000] [receivable and payable lines of 2023, default 80000]
//
// The bulk is loaded by SQL as the rows posting writes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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
using zulk::bench::milisegundos;
using zulk::bench::morir;
using zulk::bench::Reloj;
using zulk::bench::segundos;

namespace {

constexpr const char* ruc = "20100000001";

// Vouchers {desde}..{hasta} of year {anio}, {por_mes} a month: an even i is an invoice (1212
// debit) or a purchase (4212 credit), the odd i after it collects or pays it against 1041.
const std::string sql_cargar = R"(
CREATE TEMP TABLE gen ON COMMIT DROP AS
SELECT i, (i / 2) % 2 = 0 AS cobrar,
       make_date({anio}, 1 + least(11, ((i - {desde}) / {por_mes}))::int, 1 + ((i / 2) % 27)::int + (i % 2)::int) AS fecha,
       lpad((20000000000 + (i / 2) % 1000)::text, 11, '0') AS tercero,
       ((1 + abs(hashint8extended(i / 2, 7)) % 500000) / 100.0)::numeric(14, 2) AS importe
FROM generate_series({desde}, {hasta} - 1) i;
)" + std::string(bench::sql_cartera_asientos) + R"(
-- A purchase or sales document for every tenth invoice or purchase, linked to it.
INSERT INTO public.documentos_tributarios (id, ruc, ejercicio, mes, datos, origen, usuario)
SELECT md5('d' || g.i)::uuid, '{ruc}', extract(year FROM g.fecha)::int, extract(month FROM g.fecha)::int,
       jsonb_build_object('libro', CASE WHEN g.cobrar THEN 'RVIE' ELSE 'RCE' END, 'rucTercero', g.tercero,
                          'razonSocial', 'Tercero ' || g.tercero, 'tipoDocumento', '01', 'serieDocumento', 'F001',
                          'referencia', (g.i / 2)::text, 'fechaDocumento', g.fecha::text, 'moneda', 'PEN',
                          'base', g.importe::text, 'igv', '0.00', 'total', g.importe::text),
       'Asiento', '{usuario}'::uuid
FROM gen g WHERE g.i % 20 IN (0, 2);
INSERT INTO public.documentos_asientos (ruc, documento, comprobante)
SELECT '{ruc}', md5('d' || g.i)::uuid, md5('c' || g.i)::uuid FROM gen g WHERE g.i % 20 IN (0, 2);
)" + bench::sql_cartera_aplicaciones;

// The floor: the rows the cut returns, read plainly as JSON in the database: the year's vouchers
// with their lines, the receivable and payable lines up to December with their request lines,
// the applications, the month's documents and the chart.
constexpr const char* sql_plano = R"(
SELECT length(json_build_object(
  'comprobantes', (SELECT json_agg(json_build_object('id', c.id, 'fecha', c.fecha, 'numero', c.numero, 'glosa', c.glosa,
                                                     'lineas', (SELECT json_agg(json_build_object('cuenta', p.cuenta, 'debe', p.debe,
                                                                                                  'haber', p.haber, 'anexo', p.anexo)
                                                                                ORDER BY p.secuencia)
                                                                FROM public.partidas p WHERE p.comprobante = c.id))
                                   ORDER BY c.mes, c.fecha, c.id)
                   FROM public.comprobantes c WHERE c.ruc = $1 AND c.ejercicio = 2024),
  'movimientos', (SELECT json_agg(json_build_object('asiento', p.comprobante, 'linea', p.secuencia, 'fecha', c.fecha,
                                                    'cuenta', p.cuenta, 'debe', p.debe, 'haber', p.haber,
                                                    'linea_solicitud', c.solicitud #> ARRAY['lineas', (p.secuencia - 1)::text])
                                  ORDER BY c.fecha, p.comprobante, p.secuencia)
                  FROM public.partidas p JOIN public.comprobantes c ON c.id = p.comprobante AND c.ruc = p.ruc
                  WHERE p.ruc = $1 AND left(p.cuenta, 2) IN ('12', '42') AND c.fecha <= '2024-12-31'),
  'aplicaciones', (SELECT json_agg(a ORDER BY a.fecha, a.creado, a.id) FROM public.cartera_aplicaciones a
                   WHERE a.ruc = $1 AND a.fecha <= '2024-12-31'),
  'documentos', (SELECT json_agg(d ORDER BY d.id) FROM public.documentos_tributarios d
                 WHERE d.ruc = $1 AND d.ejercicio = 2024 AND d.mes = 12),
  'plan', (SELECT json_agg(p ORDER BY p.codigo) FROM empresa_20100000001.plan_cuentas p))::text)
)";

}  // namespace

int main(int argc, char** argv) {
  zulk::bench::nombre_programa = "bench_corte_ple";
  const long por_mes = (argc > 1 ? std::max(200L, std::atol(argv[1])) : 20'000) / 2 * 2;
  // One receivable or payable line a voucher: 2023 holds these many two-line vouchers.
  const long previas = (argc > 2 ? std::max(0L, std::atol(argv[2])) : 80'000) / 2 * 2;
  const fs::path casa = zulk::bench::carpeta_temporal("corte-ple");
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
                             {"ejercicio", 2023}, {"origen", "base"}});
  for (int mes = 1; mes <= 12; ++mes) admin.ok("abrir_periodo", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes}});
  // Journal keys made from their codes: the cut lists them.
  sql("UPDATE public.subdiarios SET clave = CASE WHEN clave ~ '^[0-9a-f-]{36}$' THEN md5(codigo)::uuid::text "
      "ELSE clave END, version = md5('v' || codigo)::uuid WHERE ruc = $1",
      std::string(ruc));
  const std::string usuario(sql("SELECT id FROM public.usuarios_sistema").texto(0, 0));
  sql.guion(fmt::format("INSERT INTO public.terceros (ruc, codigo, nombre, tipo, persona, documento, numero) "
                    "SELECT '{}', 'T' || k, 'Tercero ' || k, 'Otro', 'Jurídica', 'RUC', (20000000000 + k)::text "
                    "FROM generate_series(0, 999) k",
                    ruc));

  // 2023 as one block of vouchers spread over its months, then the twelve months of 2024.
  const long vouchers_2024 = por_mes / 2 * 12;
  const long vouchers_2023 = previas;
  const auto carga = Reloj::now();
  auto cargar = [&](int anio, long desde, long hasta, long por_mes_vouchers) {
    if (hasta <= desde) return;
    if (auto r = su.comenzar(); !r) morir(db::mensaje_de_error(r.error()));
    sql.guion(fmt::format(fmt::runtime(sql_cargar), fmt::arg("anio", anio), fmt::arg("desde", desde), fmt::arg("hasta", hasta),
                      fmt::arg("por_mes", std::max(1L, por_mes_vouchers)), fmt::arg("ruc", ruc), fmt::arg("usuario", usuario)));
    if (auto r = su.confirmar(); !r) morir(db::mensaje_de_error(r.error()));
  };
  cargar(2023, 0, vouchers_2023, (vouchers_2023 + 11) / 12 / 2 * 2 + 2);
  cargar(2024, vouchers_2023, vouchers_2023 + vouchers_2024, por_mes / 2);
  sql.guion("ANALYZE");
  const std::string lineas(sql("SELECT count(*) FROM public.partidas WHERE ruc = $1", std::string(ruc)).texto(0, 0));
  const std::string diciembre(sql("SELECT count(*) FROM public.partidas p JOIN public.comprobantes c ON c.id = p.comprobante "
                                  "WHERE c.ruc = $1 AND c.ejercicio = 2024 AND c.mes = 12",
                                  std::string(ruc))
                                  .texto(0, 0));
  const std::string cartera(sql("SELECT count(*) FROM public.cartera_lineas WHERE ruc = $1", std::string(ruc)).texto(0, 0));
  const std::string documentos(sql("SELECT count(*) FROM public.documentos_tributarios WHERE ruc = $1 AND ejercicio = 2024 AND mes = 12",
                                   std::string(ruc))
                                   .texto(0, 0));
  const std::string cuentas(sql("SELECT count(*) FROM empresa_20100000001.plan_cuentas").texto(0, 0));
  fmt::print("One company made from \"base\" ({} accounts): {} journal lines in two-line vouchers, {} of them a month in 2024\n"
             "(December: {}), {} receivable and payable lines up to December 2024 (2023 included), an application for\n"
             "every collection or payment, {} purchase and sales documents in December; loaded and analysed in {:.1f} s.\n"
             "Median of up to five calls.\n\n",
             cuentas, lineas, por_mes, diciembre, cartera, documentos, segundos(carga));
  std::fflush(stdout);

  const Json corte = {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 12}};
  std::size_t bytes = 0;
  std::string texto;
  const double ms = milisegundos(
      [&] {
        texto = admin.texto_sin_limite("corte_ple", corte);
        bytes = texto.size();
      },
      30'000);
  const Json j = Json::parse(texto);
  fmt::print("corte_ple, checksum of the reply: md5 {}; of its receivables: md5 {}\n", zulk::bench::md5(texto),
             zulk::bench::md5(j["cartera"].dump()));
  std::fflush(stdout);
  texto.clear();
  std::size_t plano = 0;
  const double ms_plano = milisegundos(
      [&] { plano = std::stoul(std::string(sql(sql_plano, std::string(ruc)).texto(0, 0))); }, 30'000);
  fmt::print("corte_ple, December 2024:          {:>8.0f} ms, {:>6.1f} MB of JSON ({} vouchers of the month, {} of earlier months,\n"
             "                                   {} receivable and payable lines, {} applications, {} accounts in the chart)\n",
             ms, bytes / 1e6, j["comprobantes"].size(), j["anteriores"].size(), j["cartera"]["movimientos"].size(),
             j["cartera"]["aplicaciones"].size(), j["plan"].size());
  fmt::print("  the same rows read plainly as JSON: {:>8.0f} ms, {:>6.1f} MB | corte_ple {:.2f}x that floor ({})\n", ms_plano,
             plano / 1e6, ms / ms_plano, zulk::bench::carga());
  // Its parts alone, inside the database as the user's own role.
  const std::string rol(sql("SELECT format('%I', public.zulk_role('admin'))").texto(0, 0));
  auto parte = [&](const char* nombre, const std::string& llamada) {
    std::size_t b = 0;
    const double ms_parte = milisegundos([&] {
      if (auto r = su.comenzar(); !r) morir(db::mensaje_de_error(r.error()));
      sql.guion("SET LOCAL SESSION AUTHORIZATION " + rol);
      // A function may answer in pieces, one a row.
      b = std::stoul(std::string(
          sql("SELECT sum(length(v::text)) FROM (SELECT " + llamada + " AS v) s", std::string(ruc)).texto(0, 0)));
      (void)su.deshacer();
    });
    fmt::print("  {:<32} {:>8.0f} ms, {:>6.1f} MB\n", nombre, ms_parte, b / 1e6);
    std::fflush(stdout);
  };
  parte("public.cartera_corte", "public.cartera_corte($1, 2024, 12)");
  parte("public.consulta_diario, December", "public.consulta_diario($1, 2024, 12)");
  parte("public.consulta_diario, November", "public.consulta_diario($1, 2024, 11)");
  parte("public.diario_compacto, 1 to 11", "public.diario_compacto($1, 2024, ARRAY[1,2,3,4,5,6,7,8,9,10,11])");
  parte("public.estados_financieros", "public.estados_financieros($1, 2024, 12)");
  parte("public.balance_comprobacion", "public.balance_comprobacion($1, 2024, 12)");
  parte("public.listar_documentos, sales", "public.listar_documentos($1, 2024, 12, '140000')");
  fmt::print("  the earlier months' journal:     {:>8.1f} MB of the reply\n", j["anteriores"].dump().size() / 1e6);
  std::error_code e;
  fs::remove_all(casa, e);
  return 0;
}
