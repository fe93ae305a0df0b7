// Client, channel, signature and version, in that order; nothing is kept between calls.
#include "actualizaciones/publicacion.hpp"

#include "actualizaciones/ajustes.hpp"
#include "db/compatibilidad.hpp"

namespace zulk::actualizaciones {

std::expected<Consultada, std::string_view> consultar_canal() {
  auto cliente = cliente_actualizaciones();
  if (!cliente) return std::unexpected(cliente.error());
  auto cuerpo = leer_canal(*cliente);
  if (!cuerpo) return std::unexpected(cuerpo.error());
  auto publicacion = verificar_publicacion(*cuerpo, ajustes_canal().clave);
  if (!publicacion) return std::unexpected(publicacion.error());
  auto nueva = es_version_nueva(*publicacion, db::version_programa);
  if (!nueva) return std::unexpected(nueva.error());
  Consultada c{std::move(*cliente), std::nullopt};
  if (*nueva) c.nueva = std::move(*publicacion);
  return c;
}

}  // namespace zulk::actualizaciones
