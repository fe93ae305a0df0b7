// Voucher posting through the real commands on a throwaway server, at growing sizes of one
// company's books: vouchers per second with 1 and with 8 sessions, the times of the trial
// balance, of a busy account's ledger and of a month's journal, and the same postings written
// as a ledger-format journal whose balances `ledger` and `hledger` compute beside ours.
//
//   bench_asientos [largest size in journal lines]   (default: every size, up to 1,000,000)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "comun.hpp"
#include "servidor.hpp"
#include "app/configuracion.hpp"
#include "app/estado.hpp"
#include "auth/credenciales.hpp"
#include "comandos/despacho.hpp"
#include "comun/llamadas.hpp"
#include "db/compatibilidad.hpp"
#include "db/esquema.hpp"
#include "db/motor.hpp"
#include "db/pool.hpp"
#include "db/servidor.hpp"
#include "plataforma/uuid.hpp"

namespace fs = std::filesystem;
using namespace zulk;
using comandos::Json;
using zulk::bench::morir;
using zulk::bench::puerto_libre;
using zulk::bench::Reloj;
using zulk::bench::segundos;

namespace {

constexpr const char* ruc = "20100000001";
constexpr long tamanos[] = {1'000, 10'000, 100'000, 1'000'000};  // journal lines
constexpr int sesiones = 8;
constexpr long muestra_una_sesion = 1'500;  // vouchers posted by one session at each size, at most
constexpr int mes_consultado = 6;
constexpr const char* cuenta_movida = "1011";  // on one line of every voucher

// One program instance of the server computer, logged in as the benchmark's administrator.
struct Equipo {
  pruebas::AppFalsa app;
  std::shared_ptr<app::AppState> estado = std::make_shared<app::AppState>();
  comandos::Despachador despachador;
  Equipo(const fs::path& carpeta, std::uint16_t puerto, const std::shared_ptr<db::Pool>& pool,
         const std::string& usuario)
      : app(carpeta, carpeta), despachador(comandos::tabla_de_comandos(), app, estado) {
    fs::create_directories(carpeta);
    if (auto r = app::guardar_configuracion(carpeta, app::ConfigServidor{puerto, false, "bench", std::nullopt}); !r)
      morir(r.error());
    estado->pool_servidor.poner(pool);
    estado->oficina_en_curso.fijar(false);
    ok("login", {{"username", usuario}, {"password", "clave-" + usuario}});
  }
  ~Equipo() { despachador.detener(); }
  Json ok(const std::string& comando, Json argumentos) {
    auto r = pruebas::llamar(despachador, comando, std::move(argumentos));
    if (!r.ok) morir(comando + ": " + r.valor);
    return Json::parse(r.valor);
  }
};

std::string importe(long long c) {
  return fmt::format("{}{}.{:02}", c < 0 ? "-" : "", (c < 0 ? -c : c) / 100, (c < 0 ? -c : c) % 100);
}

// A decimal text ("-1234.5", "1,200.00 PEN") in cents.
long long centavos(std::string t) {
  std::erase(t, ',');
  std::size_t i = 0;
  const bool negativo = !t.empty() && t[0] == '-';
  if (negativo) ++i;
  long long entero = 0, fraccion = 0;
  for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) entero = entero * 10 + (t[i] - '0');
  if (i < t.size() && t[i] == '.') {
    int cifras = 0;
    for (++i; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])) && cifras < 2; ++i, ++cifras)
      fraccion = fraccion * 10 + (t[i] - '0');
    if (cifras == 1) fraccion *= 10;
  }
  const long long c = entero * 100 + fraccion;
  return negativo ? -c : c;
}

