// Compares the installed database's version with the program's before the schema runs.
#include "app/compuerta.hpp"

#include <fmt/format.h>

#include "db/compatibilidad.hpp"
#include "db/error.hpp"
#include "db/semver.hpp"

namespace zulk::app {

namespace {

// The pre-update backup belongs to the backups subsystem, which this build does not carry
// yet: an older database is left untouched rather than upgraded without a copy.
std::expected<void, std::string> respaldo_previo(db::Pool&, const std::filesystem::path&, std::string_view) {
  return std::unexpected(std::string("Zulk no modificó la base. No se pudo generar el respaldo previo. ") +
                         "Esta versión de Zulk aún no genera respaldos.");
}

std::expected<void, std::string> quitar_marca(const std::filesystem::path& carpeta) {
  std::error_code ec;
  std::filesystem::remove(carpeta / marca_actualizacion, ec);
  if (ec) return std::unexpected(ec.message());
  return {};
}

}  // namespace

// The stored version, or none for a database that was never prepared.
static std::expected<std::optional<std::string>, std::string> version_guardada(db::Pool& pool) {
  auto c = pool.tomar();
  if (!c) return std::unexpected(db::mensaje_de_error(c.error()));
  auto existe = (*c)->ejecutar("SELECT to_regclass('zulk_local.instalacion') IS NOT NULL");
  if (!existe) return std::unexpected(db::mensaje_de_error(existe.error()));
  if (existe->texto(0, 0) != "t") return std::nullopt;
  auto fila = (*c)->ejecutar("SELECT id, version_servidor FROM zulk_local.instalacion");
  if (!fila) return std::unexpected(db::mensaje_de_error(fila.error()));
  if (fila->filas() == 0) return std::nullopt;
  return std::string(fila->texto(0, 1));
}

std::expected<void, std::string> pasar_compuerta_version(db::Pool& pool, const std::filesystem::path& carpeta) {
  const auto guardada = version_guardada(pool);
  if (!guardada) return std::unexpected(guardada.error());
  if (!*guardada) return {};
  const auto version = db::leer_semver(**guardada);
  if (!version) return std::unexpected(std::string("Versión de servidor inválida."));
  const auto programa = db::leer_semver(db::version_programa);
  // Build metadata makes a version higher than the same one without it.
  auto orden = *version <=> *programa;
  if (orden == 0 && version->build != programa->build)
    orden = version->build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
  if (orden > 0)
    return std::unexpected(
        fmt::format("La base pertenece a una versión más reciente. Instala Zulk {} o posterior.", **guardada));
  if (orden < 0)
    if (auto r = respaldo_previo(pool, carpeta, **guardada); !r) return r;
  return quitar_marca(carpeta);
}

}  // namespace zulk::app
