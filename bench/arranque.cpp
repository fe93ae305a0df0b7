// Start-up of the database side: the first start on a clean computer (unpack, initdb,
// schema) and the warm start that every later run of the program makes.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "comun.hpp"
#include "servidor.hpp"
#include "db/esquema.hpp"
#include "db/motor.hpp"
#include "db/pool.hpp"
#include "db/servidor.hpp"

namespace fs = std::filesystem;
using namespace zulk::db;
using zulk::bench::morir;
using zulk::bench::puerto_libre;
using zulk::bench::Reloj;
using zulk::bench::segundos;

namespace {

std::uintmax_t tamano(const fs::path& carpeta) {
  std::uintmax_t total = 0;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(carpeta, ec))
    if (e.is_regular_file(ec) && !e.is_symlink(ec)) total += e.file_size(ec);
  return total;
}

double esquema(const OpcionesServidor& o) {
  Pool pool(zulk::bench::opciones_superusuario(o));
  const auto t = Reloj::now();
  if (auto r = instalar_esquema(pool); !r) morir("schema: " + mensaje_de_error(r.error()));
  return segundos(t);
}

}  // namespace

int main(int argc, char** argv) {
  zulk::bench::nombre_programa = "bench_arranque";
  const fs::path archivo = argc > 1 ? fs::path(argv[1]) : fs::path(ZULK_CONSTRUCCION) / nombre_distribucion;
  const int vueltas = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const fs::path casa = zulk::bench::carpeta_temporal("arranque");

  auto o = zulk::bench::opciones_servidor(casa);
  o.distribucion = archivo;
  o.clave = "bench-" + std::to_string(getpid()) + "-" + std::to_string(Reloj::now().time_since_epoch().count());

  auto cuenta = cuenta_del_motor();
  if (!cuenta) morir(cuenta.error());

  auto t = Reloj::now();
  if (auto m = instalar_motor(archivo, o.carpeta_motores, *cuenta); !m) morir("unpack: " + m.error());
  const double desempaque = segundos(t);

  t = Reloj::now();
  auto primero = iniciar_servidor_bd(o);  // initdb, start, CREATE DATABASE zulk
  if (!primero) morir(primero.error().mensaje + " (" + primero.error().causa + ")");
  zulk::bench::parar_al_terminar(*primero);
  const double inicializacion = segundos(t);
  const double esquema_primero = esquema(o);
  t = Reloj::now();
  (void)(*primero)->detener();
  const double parada = segundos(t);
  primero->reset();

  std::vector<double> tibios, esquemas;
  for (int i = 0; i < vueltas; ++i) {
    t = Reloj::now();
    auto s = iniciar_servidor_bd(o);
    if (!s) morir(s.error().mensaje + " (" + s.error().causa + ")");
    zulk::bench::parar_al_terminar(*s);
    tibios.push_back(segundos(t));
    esquemas.push_back(esquema(o));
    (void)(*s)->detener();
  }
  std::sort(tibios.begin(), tibios.end());
  std::sort(esquemas.begin(), esquemas.end());

  fmt::print("cores: {}\n", std::thread::hardware_concurrency());
  fmt::print("data: archive {:.1f} MB, engine {:.1f} MB unpacked, pgdata {:.1f} MB, {} schema scripts\n",
             static_cast<double>(fs::file_size(archivo)) / 1e6,
             static_cast<double>(tamano(o.carpeta_motores / version_motor)) / 1e6,
             static_cast<double>(tamano(o.datos)) / 1e6, guiones_del_programa().size());
  fmt::print("first start: unpack {:.3f} s, initdb + start {:.3f} s, schema {:.3f} s, total {:.3f} s\n", desempaque,
             inicializacion, esquema_primero, desempaque + inicializacion + esquema_primero);
  fmt::print("stop: {:.3f} s\n", parada);
  fmt::print("warm start ({} runs): start median {:.3f} s (min {:.3f}), schema median {:.3f} s (min {:.3f})\n", vueltas,
             tibios[tibios.size() / 2], tibios.front(), esquemas[esquemas.size() / 2], esquemas.front());

  std::error_code ec;
  fs::remove_all(casa, ec);
  return 0;
}
