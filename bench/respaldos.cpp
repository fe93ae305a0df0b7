// Backups of a large server: the time, file size and peak memory of a server backup and of
// one small company's backup, and of verifying each, beside pg_dump -Fc of the same rows in a
// throwaway PostgreSQL 15 cluster (the engine's 18 refuses Debian 12's pg_dump 15). Then the
// phases of a full restore of the server file (verification, prior copy with its re-read,
// load with its ANALYZE, summary and roles, commit) and how long the tables stay locked, beside its
// floor: pg_restore --single-transaction of the pg_dump archive, whose tables carry the same
// keys, foreign keys and indexes, into an empty database. Last, the company restore
// (`reemplazar`, through the command) of a company of half the vouchers and of one of a
// quarter, from its company file and from the server file, each beside its floor: COPY of the
// company's rows into the real tables.
//
//   bench_respaldos [vouchers]   (default 200,000: about 1,000,000 lines over 5 companies)
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "comun.hpp"
#include "equipo.hpp"
#include "servidor.hpp"
#include "db/esquema.hpp"
#include "db/motor.hpp"
#include "plataforma/carpetas.hpp"
#include "respaldos/carga.hpp"
#include "respaldos/datos.hpp"
#include "respaldos/escritura.hpp"
#include "respaldos/lectura.hpp"

namespace fs = std::filesystem;
using namespace zulk;
using comandos::Json;
using zulk::bench::morir;
using zulk::bench::Reloj;
using zulk::bench::segundos;

