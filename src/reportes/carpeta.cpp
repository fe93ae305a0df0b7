// Reading, choosing and storing the export preference.
#include "reportes/carpeta.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "comandos/lector.hpp"
#include "comandos/sesion.hpp"
#include "comun/temporal.hpp"
#include "db/conexion.hpp"
#include "db/error.hpp"
#include "db/pool.hpp"
#include "plataforma/carpetas.hpp"
#include "plataforma/uuid.hpp"

namespace zulk::reportes {

namespace fs = std::filesystem;

namespace {

std::expected<void, std::string> guardar_preferencia(const fs::path& ruta, const std::optional<std::string>& carpeta) {
  if (!ruta.has_parent_path() || !ruta.has_filename()) return std::unexpected(std::string("Carpeta local inválida."));
  const std::string texto = carpeta ? nlohmann::json(*carpeta).dump() : "null";
  if (!plataforma::crear_carpeta(ruta.parent_path()) ||
      !comun::reemplazar_archivo(ruta.parent_path(), ruta.filename().string(), texto))
    return std::unexpected(std::string("No se pudo guardar la preferencia."));
  return {};
}

}  // namespace

std::expected<fs::path, std::string> ruta_preferencia_exportacion(plataforma::Aplicacion& app,
                                                                   app::AppState& estado) {
  auto pool = comandos::pool_de_sesion(estado);
  if (!pool) return std::unexpected(pool.error());
  auto c = (*pool)->tomar();
  if (!c) return std::unexpected(db::mensaje_de_error(c.error()));
  auto r = (*c)->ejecutar("SELECT user_id FROM public.perfil_actual()");
  if (!r) return std::unexpected(db::mensaje_de_error(r.error()));
  if (r->filas() == 0)
    return std::unexpected(std::string("no rows returned by a query that expected to return at least one row"));
  const auto id = plataforma::Uuid::leer(r->texto(0, 0));
  if (!id) return std::unexpected(std::string("Sesión inválida."));
  auto local = app.carpeta_local();
  if (!local || local->empty()) return std::unexpected(std::string("No se encontró la carpeta local."));
  return *local / ("exportacion-" + id->texto() + ".json");
}

std::expected<std::optional<std::string>, std::string> leer_preferencia_exportacion(const fs::path& ruta) {
  plataforma::Descriptor fd(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd && errno == ENOENT) return std::nullopt;
  const auto ilegible = [] { return std::unexpected(std::string("No se pudo leer la preferencia de guardado.")); };
  if (!fd) return ilegible();
  std::string texto;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ilegible();
    if (n == 0) break;
    texto.append(buffer, static_cast<std::size_t>(n));
  }
  // A folder or null; the program's reader keeps to its depth limit whatever the file holds.
  auto valor = comandos::leer_texto<std::optional<std::string>>(texto);
  if (!valor) return std::unexpected(std::string("Revisa la carpeta en Configuración."));
  return *valor;
}

std::expected<std::optional<std::string>, std::string> operar_carpeta_exportacion(const std::string& accion,
                                                                                  const fs::path& ruta,
                                                                                  plataforma::Dialogos& dialogos) {
  if (accion == "consultar") return leer_preferencia_exportacion(ruta);
  if (accion == "preguntar") {
    if (auto r = guardar_preferencia(ruta, std::nullopt); !r) return std::unexpected(r.error());
    return std::nullopt;
  }
  if (accion != "elegir") return std::unexpected(std::string("Opción de guardado inválida."));

  auto elegida = dialogos.elegir_carpeta("Elegir carpeta de exportaciones");
  if (!elegida) return std::unexpected(std::string("No se pudo abrir el selector de carpetas."));
  if (!*elegida) return leer_preferencia_exportacion(ruta);
  // Saves check the stored folder is absolute; refuse anything else now, where it is seen.
  if (!(*elegida)->is_absolute() || !comun::probar_escritura(**elegida))
    return std::unexpected(std::string("Elige una carpeta con permiso de escritura."));
  const std::string carpeta = (*elegida)->string();
  if (auto r = guardar_preferencia(ruta, carpeta); !r) return std::unexpected(r.error());
  return carpeta;
}

}  // namespace zulk::reportes
