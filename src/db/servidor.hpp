// The embedded database server: data folder, start and stop of the program's own PostgreSQL.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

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

// A running server. Stops it when the last owner lets it go.
class ServidorEmbebido {
 public:
  ServidorEmbebido(Cuenta cuenta, Motor motor, std::filesystem::path datos, std::uint16_t puerto, pid_t pid)
      : cuenta_(std::move(cuenta)), motor_(std::move(motor)), datos_(std::move(datos)), puerto_(puerto), pid_(pid) {}
  ServidorEmbebido(const ServidorEmbebido&) = delete;
  ServidorEmbebido& operator=(const ServidorEmbebido&) = delete;
  ~ServidorEmbebido();

  // pg_ctl stop on the data folder, waiting for the server to end. Only the first call works.
  std::expected<void, ErrorServidor> detener();

  const Motor& motor() const { return motor_; }
  const std::filesystem::path& datos() const { return datos_; }
  std::uint16_t puerto() const { return puerto_; }
  pid_t pid() const { return pid_; }

 private:
  Cuenta cuenta_;
  Motor motor_;
  std::filesystem::path datos_;
  std::uint16_t puerto_;
  pid_t pid_;
  std::atomic<bool> detenido_{false};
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