namespace {

constexpr const char* clave = "clave del benchmark de respaldos";
constexpr const char* pequena = "20100000005";
constexpr int empresas = 5;
constexpr int soportes_por_empresa = 12;  // SUNAT files of about 1 MB each
constexpr const char* pg15 = "/usr/lib/postgresql/15/bin";

std::string ruc_de(int i) { return fmt::format("2010000000{}", i + 1); }

std::string uno(db::Conexion& c, const std::string& sql) {
  auto r = c.ejecutar(sql);
  if (!r) morir(sql + ": " + db::mensaje_de_error(r.error()));
  return std::string(r->filas() ? r->texto(0, 0) : "");
}

void guion(db::Conexion& c, const std::string& sql) {
  if (auto r = c.ejecutar_guion(sql); !r) morir(sql.substr(0, 200) + ": " + db::mensaje_de_error(r.error()));
}

// A measured run in a child process of its own, so that its peak memory is its own.
struct Medida {
  double segundos = 0;
  long pico_kib = 0;
  bool bien = false;
};

Medida en_hijo(const std::function<bool()>& trabajo) {
  std::fflush(nullptr);
  const auto inicio = Reloj::now();
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(trabajo() ? 0 : 1);
  int estado = 0;
  rusage uso{};
  ::wait4(pid, &estado, 0, &uso);
  return {segundos(inicio), uso.ru_maxrss, WIFEXITED(estado) && WEXITSTATUS(estado) == 0};
}

Medida programa(const std::vector<std::string>& argv) {
  return en_hijo([&] {
    std::vector<char*> a;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    ::execv(a[0], a.data());
    return false;
  });
}

// The resident memory of this process now, which a forked child starts out sharing.
long residente_kib() {
  std::ifstream f("/proc/self/statm");
  long paginas = 0, residentes = 0;
  f >> paginas >> residentes;
  return residentes * (::sysconf(_SC_PAGESIZE) / 1024);
}

std::string mb(std::uintmax_t bytes) { return fmt::format("{:.1f} MB", bytes / 1e6); }

// The machine's load averages over 1, 5 and 15 minutes, as the kernel reports them.
std::string carga_del_equipo() {
  std::ifstream f("/proc/loadavg");
  std::string uno, cinco, quince;
  f >> uno >> cinco >> quince;
  return "load " + uno + " " + cinco + " " + quince;
}

// The throwaway PostgreSQL 15 cluster that pg_dump speaks to, run as the database account
// when this runs as root.
struct Cluster15 {
  fs::path carpeta;
  std::uint16_t puerto = 0;
  std::string prefijo;  // runs a program as the account
  ~Cluster15() {
    if (!carpeta.empty()) std::system((prefijo + pg15 + "/pg_ctl -D " + (carpeta / "datos").string() + " -m immediate stop >/dev/null 2>&1").c_str());
  }
  db::Parametros parametros(const std::string& base) const {
    db::Parametros p;
    p.puerto = puerto;
    p.base = base;
    p.usuario = "postgres";
    p.clave = "bench15";
    p.aplicacion = "bench";
    return p;
  }
};

std::unique_ptr<Cluster15> iniciar_15(const fs::path& casa) {
  auto c = std::make_unique<Cluster15>();
  c->carpeta = casa / "pg15";
  c->puerto = zulk::bench::puerto_libre();
  fs::create_directories(c->carpeta);
  std::ofstream(c->carpeta / "clave") << "bench15\n";
  if (geteuid() == 0) {
    const auto cuenta = db::cuenta_del_motor();
    if (!cuenta) morir(cuenta.error());
    std::system(("chown -R " + std::to_string(cuenta->uid) + ":" + std::to_string(cuenta->gid) + " " + c->carpeta.string()).c_str());
    c->prefijo = "runuser -u " + cuenta->nombre + " -- ";
  }
  const std::string datos = (c->carpeta / "datos").string();
  // The engine's collation, so that its indexes order text as ours do.
  if (std::system((c->prefijo + pg15 + "/initdb -A scram-sha-256 -U postgres --pwfile=" + (c->carpeta / "clave").string() +
                   " -E UTF8 --locale=C.UTF-8 --locale-provider=icu --icu-locale=es-PE -D " + datos + " >/dev/null").c_str()) != 0)
    morir("initdb 15");
  // Durability as the engine's own benchmark server has it.
  if (std::system((c->prefijo + pg15 + "/pg_ctl -D " + datos + " -w -l " + (c->carpeta / "log").string() +
                   " -o \"-p " + std::to_string(c->puerto) + " -c listen_addresses=127.0.0.1 -c unix_socket_directories='' "
                   "-c fsync=off -c synchronous_commit=off -c full_page_writes=off\" start >/dev/null").c_str()) != 0)
    morir("pg_ctl start 15");
  return c;
}

// The same rows in a PostgreSQL 15 database: every backed-up table of the server and the
// derived tables a restore makes again (a dump of the server holds them), or one company's
// rows of the backed-up ones. The server's tables get their keys, foreign keys and indexes
// after the rows (with the functions an index calls), as pg_restore makes them; a company's
// stay bare.
void copiar_a_15(db::Conexion& origen, const Cluster15& destino, const std::string& base,
                 const std::optional<std::string>& ruc) {
  {
    auto c = db::Conexion::conectar(destino.parametros("postgres"));
    if (!c) morir(db::mensaje_de_error(c.error()));
    guion(*c, "CREATE DATABASE " + base);
  }
  auto c = db::Conexion::conectar(destino.parametros(base));
  if (!c) morir(db::mensaje_de_error(c.error()));
  respaldos::Resumen resumen;
  resumen.individual = ruc.has_value();
  if (ruc) resumen.empresas = {{*ruc, ""}};
  else
    for (int i = 0; i < empresas; ++i) resumen.empresas.emplace_back(ruc_de(i), "");
  auto existentes = respaldos::comprobar_esquema_respaldo(origen);
  std::vector<std::string> tablas;
  std::string copiadas;
  const auto del_respaldo = respaldos::tablas_del_respaldo(resumen).value();
  for (const auto& t : del_respaldo)
    if (!t.starts_with("pg_temp.") && !(t.starts_with("public.") && !existentes->contains(t.substr(7)))) {
      copiadas += (copiadas.empty() ? "" : ",") + t;
      tablas.push_back(t);
    }
  if (!ruc)
    for (const std::string t : {"zulk_derivados.saldos_mensuales", "zulk_derivados.lineas_en_texto"}) {
      copiadas += "," + t;
      tablas.push_back(t);
    }
  // The functions that generated columns and indexes call, and those their bodies call by
  // their qualified names (the planner inlines them when a column is made); created unchecked,
  // as pg_dump writes them, since their order does not follow the calls.
  auto funciones = origen.ejecutar(R"(
    WITH RECURSIVE llamadas(oid) AS (
      SELECT d.refobjid FROM pg_catalog.pg_depend d
      WHERE d.refclassid = 'pg_proc'::regclass
        AND (d.classid = 'pg_class'::regclass AND d.objid IN (
               SELECT indexrelid FROM pg_catalog.pg_index WHERE indrelid = ANY (string_to_array($1, ',')::regclass[]))
             OR d.classid = 'pg_attrdef'::regclass AND d.objid IN (
               SELECT oid FROM pg_catalog.pg_attrdef WHERE adrelid = ANY (string_to_array($1, ',')::regclass[])))
      UNION
      SELECT g.oid FROM llamadas l, pg_catalog.pg_proc g JOIN pg_catalog.pg_namespace n ON n.oid = g.pronamespace
      WHERE n.nspname = 'public' AND g.prokind = 'f'
        AND strpos(pg_get_functiondef(l.oid), 'public.' || g.proname || '(') > 0)
    SELECT pg_get_functiondef(oid) FROM llamadas)",
                                   copiadas);
  if (!funciones) morir(db::mensaje_de_error(funciones.error()));
  guion(*c, "SET check_function_bodies = off");
  for (int i = 0; i < funciones->filas(); ++i) guion(*c, std::string(funciones->texto(i, 0)));
  for (const auto& t : tablas) {
    const auto esquema = t.substr(0, t.find('.'));
    // Generated columns as the source computes them, so that keys on them can be made.
    auto tipos = origen.ejecutar(
        "SELECT string_agg(quote_ident(a.attname) || ' ' || format_type(a.atttypid, a.atttypmod) || CASE WHEN "
        "a.attgenerated = 's' THEN ' GENERATED ALWAYS AS (' || pg_get_expr(d.adbin, d.adrelid) || ') STORED' ELSE '' END, "
        "',' ORDER BY a.attnum) FROM pg_attribute a LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
        "WHERE a.attrelid = $1::regclass AND a.attnum > 0 AND NOT a.attisdropped",
        t);
    if (!tipos) morir(db::mensaje_de_error(tipos.error()));
    guion(*c, "CREATE SCHEMA IF NOT EXISTS " + esquema + "; CREATE TABLE " + t + " (" + std::string(tipos->texto(0, 0)) + ")");
    const auto columnas = respaldos::columnas_de(origen, t).value();
    std::string sql = ruc ? respaldos::consulta_copia_empresa(t, columnas, *ruc).value()
                          : respaldos::consulta_copia_servidor(t, respaldos::lista_columnas(columnas));
    std::string texto;
    if (auto r = origen.copiar_hacia(sql, [&](std::string_view fila) { texto += fila; }); !r)
      morir(db::mensaje_de_error(r.error()));
    if (auto r = c->copiar_desde("COPY " + t + " (" + respaldos::lista_columnas(columnas) + ") FROM STDIN", texto); !r)
      morir(t + ": " + db::mensaje_de_error(r.error()));
  }
  if (!ruc) {
    // Keys, then the other indexes, then foreign keys between copied tables.
    auto estructura = origen.ejecutar(R"(
      WITH t AS (SELECT x::regclass AS t FROM unnest(string_to_array($1, ',')) x)
      SELECT CASE k.contype WHEN 'f' THEN 3 ELSE 1 END,
             format('ALTER TABLE %s ADD CONSTRAINT %I %s', k.conrelid::regclass, k.conname, pg_get_constraintdef(k.oid))
      FROM pg_catalog.pg_constraint k
      WHERE k.contype IN ('p', 'u', 'f') AND k.conrelid IN (SELECT t FROM t)
        AND (k.contype <> 'f' OR k.confrelid IN (SELECT t FROM t))
      UNION ALL
      SELECT 2, pg_get_indexdef(i.indexrelid) FROM pg_catalog.pg_index i
      WHERE i.indrelid IN (SELECT t FROM t)
        AND NOT EXISTS (SELECT FROM pg_catalog.pg_constraint k WHERE k.conindid = i.indexrelid)
      ORDER BY 1)",
                                      copiadas);
    if (!estructura) morir(db::mensaje_de_error(estructura.error()));
    for (int i = 0; i < estructura->filas(); ++i) guion(*c, std::string(estructura->texto(i, 1)));
  }
  guion(*c, "ANALYZE");
}

