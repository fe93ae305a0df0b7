// The database test harness: one throwaway cluster per test binary, one fresh database per
// test. Header-only, so that the tests of every subsystem can include it.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "db/conexion.hpp"
#include "db/error.hpp"
#include "db/esquema.hpp"
#include "db/motor.hpp"
#include "db/proceso.hpp"
#include "db/servidor.hpp"
#include "plataforma/descriptor.hpp"
#include "comun/carpeta_temporal.hpp"

namespace zulk::pruebas {

namespace fs = std::filesystem;

inline std::string texto_de(const db::ErrorBd& e) { return e.sqlstate + " " + db::mensaje_de_error(e); }
inline std::string texto_de(const db::ErrorServidor& e) { return e.mensaje + " (" + e.causa + ")"; }
inline std::string texto_de(const std::string& e) { return e; }

// The value, or a test failure carrying the error's text.
template <class T, class E>
T exigir(std::expected<T, E>&& r) {
  if (!r) throw std::runtime_error(texto_de(r.error()));
  if constexpr (!std::is_void_v<T>) return std::move(*r);
}

inline std::string aleatorio(std::size_t bytes = 12) {
  static const char cifras[] = "0123456789abcdef";
  std::random_device fuente;
  std::string t;
  for (std::size_t i = 0; i < bytes; ++i) {
    unsigned v = fuente() & 0xff;
    t += cifras[v >> 4];
    t += cifras[v & 15];
  }
  return t;
}

inline std::string leer_archivo(const fs::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A port nobody listens on, below the range the system hands out to outgoing
// connections, so that no client socket takes it before the server binds it.
inline std::uint16_t puerto_libre() {
  static std::mt19937 azar{std::random_device{}()};
  for (int intento = 0; intento < 200; ++intento) {
    const auto puerto = static_cast<std::uint16_t>(20000 + azar() % 12000);
    plataforma::Descriptor s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(puerto);
    if (bind(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return puerto;
  }
  throw std::runtime_error("no free port");
}

// The engine archive the build packed beside the program.
inline fs::path archivo_motor() { return fs::path(ZULK_CONSTRUCCION) / db::nombre_distribucion; }

// Shared by every test process of this build, and renewed when the archive changes: the
// unpacked engine and an initialised data folder to copy.
inline fs::path cache_pruebas() {
  std::error_code ec;
  auto tam = fs::file_size(archivo_motor(), ec);
  if (ec) throw std::runtime_error(archivo_motor().string() + " is missing: build the `motor` target");
  auto hora = fs::last_write_time(archivo_motor()).time_since_epoch().count();
  return fs::path(ZULK_CONSTRUCCION) / "pruebas-bd" / (std::to_string(tam) + "-" + std::to_string(hora));
}
inline fs::path carpeta_motores() { return cache_pruebas() / "motores"; }

inline db::Cuenta cuenta() { return exigir(db::cuenta_del_motor()); }

// Options for a server of the tests: durability off, cached engine.
inline db::OpcionesServidor opciones_de_prueba(const fs::path& datos, const std::string& clave) {
  db::OpcionesServidor o;
  o.datos = datos;
  o.carpeta_motores = carpeta_motores();
  o.distribucion = archivo_motor();
  o.clave = clave;
  o.puerto = puerto_libre();
  o.sincronizar = false;
  o.cifrado = true;  // workstations of the tests connect over TLS, as in an office
  return o;
}

// A data folder fresh from initdb, made once per build; returns its superuser password.
inline std::string semilla(fs::path& datos) {
  const fs::path carpeta = cache_pruebas() / "semilla";
  datos = carpeta / "pgdata";
  fs::create_directories(cache_pruebas());
  plataforma::Descriptor cerrojo(open((cache_pruebas() / ".cerrojo").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  flock(cerrojo.get(), LOCK_EX);
  const fs::path archivo_clave = carpeta / "clave";
  // A seed from before TLS lacks the certificate that a start would add to every copy.
  if (!fs::exists(datos / "PG_VERSION") || !fs::exists(archivo_clave) || !fs::exists(datos / "server.crt")) {
    fs::remove_all(carpeta);
    fs::create_directories(carpeta);
    const std::string clave = aleatorio();
    auto servidor = exigir(db::iniciar_servidor_bd(opciones_de_prueba(datos, clave)));
    exigir(servidor->detener());
    std::ofstream(archivo_clave) << clave;
    fs::permissions(archivo_clave, fs::perms::owner_read | fs::perms::owner_write);
  }
  std::string clave;
  std::ifstream(archivo_clave) >> clave;
  return clave;
}

// A copy of the seed data folder at `destino`, owned by the database account.
inline std::string copiar_semilla(const fs::path& destino) {
  fs::path origen;
  std::string clave = semilla(origen);
  fs::copy(origen, destino, fs::copy_options::recursive);
  fs::remove(destino / "postmaster.pid");
  fs::permissions(destino, fs::perms::owner_all);
  exigir(db::entregar(cuenta(), destino));
  return clave;
}

// Folders of earlier test processes that died without stopping their servers.
inline void barrer_restos() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::temp_directory_path(), ec)) {
    const std::string nombre = e.path().filename().string();
    if (!nombre.starts_with("zulk-prueba") || nombre.size() < 8) continue;
    const std::string sin_azar = nombre.substr(0, nombre.size() - 7);  // "-XXXXXX"
    const pid_t propietario = std::atoi(sin_azar.substr(sin_azar.rfind('-') + 1).c_str());
    if (db::vivo(propietario)) continue;
    const db::Motor motor{carpeta_motores() / db::version_motor, *db::leer_semver(db::version_motor), true};
    for (auto it = fs::recursive_directory_iterator(e.path(), ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (it.depth() > 3) it.disable_recursion_pending();
      if (it->path().filename() == "postmaster.pid")
        (void)db::despejar_servidor_anterior(it->path().parent_path(), motor, cuenta());
    }
    fs::remove_all(e.path(), ec);
  }
}

class Cluster {
 public:
  static Cluster& compartido() {
    static Cluster c;
    return c;
  }

  db::Parametros parametros(const std::string& base) const {
    db::Parametros p;
    p.puerto = servidor_->puerto();
    p.base = base;
    p.usuario = "postgres";
    p.clave = clave_;
    p.aplicacion = "pruebas";
    return p;
  }
  db::Conexion conectar(const std::string& base) const { return exigir(db::Conexion::conectar(parametros(base))); }

  // A new database: a copy of the one with the program's schema, or an empty one.
  std::string base_nueva(bool con_esquema = true) {
    if (con_esquema && !plantilla_lista_) preparar_plantilla();
    const std::string nombre = "prueba_" + std::to_string(++bases_);
    auto c = conectar("postgres");
    exigir(c.ejecutar("CREATE DATABASE " + db::identificador(nombre) + " TEMPLATE " +
                      (con_esquema ? "plantilla_zulk" : "template1")));
    return nombre;
  }

  const std::string& clave() const { return clave_; }
  std::uint16_t puerto() const { return servidor_->puerto(); }
  const db::ServidorEmbebido& servidor() const { return *servidor_; }

  void detener() { servidor_.reset(); }

 private:
  Cluster() {
    barrer_restos();
    const fs::path datos = carpeta_->ruta / "pgdata";
    clave_ = copiar_semilla(datos);
    // A free port may be taken again before the server binds it: try another.
    for (int intento = 0; !servidor_; ++intento) {
      auto r = db::iniciar_servidor_bd(opciones_de_prueba(datos, clave_));
      if (r) servidor_ = std::move(*r);
      else if (intento == 2) throw std::runtime_error(texto_de(r.error()));
    }
  }

  void preparar_plantilla() {
    {
      auto c = conectar("postgres");
      exigir(c.ejecutar("CREATE DATABASE plantilla_zulk TEMPLATE template1"));
    }
    auto c = conectar("plantilla_zulk");
    exigir(db::instalar_esquema(c, exigir(db::preparar_guiones(db::guiones_del_programa()))));
    plantilla_lista_ = true;
  }

  std::unique_ptr<CarpetaTemporal> carpeta_ = std::make_unique<CarpetaTemporal>("zulk-pruebas-bd-");
  std::string clave_;
  std::shared_ptr<db::ServidorEmbebido> servidor_;
  bool plantilla_lista_ = false;
  int bases_ = 0;
};

// Stops the cluster when the binary's tests are over, if one was started.
class EntornoBd : public ::testing::Environment {
 public:
  static std::atomic<bool>& usado() {
    static std::atomic<bool> u{false};
    return u;
  }
  void TearDown() override {
    if (usado()) Cluster::compartido().detener();
  }
};
inline ::testing::Environment* const entorno_bd = ::testing::AddGlobalTestEnvironment(new EntornoBd);

inline Cluster& cluster() {
  EntornoBd::usado() = true;
  return Cluster::compartido();
}

// A test with its own database (the program's schema applied unless con_esquema says no).
class PruebaBd : public ::testing::Test {
 protected:
  void SetUp() override { base_ = cluster().base_nueva(con_esquema()); }
  virtual bool con_esquema() const { return true; }
  db::Parametros parametros() const { return cluster().parametros(base_); }
  db::Conexion conectar() const { return cluster().conectar(base_); }

  std::string base_;
};

}  // namespace zulk::pruebas
