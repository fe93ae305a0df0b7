// The period package and the registers on a company made from the "base" chart (PCGE): the
// twelve months of 2024, each with 5,000 vouchers, 2,000 of them booking a tax document
// (1,400 purchases and 600 sales, nine in ten from SIRE with their CAR, one in ten made by its
// voucher), plus the month's archived purchase register. Measured through the commands after
// ANALYZE: reportes_periodo for December (the month alone, with the other eleven months'
// books, and with their trial balances only) and registros_meses for the twelve months, each
// with its time and reply size.
//
//   bench_periodo [folder] [sire|ple]
//                            with a folder, the replies are written there for bench/periodo_pagina.mjs,
//                            and the company's backup (password "clave-bench-paquete") for the
//                            Chromium benchmarks (bench/paquete_pagina.mjs, bench/archivos_pagina.mjs);
//                            "sire" loads December alone with 50,000 vouchers, each booking a purchase,
//                            and SUNAT's proposal of the same 50,000 purchases (one in ten with another
//                            total); "ple" December alone with about 100,000 journal lines
//
// The vouchers, documents and links are bulk-loaded by SQL as the rows posting and the SIRE
// intake write; the generator is a function of the row number alone, the same on every run.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "comun.hpp"
#include "equipo.hpp"
#include "servidor.hpp"
#include "respaldos/escritura.hpp"
#include "sire/archivo.hpp"
#include "sire/preliminar.hpp"

namespace fs = std::filesystem;
using namespace zulk;
using comandos::Json;
using zulk::bench::miles;
using zulk::bench::morir;
using zulk::bench::Reloj;
using zulk::bench::segundos;

