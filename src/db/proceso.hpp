// Running the database engine's programs, as the database account when we are root.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zulk::db {

// Who runs the engine. PostgreSQL refuses root, so as root it is a system account
// (`zulk`, or ZULK_CUENTA_PG); otherwise the current user, unchanged.
struct Cuenta {
  std::string nombre;
  uid_t uid = 0;
  gid_t gid = 0;
  bool cambiar = false;  // true when the programs must drop to uid/gid
};

// `nombre` overrides ZULK_CUENTA_PG; fails with one Spanish sentence when we are root and
// the account does not exist.
std::expected<Cuenta, std::string> cuenta_del_motor(std::optional<std::string> nombre = std::nullopt);

// Gives `ruta` and everything under it to the account (only when it must change user).
std::expected<void, std::string> entregar(const Cuenta& cuenta, const std::filesystem::path& ruta);

// As root, makes every folder above `ruta` passable for the account (adds --x--x).
std::expected<void, std::string> abrir_camino(const Cuenta& cuenta, const std::filesystem::path& ruta);

struct Salida {
  int codigo = -1;      // exit status; -1 when the program was killed or never ran
  std::string texto;    // standard output and error together
};

// Runs argv[0] (an absolute path) with argv, no shell, and waits at most `limite`.
// A program that overruns is killed.
std::expected<Salida, std::string> ejecutar(const Cuenta& cuenta, const std::vector<std::string>& argv,
                                            std::chrono::seconds limite);

// Starts argv[0] as our child in a session of its own, its output written to `registro`
// (truncated). Returns its process id; the caller reaps it with esperar_hijo. The child
// outlives us if we are killed.
std::expected<pid_t, std::string> lanzar(const Cuenta& cuenta, const std::vector<std::string>& argv,
                                         const std::filesystem::path& registro);

// Waits for our child `pid` to end and reaps it; its wait status, or -1.
int esperar_hijo(pid_t pid);

// True while `pid` runs (a zombie counts as ended).
bool vivo(pid_t pid);

}  // namespace zulk::db