// One company's rows of every company table, as COPY text, in backup order.
std::vector<std::pair<std::string, std::string>> filas_de_empresa(db::Conexion& c, const std::string& ruc) {
  const auto existentes = respaldos::tablas_publicas_existentes(c).value();
  std::vector<std::string> tablas;
  for (const auto t : respaldos::tablas_publicas)
    if (respaldos::tabla_por_ruc(t) && existentes.contains(std::string(t)) && t != "empresas")
      tablas.push_back("public." + std::string(t));
  for (auto& t : respaldos::tablas_de_esquema(ruc)) tablas.push_back(std::move(t));
  std::vector<std::pair<std::string, std::string>> r;
  for (const auto& t : tablas) {
    const std::string columnas = respaldos::columnas_respaldo(c, t).value();
    const std::string filtro = !t.starts_with("public.") ? "true"
                               : t == "public.historial_comprobantes"
                                   ? fmt::format("comprobante IN (SELECT id FROM public.comprobantes WHERE ruc='{}')", ruc)
                                   : fmt::format("ruc='{}'", ruc);
    std::string texto;
    if (auto e = c.copiar_hacia(fmt::format("COPY (SELECT {} FROM {} WHERE {}) TO STDOUT", columnas, t, filtro),
                                [&](std::string_view fila) { texto += fila; });
        !e)
      morir(db::mensaje_de_error(e.error()));
    r.emplace_back(fmt::format("{} ({})", t, columnas), std::move(texto));
  }
  return r;
}

