// The embedded database server: data folder, start and stop of the program's own PostgreSQL.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "db/motor.hpp"
#include "db/proceso.hpp"

namespace zulk::db {

inline constexpr std::uint16_t puerto_predeterminado = 5433;

struct OpcionesServidor {
  std::filesystem::path datos;            // `pgdata` in the application data folder
  std::filesystem::path carpeta_motores;  // the local data folder; the engine goes in 18.4.0
  std::filesystem::path distribucion = distribucion_del_programa();
  std::string clave;                      // the superuser's password
  std::uint16_t puerto = puerto_predeterminado;
  bool oficina = false;                   // listen on the network, operators refused until opened
  bool cifrado = false;                   // TLS without office mode too (office mode always has it)
  // Throwaway clusters of the tests turn durability off (initdb --no-sync, fsync off).
  bool sincronizar = true;
  std::optional<std::filesystem::path> motor;  // another engine folder; unset: ZULK_MOTOR
  std::optional<std::string> cuenta;           // unset: ZULK_CUENTA_PG, then zulk
};

// `mensaje` is the text for the user; `causa` says what went wrong underneath, for the
// log (never a password).
struct ErrorServidor {
  std::string mensaje;
  std::string causa;
};

// A running server, our child process. A watcher thread waits for it: when it ends without
// being stopped (a crash, kill -9), the watcher starts it again on the same data folder, so
// that PostgreSQL's own crash recovery runs and the pools' new connections find it. Stops it
// when the last owner lets it go.
class ServidorEmbebido {
 public:
  // Starts the engine with the settings of the first start; returns its process id once it
  // accepts connections.
  using Arranque = std::function<std::expected<pid_t, std::string>()>;

  ServidorEmbebido(Cuenta cuenta, Motor motor, std::filesystem::path datos, std::uint16_t puerto, pid_t pid,
                   Arranque arrancar);
  ServidorEmbebido(const ServidorEmbebido&) = delete;
  ServidorEmbebido& operator=(const ServidorEmbebido&) = delete;
  ~ServidorEmbebido();

  // pg_ctl stop on the data folder, waiting for the server to end. Only the first call works.
  std::expected<void, ErrorServidor> detener();

  const Motor& motor() const { return motor_; }
  const std::filesystem::path& datos() const { return datos_; }
  std::uint16_t puerto() const { return puerto_; }
  pid_t pid() const { return pid_; }
  // How many times the watcher has started the server again.
  int reinicios() const { return reinicios_; }

 private:
  void vigilar();

  Cuenta cuenta_;
  Motor motor_;
  std::filesystem::path datos_;
  std::uint16_t puerto_;
  Arranque arrancar_;
  std::atomic<pid_t> pid_;
  std::atomic<int> reinicios_{0};
  std::mutex m_;  // held by a restart and by the stop, so that one waits for the other
  std::condition_variable detenido_cv_;
  std::atomic<bool> detenido_{false};
  std::thread vigia_;
};

// Installs the engine and initialises the data folder when needed, checks the folder,
// writes the access rules, starts the server and creates the database `zulk`.
std::expected<std::shared_ptr<ServidorEmbebido>, ErrorServidor> iniciar_servidor_bd(const OpcionesServidor& opciones);

std::expected<void, ErrorServidor> detener_servidor(ServidorEmbebido& servidor);

// Checks an existing data folder against the engine `requerido`; when its major version is
// another, returns the newest installed engine of that major in `carpeta_motores`. Never
// touches the folder.
std::expected<Motor, ErrorServidor> comprobar_version_datos(const std::filesystem::path& datos,
                                                           const std::filesystem::path& carpeta_motores,
                                                           const Motor& requerido);

// A server still running on `datos` from a program that ended without stopping it is
// stopped; a lock file whose process id now belongs to another process is removed.
std::expected<void, std::string> despejar_servidor_anterior(const std::filesystem::path& datos, const Motor& motor,
                                                            const Cuenta& cuenta);

}  // namespace zulk::db
