// The settings file `config.toml`: whether this computer is the office's server or a
// workstation, and how to reach the database.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zulk::app {

// Variant `server`: this computer runs the database server.
struct ConfigServidor {
  std::uint16_t port = 0;
  std::optional<bool> oficina;  // none: not chosen yet
  std::string protected_password;
  std::optional<std::string> pending_admin;
  bool operator==(const ConfigServidor&) const = default;
};

// Variant `client`: a workstation. Beside config.toml it keeps the certificate its server
// presented when it was chosen (`certificado_servidor`), which its connections then require.
struct ConfigCliente {
  std::string host;
  std::uint16_t port = 0;
  bool operator==(const ConfigCliente&) const = default;
};

// Tagged by the key `mode` in the file.
using AppConfig = std::variant<ConfigServidor, ConfigCliente>;

inline constexpr std::string_view clave_anterior_invalida = "Clave anterior inválida";
inline constexpr const char* certificado_servidor = "servidor.crt";

// None when the folder has no `config.toml`. A file with the legacy plain `db_password` is
// rewritten at once in protected form.
std::expected<std::optional<AppConfig>, std::string> cargar_configuracion(const std::filesystem::path& carpeta);

// Writes through a temporary file renamed over `config.toml`: readers see the old file or
// the new one, never part of one.
std::expected<void, std::string> guardar_configuracion(const std::filesystem::path& carpeta,
                                                       const AppConfig& config);

// The reading steps on the file's text, without the file: parse, take out a legacy
// `db_password` (protected with `proteger`), convert. `reescribir` says the file must be
// written back.
struct LecturaConfiguracion {
  AppConfig config;
  bool reescribir = false;
};
using Protector = std::function<std::expected<std::string, std::string>(std::string_view)>;
std::expected<LecturaConfiguracion, std::string> leer_configuracion(std::string_view texto,
                                                                    const Protector& proteger);

// The file's text, keys in their fixed order. Fails on text that is not UTF-8.
std::expected<std::string, std::string> escribir_configuracion(const AppConfig& config);

}  // namespace zulk::app
