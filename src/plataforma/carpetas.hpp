// The per-user folders of the program and the creation of folders with the modes they need.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace zulk::plataforma {

struct Carpetas {
  std::filesystem::path datos;  // roaming: config.toml, zulk.lock, pgdata, Respaldos
  std::filesystem::path local;  // local: the engine, the web view's data, caches, the protection key
  // The folder both hang from when they share one (ZULK_HOME, /var/lib/zulk); empty otherwise.
  std::filesystem::path base;
};

// What the folders are resolved from; tests build their own.
struct Entorno {
  std::optional<std::string> zulk_home;
  std::optional<std::string> xdg_config_home;
  std::optional<std::string> xdg_data_home;
  std::optional<std::string> home;
  bool root = false;

  static Entorno actual();
};

std::expected<Carpetas, std::string> carpetas_de_usuario(const Entorno& entorno);
std::expected<Carpetas, std::string> carpetas_de_usuario();

// True when the process runs as root, where the database runs under an account of its own.
bool como_root();

struct OpcionesCarpeta {
  // For the folders on the way to pgdata and the engine when running as root: new folders
  // are 0711 instead of 0700, and existing ones from `desde` down to the target get the
  // search bits, so that the database account can pass through them.
  bool de_paso = false;
  std::filesystem::path desde;
};

// Creates `carpeta` with every missing parent. A folder that already exists keeps its mode,
// except as `de_paso` says.
std::expected<void, std::string> crear_carpeta(const std::filesystem::path& carpeta,
                                               const OpcionesCarpeta& opciones = {});

// The system's text for `codigo`, naming the path it concerns.
std::string texto_sistema(int codigo, const std::filesystem::path& ruta);

}  // namespace zulk::plataforma
