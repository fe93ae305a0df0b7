// Voucher posting through the real commands on a throwaway server: vouchers per second with
// 1 and 8 sessions, the times of the trial balance, a busy ledger and a month's journal, and
// the same postings written as a ledger-format journal file with its totals.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "comun.hpp"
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

// One program instance of the server computer, logged in as `usuario`.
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

std::string importe(long long c) { return fmt::format("{}.{:02}", c / 100, c % 100); }

struct Asiento {
  Json datos;
  int mes;
};

// A fixed pseudo-random sequence: three lines per voucher, a third of them on the busy cash account.
std::vector<Asiento> generar(int n, const std::vector<std::string>& diarios, unsigned semilla) {
  const char* cuentas[] = {"1041", "1212", "4212", "6011", "7011"};
  std::vector<Asiento> v;
  for (int i = 0; i < n; ++i) {
    auto sig = [&] { return semilla = semilla * 1103515245u + 12345u; };
    const int mes = 1 + i % 3;
    const long long a = 100 + sig() % 999900, b = 1 + sig() % 50000;
    const std::string d2 = cuentas[sig() % 5], h = i % 3 == 0 ? "1011" : cuentas[sig() % 5];
    Json lineas = {{{"cuenta", "1011"}, {"debe", importe(a)}, {"haber", "0.00"}},
                   {{"cuenta", d2}, {"debe", importe(b)}, {"haber", "0.00"}},
                   {{"cuenta", h}, {"debe", "0.00"}, {"haber", importe(a + b)}}};
    v.push_back({{{"id", plataforma::Uuid::v4().texto()},
                  {"fecha", fmt::format("2024-{:02}-{:02}", mes, 1 + sig() % 28)},
                  {"subdiario", diarios[sig() % diarios.size()]},
                  {"glosa", fmt::format("Operación {}", i + 1)},
                  {"lineas", std::move(lineas)}},
                 mes});
  }
  return v;
}

