// Entries of the copy's folders as a Windows copy names them: tables are found by name
// ignoring ASCII case, and links are told apart from files and folders without following them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "migracion/error.hpp"

namespace zulk::migracion {

// The entry of `carpeta` called `nombre`: that exact name when it exists, else the single
// entry whose name matches ignoring ASCII case, else the exact path (opening it then reports
// the missing file). Two entries that match are an unreadable file.
Intento<std::filesystem::path> buscar_entrada(const std::filesystem::path& carpeta, std::string_view nombre);

struct Entrada {
  enum class Tipo { archivo, carpeta, enlace, otro };
  Tipo tipo = Tipo::otro;
  std::uint64_t tamano = 0;
};

// What the path names itself, a link never followed (lstat).
Intento<Entrada> examinar(const std::filesystem::path& ruta);

}  // namespace zulk::migracion