namespace {

constexpr const char* ruc = "20100000001";
constexpr int anio = 2024;

// The months loaded and each month's vouchers, documents among them and purchases among those.
struct Forma {
  int desde;
  long por_mes;
  long documentos;
  long compras;
  bool propuesta;  // December's RCE proposal stored
};
constexpr Forma anual{1, 5'000, 2'000, 1'400, false};
constexpr Forma mes_sire{12, 50'000, 50'000, 50'000, true};
// Four lines a voucher on average, three a document's: 23,500 * 4 + 2,000 * 3.
constexpr Forma mes_ple{12, 25'500, 2'000, 1'400, false};

// Vouchers $1 .. $1 + $2 - 1 of month $4 of year $8: the first $3 book one document each ("C"
// purchase, the first $9 of them, "V" sale, in the journals $6 and $7), the rest ("O") have 2 to 6 lines in the journals $5.
constexpr const char* sql_asientos = R"(
CREATE TEMP TABLE gen_asientos ON COMMIT DROP AS
SELECT i, clase, make_date($8::int, $4::int, 1 + (abs(hashint8extended(i, 1)) % 28)::int) AS fecha,
       CASE clase WHEN 'C' THEN $6::text WHEN 'V' THEN $7::text
                  ELSE ($5::text[])[(1 + abs(hashint8extended(i, 2)) % cardinality($5::text[]))::int] END AS diario,
       base, round(base * 0.18) AS igv, base + round(base * 0.18) AS total, 2 + abs(hashint8extended(i, 3)) % 5 AS n
FROM (SELECT i, CASE WHEN i - $1 < $9 THEN 'C' WHEN i - $1 < $3 THEN 'V' ELSE 'O' END AS clase,
             100 + abs(hashint8extended(i, 4)) % 500000 AS base
      FROM generate_series($1::bigint, $1 + $2 - 1) i) g
)";
// Their lines in cents; the other vouchers' on the accounts $1, all on one side but the first.
constexpr const char* sql_lineas = R"(
CREATE TEMP TABLE gen_lineas ON COMMIT DROP AS
WITH otras AS (
  SELECT a.i, k, ($1::text[])[(1 + abs(hashint8extended(a.i * 16 + k, 5)) % cardinality($1::text[]))::int] AS cuenta,
         1 + abs(hashint8extended(a.i * 16 + k, 6)) % 500000 AS centavos
  FROM gen_asientos a, generate_series(2, a.n) k WHERE a.clase = 'O')
SELECT a.i, x.k AS secuencia, x.cuenta, x.debe, x.haber
FROM gen_asientos a
CROSS JOIN LATERAL (VALUES (1, '6011', a.base, 0::numeric), (2, '40111', a.igv, 0), (3, '4212', 0, a.total)) x(k, cuenta, debe, haber)
WHERE a.clase = 'C'
UNION ALL
SELECT a.i, x.k, x.cuenta, x.debe, x.haber
FROM gen_asientos a
CROSS JOIN LATERAL (VALUES (1, '1212', a.total, 0::numeric), (2, '40111', 0, a.igv), (3, '7011', 0, a.base)) x(k, cuenta, debe, haber)
WHERE a.clase = 'V'
UNION ALL
SELECT o.i, o.k, o.cuenta, o.centavos, 0 FROM otras o
UNION ALL
SELECT a.i, 1, ($1::text[])[(1 + abs(hashint8extended(a.i, 7)) % cardinality($1::text[]))::int], 0, t.total
FROM gen_asientos a JOIN (SELECT o.i, sum(o.centavos) AS total FROM otras o GROUP BY o.i) t USING (i)
)";
// The documents: nine in ten stored first as the SIRE intake stores them (amounts and CAR); the
// vouchers' own trigger then links those and makes the rest from the header ("Asiento"). $1 the company.
constexpr const char* sql_documentos = R"(
CREATE TEMP TABLE gen_documentos ON COMMIT DROP AS
SELECT a.i, d.tercero, d.serie, a.i::text AS numero,
       CASE WHEN a.i % 10 = 0 THEN 'Asiento' ELSE 'SIRE' END AS origen,
       jsonb_build_object('tipoDocumento', '01', 'serieDocumento', d.serie, 'referencia', a.i::text,
                          'fechaDocumento', a.fecha::text, 'rucTercero', d.tercero, 'razonSocial', 'Tercero ' || d.tercero,
                          'moneda', 'PEN', 'libro', CASE a.clase WHEN 'V' THEN 'RVIE' ELSE 'RCE' END)
         || CASE WHEN a.clase = 'V' THEN jsonb_build_object('tipoIdentidad', '6', 'identidad', d.tercero) ELSE '{}' END
         || CASE WHEN a.i % 10 = 0 THEN '{}'::jsonb
                 ELSE jsonb_build_object('base', (a.base / 100.0)::numeric(14, 2)::text, 'igv', (a.igv / 100.0)::numeric(14, 2)::text,
                                         'total', (a.total / 100.0)::numeric(14, 2)::text, 'descuentoBase', '0.00', 'descuentoIgv', '0.00',
                                         'car', CASE a.clase WHEN 'V' THEN $1 ELSE d.tercero END || '01' || d.serie || lpad(a.i::text, 10, '0')) END
         AS datos
FROM gen_asientos a
CROSS JOIN LATERAL (SELECT '20' || lpad((CASE a.clase WHEN 'V' THEN 300000 + a.i % 900 ELSE 100000 + a.i % 700 END)::text, 9, '0') AS tercero,
                           'F' || lpad((1 + a.i % 40)::text, 3, '0') AS serie) d
WHERE a.clase <> 'O'
)";
// $1 the company, $2 the author, $3 the month, $4 the year.
constexpr const char* sql_comprobantes = R"(
INSERT INTO public.comprobantes (id, ruc, ejercicio, mes, fecha, subdiario, numero, glosa, moneda, usuario, solicitud)
SELECT md5($1 || 'p' || a.i)::uuid, $1, $4::int, $3::int, a.fecha, a.diario,
       row_number() OVER (PARTITION BY a.diario ORDER BY a.i), g.glosa, 'PEN', $2::uuid,
       jsonb_build_object('id', md5($1 || 'p' || a.i)::uuid, 'fecha', a.fecha, 'subdiario', a.diario, 'glosa', g.glosa, 'lineas', l.lineas)
         || coalesce((SELECT jsonb_build_object('documentoComun', d.datos - 'libro' - 'car' - 'base' - 'igv' - 'total' - 'descuentoBase' - 'descuentoIgv')
                      FROM gen_documentos d WHERE d.i = a.i), '{}')
FROM gen_asientos a
CROSS JOIN LATERAL (SELECT CASE a.clase WHEN 'C' THEN 'Compra ' WHEN 'V' THEN 'Venta ' ELSE 'Operación ' END || a.i AS glosa) g
JOIN (SELECT x.i, jsonb_agg(jsonb_build_object('cuenta', x.cuenta, 'debe', (x.debe / 100.0)::numeric(14, 2)::text,
                                               'haber', (x.haber / 100.0)::numeric(14, 2)::text) ORDER BY x.secuencia) AS lineas
      FROM gen_lineas x GROUP BY x.i) l USING (i)
ORDER BY a.i
)";
// {0}: the company's chart.
constexpr const char* sql_partidas = R"(
INSERT INTO public.partidas (comprobante, ruc, secuencia, cuenta, descripcion, debe, haber)
SELECT md5($1 || 'p' || g.i)::uuid, $1, g.secuencia, g.cuenta, k.descripcion, (g.debe / 100.0)::numeric(14, 2), (g.haber / 100.0)::numeric(14, 2)
FROM gen_lineas g JOIN {0} k ON k.codigo = g.cuenta
ORDER BY g.i, g.secuencia
)";
constexpr const char* sql_tributarios = R"(
INSERT INTO public.documentos_tributarios (id, ruc, ejercicio, mes, datos, origen, usuario)
SELECT md5($1 || 'd' || d.i)::uuid, $1, $4::int, $3::int, d.datos, d.origen, $2::uuid FROM gen_documentos d WHERE d.origen = 'SIRE' ORDER BY d.i
)";
// The month's archived purchase register: the SIRE purchases with their CAR. $1 the company, $2 the month, $3 the year.
constexpr const char* sql_registro_sire = R"(
INSERT INTO public.sire_soportes (ruc, ejercicio, mes, libro, clase, origen, autor, archivos, contenido)
SELECT $1, $3::int, $2::int, 'RCE', 'registro', 'Archivo', 'Administrador', '[]',
       jsonb_build_object('documentos', jsonb_agg(d.datos - 'libro' ORDER BY d.i), 'observaciones', '[]'::jsonb)