double contabilizar(std::vector<std::unique_ptr<Equipo>>& equipos, const std::vector<Asiento>& lote) {
  const auto t = Reloj::now();
  std::vector<std::thread> hilos;
  for (std::size_t e = 0; e < equipos.size(); ++e)
    hilos.emplace_back([&, e] {
      for (std::size_t i = e; i < lote.size(); i += equipos.size())
        equipos[e]->ok("contabilizar",
                       {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", lote[i].mes}, {"datos", lote[i].datos}});
    });
  for (auto& h : hilos) h.join();
  return lote.size() / segundos(t);
}

template <class F>
double milisegundos(F&& f, int vueltas = 5) {
  std::vector<double> v;
  for (int i = 0; i < vueltas; ++i) {
    const auto t = Reloj::now();
    f();
    v.push_back(segundos(t) * 1000);
  }
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  zulk::bench::nombre_programa = "bench_asientos";
  const int n = argc > 1 ? std::max(30, std::atoi(argv[1])) : 3000;
  char plantilla[] = "/tmp/zulk-bench-asientos-XXXXXX";
  if (!mkdtemp(plantilla)) morir("mkdtemp");
  const fs::path casa = plantilla;

  db::OpcionesServidor o;
  o.datos = casa / "config" / "pgdata";
  o.carpeta_motores = casa / "data";
  o.distribucion = fs::path(ZULK_CONSTRUCCION) / db::nombre_distribucion;
  o.clave = "bench-" + std::to_string(getpid());
  o.puerto = puerto_libre();
  o.sincronizar = false;
  auto servidor = db::iniciar_servidor_bd(o);
  if (!servidor) morir(servidor.error().mensaje + " (" + servidor.error().causa + ")");
  db::OpcionesPool op;
  op.conexion.puerto = o.puerto;
  op.conexion.base = "zulk";
  op.conexion.usuario = "postgres";
  op.conexion.clave = o.clave;
  op.conexion.aplicacion = db::nombre_aplicacion();
  auto pool = std::make_shared<db::Pool>(op);
  if (auto r = db::instalar_esquema(*pool); !r) morir("schema: " + db::mensaje_de_error(r.error()));
  {
    auto c = pool->tomar();
    if (!c) morir(db::mensaje_de_error(c.error()));
    {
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
  }

  std::vector<std::unique_ptr<Equipo>> equipos;
  for (int i = 0; i < 8; ++i)
    equipos.push_back(std::make_unique<Equipo>(casa / fmt::format("equipo{}", i), o.puerto, pool,
                                               "usuario0"));  // the administrator on 8 computers
  Equipo& admin = *equipos[0];
  admin.ok("crear_empresa",
           {{"ruc", ruc}, {"nombre", "Bench"}, {"direccion", "Lima"}, {"moneda", "PEN"}, {"ejercicio", 2024},
            {"origen", "archivo"},
            {"archivo", "10\tEfectivo\n101\tCaja\n1011\tCaja MN\n104\tBancos\n1041\tBanco\n12\tClientes\n121\tF\n"
                        "1212\tFacturas\n42\tProveedores\n421\tF\n4212\tFacturas\n60\tCompras\n601\tM\n6011\tMercaderías\n"
                        "70\tVentas\n701\tM\n7011\tMercaderías\n"}});
  for (int mes = 1; mes <= 3; ++mes) admin.ok("abrir_periodo", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes}});
  std::vector<std::string> diarios;
  for (const auto& s : admin.ok("listar_subdiarios", {{"empresa", ruc}}))
    if (diarios.size() < 4) diarios.push_back(s["clave"]);

  const auto uno = generar(n / 2, diarios, 11), ocho = generar(n - n / 2, diarios, 13);
  std::vector<std::unique_ptr<Equipo>> solo;
  solo.push_back(std::move(equipos[0]));
  const double vps1 = contabilizar(solo, uno);
  equipos[0] = std::move(solo[0]);
  const double vps8 = contabilizar(equipos, ocho);

  const Json base = {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}};
  Json mayor_args = base;
  mayor_args["cuenta"] = "1011";
  const Json mayor = admin.ok("consulta_mayor", mayor_args);
  const double t_balance = milisegundos([&] { admin.ok("balance_comprobacion", base); });
  const double t_mayor = milisegundos([&] { admin.ok("consulta_mayor", mayor_args); });
  const double t_diario = milisegundos([&] { admin.ok("consulta_diario", base); });

  // The same postings as a ledger-format journal, with its totals.
  const fs::path archivo = casa / "diario.ledger";
  std::ofstream f(archivo);
  long long debe = 0, haber = 0;
  auto leer = [](const std::string& t) {
    const auto p = t.find('.');
    return std::stoll(t.substr(0, p)) * 100 + std::stoll(t.substr(p + 1));
  };
  for (const auto* lote : {&uno, &ocho})
    for (const auto& a : *lote) {
      std::string fecha = a.datos["fecha"];
      std::replace(fecha.begin(), fecha.end(), '-', '/');
      f << fecha << " " << a.datos["glosa"].get<std::string>() << "\n";
      for (const auto& l : a.datos["lineas"]) {
        const long long d = leer(l["debe"]), h = leer(l["haber"]);
        debe += d;
        haber += h;
        f << "    " << l["cuenta"].get<std::string>() << "  " << (d ? importe(d) : "-" + importe(h)) << " PEN\n";
      }
      f << "\n";
    }
  f.close();

  fmt::print("data: {} vouchers, {} journal lines, months 1-3 of 2024, {} journals\n", n, 3 * n, diarios.size());
  fmt::print("posting, 1 session: {:.0f} vouchers/s ({} vouchers)\n", vps1, uno.size());
  fmt::print("posting, 8 sessions: {:.0f} vouchers/s ({} vouchers)\n", vps8, ocho.size());
  fmt::print("trial balance of month 3: {:.1f} ms (median of 5)\n", t_balance);
  fmt::print("ledger of 1011, month 3 ({} movements): {:.1f} ms (median of 5)\n", mayor["movimientos"].size(), t_mayor);
  fmt::print("journal of month 3: {:.1f} ms (median of 5)\n", t_diario);
  fmt::print("ledger file {}: debits {} PEN, credits {} PEN\n", archivo.string(), importe(debe), importe(haber));
  equipos.clear();
  return 0;
}