std::uint64_t mezclar(std::uint64_t x) {  // splitmix64
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// Voucher i of a fixed pseudo-random book, computed from i alone so that every thread can
// build its own: 2 to 8 lines, one of them on the busy cash account against the others.
struct Asiento {
  Json datos;
  int mes;
};

int lineas_de(long i) { return 2 + static_cast<int>(mezclar(2 * i + 1) % 7); }

Asiento generar(long i, const std::vector<std::string>& diarios) {
  static const char* otras[] = {"1041", "1212", "4011", "4212", "6011", "6012", "7011"};
  std::uint64_t estado = mezclar(2 * i);
  auto sig = [&] { return estado = mezclar(estado); };
  const int n = lineas_de(i), mes = 1 + static_cast<int>(sig() % 12);
  const bool cobro = sig() % 3 != 0;  // cash in on the debit side, otherwise a payment
  Json lineas = Json::array();
  long long total = 0;
  for (int k = 1; k < n; ++k) {
    const long long monto = 1 + static_cast<long long>(sig() % 500'000);
    total += monto;
    lineas.push_back({{"cuenta", otras[sig() % 7]}, {"debe", cobro ? "0.00" : importe(monto)},
                      {"haber", cobro ? importe(monto) : "0.00"}});
  }
  lineas.insert(lineas.begin(), Json{{"cuenta", cuenta_movida}, {"debe", cobro ? importe(total) : "0.00"},
                                     {"haber", cobro ? "0.00" : importe(total)}});
  return {{{"id", plataforma::Uuid::v4().texto()},
           {"fecha", fmt::format("2024-{:02}-{:02}", mes, 1 + sig() % 28)},
           {"subdiario", diarios[sig() % diarios.size()]},
           {"glosa", fmt::format("Operación {}", i + 1)},
           {"lineas", std::move(lineas)}},
          mes};
}

// Vouchers [desde, hasta) spread over the sessions, each taking the next one free; the
// vouchers are appended to the ledger file as they are posted.
double contabilizar(const std::vector<Equipo*>& equipos, long desde, long hasta,
                    const std::vector<std::string>& diarios, std::ofstream& diario) {
  std::atomic<long> siguiente = desde;
  std::vector<std::string> textos(equipos.size());
  const auto t = Reloj::now();
  std::vector<std::thread> hilos;
  for (std::size_t e = 0; e < equipos.size(); ++e)
    hilos.emplace_back([&, e] {
      for (long i; (i = siguiente++) < hasta;) {
        const Asiento a = generar(i, diarios);
        equipos[e]->ok("contabilizar", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", a.mes}, {"datos", a.datos}});
        std::string fecha = a.datos["fecha"];
        std::replace(fecha.begin(), fecha.end(), '-', '/');
        std::string& s = textos[e];
        s += fecha + " " + a.datos["glosa"].get<std::string>() + "\n";
        for (const auto& l : a.datos["lineas"]) {
          const long long d = centavos(l["debe"]), h = centavos(l["haber"]);
          s += "    " + l["cuenta"].get<std::string>() + "  " + importe(d - h) + " PEN\n";
        }
        s += "\n";
      }
    });
  for (auto& h : hilos) h.join();
  const double s = segundos(t);
  for (const auto& x : textos) diario << x;
  diario.flush();
  return (hasta - desde) / s;
}

struct Tiempo {
  double ms;
  std::size_t vueltas;
};

// Median of up to five runs, fewer when they are slow.
template <class F>
Tiempo milisegundos(F&& f) {
  std::vector<double> v;
  double total = 0;
  while (v.size() < 5 && (v.size() < 1 || total < 10'000)) {
    const auto t = Reloj::now();
    f();
    v.push_back(segundos(t) * 1000);
    total += v.back();
  }
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.size()};
}

bool en_path(const std::string& programa) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string p = path;
  for (std::size_t i = 0, j; i <= p.size(); i = j + 1) {
    j = p.find(':', i);
    if (j == std::string::npos) j = p.size();
    const fs::path f = fs::path(p.substr(i, j - i)) / programa;
    if (access(f.c_str(), X_OK) == 0) return true;
  }
  return false;
}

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

using Saldos = std::map<std::string, long long>;  // account → balance in cents, debit positive

// "account<TAB>amount" (ledger) or "\"account\",\"amount PEN\"" (hledger CSV) lines.
Saldos leer_saldos(const std::string& texto, bool csv) {
  Saldos s;
  std::size_t i = 0;
  while (i < texto.size()) {
    std::size_t j = texto.find('\n', i);
    if (j == std::string::npos) j = texto.size();
    std::string l = texto.substr(i, j - i);
    i = j + 1;
    std::erase(l, '"');
    const auto sep = l.find(csv ? ',' : '\t');
    if (sep == std::string::npos || l.substr(0, sep) == "account") continue;
    if (const long long c = centavos(l.substr(sep + 1)); c != 0) s[l.substr(0, sep)] = c;
  }
  return s;
}

struct Totales {
  long long deudor = 0, acreedor = 0;
};

Totales totales(const Saldos& s) {
  Totales t;
  for (const auto& [cuenta, c] : s) (c > 0 ? t.deudor : t.acreedor) += c > 0 ? c : -c;
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  zulk::bench::nombre_programa = "bench_asientos";
  const long maximo = argc > 1 ? std::max(10L, std::atol(argv[1])) : tamanos[std::size(tamanos) - 1];
  std::vector<long> medidas;
  for (long t : tamanos)
    if (t <= maximo) medidas.push_back(t);
  if (medidas.empty()) medidas.push_back(maximo);

  const fs::path casa = zulk::bench::carpeta_temporal("asientos");

  auto o = zulk::bench::opciones_servidor(casa);
  o.sincronizar = false;
  auto servidor = db::iniciar_servidor_bd(o);
  if (!servidor) morir(servidor.error().mensaje + " (" + servidor.error().causa + ")");
  auto pool = std::make_shared<db::Pool>(zulk::bench::opciones_superusuario(o));
  if (auto r = db::instalar_esquema(*pool); !r) morir("schema: " + db::mensaje_de_error(r.error()));
  auto superusuario = [&](const std::string& sql) {
    auto c = pool->tomar();
    if (!c) morir(db::mensaje_de_error(c.error()));
    auto r = (*c)->ejecutar(sql);
    if (!r) morir(sql + ": " + db::mensaje_de_error(r.error()));
    return std::string(r->filas() ? r->texto(0, 0) : "");
  };
  {
    auto c = pool->tomar();
    if (!c) morir(db::mensaje_de_error(c.error()));
    const std::string nombre = "usuario0", clave = "clave-" + nombre;
    auto hash = auth::hash_clave_app(clave);
    if (!hash) morir(hash.error());
    if (auto r = (*c)->ejecutar("INSERT INTO public.usuarios_sistema (username, nombre_completo, password_hash, "
                                "es_admin) VALUES ($1, $1, $2, true)",
                                nombre, *hash);
        !r)
      morir(db::mensaje_de_error(r.error()));
    if (auto r = (*c)->ejecutar("SELECT public.zulk_enable_login($1, $2)", nombre, auth::verificador_scram(clave)); !r)
      morir(db::mensaje_de_error(r.error()));
  }

  // The administrator on eight computers, each with its own session pool kept for the whole run.
  std::vector<std::unique_ptr<Equipo>> equipos;
  for (int i = 0; i < sesiones; ++i)
    equipos.push_back(std::make_unique<Equipo>(casa / fmt::format("equipo{}", i), o.puerto, pool, "usuario0"));
  Equipo& admin = *equipos[0];
  admin.ok("crear_empresa",
           {{"ruc", ruc}, {"nombre", "Bench"}, {"direccion", "Lima"}, {"moneda", "PEN"}, {"ejercicio", 2024},
            {"origen", "archivo"},
            {"archivo", "10\tEfectivo\n101\tCaja\n1011\tCaja MN\n104\tBancos\n1041\tBanco\n12\tClientes\n121\tF\n"
                        "1212\tFacturas\n40\tTributos\n401\tGobierno\n4011\tIGV\n42\tProveedores\n421\tF\n"
                        "4212\tFacturas\n60\tCompras\n601\tM\n6011\tMercaderías\n6012\tOtras\n70\tVentas\n701\tM\n"
                        "7011\tMercaderías\n"}});
  for (int mes = 1; mes <= 12; ++mes) admin.ok("abrir_periodo", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes}});
  std::vector<std::string> diarios;
  for (const auto& s : admin.ok("listar_subdiarios", {{"empresa", ruc}}))
    if (diarios.size() < 4) diarios.push_back(s["clave"]);
  const std::string rol = superusuario("SELECT format('%I', public.zulk_role('usuario0'))");
  std::vector<Equipo*> uno = {&admin}, todos;
  for (auto& e : equipos) todos.push_back(e.get());

  const bool hay_ledger = en_path("ledger"), hay_hledger = en_path("hledger");
  const fs::path archivo = casa / "diario.ledger";
  std::ofstream diario(archivo);
  fmt::print("One company, 2024, {} journals, vouchers of 2 to 8 lines dated over 12 months; {} is on every voucher.\n"
             "Before the reports the tables are analysed, as autovacuum does after a bulk load.\n\n",
             diarios.size(), cuenta_movida);

  long vouchers = 0, lineas = 0;
  for (const long tamano : medidas) {
    long hasta = vouchers, lineas_hasta = lineas;
    while (lineas_hasta < tamano) lineas_hasta += lineas_de(hasta++);
    const long n = hasta - vouchers, solos = std::min(n / 2, muestra_una_sesion);
    const double vps1 = contabilizar(uno, vouchers, vouchers + solos, diarios, diario);
    const double vps8 = contabilizar(todos, vouchers + solos, hasta, diarios, diario);
    vouchers = hasta;
    lineas = lineas_hasta;
    superusuario("ANALYZE");

    const Json base = {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes_consultado}};
    Json args_mayor = base, args_balance = base;
    args_mayor["cuenta"] = cuenta_movida;
    args_balance["mes"] = 12;
    Json balance, mayor;
    std::size_t del_mes = 0, bytes_diario = 0;
    const Tiempo t_balance = milisegundos([&] { balance = admin.ok("balance_comprobacion", args_balance); });
    const Tiempo t_mayor = milisegundos([&] { mayor = admin.ok("consulta_mayor", args_mayor); });
    const Tiempo t_diario = milisegundos([&] {
      const std::string texto = admin.ok("consulta_diario", base).get<std::string>();
      bytes_diario = texto.size();
      del_mes = Json::parse(texto)["comprobantes"].size();
    });

    // The same journal inside the database alone, as the administrator's role: the rest of the
    // time above is the command's trip with the text.
    const Tiempo t_consulta = milisegundos([&] {
      auto c = pool->tomar();
      if (!c) morir(db::mensaje_de_error(c.error()));
      if (auto r = (*c)->comenzar(); !r) morir(db::mensaje_de_error(r.error()));
      if (auto r = (*c)->ejecutar_guion("SET LOCAL SESSION AUTHORIZATION " + rol); !r)
        morir(db::mensaje_de_error(r.error()));
      if (auto r = (*c)->ejecutar("SELECT length(public.consulta_diario($1, 2024, $2))", ruc, mes_consultado); !r)
        morir(db::mensaje_de_error(r.error()));
      (void)(*c)->deshacer();
    });

    Saldos nuestros;
    for (const auto& c : balance["cuentas"])
      if (const long long s = centavos(c["final_deudor"]) - centavos(c["final_acreedor"]); s != 0)
        nuestros[c["cuenta"]] = s;
    const Totales t = totales(nuestros);

    fmt::print("== {} journal lines: {} vouchers, database {}\n", lineas, vouchers,
               superusuario("SELECT pg_size_pretty(pg_database_size('zulk'))"));
    fmt::print("  posting, 1 session:  {:8.0f} vouchers/s ({} vouchers)\n", vps1, solos);
    fmt::print("  posting, {} sessions: {:8.0f} vouchers/s ({} vouchers)\n", sesiones, vps8, n - solos);
    fmt::print("  trial balance to month 12:      {:9.1f} ms ({} accounts; median of {})\n", t_balance.ms,
               balance["cuentas"].size(), t_balance.vueltas);
    fmt::print("  ledger of {}, month {}:        {:9.1f} ms ({} movements; median of {})\n", cuenta_movida,
               mes_consultado, t_mayor.ms, mayor["movimientos"].size(), t_mayor.vueltas);
    fmt::print("  journal of month {}:             {:9.1f} ms ({} vouchers, {} kB of JSON; median of {})\n",
               mes_consultado, t_diario.ms, del_mes, bytes_diario >> 10, t_diario.vueltas);
    fmt::print("    of which in the database:      {:9.1f} ms (median of {})\n", t_consulta.ms, t_consulta.vueltas);
    fmt::print("  balances, Zulk:    debit {} PEN, credit {} PEN ({} accounts)\n", importe(t.deudor),
               importe(t.acreedor), nuestros.size());
    auto comparar = [&](const char* nombre, bool hay, const std::vector<std::string>& orden, bool csv) {
      if (!hay) {
        fmt::print("  balances, {}: not on PATH\n", nombre);
        return;
      }
      const auto t0 = Reloj::now();
      const auto salida = salida_de(orden);
      const double s = segundos(t0);
      if (!salida) {
        fmt::print("  balances, {}: failed\n", nombre);
        return;
      }
      const Saldos suyos = leer_saldos(*salida, csv);
      const Totales u = totales(suyos);
      fmt::print("  balances, {}: debit {} PEN, credit {} PEN ({} accounts, {:.1f} s) · equal to Zulk: {}\n",
                 nombre, importe(u.deudor), importe(u.acreedor), suyos.size(), s, suyos == nuestros ? "yes" : "NO");
    };
    comparar("ledger ", hay_ledger,
             {"ledger", "-f", archivo.string(), "balance", "--flat", "--no-total", "--format",
              "%(account)\t%(quantity(scrub(display_total)))\n"},
             false);
    comparar("hledger", hay_hledger, {"hledger", "-f", archivo.string(), "balance", "--flat", "--no-total", "-O", "csv"},
             true);
    std::fflush(stdout);
  }
  diario.close();

  equipos.clear();
  pool.reset();
  (void)(*servidor)->detener();
  // The server goes; the journal file stays for anyone who wants to run the tools again.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(casa, ec))
    if (e.path() != archivo) fs::remove_all(e.path(), ec);
  fmt::print("\nledger-format journal kept: {} ({} kB)\n", archivo.string(), fs::file_size(archivo, ec) >> 10);
  return 0;
}