FROM gen_documentos d WHERE d.origen = 'SIRE' AND d.datos ->> 'libro' = 'RCE'
)";
// SUNAT's proposal of the month's purchases as its TXT, those made by their voucher too, one in ten with a total one sol above the books'.
constexpr const char* sql_propuesta = R"(
SELECT string_agg(concat_ws('|', $1::text, 'BENCH', to_char(a.fecha, 'YYYYMM'), d.tercero || '01' || d.serie || lpad(a.i::text, 10, '0'),
                            to_char(a.fecha, 'DD/MM/YYYY'), '', '01', d.serie, '', d.numero, '', '6', d.tercero, 'Tercero ' || d.tercero, (a.base / 100.0)::numeric(14, 2),
                            (a.igv / 100.0)::numeric(14, 2), '', '', '', '', '', '', '', '',
                            ((a.total + CASE WHEN a.i % 10 = 5 THEN 100 ELSE 0 END) / 100.0)::numeric(14, 2), 'PEN', '1.000', ''),
                  E'\n' ORDER BY a.i) || E'\n'
FROM gen_asientos a JOIN gen_documentos d USING (i) WHERE a.clase = 'C'
)";

}  // namespace

int main(int argc, char** argv) {
  zulk::bench::nombre_programa = "bench_periodo";
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const fs::path salida = argc > 1 ? fs::path(argv[1]) : fs::path();
  const std::string pedida = argc > 2 ? argv[2] : "";
  if (argc > 3 || (pedida != "" && pedida != "sire" && pedida != "ple")) morir("use: bench_periodo [folder] [sire|ple]");
  const Forma forma = pedida == "sire" ? mes_sire : pedida == "ple" ? mes_ple : anual;
  if (!salida.empty()) fs::create_directories(salida);

  const fs::path casa = zulk::bench::carpeta_temporal("periodo");
  auto [o, servidor, pool] = zulk::bench::iniciar_con_esquema(casa);
  // A run that fails half-way still stops its server and removes its folder.
  static std::shared_ptr<db::ServidorEmbebido> en_marcha = servidor;
  static fs::path carpeta = casa;
  std::atexit([] {
    (void)en_marcha->detener();
    std::error_code ec;
    fs::remove_all(carpeta, ec);
  });
  auto conexion = pool->tomar();
  if (!conexion) morir(db::mensaje_de_error(conexion.error()));
  db::Conexion& su = **conexion;
  zulk::bench::Sql sql{su};
  auto valor = [&](const std::string& texto, auto&&... args) { return std::string(sql(texto, args...).texto(0, 0)); };
  zulk::bench::crear_usuario(su, "usuario0", true);
  const std::string usuario = valor("SELECT id FROM public.usuarios_sistema");
  // Statistics only where the benchmark takes them.
  sql("ALTER SYSTEM SET autovacuum = off");
  sql("SELECT pg_reload_conf()");
  zulk::bench::Equipo admin(casa / "equipo", o.puerto, pool, "usuario0");
  admin.ok("crear_empresa", {{"ruc", ruc}, {"nombre", "Bench"}, {"direccion", "Lima"}, {"moneda", "PEN"},
                             {"ejercicio", anio}, {"origen", "base"}});
  for (int mes = 1; mes <= 12; ++mes) admin.ok("abrir_periodo", {{"ruc", ruc}, {"ejercicio", anio}, {"mes", mes}});
  const std::string plan = fmt::format("empresa_{}.plan_cuentas", ruc);
  // The chart's leaves, never the destination, link or transfer accounts (9, 78, 79 and the
  // inventory and asset families), which a voucher moves only through a rule.
  const std::string universo = valor(fmt::format(
      "SELECT array_agg(k.codigo ORDER BY k.codigo)::text FROM {0} k WHERE k.codigo !~ '^(9|2[045689]|3[2-5]|61|7[289])' "
      "AND NOT EXISTS (SELECT FROM {0} h WHERE h.codigo <> k.codigo AND h.codigo LIKE k.codigo || '%')",
      plan));
  const std::string diarios = valor(
      "SELECT array_agg(s.clave ORDER BY s.codigo)::text FROM public.subdiarios s WHERE s.ruc = $1 "
      "AND NOT public.diario_de_compras(s) AND NOT public.diario_de_ventas(s) AND s.clave <> 'Apertura'",
      std::string(ruc));
  fmt::print("Company from \"base\" ({} accounts in the chart, {} leaves take the other vouchers' lines); months {} to 12 of {}, "
             "{} vouchers a month, {} of them with a document ({} purchases).\n",
             valor("SELECT count(*) FROM " + plan), std::count(universo.begin(), universo.end(), ',') + 1, forma.desde, anio,
             miles(forma.por_mes), miles(forma.documentos), miles(forma.compras));

  const auto t_carga = Reloj::now();
  std::string propuesta;
  for (int mes = forma.desde; mes <= 12; ++mes) {
    if (auto r = su.comenzar(); !r) morir(db::mensaje_de_error(r.error()));
    const auto primero = static_cast<std::int64_t>((mes - 1) * forma.por_mes);
    sql(sql_asientos, primero, static_cast<std::int64_t>(forma.por_mes), static_cast<std::int64_t>(forma.documentos), mes,
        diarios, std::string("Compras"), std::string("Ventas"), anio, static_cast<std::int64_t>(forma.compras));
    sql(sql_lineas, universo);
    sql(sql_documentos, std::string(ruc));
    sql(sql_tributarios, std::string(ruc), usuario, mes, anio);
    sql(sql_comprobantes, std::string(ruc), usuario, mes, anio);
    sql(fmt::format(sql_partidas, plan), std::string(ruc));
    sql(sql_registro_sire, std::string(ruc), mes, anio);
    if (forma.propuesta && mes == 12) propuesta = valor(sql_propuesta, std::string(ruc));
    if (auto r = su.confirmar(); !r) morir(db::mensaje_de_error(r.error()));
  }
  if (forma.propuesta) {
    // Through the readers and the store the proposal's upload takes.
    const comandos::Periodo diciembre{ruc, anio, 12};
    comandos::Propuesta p;
    if (auto r = sire::leer_txt_propuesta(p, propuesta, ruc, fmt::format("{}12", anio), "", comandos::Libro::RCE); !r) morir(r.error());
    auto sesion = admin.estado->pool_sesion.copiar();
    auto anterior = sire::version_preliminar(*sesion, diciembre, comandos::Libro::RCE);
    if (!anterior) morir(anterior.error());
    if (auto r = sire::guardar_propuesta(*sesion, diciembre, comandos::Libro::RCE, "Archivo", p, *anterior); !r) morir(r.error());
    fmt::print("December's RCE proposal: {} rows ({:.1f} MB of TXT).\n", miles(static_cast<long long>(p.documentos.size())),
               propuesta.size() / 1e6);
  }
  const double s_carga = segundos(t_carga);
  sql("ANALYZE");
  fmt::print("Loaded in {:.0f} s and analysed: {} vouchers, {} lines, {} tax documents ({} from SIRE), {} links; database {}.\n\n",
             s_carga, miles(std::stoll(valor("SELECT count(*) FROM public.comprobantes"))),
             miles(std::stoll(valor("SELECT count(*) FROM public.partidas"))),
             miles(std::stoll(valor("SELECT count(*) FROM public.documentos_tributarios"))),
             miles(std::stoll(valor("SELECT count(*) FROM public.documentos_tributarios WHERE origen = 'SIRE'"))),
             miles(std::stoll(valor("SELECT count(*) FROM public.documentos_asientos"))),
             valor("SELECT pg_size_pretty(pg_database_size('zulk'))"));

  Json once = Json::array();
  for (int m = 1; m <= 11; ++m) once.push_back(m);
  Json doce = once;
  doce.push_back(12);
  struct Caso {
    const char* nombre;
    const char* comando;
    Json argumentos;
    const char* archivo;
  };
  const Caso casos[] = {
      {"reportes_periodo, December alone, with references", "reportes_periodo",
       {{"ruc", ruc}, {"ejercicio", anio}, {"mes", 12}, {"referencias", true}, {"meses", nullptr}, {"soloBalances", false}}, "mes.json"},
      {"reportes_periodo, December with the books of months 1-11", "reportes_periodo",
       {{"ruc", ruc}, {"ejercicio", anio}, {"mes", 12}, {"referencias", false}, {"meses", once}, {"soloBalances", false}}, "libros.json"},
      {"reportes_periodo, December with the trial balances of months 1-11", "reportes_periodo",
       {{"ruc", ruc}, {"ejercicio", anio}, {"mes", 12}, {"referencias", false}, {"meses", once}, {"soloBalances", true}}, "balances.json"},
      {"registros_meses, the twelve months", "registros_meses", {{"ruc", ruc}, {"ejercicio", anio}, {"meses", doce}}, "registros.json"},
  };
  for (const auto& c : casos) {
    std::string texto;
    const double ms = zulk::bench::milisegundos([&] { texto = admin.texto(c.comando, c.argumentos); });
    fmt::print("{:<66} median {:8.0f} ms, reply {:6.1f} MB\n", c.nombre, ms, texto.size() / 1e6);
    if (!salida.empty()) std::ofstream(salida / c.archivo, std::ios::binary) << texto;
  }
  // The month statement's parts inside the database, as the user's own role.
  const std::string rol = valor("SELECT format('%I', public.zulk_role('usuario0'))");
  fmt::print("\nDecember's month statement, part by part inside the database:\n");
  for (const char* parte : {"public.consulta_diario($1, $2, $3)", "public.referencias_diario51($1, $2, $3)::text",
                            "public.balance_comprobacion($1, $2, $3)::text", "public.estados_financieros($1, $2, $3)::text"}) {
    std::string largo;
    const double ms = zulk::bench::milisegundos([&] {
      if (auto r = su.comenzar(); !r) morir(db::mensaje_de_error(r.error()));
      sql("SET LOCAL SESSION AUTHORIZATION " + rol);
      largo = valor(fmt::format("SELECT length({})", parte), std::string(ruc), anio, 12);
      (void)su.deshacer();
    });
    fmt::print("  {:<48} median {:8.0f} ms, {:6.1f} MB of text\n", parte, ms, std::stod(largo) / 1e6);
  }
  {
    // Internal to the statements' data, so read as the owner.
    const double ms = zulk::bench::milisegundos(
        [&] { valor("SELECT count(public.panorama_destinos($1, $2, m)) FROM generate_series(1, 12) m", std::string(ruc), anio); });
    fmt::print("    of which its 12 destination overviews (public.panorama_destinos): median {:.0f} ms\n", ms);
  }
  if (!salida.empty()) {
    // The company as a backup file, for a program to import and a browser to drive.
    auto archivo = respaldos::instantanea_respaldo(*pool, {salida, "manual", "clave-bench-paquete", std::string(ruc), std::nullopt, nullptr});
    if (!archivo) morir(archivo.error().texto);
    fmt::print("\nReplies and the company's backup {} written to {}.\n", archivo->filename().string(), salida.string());
  }
  return 0;
}
