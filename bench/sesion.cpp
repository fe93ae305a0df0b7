// Login and presence on a throwaway server: the time of one login (hash check plus the
// session pool's first connection) and presence updates per second with 20 sessions.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
#include "app/configuracion.hpp"
#include "app/estado.hpp"
#include "auth/credenciales.hpp"
#include "auth/presencia.hpp"
#include "auth/sesion.hpp"
#include "db/compatibilidad.hpp"
#include "db/esquema.hpp"
#include "db/motor.hpp"
#include "db/pool.hpp"
#include "db/servidor.hpp"
#include "plataforma/aplicacion.hpp"

namespace fs = std::filesystem;
using namespace zulk;
using zulk::bench::morir;
using zulk::bench::puerto_libre;
using zulk::bench::Reloj;
using zulk::bench::segundos;

namespace {

// Sets three things together: the users created, the program instances logged in and the threads
// that refresh presence. Instance i logs in as "usuario" plus i, so there can't be more instances
// than users.
constexpr int sesiones = 20;

// Keeps the fraction: 1,500 microseconds give 1.5, where a cast to whole milliseconds would give
// 1.
double ms(Reloj::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A platform layer with no desktop: both folders are the one given, the icon calls succeed without
// drawing anything, and salir leaves the process running, so the benchmark ends only through main
// or morir.
class Aplicacion : public plataforma::Aplicacion {
 public:
  explicit Aplicacion(fs::path datos) : datos_(std::move(datos)) { fs::create_directories(datos_); }
  std::expected<fs::path, std::string> carpeta_datos() const override { return datos_; }
  std::expected<fs::path, std::string> carpeta_local() const override { return datos_; }
  std::expected<void, std::string> icono_ventana(const std::string&, std::span<const unsigned char>) override {
    return {};
  }
  std::expected<bool, std::string> icono_bandeja(const std::string&, std::span<const unsigned char>) override {
    return false;
  }
  void salir(int) override {}
  bool escritorio() const override { return false; }

 private:
  fs::path datos_;
};

// One program instance set up as the server computer after its preparation.
struct Equipo {
  // Declared before estado, so it is built first and destroyed last.
  Aplicacion app;
  app::AppState estado;
  Equipo(const fs::path& carpeta, std::uint16_t puerto, const std::shared_ptr<db::Pool>& pool) : app(carpeta) {
    // The constructor of app has already created the folder, so the file has somewhere to go, and
    // it is in place before the first login.
    if (auto r = app::guardar_configuracion(carpeta, app::ConfigServidor{puerto, false, "bench", std::nullopt}); !r)
      morir(r.error());
    estado.pool_servidor.poner(pool);
    estado.oficina_en_curso.fijar(false);
  }
};

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty; an even
// count gives the upper middle value, so 20 runs give index 10, the 11th smallest.
template <class T>
double mediana(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  zulk::bench::nombre_programa = "bench_sesion";
  // atoi turns text that is no number into 0 and max lifts that to 1, so there is at least one
  // sample for mediana and max_element.
  const int vueltas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const int segundos_presencia = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const fs::path casa = zulk::bench::carpeta_temporal("sesion");

  auto [o, servidor, pool] = zulk::bench::iniciar_con_esquema(casa);
  {
    // The block gives up the borrowed connection before any timing starts.
    auto c = pool->tomar();
    if (!c) morir(db::mensaje_de_error(c.error()));
    // Makes usuario0 to usuario19, each with its name after "clave-" as password; only usuario0 is
    // an administrator.
    for (int i = 0; i < sesiones; ++i) zulk::bench::crear_usuario(**c, "usuario" + std::to_string(i), i == 0);
  }

  // Login: the Argon2id check alone, then the whole login with its pool's first connection.
  const auto hash = auth::hash_clave_app("clave-usuario0").value();
  std::vector<double> verificaciones, logins;
  for (int i = 0; i < vueltas; ++i) {
    const auto t = Reloj::now();
    // A refused password ends the run, so the samples hold successful checks only.
    if (!auth::verificar_clave_app(hash, "clave-usuario0")) morir("verification");
    verificaciones.push_back(ms(Reloj::now() - t));
  }
  // Built outside the timed loop, so writing its folder and configuration is not counted as login
  // time.
  Equipo uno(casa / "equipo-login", o.puerto, pool);
  // One instance serves every round with no logout between them: from the second round on, a login
  // starts from the state the previous one left.
  for (int i = 0; i < vueltas; ++i) {
    const auto t = Reloj::now();
    if (!auth::iniciar_sesion(uno.app, uno.estado, "usuario0", "clave-usuario0")) morir("login");
    logins.push_back(ms(Reloj::now() - t));
  }
  auth::desconectar_sesion(uno.estado);

  // Presence: 20 logged-in instances, each refreshing as fast as it can.
  std::vector<std::unique_ptr<Equipo>> equipos;
  // The instances live behind unique_ptr, so their addresses stay put while the vector grows; the
  // threads below keep pointers to their states.
  for (int i = 0; i < sesiones; ++i) {
    equipos.push_back(std::make_unique<Equipo>(casa / ("equipo" + std::to_string(i)), o.puerto, pool));
    const std::string nombre = "usuario" + std::to_string(i);
    if (!auth::iniciar_sesion(equipos.back()->app, equipos.back()->estado, nombre, "clave-" + nombre))
      morir("login " + nombre);
  }
  std::atomic<long> hechas{0}, fallidas{0};
  std::atomic<bool> seguir{true};
  std::vector<std::thread> hilos;
  const auto inicio = Reloj::now();
  // The state's address is copied into each thread, while the counters and the stop flag are
  // shared by reference and must outlive the threads. The conditional picks one of the two atomics
  // and the increment applies to that one.
  for (auto& e : equipos)
    hilos.emplace_back([&, estado = &e->estado] {
      while (seguir) (auth::actualizar_presencia(*estado, std::nullopt) ? hechas : fallidas)++;
    });
  std::this_thread::sleep_for(std::chrono::seconds(segundos_presencia));
  // Read only between updates: a call under way still finishes and is counted.
  seguir = false;
  for (auto& h : hilos) h.join();
  // Taken after the joins, so the time covers those last calls too. The rate divides by this and
  // not by the seconds asked for: 12,000 updates in 5.0 s print as 2400.
  const double transcurrido = std::chrono::duration<double>(Reloj::now() - inicio).count();
  // Stays 0 when the connection or the query fails, and becomes -1 when the value can't be read as
  // a whole number. The count comes before the logouts below, while the sessions are still open.
  long filas = 0;
  if (auto c = pool->tomar())
    if (auto r = (*c)->ejecutar("SELECT count(*) FROM public.presencia"); r) filas = r->entero(0, 0).value_or(-1);
  for (auto& e : equipos) auth::desconectar_sesion(e->estado);

  fmt::print("cores: {}\n", std::thread::hardware_concurrency());
  // Only the number of users is filled in; the hash and SCRAM parameters are plain text here and
  // must be edited by hand if the auth code changes them.
  fmt::print("data: {} users, Argon2id m=19456 KiB t=2 p=1, SCRAM 16384 iterations, server on 127.0.0.1\n", sesiones);
  fmt::print("password check ({} runs): median {:.1f} ms\n", vueltas, mediana(verificaciones));
  fmt::print("login ({} runs, hash check + session pool + profile query): median {:.1f} ms, max {:.1f} ms\n", vueltas,
             mediana(logins), *std::max_element(logins.begin(), logins.end()));
  fmt::print("presence: {} sessions for {:.1f} s: {:.0f} updates/s ({} failed), {} presence rows\n", sesiones,
             transcurrido, static_cast<double>(hechas) / transcurrido, fallidas.load(), filas);

  // The logged-in instances go first, then the pool, then the server they connect to, and last the
  // folder with its data.
  equipos.clear();
  pool->cerrar();
  (void)servidor->detener();
  std::error_code ec;
  fs::remove_all(casa, ec);
  return 0;
}
