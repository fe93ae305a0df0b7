// The statement data of a company made from the "base" chart, on two years of 5,000 vouchers a
// month (about 600,000 journal lines on 2,000 accounts), without and with destination rules:
// the time and size of `estados_financieros`, a plain GROUP BY over the same lines, the share
// spent in the per-month destination overviews, before and after the tables are analysed; and
// `hledger balance --monthly` on the same postings, its per-account sums checked against ours.
//
//   bench_estados [vouchers a month] [vouchers a month with rules]   (default 5,000 and 500)
//
// The vouchers are bulk-loaded by SQL as the rows `contabilizar` writes for such requests; with
// rules, their destination lines are then computed by the database's own posting function.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "comun.hpp"
#include "equipo.hpp"
#include "servidor.hpp"
#include "db/pool.hpp"

namespace fs = std::filesystem;
using namespace zulk;
using comandos::Json;
using zulk::bench::miles;
using zulk::bench::morir;
using zulk::bench::Reloj;
using zulk::bench::segundos;
// Slow calls are timed fewer times.
const auto milisegundos = [](auto&& f) { return zulk::bench::milisegundos(f, 20'000); };

namespace {

constexpr int cuentas_objetivo = 2'000;  // accounts with movements

// The standard output of a program run without a shell; nothing when it fails.
std::optional<std::string> salida_de(const std::vector<std::string>& argumentos) {
  int tubo[2];
  if (pipe(tubo) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    dup2(tubo[1], 1);
    close(tubo[0]);
    close(tubo[1]);
    std::vector<char*> argv;
    for (const auto& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(tubo[1]);
  std::string salida;
  char buf[65536];
  for (ssize_t n; (n = read(tubo[0], buf, sizeof buf)) > 0;) salida.append(buf, static_cast<std::size_t>(n));
  close(tubo[0]);
  int estado = 0;
  waitpid(pid, &estado, 0);
  if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) return std::nullopt;
  return salida;
}

// A decimal text ("-1234.5") in cents.
long long centavos(const std::string& t) {
  std::size_t i = 0;
  const bool negativo = !t.empty() && t[0] == '-';
  if (negativo) ++i;
  long long entero = 0, fraccion = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) entero = entero * 10 + (t[i] - '0');
  if (i < t.size() && t[i] == '.') {
    int cifras = 0;
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9' && cifras < 2; ++i, ++cifras) fraccion = fraccion * 10 + (t[i] - '0');
    if (cifras == 1) fraccion *= 10;
  }
  return (negativo ? -1 : 1) * (entero * 100 + fraccion);
}

std::string importe(long long c) {
  return fmt::format("{}{}.{:02}", c < 0 ? "-" : "", (c < 0 ? -c : c) / 100, (c < 0 ? -c : c) % 100);
}

// Vouchers $3..$4 of year $1, month $2: 2 to 8 lines on accounts of $5, one side against the
// other, in the journals $6. Computed from the voucher number alone, the same on every run.
constexpr const char* sql_generar = R"(
CREATE TEMP TABLE gen_lineas ON COMMIT DROP AS
WITH v AS (
  SELECT i, 2 + abs(hashint8extended(i, 1)) % 7 AS n, 1 + abs(hashint8extended(i, 3)) % 28 AS dia,
         ($6::text[])[(1 + abs(hashint8extended(i, 4)) % cardinality($6::text[]))::int] AS diario,
         abs(hashint8extended(i, 5)) % 2 = 0 AS al_debe
  FROM generate_series($3::bigint, $4::bigint - 1) i),
o AS (
  SELECT v.i, k, ($5::text[])[(1 + abs(hashint8extended(v.i * 16 + k, 6)) % cardinality($5::text[]))::int] AS cuenta,
         1 + abs(hashint8extended(v.i * 16 + k, 7)) % 500000 AS centavos
  FROM v, generate_series(2, v.n) k),
l AS (
  SELECT o.i, o.k, o.cuenta, o.centavos, v.al_debe FROM o JOIN v USING (i)
  UNION ALL
  SELECT v.i, 1, ($5::text[])[(1 + abs(hashint8extended(v.i, 8)) % cardinality($5::text[]))::int], t.total, NOT v.al_debe
  FROM v JOIN (SELECT o.i, sum(o.centavos) AS total FROM o GROUP BY o.i) t USING (i))
SELECT v.i, make_date($1::int, $2::int, v.dia::int) AS fecha, v.diario, l.k::int AS secuencia, l.cuenta,
       CASE WHEN l.al_debe THEN (l.centavos / 100.0)::numeric(14, 2) ELSE 0 END AS debe,
       CASE WHEN l.al_debe THEN 0 ELSE (l.centavos / 100.0)::numeric(14, 2) END AS haber
FROM l JOIN v USING (i)
)";
// $1 the company, $2 the author, $3 year, $4 month; {0} is the company's chart.
// The requests of the generated vouchers, as the page would send them. $1 the company.
constexpr const char* solicitudes = R"(
SELECT g.i, g.fecha, g.diario,
       jsonb_build_object('id', md5($1 || 'e' || g.i)::uuid, 'fecha', g.fecha, 'subdiario', g.diario,
                          'glosa', 'Operación ' || (g.i + 1), 'lineas', g.lineas)
         || coalesce((SELECT jsonb_build_object('destinos', d.destinos) FROM gen_destinos d WHERE d.i = g.i), '{}') AS solicitud
FROM (SELECT i, fecha, diario,
             jsonb_agg(jsonb_build_object('cuenta', cuenta, 'debe', debe::text, 'haber', haber::text) ORDER BY secuencia) AS lineas
      FROM gen_lineas GROUP BY i, fecha, diario) g
)";
// One of them, with destination lines when there are.
const std::string sql_solicitud =
    std::string("SELECT s.solicitud::text FROM (") + solicitudes + ") s ORDER BY s.solicitud ? 'destinos' DESC, s.i LIMIT 1";
// $1 the company, $2 the author, $3 year, $4 month: numbered after what the month holds.
const std::string sql_comprobantes = std::string(R"(
INSERT INTO public.comprobantes (id, ruc, ejercicio, mes, fecha, subdiario, numero, glosa, moneda, usuario, solicitud)
SELECT md5($1 || 'e' || s.i)::uuid, $1, $3, $4, s.fecha, s.diario,
       coalesce((SELECT max(c.numero) FROM public.comprobantes c
                 WHERE c.ruc = $1 AND c.ejercicio = $3 AND c.mes = $4 AND c.subdiario = s.diario), 0)
         + row_number() OVER (PARTITION BY s.diario ORDER BY s.i),
       'Operación ' || (s.i + 1), 'PEN', $2::uuid, s.solicitud
FROM ()") + solicitudes + ") s ORDER BY s.i";
constexpr const char* sql_partidas = R"(
INSERT INTO public.partidas (comprobante, ruc, secuencia, cuenta, descripcion, debe, haber)
SELECT md5($1 || 'e' || g.i)::uuid, $1, g.secuencia, g.cuenta, k.descripcion, g.debe, g.haber
FROM gen_lineas g JOIN {0} k ON k.codigo = g.cuenta
ORDER BY g.i, g.secuencia
)";
// The destination lines posting adds to the vouchers that move an origin account with a rule
// applied at posting, computed by posting's own function; none without rules. {0}: the chart.
constexpr const char* sql_generar_destinos = R"(
CREATE TEMP TABLE gen_destinos ON COMMIT DROP AS
SELECT g.i, public.lineas_destino($1, jsonb_agg(jsonb_build_object('secuencia', g.secuencia, 'cuenta', g.cuenta,
                                                                   'debe', g.debe, 'haber', g.haber) ORDER BY g.secuencia)) AS destinos