// The company restore's floor: its rows COPYed into the real tables, in one transaction that
// first deletes the company's own rows (untimed) and is rolled back. The session is the
// restore's, marker set, so that the same triggers stand aside.
double copia_de_empresa(db::Conexion& c, const std::string& ruc,
                        const std::vector<std::pair<std::string, std::string>>& filas) {
  guion(c, fmt::format("BEGIN; SELECT set_config('zulk.restaurando', '{}', true)", ruc));
  for (auto f = filas.rbegin(); f != filas.rend(); ++f) {
    const std::string tabla = f->first.substr(0, f->first.find(' '));
    if (tabla != "public.historial_comprobantes")  // goes with its vouchers
      guion(c, fmt::format("DELETE FROM {}{}", tabla, tabla.starts_with("public.") ? fmt::format(" WHERE ruc='{}'", ruc) : ""));
  }
  const auto inicio = Reloj::now();
  for (const auto& [destino, texto] : filas)
    if (auto r = c.copiar_desde("COPY " + destino + " FROM STDIN", texto); !r)
      morir(destino + ": " + db::mensaje_de_error(r.error()));
  const double s = segundos(inicio);
  guion(c, "ROLLBACK");
  return s;
}

// The full load with the time of its end apart: after the rows, the keys and indexes made
// again, the summary, the roles and the derived balances.
class CargaMedida : public respaldos::CargaCompleta {
 public:
  using CargaCompleta::CargaCompleta;
  respaldos::Intento<void> terminar(const respaldos::Cabecera& cabecera) override {
    const auto inicio = Reloj::now();
    auto r = CargaCompleta::terminar(cabecera);
    final = segundos(inicio);
    return r;
  }
  double final = 0;
};

}  // namespace

