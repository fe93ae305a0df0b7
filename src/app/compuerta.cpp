// Compares the installed database's version with the program's before the schema runs; an
// older database is upgraded only over a verified full backup.
#include "app/compuerta.hpp"

#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "app/secretos.hpp"
#include "db/compatibilidad.hpp"
#include "db/error.hpp"
#include "db/semver.hpp"
#include "respaldos/escritura.hpp"
#include "respaldos/guardia.hpp"
#include "respaldos/lectura.hpp"
#include "respaldos/previo.hpp"

namespace zulk::app {

namespace fs = std::filesystem;

namespace {

struct Instalacion {
  std::string id;
  std::string version;
};

// The installation record, or none for a database that was never prepared.
std::expected<std::optional<Instalacion>, std::string> instalacion(db::Pool& pool) {
  auto c = pool.tomar();
  if (!c) return std::unexpected(db::mensaje_de_error(c.error()));
  auto existe = (*c)->ejecutar("SELECT to_regclass('zulk_local.instalacion') IS NOT NULL");
  if (!existe) return std::unexpected(db::mensaje_de_error(existe.error()));
  if (existe->texto(0, 0) != "t") return std::nullopt;
  auto fila = (*c)->ejecutar("SELECT id, version_servidor FROM zulk_local.instalacion");
  if (!fila) return std::unexpected(db::mensaje_de_error(fila.error()));
  if (fila->filas() == 0) return std::nullopt;
  return Instalacion{std::string(fila->texto(0, 0)), std::string(fila->texto(0, 1))};
}

// The backup the update flow made just before the installer ran, when it is still whole,
// of this installation, of this upgrade, of the whole server and of the stored version.
bool reutilizable(const fs::path& datos, const Instalacion& inst) {
  std::ifstream f(datos / respaldos::marca_actualizacion, std::ios::binary);
  if (!f) return false;
  const std::string protegido(std::istreambuf_iterator<char>(f), {});
  auto marca = recuperar_secreto(protegido);
  if (!marca || !marca->starts_with(inst.id + "|")) return false;
  const std::string nombre = marca->substr(inst.id.size() + 1);
  if (!nombre.starts_with("zulk-" + respaldos::etiqueta_actualizacion(inst.version, db::version_programa) + "-"))
    return false;
  const fs::path ruta = datos / "Respaldos" / nombre;
  auto clave = respaldos::clave_de_respaldo_previo(datos, ruta);
  if (!clave) return false;
  auto verificado = respaldos::leer_respaldo(ruta, clave->ver());
  return verificado && !verificado->resumen.individual && verificado->resumen.version == inst.version;
}

std::expected<void, std::string> respaldo_previo(db::Pool& pool, const fs::path& datos, const Instalacion& inst) {
  if (reutilizable(datos, inst)) return {};
  auto c = pool.tomar();
  if (!c) return std::unexpected(db::mensaje_de_error(c.error()));
  if (auto r = respaldos::comenzar_instantanea(**c); !r) return std::unexpected(r.error().texto);
  auto hecho = respaldos::respaldo_previo_actualizacion(**c, datos, inst.version, db::version_programa, "Servidor",
                                                        nullptr);
  auto fin = (*c)->deshacer();
  if (!hecho)
    return std::unexpected("Zulk no modificó la base. No se pudo generar el respaldo previo. " +
                           respaldos::mensaje_de_respaldo(hecho.error()));
  if (!fin) return std::unexpected(db::mensaje_de_error(fin.error()));
  return {};
}

}  // namespace

std::expected<void, std::string> pasar_compuerta_version(db::Pool& pool, const fs::path& carpeta) {
  const auto guardada = instalacion(pool);
  if (!guardada) return std::unexpected(guardada.error());
  if (!*guardada) return {};
  const auto version = db::leer_semver((*guardada)->version);
  if (!version) return std::unexpected(std::string("Versión de servidor inválida."));
  const auto programa = db::leer_semver(db::version_programa);
  // Build metadata makes a version higher than the same one without it.
  auto orden = *version <=> *programa;
  if (orden == 0 && version->build != programa->build)
    orden = version->build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
  if (orden > 0)
    return std::unexpected(fmt::format("La base pertenece a una versión más reciente. Instala Zulk {} o posterior.",
                                       (*guardada)->version));
  if (orden < 0)
    if (auto r = respaldo_previo(pool, carpeta, **guardada); !r) return r;
  if (auto r = respaldos::quitar_marca_actualizacion(carpeta); !r) return std::unexpected(r.error().texto);
  return {};
}

}  // namespace zulk::app