FROM gen_lineas g JOIN {0} k ON k.codigo = g.cuenta
WHERE $2 AND jsonb_array_length(public.regla_destino(k.configuracion)) > 0
  AND coalesce(k.configuracion ->> 'modoDestino', 'asiento') = 'asiento'
GROUP BY g.i
)";
constexpr const char* sql_partidas_destino = R"(
INSERT INTO public.partidas (comprobante, ruc, secuencia, cuenta, descripcion, debe, haber)
SELECT md5($1 || 'e' || d.i)::uuid, $1, n.n + e.orden, e.linea ->> 'cuenta', k.descripcion,
       (e.linea ->> 'debe')::numeric, (e.linea ->> 'haber')::numeric
FROM gen_destinos d
JOIN (SELECT g.i, count(*) AS n FROM gen_lineas g GROUP BY g.i) n ON n.i = d.i
CROSS JOIN LATERAL jsonb_array_elements(d.destinos) WITH ORDINALITY AS e(linea, orden)
JOIN {0} k ON k.codigo = e.linea ->> 'cuenta'
)";
// The same monthly sums, as plain SQL.
constexpr const char* sql_agrupar = R"(
SELECT c.ejercicio, c.mes, p.cuenta, sum(p.debe), sum(p.haber)
FROM public.comprobantes c JOIN public.partidas p ON p.comprobante = c.id
WHERE c.ruc = $1 AND (c.ejercicio = 2023 OR (c.ejercicio = 2024 AND c.mes <= 12))
GROUP BY c.ejercicio, c.mes, p.cuenta
)";

