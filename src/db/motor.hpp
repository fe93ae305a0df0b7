// The PostgreSQL engine: the distribution the program carries, unpacked once per version.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "db/proceso.hpp"
#include "db/semver.hpp"

namespace zulk::db {

inline constexpr std::string_view version_motor = "18.4.0";
inline constexpr std::string_view nombre_distribucion = "postgresql-18.4.0-linux-x64.tar.xz";

// An engine folder with bin/, lib/ and share/.
struct Motor {
  std::filesystem::path carpeta;
  Semver version;
  // The carried engine, unpacked when its folder is missing; other engines (ZULK_MOTOR,
  // or one chosen for an older data folder) are used as they are.
  bool propio = true;

  // The version requirement as the messages write it: "=18.4.0".
  std::string requisito() const { return "=" + version.texto(); }
  std::filesystem::path programa(std::string_view nombre) const { return carpeta / "bin" / nombre; }
};

// The distribution beside the running executable.
std::filesystem::path distribucion_del_programa();

// Extracts `archivo` into the existing empty folder `carpeta` and recreates the library
// links of pg-symlinks.json. Refuses (and says which) an entry whose name is absolute or
// holds "..", a link that leads outside the folder, and any entry that is not a file,
// folder or link.
std::expected<void, std::string> desempacar_motor(const std::filesystem::path& archivo,
                                                  const std::filesystem::path& carpeta);

// The carried engine in `carpeta_motores`/18.4.0, unpacked from `distribucion` when
// missing: into a temporary folder first, renamed into place when complete, one process
// at a time. The folder is given to the account.
std::expected<Motor, std::string> instalar_motor(const std::filesystem::path& distribucion,
                                                 const std::filesystem::path& carpeta_motores,
                                                 const Cuenta& cuenta);

// Another engine folder (ZULK_MOTOR): its version as its postgres reports it; 17 or later.
std::expected<Motor, std::string> motor_externo(const std::filesystem::path& carpeta, const Cuenta& cuenta);

// The version of one entry of the engines folder when it is an engine of major version
// `mayor`: named as a release version, with bin/postgres and bin/pg_ctl.
std::optional<Semver> motor_instalado(const std::filesystem::directory_entry& entrada, std::uint64_t mayor);

}  // namespace zulk::db
