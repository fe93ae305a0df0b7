// A throwaway database server for a benchmark driver: its folder, its options and the
// superuser's connection to the program's database.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "comun.hpp"
#include "auth/credenciales.hpp"
#include "db/compatibilidad.hpp"
#include "db/error.hpp"
#include "db/esquema.hpp"
#include "db/motor.hpp"
#include "db/pool.hpp"
#include "db/servidor.hpp"

namespace zulk::bench {

// A fresh folder "/tmp/zulk-bench-<nombre>-XXXXXX"; the driver removes it at the end, and a
// failed or interrupted run on its way out.
inline std::filesystem::path carpeta_temporal(const std::string& nombre) {
  std::string plantilla = "/tmp/zulk-bench-" + nombre + "-XXXXXX";
  if (!mkdtemp(plantilla.data())) morir("mkdtemp");
  al_terminar([carpeta = std::filesystem::path(plantilla)] {
    std::error_code e;
    std::filesystem::remove_all(carpeta, e);
  });
  return plantilla;
}

// A server that a failed or interrupted run stops on its way out, before its folder goes.
inline void parar_al_terminar(const std::shared_ptr<db::ServidorEmbebido>& servidor) {
  al_terminar([w = std::weak_ptr(servidor)] {
    if (auto s = w.lock()) (void)s->detener();
  });
}

inline db::OpcionesServidor opciones_servidor(const std::filesystem::path& casa) {
  db::OpcionesServidor o;
  o.datos = casa / "config" / "pgdata";
  o.carpeta_motores = casa / "data";
  o.distribucion = std::filesystem::path(ZULK_CONSTRUCCION) / db::nombre_distribucion;
  o.clave = "bench-" + std::to_string(getpid());
  o.puerto = puerto_libre();
  return o;
}

inline db::OpcionesPool opciones_superusuario(const db::OpcionesServidor& o) {
  db::OpcionesPool p;
  p.conexion.puerto = o.puerto;
  p.conexion.base = "zulk";
  p.conexion.usuario = "postgres";
  p.conexion.clave = o.clave;
  p.conexion.aplicacion = db::nombre_aplicacion();
  return p;
}

// A server started on `casa`, durability off, with the program's schema and the superuser's pool.
struct ServidorConEsquema {
  db::OpcionesServidor opciones;
  std::shared_ptr<db::ServidorEmbebido> servidor;
  std::shared_ptr<db::Pool> pool;
};
inline ServidorConEsquema iniciar_con_esquema(const std::filesystem::path& casa) {
  ServidorConEsquema s{opciones_servidor(casa), nullptr, nullptr};
  s.opciones.sincronizar = false;
  auto servidor = db::iniciar_servidor_bd(s.opciones);
  if (!servidor) morir(servidor.error().mensaje + " (" + servidor.error().causa + ")");
  s.servidor = std::move(*servidor);
  parar_al_terminar(s.servidor);
  s.pool = std::make_shared<db::Pool>(opciones_superusuario(s.opciones));
  if (auto r = db::instalar_esquema(*s.pool); !r) morir("schema: " + db::mensaje_de_error(r.error()));
  return s;
}

// A user with the password "clave-" and its name, as the program makes one: the stored
// hash and the login role.
inline void crear_usuario(db::Conexion& c, const std::string& nombre, bool admin) {
  const std::string clave = "clave-" + nombre;
  auto hash = auth::hash_clave_app(clave);
  if (!hash) morir(hash.error());
  if (auto r = c.ejecutar("INSERT INTO public.usuarios_sistema (username, nombre_completo, password_hash, es_admin) "
                          "VALUES ($1, $1, $2, $3)",
                          nombre, *hash, admin);
      !r)
    morir(db::mensaje_de_error(r.error()));
  if (auto r = c.ejecutar("SELECT public.zulk_enable_login($1, $2)", nombre, auth::verificador_scram(clave)); !r)
    morir(db::mensaje_de_error(r.error()));
}

// The first value of a statement run by the superuser on `pool`, empty when no row comes back;
// a failure ends the run.
inline std::string primer_valor(db::Pool& pool, const std::string& sql) {
  auto c = pool.tomar();
  if (!c) morir(db::mensaje_de_error(c.error()));
  auto r = (*c)->ejecutar(sql);
  if (!r) morir(sql + ": " + db::mensaje_de_error(r.error()));
  return std::string(r->filas() ? r->texto(0, 0) : "");
}

// The superuser's statements of a driver: a failure ends the run, naming the statement's start.
struct Sql {
  db::Conexion& c;
  template <class... A>
  db::Resultado operator()(const std::string& texto, A&&... args) {
    auto r = c.ejecutar(texto, std::forward<A>(args)...);
    if (!r) morir(texto.substr(0, 100) + ": " + db::mensaje_de_error(r.error()));
    return std::move(*r);
  }
  void guion(const std::string& texto) {
    if (auto r = c.ejecutar_guion(texto); !r) morir(texto.substr(0, 100) + ": " + db::mensaje_de_error(r.error()));
  }
};

// A figure of /proc/PID/status in KiB ("VmRSS", "VmHWM"); -1 when the process is gone.
inline long estado_kib(int pid, const std::string& campo) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  for (std::string l; std::getline(f, l);)
    if (l.starts_with(campo + ":")) return std::atol(l.c_str() + campo.size() + 1);
  return -1;
}

// The peak memory of the server's client backends but the caller's own around a call: before it, each one's
// peak resident set (VmHWM) is reset through /proc/PID/clear_refs, which takes root or the
// server's account; after it, the figure is the largest rise of a peak over the resident set
// before. A backend opened meanwhile counts whole.
class PicoBackends {
 public:
  explicit PicoBackends(Sql& sql) : sql_(sql) {}
  void empezar() {
    antes_.clear();
    for (int pid : pids()) {
      std::ofstream(std::string("/proc/") + std::to_string(pid) + "/clear_refs") << "5";
      antes_[pid] = estado_kib(pid, "VmRSS");
    }
  }
  long kib() {
    long pico = 0;
    for (int pid : pids()) {
      const auto a = antes_.find(pid);
      pico = std::max(pico, estado_kib(pid, "VmHWM") - (a == antes_.end() ? 0 : a->second));
    }
    return pico;
  }
  // The largest peak itself.
  long kib_total() {
    long pico = 0;
    for (int pid : pids()) pico = std::max(pico, estado_kib(pid, "VmHWM"));
    return pico;
  }

 private:
  std::vector<int> pids() {
    auto r = sql_("SELECT pid FROM pg_stat_activity WHERE backend_type = 'client backend' AND pid <> pg_backend_pid()");
    std::vector<int> v;
    for (int f = 0; f < r.filas(); ++f) v.push_back(std::atoi(std::string(r.texto(f, 0)).c_str()));
    return v;
  }
  Sql& sql_;
  std::map<int, long> antes_;
};

}  // namespace zulk::bench
