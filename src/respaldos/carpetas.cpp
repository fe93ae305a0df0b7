// The backup folder check.
#include "respaldos/carpetas.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "comun/temporal.hpp"

namespace zulk::respaldos {

namespace fs = std::filesystem;

namespace {

Intento<fs::path> canonica(const fs::path& ruta) {
  std::unique_ptr<char, decltype(&std::free)> r(::realpath(ruta.c_str(), nullptr), &std::free);
  if (!r) return falla_archivo(std::strerror(errno));
  return fs::path(r.get());
}

// Whether `ruta` is `base` or lies inside it, component by component.
bool dentro_de(const fs::path& ruta, const fs::path& base) {
  auto r = ruta.begin();
  for (auto b = base.begin(); b != base.end(); ++b, ++r)
    if (r == ruta.end() || *r != *b) return false;
  return true;
}

}  // namespace

Intento<void> comprobar_carpeta_respaldos(const fs::path& datos, const fs::path& carpeta) {
  struct stat st {};
  if (!carpeta.is_absolute() || ::stat(carpeta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return falla("La carpeta de respaldos no está disponible. Revisa la unidad o elige otro destino.");
  const fs::path pgdata = datos / "pgdata";
  if (::stat(pgdata.c_str(), &st) == 0) {
    auto c = canonica(carpeta);
    if (!c) return std::unexpected(c.error());
    auto p = canonica(pgdata);
    if (!p) return std::unexpected(p.error());
    if (dentro_de(*c, *p)) return falla("Elige una carpeta fuera de pgdata.");
  }
  if (auto r = comun::probar_escritura(carpeta); !r) return falla("No hay permiso para guardar en esa carpeta.", r.error());
  return {};
}

}  // namespace zulk::respaldos