int main(int argc, char** argv) {
  zulk::bench::nombre_programa = "bench_respaldos";
  const long comprobantes = argc > 1 ? std::max(1000L, std::atol(argv[1])) : 200'000;
  const fs::path casa = zulk::bench::carpeta_temporal("respaldos");

  auto [o, servidor, pool] = zulk::bench::iniciar_con_esquema(casa);
  auto prestamo = pool->tomar();
  if (!prestamo) morir(db::mensaje_de_error(prestamo.error()));
  db::Conexion& su = **prestamo;
  zulk::bench::crear_usuario(su, "admin", true);
  // The companies through the program's own command, each with the whole PCGE chart.
  {
    zulk::bench::Equipo admin(casa / "equipo", o.puerto, pool, "admin");
    for (int i = 0; i < empresas; ++i) {
      admin.ok("crear_empresa", {{"ruc", ruc_de(i)}, {"nombre", fmt::format("Empresa {}", i + 1)}, {"direccion", "Lima"},
                                 {"moneda", "PEN"}, {"ejercicio", 2024}, {"origen", "base"}});
      for (int mes = 1; mes <= 12; ++mes) admin.ok("abrir_periodo", {{"ruc", ruc_de(i)}, {"ejercicio", 2024}, {"mes", mes}});
    }
  }
  // Vouchers of five lines in bulk: half of them in the first company, a quarter in the second,
  // the small one 1 %, the rest shared by the other two.
  const auto sembrado = Reloj::now();
  guion(su, fmt::format(R"(
    SET session_replication_role = replica;
    CREATE TEMP TABLE reparto AS
      SELECT g AS n, CASE WHEN g % 100 = 0 THEN '{}' WHEN g % 100 <= 50 THEN '20100000001'
                          WHEN g % 100 <= 75 THEN '20100000002' ELSE '2010000000' || (3 + g % 2) END AS ruc
      FROM generate_series(1, {}) g;
    INSERT INTO public.comprobantes (id, ruc, ejercicio, mes, fecha, subdiario, numero, glosa, moneda, usuario, solicitud)
    SELECT md5(r.n::text)::uuid, r.ruc, 2024, 1 + r.n % 12, make_date(2024, 1 + r.n % 12, 1 + r.n % 28),
           (SELECT clave FROM public.subdiarios s WHERE s.ruc = r.ruc ORDER BY clave LIMIT 1), r.n,
           'Compra de mercadería ' || r.n, 'PEN', u.id,
           jsonb_build_object('glosa', 'Compra de mercadería ' || r.n, 'lineas',
             (SELECT jsonb_agg(jsonb_build_object('cuenta', '6011', 'debe', (r.n % 1000 + k) || '.00', 'haber', '0.00'))
              FROM generate_series(1, 5) k))
    FROM reparto r, public.usuarios_sistema u;
    INSERT INTO public.partidas (comprobante, ruc, secuencia, cuenta, descripcion, debe, haber)
    SELECT md5(r.n::text)::uuid, r.ruc, k, CASE WHEN k = 5 THEN '4212' ELSE '6011' END, 'Mercaderías',
           CASE WHEN k = 5 THEN 0 ELSE (r.n % 1000) + k END, CASE WHEN k = 5 THEN 4 * (r.n % 1000) + 10 ELSE 0 END
    FROM reparto r, generate_series(1, 5) k;
    INSERT INTO public.sire_soportes (ruc, ejercicio, mes, libro, clase, origen, autor, archivos, contenido)
    SELECT e.ruc, 2024, 1 + k % 12, 'RCE', 'registro', 'SUNAT', 'bench', '[]',
           to_jsonb((SELECT string_agg(md5(e.ruc || k || j), '') FROM generate_series(1, 32000) j))
    FROM public.empresas e, generate_series(1, {}) k
    WHERE e.ruc <> '{}' OR k <= 2;
    SET session_replication_role = DEFAULT;
    SELECT zulk_derivados.rehacer(NULL);
    ANALYZE;)",
                        pequena, comprobantes, soportes_por_empresa, pequena));
  const std::string tamano_base = uno(su, "SELECT pg_size_pretty(pg_database_size(current_database()))");
  fmt::print("Data: {} companies, {} vouchers, {} lines, {} SUNAT files of 1 MB; database {} (seeded in {:.0f} s).\n"
             "Company {} holds {} vouchers and 2 files. Times are wall clock. Peaks are each child process's\n"
             "maximum resident memory, which starts from the {} MiB of the driver it was forked from.\n"
             "At the start: {}.\n\n",
             empresas, uno(su, "SELECT count(*) FROM public.comprobantes"), uno(su, "SELECT count(*) FROM public.partidas"),
             uno(su, "SELECT count(*) FROM public.sire_soportes"), tamano_base, segundos(sembrado), pequena,
             uno(su, fmt::format("SELECT count(*) FROM public.comprobantes WHERE ruc = '{}'", pequena)), residente_kib() / 1024,
             carga_del_equipo());

  const fs::path salida = casa / "salida";
  fs::create_directories(salida);
  const auto parametros = zulk::bench::opciones_superusuario(o).conexion;
  std::vector<std::string> filas;
  for (const std::optional<std::string>& ruc : {std::optional<std::string>(), std::optional<std::string>(pequena)}) {
    for (const auto& e : fs::directory_iterator(salida)) fs::remove(e.path());
    const Medida escrito = en_hijo([&] {
      auto con = db::Conexion::conectar(parametros);
      if (!con || !respaldos::comenzar_instantanea(*con)) return false;
      auto r = respaldos::escribir_respaldo(*con, {salida, "manual", clave, ruc, std::nullopt, nullptr});
      if (!r) std::fprintf(stderr, "%s\n", r.error().texto.c_str());
      return r.has_value();
    });
    if (!escrito.bien) morir("backup failed");
    const fs::path archivo = fs::directory_iterator(salida)->path();
    const Medida verificado = en_hijo([&] { return respaldos::leer_respaldo(archivo, clave).has_value(); });
    if (!verificado.bien) morir("verification failed");
    filas.push_back(fmt::format("| {} | {:.2f} s | {:.2f} s | {:.2f} s | {} | {} MiB | {} MiB |", ruc ? "company " + *ruc : "server",
                                escrito.segundos, escrito.segundos - verificado.segundos, verificado.segundos,
                                mb(fs::file_size(archivo)), escrito.pico_kib / 1024, verificado.pico_kib / 1024));
  }

  // pg_dump -Fc of the same rows.
  std::vector<std::string> volcados;
  std::unique_ptr<Cluster15> c15;
  if (fs::exists(fs::path(pg15) / "pg_dump")) {
    c15 = iniciar_15(casa);
    copiar_a_15(su, *c15, "servidor", std::nullopt);
    copiar_a_15(su, *c15, "empresa", pequena);
    setenv("PGPASSWORD", "bench15", 1);
    // The backed-up tables alone beside the backups; the whole server for the full restore's floor.
    for (const std::string base : {"servidor", "empresa"}) {
      const fs::path archivo = casa / (base + ".dump");
      const Medida m = programa({std::string(pg15) + "/pg_dump", "-Fc", "-N", "zulk_derivados", "-h", "127.0.0.1", "-p",
                                 std::to_string(c15->puerto), "-U", "postgres", "-f", archivo.string(), base});
      if (!m.bien) morir("pg_dump " + base);
      volcados.push_back(fmt::format("| pg_dump -Fc, {} | {:.2f} s | | | {} | {} MiB | |", base, m.segundos,
                                     mb(fs::file_size(archivo)), m.pico_kib / 1024));
    }
  } else {
    volcados.push_back("| pg_dump -Fc | (PostgreSQL 15 is not installed: scripts/setup installs postgresql-15) | | | | | |");
  }

  // A full restore of the server file, phase by phase, on one transaction as the command runs it.
  std::vector<std::string> restauracion;
  double carga = 0;
  {
    for (const auto& e : fs::directory_iterator(salida)) fs::remove(e.path());
    auto con = db::Conexion::conectar(parametros);
    if (!con || !respaldos::comenzar_instantanea(*con)) morir("snapshot");
    if (!respaldos::escribir_respaldo(*con, {salida, "manual", clave, std::nullopt, std::nullopt, nullptr})) morir("backup");
    (void)con->deshacer();
    const fs::path archivo = fs::directory_iterator(salida)->path();
    const fs::path previas = casa / "previas";
    fs::create_directories(previas);
    auto inicio = Reloj::now();
    if (!respaldos::leer_respaldo(archivo, clave)) morir("verification");
    const double verificar = segundos(inicio);
    auto c = db::Conexion::conectar(parametros);
    if (!c) morir("connection");
    guion(*c, "BEGIN; SET LOCAL lock_timeout='5s'");
    const auto existentes = respaldos::tablas_publicas_existentes(*c);
    if (!existentes) morir("tables");
    std::string lista;
    for (const auto t : respaldos::tablas_publicas)
      if (existentes->contains(std::string(t))) lista += fmt::format("{}public.{}", lista.empty() ? "" : ", ", t);
    inicio = Reloj::now();
    const auto bloqueo = inicio;
    guion(*c, fmt::format("LOCK TABLE {}, public.presencia, public.sire_pedidos IN ACCESS EXCLUSIVE MODE", lista));
    if (!respaldos::escribir_respaldo(*c, {previas, "previo", clave, std::nullopt, std::nullopt, nullptr})) morir("prior copy");
    const double previa = segundos(inicio);
    inicio = Reloj::now();
    std::set<std::string> cargadas;
    double final = 0;
    {
      CargaMedida carga(*c);
      auto r = respaldos::leer_respaldo(archivo, clave, &carga);
      if (!r) morir("load: " + r.error().texto);
      cargadas = carga.cargadas();
      final = carga.final;
    }
    carga = segundos(inicio);
    inicio = Reloj::now();
    if (!c->confirmar()) morir("commit");
    const double confirmar = segundos(inicio);
    const double bloqueadas = segundos(bloqueo);
    // The same ANALYZE once more, after the commit: what the load spends on its own.
    inicio = Reloj::now();
    guion(*c, respaldos::sql_analizar(cargadas));
    const double analizar = segundos(inicio);
    restauracion.push_back(fmt::format("| verify | {:.2f} s |", verificar));
    restauracion.push_back(fmt::format("| prior copy and its re-read | {:.2f} s |", previa));
    restauracion.push_back(fmt::format("| load (COPY, sequences, keys, ANALYZE, summary, roles, derived balances) | {:.2f} s |", carga));
    restauracion.push_back(fmt::format("| of which the rows (decryption and COPY into bare tables) | {:.2f} s |", carga - final));
    restauracion.push_back(fmt::format("| of which keys and indexes made again, ANALYZE, summary, roles, derived balances | {:.2f} s |", final));
    restauracion.push_back(fmt::format("| commit | {:.2f} s |", confirmar));
    restauracion.push_back(fmt::format("| tables locked (prior copy to commit) | {:.2f} s |", bloqueadas));
    restauracion.push_back(fmt::format("| of the load, its ANALYZE of the loaded tables (timed again after the commit) | {:.2f} s |", analizar));
  }
  if (c15 && fs::exists(fs::path(pg15) / "pg_restore")) {
    const std::string puerto = std::to_string(c15->puerto);
    const fs::path entero = casa / "servidor_derivados.dump";
    if (!programa({std::string(pg15) + "/pg_dump", "-Fc", "-h", "127.0.0.1", "-p", puerto, "-U", "postgres", "-f",
                   entero.string(), "servidor"}).bien)
      morir("pg_dump servidor");
    // Into an empty database of the same cluster the archive came from.
    const auto suelo = [&](const std::string& base, const fs::path& archivo) {
      if (!programa({std::string(pg15) + "/createdb", "-h", "127.0.0.1", "-p", puerto, "-U", "postgres", base}).bien)
        morir("createdb");
      const Medida m = programa({std::string(pg15) + "/pg_restore", "--single-transaction", "-h", "127.0.0.1", "-p", puerto,
                                 "-U", "postgres", "-d", base, archivo.string()});
      if (!m.bien) morir("pg_restore");
      return m.segundos;
    };
    const double tablas = suelo("vacia", casa / "servidor.dump"), todo = suelo("vacia_entera", entero);
    restauracion.push_back(fmt::format(
        "| floor: pg_restore --single-transaction of a pg_dump -Fc of the backed-up tables (same rows, keys, foreign "
        "keys and indexes, same collation) into an empty database | {:.2f} s |", tablas));
    restauracion.push_back(fmt::format("| load against that floor | {:.2f}× |", carga / tablas));
    restauracion.push_back(fmt::format(
        "| floor with the derived tables too (balances and journal texts, as a dump of the server holds them) | {:.2f} s |",
        todo));
    restauracion.push_back(fmt::format("| load against that floor | {:.2f}× |", carga / todo));
  }

  // Printed now, so that they are kept should the company restores fail.
  fmt::print("| backup | write and re-read | write | verify alone | file | peak writing | peak verifying |\n"
             "|---|---|---|---|---|---|---|\n");
  for (const auto& f : filas) fmt::print("{}\n", f);
  for (const auto& f : volcados) fmt::print("{}\n", f);
  fmt::print("\nThe writer reads its whole file back before publishing it; \"write\" is the total less a verification.\n");
  fmt::print("\n| full restore of the server file | time |\n|---|---|\n");
  for (const auto& f : restauracion) fmt::print("{}\n", f);
  std::fflush(stdout);

  // The company restores of the first two companies (half and a quarter of the vouchers),
  // through the command as the page calls it, each beside the COPY of its rows.
  std::vector<std::string> empresa;
  {
    const fs::path copias = casa / "copias_empresa";
    fs::create_directories(copias);
    zulk::bench::Equipo admin(casa / "equipo_empresa", o.puerto, pool, "admin");
    std::vector<double> tiempos, suelos;
    for (const int i : {0, 1}) {
      const std::string ruc = ruc_de(i);
      fs::path de_empresa, de_servidor;
      for (const bool sola : {true, false}) {
        auto con = db::Conexion::conectar(parametros);
        if (!con || !respaldos::comenzar_instantanea(*con)) morir("snapshot");
        auto r = respaldos::escribir_respaldo(*con, {copias, "manual", clave, sola ? std::optional(ruc) : std::nullopt,
                                                     std::nullopt, nullptr});
        if (!r) morir("backup: " + r.error().texto);
        (sola ? de_empresa : de_servidor) = *r;
        (void)con->deshacer();
      }
      const std::string vales = uno(su, fmt::format("SELECT count(*) FROM public.comprobantes WHERE ruc = '{}'", ruc));
      const std::string lineas = uno(su, fmt::format("SELECT count(*) FROM public.partidas WHERE ruc = '{}'", ruc));
      std::vector<double> t;
      for (const auto& archivo : {de_empresa, de_servidor}) {
        const std::string huella = admin.ok("verificar_respaldo", {{"ruta", archivo.string()}, {"clave", clave}})["huella"];
        const auto inicio = Reloj::now();
        admin.ok("restaurar_empresa", {{"avance", "__CHANNEL__:1"}, {"ruta", archivo.string()}, {"clave", clave},
                                       {"huella", huella}, {"confirmacion", ruc}, {"password", "clave-admin"},
                                       {"destino", {{"ruc", ruc}, {"modo", "reemplazar"}, {"actual", fmt::format("Empresa {}", i + 1)}}}});
        t.push_back(segundos(inicio));
      }
      auto c = db::Conexion::conectar(parametros);
      if (!c) morir("connection");
      const double suelo = copia_de_empresa(*c, ruc, filas_de_empresa(*c, ruc));
      tiempos.push_back(t[0]);
      suelos.push_back(suelo);
      empresa.push_back(fmt::format("| {} vouchers, {} lines (files {} and {}) | {:.2f} s | {:.2f} s | {:.2f} s | {:.2f}× | {:.2f}× |",
                                    vales, lineas, mb(fs::file_size(de_empresa)), mb(fs::file_size(de_servidor)), t[0], t[1],
                                    suelo, t[0] / suelo, t[1] / suelo));
    }
    empresa.push_back(fmt::format("| the larger against the smaller | {:.2f}× | | {:.2f}× | | |", tiempos[0] / tiempos[1],
                                  suelos[0] / suelos[1]));
  }

  fmt::print("\n| company restore, replacing the company (verification, prior copy, staging, writing, ANALYZE) | "
             "company file | server file | floor: COPY of its rows into the real tables | ratio | ratio |\n"
             "|---|---|---|---|---|---|\n");
  for (const auto& f : empresa) fmt::print("{}\n", f);
  fmt::print("\nAt the end: {}.\n", carga_del_equipo());
  prestamo = std::unexpected(db::ErrorBd{});
  pool->cerrar();
  (void)servidor->detener();
  std::error_code ec;
  fs::remove_all(casa, ec);
  return 0;
}
