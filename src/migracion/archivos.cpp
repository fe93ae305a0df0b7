// Case-insensitive lookup of a folder's entries and entry kinds seen without following links.
#include "migracion/archivos.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>

namespace zulk::migracion {

namespace fs = std::filesystem;

namespace {

bool iguales_sin_mayusculas(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto bajar = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (bajar(a[i]) != bajar(b[i])) return false;
  }
  return true;
}

}  // namespace

Intento<fs::path> buscar_entrada(const fs::path& carpeta, std::string_view nombre) {
  const fs::path exacta = carpeta / nombre;
  struct stat st {};
  if (::lstat(exacta.c_str(), &st) == 0) return exacta;
  if (errno != ENOENT) return exacta;  // opening it reports why
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(carpeta.c_str()), ::closedir);
  if (!dir) return exacta;
  std::optional<fs::path> hallada;
  while (const dirent* e = ::readdir(dir.get())) {
    if (!iguales_sin_mayusculas(e->d_name, nombre)) continue;
    if (hallada)
      return std::unexpected(ErrorMigracion::archivo("two entries are named " + std::string(nombre) + " ignoring case"));
    hallada = carpeta / e->d_name;
  }
  return hallada.value_or(exacta);
}

Intento<Entrada> examinar(const fs::path& ruta) {
  struct stat st {};
  if (::lstat(ruta.c_str(), &st) != 0) return falla_archivo(errno);
  Entrada e;
  e.tamano = static_cast<std::uint64_t>(st.st_size);
  e.tipo = S_ISREG(st.st_mode)   ? Entrada::Tipo::archivo
           : S_ISDIR(st.st_mode) ? Entrada::Tipo::carpeta
           : S_ISLNK(st.st_mode) ? Entrada::Tipo::enlace
                                 : Entrada::Tipo::otro;
  return e;
}

}  // namespace zulk::migracion