// What estados_financieros reads besides the overviews: every account's monthly sums.
constexpr const char* sql_saldos = R"(
SELECT s.cuenta, jsonb_agg(jsonb_build_object('anio', s.ejercicio, 'mes', s.mes, 'debe', round(s.debe, 2)::text,
                                              'haber', round(s.haber, 2)::text) ORDER BY s.ejercicio, s.mes)
FROM zulk_derivados.saldos_mensuales s
WHERE s.ruc = $1 AND (s.ejercicio = 2023 OR (s.ejercicio = 2024 AND s.mes <= 12))
GROUP BY s.cuenta
)";

struct Medida {
  double comando_ms, funcion_ms, saldos_ms, agrupar_ms, panoramas_ms;
  std::size_t bytes, cuentas, meses;
};

}  // namespace

int main(int argc, char** argv) {
  zulk::bench::nombre_programa = "bench_estados";
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const long por_mes = argc > 1 ? std::max(10L, std::atol(argv[1])) : 5'000;
  // With rules the destination overviews grow with the square of the months' size; the second
  // company is smaller unless told otherwise.
  const long por_mes_reglas = argc > 2 ? std::max(10L, std::atol(argv[2])) : std::min(por_mes, 500L);

  const fs::path casa = zulk::bench::carpeta_temporal("estados");
  auto [o, servidor, pool] = zulk::bench::iniciar_con_esquema(casa);
  // A run that fails half-way still stops its server.
  static std::shared_ptr<db::ServidorEmbebido> en_marcha = servidor;
  std::atexit([] { (void)en_marcha->detener(); });
  auto conexion = pool->tomar();
  if (!conexion) morir(db::mensaje_de_error(conexion.error()));
  db::Conexion& su = **conexion;
  zulk::bench::Sql sql{su};
  zulk::bench::crear_usuario(su, "usuario0", true);
  const std::string usuario(sql("SELECT id FROM public.usuarios_sistema").texto(0, 0));
  const std::string rol(sql("SELECT format('%I', public.zulk_role('usuario0'))").texto(0, 0));
  // Statistics only where the benchmark takes them: right after a bulk load autovacuum has
  // not analysed the tables yet.
  sql.guion("ALTER SYSTEM SET autovacuum = off");
  sql.guion("SELECT pg_reload_conf()");
  zulk::bench::Equipo admin(casa / "equipo", o.puerto, pool, "usuario0");

  fmt::print("Two years (2023, 2024) of {} vouchers a month ({} with destination rules) of 2 to 8 lines, on a company\n"
             "made from \"base\"; estados_financieros is called for December 2024 (the whole of 2024 and of 2023).\n\n",
             por_mes, por_mes_reglas);
  const char* rucs[] = {"20100000001", "20100000002"};
  fs::path archivo_diario = casa / "diario.ledger";
  std::map<std::string, long long> sumas_nuestras;  // "account month" → debe − haber, first company
  long long lineas_diario = 0;
  for (int empresa = 0; empresa < 2; ++empresa) {
    const std::string ruc = rucs[empresa];
    const bool reglas = empresa == 1;
    admin.ok("crear_empresa", {{"ruc", ruc}, {"nombre", reglas ? "Con reglas" : "Sin reglas"}, {"direccion", "Lima"},
                               {"moneda", "PEN"}, {"ejercicio", 2023}, {"origen", "base"}});
    for (int mes = 1; mes <= 12; ++mes) admin.ok("abrir_periodo", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes}});
    const std::string plan = "empresa_" + ruc + ".plan_cuentas";
    // Sub-accounts under leaves of the chart until 2,000 accounts take movements; never the
    // destination, link or transfer accounts (9, 78, 79 and the inventory and asset families),
    // which a voucher moves only through a rule or a hand-entered pair.
    sql.guion(fmt::format(R"(
      WITH hojas AS (SELECT k.codigo FROM {0} k WHERE NOT EXISTS (SELECT FROM {0} h WHERE h.codigo <> k.codigo AND h.codigo LIKE k.codigo || '%')
                       AND k.codigo !~ '^(9|2[045689]|3[2-5]|61|7[289])' AND length(k.codigo) <= 6),
      nuevas AS (SELECT h.codigo || '01' AS codigo FROM hojas h ORDER BY h.codigo
                 LIMIT greatest(0, {1} - (SELECT count(*) FROM hojas)))
      INSERT INTO {0} (codigo, descripcion, tipo) SELECT n.codigo, 'Subcuenta ' || n.codigo, 'Detalle' FROM nuevas n)",
                      plan, cuentas_objetivo));
    std::string universo = "{";
    {
      auto r = sql(fmt::format("SELECT k.codigo FROM {0} k WHERE k.codigo !~ '^(9|2[045689]|3[2-5]|61|7[289])' AND (NOT EXISTS (SELECT FROM {0} h WHERE "
                               "h.codigo <> k.codigo AND h.codigo LIKE k.codigo || '%') OR EXISTS (SELECT FROM {0} h WHERE h.codigo = k.codigo || '01')) "
                               "ORDER BY k.codigo LIMIT {1}",
                               plan, cuentas_objetivo));
      for (int i = 0; i < r.filas(); ++i) universo += std::string(i ? "," : "") + std::string(r.texto(i, 0));
      universo += "}";
    }
    // Journals outside the purchase and sales registers: their vouchers need no tax document.
    const std::string diarios(sql("SELECT array_agg(s.clave ORDER BY s.codigo)::text FROM public.subdiarios s WHERE s.ruc = $1 "
                                  "AND NOT public.diario_de_compras(s) AND NOT public.diario_de_ventas(s)",
                                  ruc)
                                  .texto(0, 0));
    if (reglas) {
      // Expenses by nature carried to administration and sales through 79; one in five monthly.
      sql(fmt::format(R"(
        UPDATE {0} k SET configuracion = jsonb_build_object('clase', 'V', 'reparto', jsonb_build_array(
                 jsonb_build_object('cargo', '9431', 'abono', '791', 'puntos', 6000, 'centro', ''),
                 jsonb_build_object('cargo', '9531', 'abono', '791', 'puntos', 4000, 'centro', '')))
               || CASE WHEN abs(hashtext(k.codigo)) % 5 = 0 THEN '{{"modoDestino": "mensual"}}'::jsonb ELSE '{{}}'::jsonb END
        WHERE k.codigo ~ '^6[0-8]' AND k.codigo = ANY ($1::text[]))",
                      plan),
          universo);
    }
    // The generator writes what posting writes: one of its vouchers, destination lines
    // included, posted through `contabilizar` into the empty company, must be accepted as it is.
    {
      if (auto r = su.comenzar(); !r) morir(db::mensaje_de_error(r.error()));
      const std::int64_t muestra_i = 1'000'000'000;
      sql(sql_generar, 2024, 6, muestra_i, muestra_i + 50, universo, diarios);
      sql(fmt::format(sql_generar_destinos, plan), ruc, reglas);
      const Json muestra = Json::parse(std::string(sql(sql_solicitud, ruc).texto(0, 0)));
      (void)su.deshacer();
      auto r = admin.llamar("contabilizar", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 6}, {"datos", muestra}});
      fmt::print("  a generated voucher{} posted through contabilizar: {}\n", muestra.contains("destinos") ? " with destination lines" : "",
                 r.ok ? "accepted" : "REFUSED: " + r.valor);
    }
    const auto t_carga = Reloj::now();
    long vouchers = 0;
    long long destinos = 0;
    const long cantidad = reglas ? por_mes_reglas : por_mes;
    for (int anio = 2023; anio <= 2024; ++anio)
      for (int mes = 1; mes <= 12; ++mes) {
        if (auto r = su.comenzar(); !r) morir(db::mensaje_de_error(r.error()));
        sql(sql_generar, anio, mes, static_cast<std::int64_t>(vouchers), static_cast<std::int64_t>(vouchers + cantidad), universo, diarios);
        sql(fmt::format(sql_generar_destinos, plan), ruc, reglas);
        sql(sql_comprobantes, ruc, usuario, anio, mes);
        sql(fmt::format(sql_partidas, plan), ruc);
        destinos += sql(fmt::format(sql_partidas_destino, plan), ruc).afectadas();
        if (auto r = su.confirmar(); !r) morir(db::mensaje_de_error(r.error()));
        vouchers += cantidad;
      }
    const double s_carga = segundos(t_carga);
    const long long lineas = std::stoll(std::string(sql("SELECT count(*) FROM public.partidas WHERE ruc = $1", ruc).texto(0, 0)));
    fmt::print("== {} ({}): {} vouchers, {} lines ({} destination lines), {} accounts in the chart; loaded in {:.0f} s; database {}\n",
               ruc, reglas ? "with destination rules on the 60s to 68s" : "no destination rules", miles(vouchers), miles(lineas),
               miles(destinos), sql("SELECT count(*) FROM " + plan).texto(0, 0), s_carga,
               sql("SELECT pg_size_pretty(pg_database_size('zulk'))").texto(0, 0));

    auto medir = [&]() {
      Medida m{};
      std::string texto;
      m.comando_ms = milisegundos([&] { texto = admin.texto_sin_limite("estados_financieros", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 12}}); });
      m.bytes = texto.size();
      const Json j = Json::parse(texto);
      m.cuentas = j["cuentas"].size();
      m.meses = j["conciliaciones"].size();
      // Inside the database alone, as the user's own role.
      auto como_usuario = [&](const std::string& consulta, auto&&... args) {
        if (auto r = su.comenzar(); !r) morir(db::mensaje_de_error(r.error()));
        sql.guion("SET LOCAL SESSION AUTHORIZATION " + rol);
        auto r = su.ejecutar(consulta, args...);
        if (!r) morir(consulta.substr(0, 80) + ": " + db::mensaje_de_error(r.error()));
        (void)su.deshacer();
      };
      m.funcion_ms = milisegundos([&] { como_usuario("SELECT length(public.estados_financieros($1, 2024, 12)::text)", ruc); });
      m.saldos_ms = milisegundos([&] { sql(sql_saldos, ruc); });
      m.agrupar_ms = milisegundos([&] { sql(sql_agrupar, ruc); });
      m.panoramas_ms = milisegundos([&] {
        sql("SELECT count(public.panorama_destinos($1, a, m)) FROM generate_series(2023, 2024) a, generate_series(1, 12) m", ruc);
      });
      if (!reglas)
        for (const auto& c : j["cuentas"])
          for (const auto& x : c["meses"])
            sumas_nuestras[fmt::format("{} {}-{:02}", c["cuenta"].get<std::string>(), x["anio"].get<int>(), x["mes"].get<int>())] =
                centavos(x["debe"]) - centavos(x["haber"]);
      return m;
    };
    auto imprimir = [&](const char* cuando, const Medida& m) {
      fmt::print("  {}:\n", cuando);
      fmt::print("    estados_financieros, command:   {:9.1f} ms ({} kB of JSON, {} accounts, {} months)\n", m.comando_ms,
                 m.bytes >> 10, m.cuentas, m.meses);
      fmt::print("      of which in the database:     {:9.1f} ms\n", m.funcion_ms);
      fmt::print("      24 destination overviews:     {:9.1f} ms ({:.0f} % of the database's time)\n", m.panoramas_ms,
                 100 * m.panoramas_ms / std::max(1.0, m.funcion_ms));
      fmt::print("      its monthly balances by account: {:9.1f} ms\n", m.saldos_ms);
      fmt::print("    plain GROUP BY (year, month, account): {:6.1f} ms\n", m.agrupar_ms);
      std::fflush(stdout);
    };
    {
      // The statement and one overview are timed once: before ANALYZE they were the slow ones.
      const auto t = Reloj::now();
      sql("SELECT length(public.panorama_destinos($1, 2024, 6)::text)", ruc);
      const double s_panorama = segundos(t);
      const auto t_comando = Reloj::now();
      (void)admin.texto_sin_limite("estados_financieros", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 12}});
      const double s_comando = segundos(t_comando);
      const double saldos_ms = milisegundos([&] { sql(sql_saldos, ruc); });
      const double agrupar_ms = milisegundos([&] { sql(sql_agrupar, ruc); });
      fmt::print("  right after the load, tables never analysed:\n"
                 "    estados_financieros, command, once:     {:7.1f} s\n"
                 "    the destination overview of 06/2024 alone: {:7.1f} s (estados_financieros makes 24)\n"
                 "    its monthly balances by account:     {:9.1f} ms\n"
                 "    plain GROUP BY (year, month, account): {:7.1f} ms\n",
                 s_comando, s_panorama, saldos_ms, agrupar_ms);
    }
    sql.guion("ANALYZE");
    imprimir("after ANALYZE", medir());

    if (!reglas) {
      // The same postings as a journal for hledger, both years.
      std::ofstream diario(archivo_diario);
      auto r = sql("SELECT to_char(c.fecha, 'YYYY/MM/DD'), c.id, p.cuenta, (p.debe - p.haber)::text FROM public.comprobantes c "
                   "JOIN public.partidas p ON p.comprobante = c.id WHERE c.ruc = $1 ORDER BY c.fecha, c.id, p.secuencia",
                   ruc);
      std::string anterior;
      for (int i = 0; i < r.filas(); ++i) {
        const std::string id(r.texto(i, 1));
        if (id != anterior) diario << (i ? "\n" : "") << r.texto(i, 0) << " " << id << "\n";
        anterior = id;
        diario << "    " << r.texto(i, 2) << "  " << r.texto(i, 3) << "\n";
      }
      lineas_diario = r.filas();
    }
  }

  // hledger's monthly changes per account against ours.
  const auto t0 = Reloj::now();
  const auto salida = salida_de({"hledger", "-f", archivo_diario.string(), "balance", "--monthly", "--flat", "-N", "-O", "csv",
                                 "-b", "2023-01-01", "-e", "2025-01-01"});
  const double s_hledger = segundos(t0);
  if (!salida) {
    fmt::print("\nhledger balance --monthly: not on PATH or failed\n");
  } else {
    std::map<std::string, long long> suyas;
    std::vector<std::string> columnas;
    std::size_t i = 0;
    auto campos = [](const std::string& l) {
      std::vector<std::string> v;
      std::string actual;
      bool dentro = false;
      for (char ch : l) {
        if (ch == '"') dentro = !dentro;
        else if (ch == ',' && !dentro) v.push_back(std::exchange(actual, {}));
        else actual += ch;
      }
      v.push_back(actual);
      return v;
    };
    while (i < salida->size()) {
      std::size_t j = salida->find('\n', i);
      if (j == std::string::npos) j = salida->size();
      const auto c = campos(salida->substr(i, j - i));
      i = j + 1;
      if (c.size() < 2) continue;
      if (c[0] == "account") {
        columnas = c;
        continue;
      }
      for (std::size_t k = 1; k < c.size() && k < columnas.size(); ++k)
        if (const long long v = centavos(c[k]); v != 0) suyas[c[0] + " " + columnas[k]] = v;
    }
    std::map<std::string, long long> nuestras;
    for (const auto& [k, v] : sumas_nuestras)
      if (v != 0) nuestras[k] = v;
    long long total_nuestro = 0, total_suyo = 0;
    for (const auto& [k, v] : nuestras) total_nuestro += v > 0 ? v : 0;
    for (const auto& [k, v] : suyas) total_suyo += v > 0 ? v : 0;
    fmt::print("\nhledger balance --monthly on the first company's {} postings: {:.1f} s\n", miles(lineas_diario), s_hledger);
    fmt::print("  account-months with a non-zero change: Zulk {}, hledger {}\n", miles(static_cast<long long>(nuestras.size())),
               miles(static_cast<long long>(suyas.size())));
    fmt::print("  sum of the debit changes: Zulk {} PEN, hledger {} PEN · equal account by account: {}\n", importe(total_nuestro),
               importe(total_suyo), nuestras == suyas ? "yes" : "NO");
  }

  pool.reset();
  (void)servidor->detener();
  std::error_code ec;
  fs::remove_all(casa, ec);
}
